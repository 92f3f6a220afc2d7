#pragma once
// kumo::AtlasNode: the base of nodes that draw equal cells cut from one texture (labels over a
// character-map image). It owns a texture atlas with one quad per cell, knows how many cells
// fit across and down the texture, premultiplies its colour by its opacity for textures with
// premultiplied alpha, and draws the first quadsToDraw quads with one quad command. Derived
// classes fill the quads in updateAtlasValues.

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Color3B.h"
#include "kumo/graphics/QuadCommand.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/sprites/TextureProtocol.h"

#include <sys/types.h>

namespace kumo {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    AtlasNode();
    ~AtlasNode() override;

    AtlasNode(const AtlasNode&) = delete;
    AtlasNode& operator=(const AtlasNode&) = delete;

    /// Cells of tileWidth x tileHeight (in the texture's points, or pixels when the content
    /// scale is ignored) and room for itemsToRender quads. False for a null texture, a cell
    /// size that is not positive or a capacity the atlas refuses.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    /// Fills the quads; nothing here.
    virtual void updateAtlasValues();

    Texture2D* getTexture() const override;
    /// Changes the atlas texture (the cell counts stay) and follows its alpha kind.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    /// Count cells on the texture's pixel size instead of its point size.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    bool isIgnoreContentScaleFactor() const { return _ignoreContentScaleFactor; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    ssize_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(ssize_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

    /// Queues one quad command for the first quadsToDraw quads.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    /// The colour as set (before premultiplication) when opacity modifies the colour.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacity(GLubyte opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    /// Without premultiplied alpha the blend becomes ALPHA_NON_PREMULTIPLIED.
    void updateBlendFunc();
    /// Cells across and down the texture, truncated.
    void calculateMaxItems();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified = Color3B(0, 0, 0);
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace kumo
