#pragma once
// How a text in a system font is to be drawn: what a label hands to the texture's text path
// and, scaled to pixels, what the texture hands to the device's text renderer.

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Size.h"
#include "kumo/scene/text/TextAlignment.h"

#include <string>

namespace kumo {

/// A hard drop shadow under the text.
struct FontShadow {
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

/// An outline of `_strokeSize` pixels centred on the glyph edges, drawn under the fill.
struct FontStroke {
    bool _strokeEnabled = false;
    Color3B _strokeColor{0, 0, 0};
    float _strokeSize = 0.0f;
};

class FontDefinition {
public:
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    /// A fixed box; a side of 0 is as large as the text needs. The width is the wrap width.
    Size _dimensions;
    Color3B _fontFillColor{255, 255, 255};
    FontShadow _shadow;
    FontStroke _stroke;
};

}  // namespace kumo
