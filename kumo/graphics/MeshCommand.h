#pragma once
// A render command that draws an indexed mesh from its own GL buffers.

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Vec4.h"
#include "kumo/graphics/RenderCommand.h"
#include "kumo/platform/GLES.h"

#include <sys/types.h>

#include <cstdint>

namespace kumo {

class GLProgram;
class GLProgramState;
struct Uniform;

/// Draws `indexCount` indices of `indexBuffer` over `vertexBuffer` with a program state,
/// optionally with a matrix palette for skinning. Consecutive mesh commands with the same
/// material id share their render state: only the first sets it up (preBatchDraw) and the
/// renderer tears it down (postBatchDraw) when something else comes. Buffers and program
/// state are not owned.
class MeshCommand : public RenderCommand {
public:
    MeshCommand();
    ~MeshCommand() override;

    MeshCommand(const MeshCommand&) = delete;
    MeshCommand& operator=(const MeshCommand&) = delete;

    /// Stores the draw and derives the material id from program, texture, blend pair and
    /// buffers, so that only meshes drawing from the same buffers share a set-up.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              BlendFunc blendType, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, ssize_t indexCount, const Mat4& mv);

    void setDisplayColor(const Vec4& color) { _displayColor = color; }
    /// `rows` rows of 4 floats, three per joint; not copied.
    void setMatrixPalette(const float* matrixPalette, int rows) {
        _matrixPalette = matrixPalette;
        _matrixPaletteSize = rows;
    }
    void setCullFaceEnabled(bool enabled) { _cullFaceEnabled = enabled; }
    void setCullFace(GLenum face) { _cullFace = face; }
    void setDepthTestEnabled(bool enabled) { _depthTestEnabled = enabled; }
    void setDepthWriteEnabled(bool enabled) { _depthWriteEnabled = enabled; }

    /// Render state, texture, blending and buffers (through a VAO where the GPU has them).
    void preBatchDraw();
    /// Uniforms, program and the draw itself, counted in the director's renderer.
    void execute();
    /// Undoes what preBatchDraw set.
    void postBatchDraw();

    std::uint32_t getMaterialID() const { return _materialID; }
    GLuint getVAO() const { return _vao; }

protected:
    void buildVAO();
    void releaseVAO();
    void applyRenderState();
    void restoreRenderState();
    void uploadMatrixPalette(GLProgram* glProgram, Uniform* uniform);

    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    Vec4 _displayColor{1.0f, 1.0f, 1.0f, 1.0f};
    const float* _matrixPalette = nullptr;
    int _matrixPaletteSize = 0;
    std::uint32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    ssize_t _indexCount = 0;
    bool _cullFaceEnabled = false;
    GLenum _cullFace = GL_BACK;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = false;
    Mat4 _mv;
};

}  // namespace kumo
