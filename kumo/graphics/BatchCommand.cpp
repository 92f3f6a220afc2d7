#include "kumo/graphics/BatchCommand.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLStateCache.h"

namespace kumo {
namespace {

BatchCommand::AtlasOperations atlasOperations;

}  // namespace

void BatchCommand::setAtlasOperations(const AtlasOperations& operations) {
    atlasOperations = operations;
}

BatchCommand::BatchCommand() : RenderCommand(Type::BATCH_COMMAND) {}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* shader, BlendFunc blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform) {
    _globalOrder = globalOrder;
    _shader = shader;
    _blendFunc = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
    _textureID = textureAtlas != nullptr && atlasOperations.textureName != nullptr
                     ? atlasOperations.textureName(textureAtlas)
                     : 0;
}

void BatchCommand::execute() {
    if (_shader != nullptr) {
        _shader->use();
        _shader->setUniformsForBuiltins(_mv);
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_textureAtlas != nullptr && atlasOperations.drawQuads != nullptr) {
        atlasOperations.drawQuads(_textureAtlas);
    }
}

}  // namespace kumo
