/*
 * Captures the state of one atlas draw in init and replays it in execute, so init must come first
 * and the program and atlas must outlive the draw.
 */
#include "kumo/graphics/BatchCommand.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"

namespace kumo {

BatchCommand::BatchCommand() : RenderCommand(Type::BATCH_COMMAND) {}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalOrder, GLProgram* shader, BlendFunc blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform) {
    _globalOrder = globalOrder;
    _shader = shader;
    _blendFunc = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
    Texture2D* texture = textureAtlas != nullptr ? textureAtlas->getTexture() : nullptr;
    // The name is read once here; if the atlas gets another texture, execute binds the old name
    // until init runs again.
    _textureID = texture != nullptr ? texture->getName() : 0;
}

void BatchCommand::execute() {
    // Without a shader the program already in use stays current.
    if (_shader != nullptr) {
        _shader->use();
        _shader->setUniformsForBuiltins(_mv);
    }
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_textureAtlas != nullptr) {
        _textureAtlas->drawQuads();
    }
}

}  // namespace kumo
