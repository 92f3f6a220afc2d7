/*
 * Draws one indexed mesh in three steps that the renderer runs in order: preBatchDraw sets up
 * render state, texture, program and buffers, execute issues the draw, and postBatchDraw clears
 * the set-up. A mesh that follows another with an equal material id runs only execute on the first
 * one's set-up, which is why execute sets colour, palette and matrix itself. The buffers are bound
 * through a vertex array object built on first use, or one by one where that is not supported.
 */
#include "kumo/graphics/MeshCommand.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/platform/Configuration.h"

#include <xxhash.h>

#include <array>

namespace kumo {

MeshCommand::MeshCommand() : RenderCommand(Type::MESH_COMMAND) {}

MeshCommand::~MeshCommand() {
    releaseVAO();
}

void MeshCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       BlendFunc blendType, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount,
                       const Mat4& mv) {
    _globalOrder = globalOrder;
    _mv = mv;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    // Has to come before the new buffer names are stored below, since it compares them with the
    // old ones; unchanged buffers keep their VAO.
    if (vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer) {
        // A VAO built for other buffers would draw the wrong mesh.
        releaseVAO();
    }
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendFunc = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;

    const GLProgram* program =
        glProgramState != nullptr ? glProgramState->getGLProgram() : nullptr;
    // Six 32-bit values, 24 bytes with no padding between them, so equal inputs give equal hashes.
    const std::array<std::uint32_t, 6> key = {
        program != nullptr ? program->getProgram() : 0u,
        textureID,
        blendType.src,
        blendType.dst,
        vertexBuffer,
        indexBuffer,
    };
    _materialID = XXH32(key.data(), sizeof(key), 0);
}

void MeshCommand::preBatchDraw() {
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_glProgramState != nullptr) {
        // The state learns which attribute arrays it enables only when its program is applied;
        // the buffers below are set up from that.
        _glProgramState->applyGLProgram(_mv);
    }

    if (Configuration::getInstance()->supportsShareableVAO() && _vao == 0) {
        buildVAO();
    }
    if (_vao != 0) {
        GL::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_glProgramState != nullptr) {
            _glProgramState->applyAttributes(true);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::execute() {
    if (_glProgramState != nullptr) {
        _glProgramState->setUniformVec4("u_color", _displayColor);
        if (_matrixPaletteSize != 0 && _matrixPalette != nullptr) {
            // The callback reads the palette through `this` when it is invoked, so the caller's
            // array must still be alive then.
            _glProgramState->setUniformCallback(
                "u_matrixPalette",
                [this](GLProgram* program, Uniform* uniform) { uploadMatrixPalette(program, uniform); });
        }
        _glProgramState->applyGLProgram(_mv);
        _glProgramState->applyUniforms();
    }

    // With an element buffer bound, the null pointer is byte offset 0: drawing starts at the first
    // index.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);

    if (Renderer* renderer = Director::getInstance()->getRenderer(); renderer != nullptr) {
        renderer->addDrawnBatches(1);
        // Counts indices, not distinct vertices: 4 vertices drawn through 6 indices add 6.
        renderer->addDrawnVertices(_indexCount);
    }
}

void MeshCommand::uploadMatrixPalette(GLProgram* /*glProgram*/, Uniform* uniform) {
    // The count is in vec4 rows, not floats: 2 joints give 6 rows, which are 24 floats.
    glUniform4fv(uniform->location, _matrixPaletteSize, _matrixPalette);
}

void MeshCommand::postBatchDraw() {
    restoreRenderState();
    if (_vao != 0) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void MeshCommand::buildVAO() {
    releaseVAO();
    glGenVertexArraysOES(1, &_vao);
    GL::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState != nullptr) {
        const std::uint32_t flags = _glProgramState->getVertexAttribsFlags();
        for (GLuint i = 0; i < 32; ++i) {
            // Bit i stands for attribute location i: flags of 5 (binary 101) enable arrays 0 and
            // 2.
            if ((flags & (1u << i)) != 0) {
                glEnableVertexAttribArray(i);
            }
        }
        _glProgramState->applyAttributes(false);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The VAO records the element buffer binding, so it is unbound first; clearing that binding
    // while it was still bound would leave it without indices.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (_vao != 0) {
        glDeleteVertexArraysOES(1, &_vao);
        // Zero marks that there is no VAO: a second release does nothing and preBatchDraw may
        // build again.
        _vao = 0;
        GL::bindVAO(0);
    }
}

void MeshCommand::applyRenderState() {
    if (_cullFaceEnabled) {
        glEnable(GL_CULL_FACE);
        glCullFace(_cullFace);
    }
    if (_depthTestEnabled) {
        // Only the first call in a frame clears the depth buffer, so later meshes are tested
        // against the depth of earlier ones.
        if (Renderer* renderer = Director::getInstance()->getRenderer(); renderer != nullptr) {
            renderer->prepareDepthBuffer();
        }
        glEnable(GL_DEPTH_TEST);
    }
    if (_depthWriteEnabled) {
        glDepthMask(GL_TRUE);
    }
}

// Switches off what the flags say was switched on, without saved GL state, so the flags must not
// change between preBatchDraw and postBatchDraw.
void MeshCommand::restoreRenderState() {
    if (_cullFaceEnabled) {
        glDisable(GL_CULL_FACE);
    }
    if (_depthTestEnabled) {
        glDisable(GL_DEPTH_TEST);
    }
    if (_depthWriteEnabled) {
        glDepthMask(GL_FALSE);
    }
}

}  // namespace kumo
