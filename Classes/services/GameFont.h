#pragma once

#include <string>

/// The bitmap font of the game's labels. A newer font may be placed in the writable
/// directory ("newest_font.fnt" with its page "newest_font.png"); it replaces the bundled
/// font only when it loads: the description parses, its page lies beside it and decodes.
/// Otherwise (with a log line) the bundled font is used.
class GameFont {
public:
    /// The font the labels are drawn with at size 70.
    static constexpr const char* kBundledFont = "fonts/pawdle_70.fnt";
    static constexpr const char* kNewestFont = "newest_font.fnt";
    static constexpr const char* kNewestPage = "newest_font.png";

    /// The font file for a label asked to use `fontFile`.
    static std::string bitmapFontFile(const std::string& fontFile);
};
