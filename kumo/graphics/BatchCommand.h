#pragma once
// A render command that draws a whole texture atlas with one call of its own.

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/graphics/RenderCommand.h"
#include "kumo/platform/GLES.h"

namespace kumo {

class GLProgram;
class TextureAtlas;

/// Sprite batch nodes and similar hand over their atlas as a whole: the renderer flushes its
/// pending quads and runs `execute`, which sets program, texture and blending and lets the
/// atlas draw (and count) its quads. Program and atlas are not retained.
class BatchCommand : public RenderCommand {
public:
    BatchCommand();
    ~BatchCommand() override;

    /// Stores everything; the texture is the atlas texture's GL name (0 without one).
    void init(float globalOrder, GLProgram* shader, BlendFunc blendType,
              TextureAtlas* textureAtlas, const Mat4& modelViewTransform);

    /// Program with its built-ins for `mv`, texture, blend pair, then the atlas's draw.
    void execute();

    GLuint getTextureID() const { return _textureID; }
    GLProgram* getShader() const { return _shader; }
    BlendFunc getBlendType() const { return _blendFunc; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    const Mat4& getModelView() const { return _mv; }

protected:
    GLuint _textureID = 0;
    GLProgram* _shader = nullptr;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    TextureAtlas* _textureAtlas = nullptr;
    Mat4 _mv;
};

}  // namespace kumo
