/*
 * Turns UTF-8 text into code points, finds a font glyph for each, splits the result into lines and
 * blends the glyphs into an RGBA bitmap. A font has to be set successfully first: until then there
 * is no primary face, and measuring or drawing returns early. Measuring and drawing go through the
 * same decoding, glyph lookup and layout, so both see the same lines. Opened faces stay in one map
 * that owns them and are shared by primary and fallback use, all at one current size. Glyph
 * lookups are cached for the current font and size and dropped when either is set anew.
 */
#include "kumo/platform/host/TextRenderer.h"

#include "kumo/platform/host/HostLog.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host {

namespace {

// Larger sizes are refused: FreeType's sizes are 16-bit pixel counts.
constexpr float kMaxPixelSize = 16384.0f;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Each malformed byte yields U+FFFD and decoding resumes at the next byte, so a bad lead byte does
// not swallow valid characters after it. The bytes C0 80, for example, give two replacement
// characters.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    // Every code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        int extra = 0;
        char32_t cp = 0;
        // Smallest value that needs a sequence of this length; anything below it is an overlong
        // encoding and is refused further down.
        char32_t minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        if (i + static_cast<std::size_t>(extra) >= size) {
            out.push_back(kReplacementCharacter);
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + static_cast<std::size_t>(k)];
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // Each continuation byte adds six bits. For E3 81 82 the value goes 0x3, 0xC1, 0x3042.
            cp = (cp << 6) | (next & 0x3F);
        }
        // Besides broken sequences this refuses overlong forms, values past the end of Unicode and
        // UTF-16 surrogates, none of which are valid in UTF-8.
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The ideographic space U+3000 also lies in the first range of breaksAnywhere, so line breaking
// has to test for spaces separately to let it hang at a line's end.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Scripts written without spaces: a line may break between any two of their characters.
bool breaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

FcConfig* fontConfig() {
    // Loaded once, on first use. A failed load is remembered as null too and is not tried again,
    // so callers have to check for null.
    static FcConfig* config = [] {
        FcConfig* loaded = FcInitLoadConfigAndFonts();
        if (loaded == nullptr) {
            host::log("TextRenderer: fontconfig could not load its configuration");
            return loaded;
        }
        // Handed back at exit so that leak checkers see fontconfig's memory go.
        std::atexit([] {
            // By the time this runs the static above is initialised, so the call just returns the
            // stored pointer. The configuration has to go before FcFini tears the library down.
            FcConfigDestroy(fontConfig());
            FcFini();
        });
        return loaded;
    }();
    return config;
}

// A font file and the face within it, since a collection file holds several. An empty `file` means
// that no font was found.
struct FontLocation {
    std::string file;
    int index = 0;
};

// fontconfig's best match for a family name, or for its default family when `family` is empty.
bool matchFont(const std::string& family, FontLocation& location) {
    FcConfig* config = fontConfig();
    if (config == nullptr) {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(family.empty() ? "sans-serif" : family.c_str()));
    // FcFontMatch expects a pattern that has been through both substitutions: the configuration's
    // aliases and rules first, then defaults for whatever is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The result is the closest font, not necessarily one of the requested family, so an unknown
    // name normally still ends in a usable file.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            // The string belongs to `match`, so it is copied before the pattern is destroyed.
            location.file = reinterpret_cast<const char*>(file);
            location.index = index;
            found = true;
        }
        FcPatternDestroy(match);
    }
    return found;
}

// A character resolved to a face and a glyph index in it, with its advance in whole pixels. The
// face is borrowed from Impl::faces and must not be freed through this struct.
struct Glyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int advance = 0;
};

// A half-open range [begin, end) of indexes into the decoded text, with its width in pixels.
// Spaces at which the line was wrapped belong to neither this line nor the next.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    int width = 0;
};

}  // namespace

struct TextRenderer::Impl {
    FT_Library library = nullptr;
    // Owns every open face, keyed by file and face index; `primary` and the cached glyphs only
    // point into it.
    std::map<std::pair<std::string, int>, FT_Face> faces;
    FT_Face primary = nullptr;
    std::string primaryFile;
    std::string family;
    // The current size in 1/64 pixel, applied to every face by sizeFace.
    FT_F26Dot6 charSize = 0;
    // Misses are stored as well, as an empty location, so fontconfig is asked once per family and
    // character.
    std::map<std::pair<std::string, char32_t>, FontLocation> fallbackFiles;
    mutable std::unordered_map<char32_t, Glyph> glyphs;

    // Faces belong to the library, so they are released before it; after FT_Done_FreeType their
    // handles would be invalid.
    ~Impl() {
        for (auto& entry : faces) {
            FT_Done_Face(entry.second);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    // Returns the already open face for a location or opens it. A new face has no size yet, so the
    // caller has to run sizeFace before loading glyphs from it.
    FT_Face openFace(const FontLocation& location) {
        const auto key = std::make_pair(location.file, location.index);
        auto found = faces.find(key);
        if (found != faces.end()) {
            return found->second;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, location.file.c_str(), location.index, &face) != 0) {
            host::log("TextRenderer: cannot open font file %s", location.file.c_str());
            return nullptr;
        }
        faces.emplace(key, face);
        return face;
    }

    // At 72 dpi one point is one pixel, so charSize works directly as a pixel size; the zero width
    // means the same as the height.
    bool sizeFace(FT_Face face) const { return FT_Set_Char_Size(face, 0, charSize, 72, 72) == 0; }

    // The installed font fontconfig prefers for `c` when the chosen one lacks it; remembered
    // per family, as plain file locations, across size changes.
    FT_Face fallbackFaceFor(char32_t c) {
        const auto key = std::make_pair(family, c);
        auto known = fallbackFiles.find(key);
        if (known == fallbackFiles.end()) {
            known = fallbackFiles.emplace(key, findFallback(c)).first;
        }
        if (known->second.file.empty()) {
            return nullptr;
        }
        FT_Face face = openFace(known->second);
        // The character is looked up again in the opened face, because fontconfig's record of a
        // font's coverage and the character map FreeType selected need not agree.
        if (face == nullptr || FT_Get_Char_Index(face, c) == 0 || !sizeFace(face)) {
            return nullptr;
        }
        return face;
    }

    // Asks fontconfig for a font near the current family that contains `c`. The location stays
    // empty when the configuration is missing or the best match lacks the character.
    FontLocation findFallback(char32_t c) const {
        FontLocation location;
        FcConfig* config = fontConfig();
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* wanted = FcCharSetCreate();
        if (config != nullptr && pattern != nullptr && wanted != nullptr) {
            FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.empty() ? "sans-serif" : family.c_str()));
            FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
            // Han characters shared by Chinese and Japanese are drawn in their Japanese forms.
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(config, pattern, &result);
            if (match != nullptr) {
                FcCharSet* has = nullptr;
                FcChar8* file = nullptr;
                int index = 0;
                // The character set in the pattern is a preference, not a filter: the closest font
                // can still lack the character, so its own coverage is checked.
                if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && has != nullptr &&
                    FcCharSetHasChar(has, static_cast<FcChar32>(c)) &&
                    FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
                    FcPatternGetInteger(match, FC_INDEX, 0, &index);
                    location.file = reinterpret_cast<const char*>(file);
                    location.index = index;
                }
                FcPatternDestroy(match);
            }
        }
        if (wanted != nullptr) {
            FcCharSetDestroy(wanted);
        }
        if (pattern != nullptr) {
            FcPatternDestroy(pattern);
        }
        return location;
    }

    // Looks up a character in the cache, then in the primary face, then in a fallback. When no
    // font has it, the primary face and index 0 remain, which is the font's missing-glyph shape.
    // Line feeds skip the fallback search and keep a zero advance, as they only separate
    // paragraphs.
    const Glyph& glyphFor(char32_t c) {
        auto found = glyphs.find(c);
        if (found != glyphs.end()) {
            return found->second;
        }
        Glyph glyph;
        glyph.face = primary;
        glyph.index = FT_Get_Char_Index(primary, c);
        if (glyph.index == 0 && c != U'\n') {
            if (FT_Face other = fallbackFaceFor(c)) {
                glyph.face = other;
                glyph.index = FT_Get_Char_Index(other, c);
            }
        }
        if (c != U'\n' && FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_DEFAULT) == 0) {
            // Whole-pixel pen positions: no sub-pixel placement of glyphs.
            glyph.advance = static_cast<int>((glyph.face->glyph->advance.x + 32) >> 6);
        }
        return glyphs.emplace(c, glyph).first->second;
    }

    // Splits at line feeds and wraps each paragraph on its own. `shaped` has to hold one glyph per
    // character of `text`, at the same index.
    std::vector<Line> layout(const std::vector<char32_t>& text, const std::vector<Glyph>& shaped,
                             double maxWidth) const {
        std::vector<Line> lines;
        const std::size_t count = text.size();
        std::size_t start = 0;
        // The test includes `count`, so an empty text gives one empty line and a trailing line
        // feed adds an empty last line.
        while (start <= count) {
            std::size_t end = start;
            while (end < count && text[end] != U'\n') {
                ++end;
            }
            breakParagraph(text, shaped, start, end, maxWidth, lines);
            start = end + 1;
        }
        return lines;
    }

    // Greedy wrapping: characters are added until one no longer fits, then the line ends at the
    // last break opportunity. With advances of 10 and a maximum of 35, "ab cd" reaches 30 after
    // the space; "c" would make 40, so the line ends before the space with width 20 and the next
    // starts at "c".
    static void breakParagraph(const std::vector<char32_t>& text, const std::vector<Glyph>& shaped,
                               std::size_t begin, std::size_t end, double maxWidth, std::vector<Line>& lines) {
        std::size_t lineStart = begin;
        while (true) {
            Line line;
            line.begin = lineStart;
            double width = 0.0;
            std::size_t i = lineStart;
            std::size_t breakAt = 0;  // 0: no opportunity yet (a line never breaks at its start)
            int widthAtBreak = 0;
            bool wrapped = false;
            while (i < end) {
                const char32_t c = text[i];
                const int advance = shaped[i].advance;
                // Requiring i > lineStart gives every wrapped line at least one character, so the
                // loop advances even when a single glyph is wider than maxWidth. Spaces never
                // trigger a wrap.
                if (!isSpace(c) && i > lineStart && width + advance > maxWidth) {
                    if (!isSpace(text[i - 1]) && (breaksAnywhere(c) || breaksAnywhere(text[i - 1]))) {
                        breakAt = i;
                        widthAtBreak = static_cast<int>(width);
                    }
                    wrapped = true;
                    break;
                }
                if (isSpace(c)) {
                    // Spaces hang past the end of a line; the line may break after them.
                    if (i > lineStart && !isSpace(text[i - 1])) {
                        breakAt = i;
                        widthAtBreak = static_cast<int>(width);
                    }
                } else if (i > lineStart && (breaksAnywhere(c) || breaksAnywhere(text[i - 1])) &&
                           !isSpace(text[i - 1])) {
                    breakAt = i;
                    widthAtBreak = static_cast<int>(width);
                }
                width += advance;
                ++i;
            }
            if (!wrapped) {
                line.end = end;
                line.width = static_cast<int>(width);
                lines.push_back(line);
                return;
            }
            if (breakAt > lineStart) {
                line.end = breakAt;
                line.width = widthAtBreak;
                i = breakAt;
            } else {
                // No opportunity on this line: the word is cut just before the character that did
                // not fit.
                line.end = i;
                line.width = static_cast<int>(width);
            }
            // The spaces at the break are dropped here; if they reach the paragraph's end, no
            // further line is started.
            while (i < end && isSpace(text[i])) {
                ++i;
            }
            lines.push_back(line);
            if (i >= end) {
                return;
            }
            lineStart = i;
        }
    }
};

TextRenderer::TextRenderer() : _impl(std::make_unique<Impl>()) {
    // With a null library setFont refuses every font, so the primary face stays null and the other
    // methods return early.
    if (FT_Init_FreeType(&_impl->library) != 0) {
        _impl->library = nullptr;
        host::log("TextRenderer: FreeType could not start");
    }
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TextRenderer::~TextRenderer() = default;

bool TextRenderer::setFont(const std::string& name, float pixelSize) {
    // Written as negated comparisons so that NaN is refused too.
    if (_impl->library == nullptr || !(pixelSize > 0.0f) || !(pixelSize <= kMaxPixelSize)) {
        return false;
    }
    FontLocation location;
    FT_Face face = nullptr;
    if (!name.empty() && matchFont(name, location)) {
        face = _impl->openFace(location);
    }
    if (face == nullptr) {
        if (!matchFont(std::string(), location)) {
            return false;
        }
        face = _impl->openFace(location);
        if (face == nullptr) {
            return false;
        }
    }
    // FreeType takes sizes in 1/64 units: 12.5 pixels become 800.
    const auto charSize = static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0f));
    const FT_F26Dot6 previous = _impl->charSize;
    // sizeFace reads charSize, so the new value is stored before the face is tried and put back if
    // it is refused.
    _impl->charSize = charSize;
    if (!_impl->sizeFace(face)) {
        _impl->charSize = previous;
        return false;
    }
    _impl->primary = face;
    _impl->primaryFile = location.file;
    _impl->family = name;
    // Cached glyphs hold faces, indexes and advances of the previous font and size.
    _impl->glyphs.clear();
    // Fallback faces already open are shared between sizes: size them again.
    for (auto& entry : _impl->faces) {
        _impl->sizeFace(entry.second);
    }
    return true;
}

const std::string& TextRenderer::fontFile() const { return _impl->primaryFile; }

std::string TextRenderer::systemFontFile() {
    FontLocation location;
    return matchFont(std::string(), location) ? location.file : std::string();
}

int TextRenderer::lineHeight() const {
    if (_impl->primary == nullptr) {
        return 0;
    }
    // Rounds up to whole pixels: 1160 (18.125) becomes 19.
    return static_cast<int>((_impl->primary->size->metrics.height + 63) >> 6);
}

TextRenderer::Extent TextRenderer::measure(const std::string& utf8, double maxWidth) const {
    Extent extent;
    if (_impl->primary == nullptr) {
        return extent;
    }
    const std::vector<char32_t> text = decodeUtf8(utf8);
    std::vector<Glyph> shaped;
    shaped.reserve(text.size());
    for (char32_t c : text) {
        shaped.push_back(_impl->glyphFor(c));
    }
    const std::vector<Line> lines = _impl->layout(text, shaped, maxWidth);
    int widest = 0;
    for (const Line& line : lines) {
        widest = std::max(widest, line.width);
    }
    extent.width = widest;
    extent.height = static_cast<double>(lines.size()) * lineHeight();
    return extent;
}

namespace {

// Blends an 8-bit coverage bitmap with its top-left corner at (left, top). Pixels outside the
// target are skipped, so glyphs may overhang any edge.
void blendCoverage(const TextRenderer::Bitmap& bitmap, const FT_Bitmap& coverage, long left, long top,
                   TextRenderer::Color color) {
    if (coverage.pixel_mode != FT_PIXEL_MODE_GRAY || coverage.buffer == nullptr) {
        return;
    }
    for (unsigned int row = 0; row < coverage.rows; ++row) {
        const long y = top + static_cast<long>(row);
        if (y < 0 || y >= bitmap.height) {
            continue;
        }
        const unsigned char* src =
            coverage.buffer + static_cast<std::ptrdiff_t>(row) * static_cast<std::ptrdiff_t>(coverage.pitch);
        std::uint8_t* dstRow = bitmap.pixels + static_cast<std::size_t>(y) * bitmap.bytesPerRow;
        for (unsigned int column = 0; column < coverage.width; ++column) {
            const long x = left + static_cast<long>(column);
            const unsigned int a = src[column];
            if (x < 0 || x >= bitmap.width || a == 0) {
                continue;
            }
            std::uint8_t* dst = dstRow + static_cast<std::size_t>(x) * 4;
            const unsigned int keep = 255 - a;
            // Source over, premultiplied: the colour is opaque, its coverage is its alpha.
            dst[0] = static_cast<std::uint8_t>((color.r * a + dst[0] * keep + 127) / 255);
            dst[1] = static_cast<std::uint8_t>((color.g * a + dst[1] * keep + 127) / 255);
            dst[2] = static_cast<std::uint8_t>((color.b * a + dst[2] * keep + 127) / 255);
            dst[3] = static_cast<std::uint8_t>((255 * a + dst[3] * keep + 127) / 255);
        }
    }
}

// Renders one glyph (stroked when `stroker` is given) and blends it with its origin at (x, baseline).
void drawGlyph(const TextRenderer::Bitmap& bitmap, FT_Face face, FT_UInt index, long x, long baseline,
               TextRenderer::Color color, FT_Stroker stroker) {
    // Embedded bitmaps are turned off because the stroker can only work on outlines.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) {
        return;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) {
        return;
    }
    if (stroker != nullptr) {
        // On success FT_Glyph_Stroke frees the old glyph and replaces it; on failure the original
        // is still ours to release.
        if (glyph->format != FT_GLYPH_FORMAT_OUTLINE || FT_Glyph_Stroke(&glyph, stroker, 1) != 0) {
            FT_Done_Glyph(glyph);
            return;
        }
    }
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
        auto* rendered = reinterpret_cast<FT_BitmapGlyph>(glyph);
        // `top` counts upwards from the baseline while rows count downwards: baseline 20 and top
        // 14 put the first row at 6.
        blendCoverage(bitmap, rendered->bitmap, x + rendered->left, baseline - rendered->top, color);
    }
    FT_Done_Glyph(glyph);
}

}  // namespace

void TextRenderer::draw(const std::string& utf8, const Bitmap& bitmap, const Box& box, Alignment alignment,
                        Color fill, const Color* stroke, double strokeWidth) const {
    if (_impl->primary == nullptr || bitmap.pixels == nullptr || bitmap.width <= 0 || bitmap.height <= 0) {
        return;
    }
    const std::vector<char32_t> text = decodeUtf8(utf8);
    std::vector<Glyph> shaped;
    shaped.reserve(text.size());
    for (char32_t c : text) {
        shaped.push_back(_impl->glyphFor(c));
    }
    const std::vector<Line> lines = _impl->layout(text, shaped, box.width);
    const long ascender = static_cast<long>((_impl->primary->size->metrics.ascender + 63) >> 6);
    const long height = lineHeight();

    FT_Stroker stroker = nullptr;
    if (stroke != nullptr && strokeWidth > 0.0 && strokeWidth < kMaxPixelSize) {
        if (FT_Stroker_New(_impl->library, &stroker) == 0) {
            // The stroke is centred on the outline: half of it on each side.
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(strokeWidth * 32.0)), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            stroker = nullptr;
        }
    }

    // Draws all lines once in one colour. The stroke pass covers the whole text before the fill
    // pass starts, so one glyph's outline cannot cover its neighbour's fill.
    const auto pass = [&](Color color, FT_Stroker withStroker) {
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const Line& line = lines[n];
            double offset = 0.0;
            if (alignment == Alignment::Right) {
                offset = box.width - line.width;
            } else if (alignment == Alignment::Center) {
                offset = (box.width - line.width) / 2.0;
            }
            // Rounds down to a whole pixel. Centring a line of 45 in a box of 100 at x = 5 gives
            // 32.5, so the pen starts at 32; a line wider than the box starts left of it.
            long x = std::lround(std::floor(box.x + offset));
            const long baseline =
                std::lround(std::floor(box.y)) + static_cast<long>(n) * height + ascender;
            // This line's top is already below the bitmap, and so are those of the lines after it.
            if (baseline - ascender >= bitmap.height) {
                break;
            }
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const Glyph& glyph = shaped[i];
                if (x >= bitmap.width) {
                    break;
                }
                if (!isSpace(text[i])) {
                    drawGlyph(bitmap, glyph.face, glyph.index, x, baseline, color, withStroker);
                }
                x += glyph.advance;
            }
        }
    };
    if (stroker != nullptr) {
        pass(*stroke, stroker);
        FT_Stroker_Done(stroker);
    }
    pass(fill, nullptr);
}

}  // namespace host
