#pragma once

#include "kumo/scene/text/Font.h"

#include <string>

namespace kumo {

/// How a label asks for a TrueType font.
struct TTFConfig {
    std::string fontFilePath;
    /// Size in points.
    int fontSize = 12;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    /// UTF-8 glyph string for CUSTOM.
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    /// Outline width in points; 0 means none.
    int outlineSize = 0;

    TTFConfig(const char* filePath = "", int size = 12, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphCollection),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline) {}
};

}  // namespace kumo
