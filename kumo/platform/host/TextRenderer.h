#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

/// Draws text in a system font into RGBA bitmaps: what UIKit's string drawing is on the phone.
/// Font names ("Helvetica", "Thonburi", a family name of any installed font) are matched by
/// fontconfig; characters the matched font lacks (Japanese in a Latin font, say) are drawn
/// with the installed font that best covers them. Glyphs come from FreeType at whole-pixel
/// positions.
///
/// Lines break at line feeds and, within a width, at word boundaries (between any two CJK
/// characters, too); a word wider than the whole width is broken between its characters.
/// Main thread only.
class TextRenderer {
public:
    enum class Alignment { Left, Right, Center };

    struct Color {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;
    };

    /// A size in pixels.
    struct Extent {
        double width = 0.0;
        double height = 0.0;
    };

    /// A rectangle in pixels of a bitmap, top-left origin.
    struct Box {
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
    };

    /// Where to draw: `width` x `height` pixels of 4 bytes (R, G, B, A, premultiplied), rows
    /// top first, `bytesPerRow` apart.
    struct Bitmap {
        std::uint8_t* pixels = nullptr;
        int width = 0;
        int height = 0;
        std::size_t bytesPerRow = 0;
    };

    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    /// Chooses the font `name` at `pixelSize`. A name fontconfig does not know gives the
    /// system font; an empty name asks for the system font directly. False, with the font
    /// unchanged, when the size is not positive or no font can be opened at all.
    bool setFont(const std::string& name, float pixelSize);

    /// The file of the chosen font; empty before a font is chosen.
    const std::string& fontFile() const;
    /// The file of the system font (fontconfig's "sans-serif"); empty when there is none.
    static std::string systemFontFile();

    /// Height of one line of the chosen font, in whole pixels.
    int lineHeight() const;

    /// The size `utf8` needs when it is laid out within `maxWidth` pixels: the widest line's
    /// advance and the line count times the line height. Zero without a font.
    Extent measure(const std::string& utf8, double maxWidth) const;

    /// Lays `utf8` out within `box.width` as `measure` does and draws its lines from the top
    /// of `box`, each placed across the box by `alignment`. With `stroke`, an outline of
    /// `strokeWidth` pixels centred on the glyph edges is drawn first in the stroke colour,
    /// then the glyphs are filled over it. Pixels outside the bitmap are not touched.
    void draw(const std::string& utf8, const Bitmap& bitmap, const Box& box, Alignment alignment,
              Color fill, const Color* stroke, double strokeWidth) const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace host
