#pragma once
// kumo::LabelAtlas: a text node over a character-map texture. Each byte of its string selects
// one cell of the map (counted from the first character, row by row) and becomes one quad.

#include "kumo/scene/sprites/AtlasNode.h"
#include "kumo/scene/text/LabelProtocol.h"

#include <string>

namespace kumo {

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    /// An empty, autoreleased label with no texture yet.
    static LabelAtlas* create();

    /// Cells of itemWidth x itemHeight starting at character startCharMap. False when the
    /// atlas node refuses the texture or the cell size.
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    std::string getDescription() const override;
    void updateColor() override;
    /// One quad per byte of the string; nothing before a texture is set.
    void updateAtlasValues() override;

    /// Grows the atlas when the text needs more quads, rebuilds them and sets the content size.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }

protected:
    std::string _string;
    char _mapStartChar = 0;
};

}  // namespace kumo
