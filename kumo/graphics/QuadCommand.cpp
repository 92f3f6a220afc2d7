/*
 * Reduces a quad command's material to one number, so that the renderer can merge neighbours by
 * comparing ids, and binds that material for drawing.
 */
#include "kumo/graphics/QuadCommand.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLStateCache.h"

#include <xxhash.h>

#include <array>

namespace kumo {

QuadCommand::QuadCommand() : RenderCommand(Type::QUAD_COMMAND) {}

QuadCommand::~QuadCommand() = default;

void QuadCommand::generateMaterialID() {
    if (_glProgramState == nullptr || _glProgramState->getUniformCount() > 0) {
        // The renderer never merges id 0: it applies the material anew for each such batch.
        _materialID = 0;
        return;
    }
    const GLProgram* program = _glProgramState->getGLProgram();
    const std::array<std::uint32_t, 4> key = {
        program != nullptr ? program->getProgram() : 0u,
        _textureID,
        _blendFunc.src,
        _blendFunc.dst,
    };
    // Four 4-byte values fill the 16 bytes, so no padding reaches the hash.
    static_assert(sizeof(key) == 16);
    _materialID = XXH32(key.data(), sizeof(key), 0);
}

void QuadCommand::useMaterial() const {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_glProgramState != nullptr) {
        _glProgramState->apply(_mv);
    }
}

}  // namespace kumo
