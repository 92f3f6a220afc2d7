#pragma once
// A render command carrying quads that the renderer batches with its neighbours.

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"
#include "kumo/graphics/RenderCommand.h"
#include "kumo/platform/GLES.h"

#include <sys/types.h>

#include <cstdint>

namespace kumo {

class GLProgramState;

/// A node's quads (not owned) with the texture, program state (not retained) and blend
/// pair to draw them with, and a copy of the model-view matrix that takes them to world
/// space, so any matrix will do, a temporary one included. The renderer reads the quads, the
/// matrix and the material when the command is queued; the quads must stay where they are
/// until then. Consecutive commands with the same non-zero material id share one draw call.
class QuadCommand : public RenderCommand {
public:
    QuadCommand();
    ~QuadCommand() override;

    /// Stores order, quads, count and a copy of the matrix; recomputes the material id only when the
    /// texture, the blend pair or the program state changed.
    /// Inline: every drawn sprite calls it every frame.
    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
              BlendFunc blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv) {
        _globalOrder = globalOrder;
        _quads = quads;
        _quadsCount = quadCount;
        _mv = mv;
        if (_textureID != textureID || _blendFunc.src != blendType.src || _blendFunc.dst != blendType.dst ||
            _glProgramState != glProgramState) {
            _textureID = textureID;
            _blendFunc = blendType;
            _glProgramState = glProgramState;
            generateMaterialID();
        }
    }

    /// Binds the texture, sets the blend pair and applies the program state with `mv`.
    void useMaterial() const;

    std::uint32_t getMaterialID() const { return _materialID; }
    GLuint getTextureID() const { return _textureID; }
    V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    ssize_t getQuadCount() const { return _quadsCount; }
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    BlendFunc getBlendType() const { return _blendFunc; }
    const Mat4& getModelView() const { return _mv; }

protected:
    /// 0 when the program has uniforms of its own (their values may differ between nodes)
    /// or there is no program state; else XXH32 of program, texture and blend pair.
    void generateMaterialID();

    std::uint32_t _materialID = 0;
    GLuint _textureID = 0;
    GLProgramState* _glProgramState = nullptr;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    V3F_C4B_T2F_Quad* _quads = nullptr;
    ssize_t _quadsCount = 0;
    Mat4 _mv;
};

}  // namespace kumo
