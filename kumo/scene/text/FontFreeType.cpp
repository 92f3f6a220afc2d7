/*
 * Opens font files through FreeType and renders their glyphs for an atlas. Creating a font takes a
 * counted reference on the cached file bytes, opens a face over them and sets its size. For each
 * character, getGlyphBitmap produces coverage bytes, blended with a stroked border when an outline
 * is set, and renderCharAt copies the result into a page, passing it through makeDistanceMap first
 * when distance fields are enabled. All fonts share one FreeType library, which is started on
 * demand and must outlive their faces and strokers. A count of living fonts therefore decides
 * whether a shutdown happens at once or waits.
 */
#include "kumo/scene/text/FontFreeType.h"

#include "kumo/foundation/Data.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/scene/text/EdtAA3.h"
#include "kumo/scene/text/FontAtlas.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace kumo {

namespace {

// The bytes of one font file and the number of fonts using them; the destructor of the last such
// font erases the entry.
struct FontDataEntry {
    Data data;
    int referenceCount = 0;
};

// Font files are read once per name: a face reads its glyphs from these bytes while it lives.
std::unordered_map<std::string, FontDataEntry>& fontDataCache() {
    static std::unordered_map<std::string, FontDataEntry> cache = [] {
        std::unordered_map<std::string, FontDataEntry> table;
        table.max_load_factor(1.0f);
        return table;
    }();
    return cache;
}

// Meaningful only while s_initialized is true; doneLibrary resets both together.
FT_Library s_library = nullptr;
bool s_initialized = false;
// Fonts alive: the library may only go once none of their faces and strokers remain.
int s_liveFonts = 0;
// Set when a shutdown is requested while fonts are alive. The last font's destructor carries it
// out, unless getFTLibrary was called in between and withdrew it.
bool s_shutdownPending = false;

void doneLibrary() {
    if (s_initialized) {
        FT_Done_FreeType(s_library);
        s_library = nullptr;
        s_initialized = false;
    }
    s_shutdownPending = false;
}

// Hinting is off for distance fields, so the shape is not bent to fit the pixel grid of one
// particular size.
constexpr FT_Int32 kLoadFlagsDistanceField = FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT;

// FreeType measures in 1/64 pixel, and the shift rounds down: 100 becomes 1, and -65 becomes -2
// rather than -1.
long toPixels(FT_Pos value) {
    return static_cast<long>(value >> 6);
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

float contentScaleFactor() {
    return Director::getInstance()->getContentScaleFactor();
}

}  // namespace

// An unpaired surrogate, or a high one at the very end of the text, counts as one unit, so a loop
// stepping by this length always advances and never passes the end.
std::size_t FontFreeType::codePointLength(const std::u16string& text, std::size_t index) {
    if (index + 1 < text.size() && isHighSurrogate(text[index]) && isLowSurrogate(text[index + 1])) {
        return 2;
    }
    return 1;
}

// Each surrogate contributes ten bits above 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600. `index` must lie inside the text.
char32_t FontFreeType::codePointAt(const std::u16string& text, std::size_t index) {
    if (codePointLength(text, index) == 2) {
        return 0x10000 + ((static_cast<char32_t>(text[index]) - 0xD800) << 10) +
               (static_cast<char32_t>(text[index + 1]) - 0xDC00);
    }
    return text[index];
}

FT_Library FontFreeType::getFTLibrary() {
    // Someone needs the library again, so a shutdown still waiting for the last font is cancelled.
    s_shutdownPending = false;
    if (!s_initialized) {
        if (FT_Init_FreeType(&s_library) != 0) {
            s_library = nullptr;
            return nullptr;
        }
        s_initialized = true;
    }
    return s_library;
}

void FontFreeType::shutdownFreeType() {
    if (s_liveFonts > 0) {
        // With fonts alive but no library started there is nothing to shut down later, so the
        // request is kept only if it is initialized.
        s_shutdownPending = s_initialized;
        return;
    }
    doneLibrary();
}

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    auto* font = new FontFreeType(distanceFieldEnabled, outline);
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize)) {
        // Dropping the only reference runs the destructor, which undoes whatever createFontObject
        // had acquired before it failed.
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _distanceFieldEnabled(distanceFieldEnabled), _outlineSize(static_cast<float>(outline)) {
    // Counted before the library is touched and for every font, even one that never gets a face,
    // to match the decrement in the destructor.
    ++s_liveFonts;
    if (outline > 0) {
        _outlineSize = static_cast<float>(outline) * contentScaleFactor();
        FT_Library library = getFTLibrary();
        if (library != nullptr && FT_Stroker_New(library, &_stroker) == 0) {
            // The radius is in 1/64 pixel: an outline of 2 points at scale 1.5 is 3 pixels, passed
            // as 192.
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64.0), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            _stroker = nullptr;
        }
    }
}

FontFreeType::~FontFreeType() {
    // The order matters: stroker and face go first, since the face reads from the cached bytes and
    // both belong to the library. Only then may the bytes be dropped and a waiting shutdown run.
    if (_stroker != nullptr) {
        FT_Stroker_Done(_stroker);
    }
    if (_fontRef != nullptr) {
        FT_Done_Face(_fontRef);
    }
    if (_holdsFontData) {
        auto& cache = fontDataCache();
        auto found = cache.find(_fontName);
        if (found != cache.end() && --found->second.referenceCount <= 0) {
            cache.erase(found);
        }
    }
    if (--s_liveFonts == 0 && s_shutdownPending) {
        doneLibrary();
    }
}

// Expects a fresh font, because it sets _fontName and _fontRef without giving up earlier ones. On
// failure it closes any face it opened and leaves _fontRef null; the reference on the bytes stays
// until the destructor returns it.
bool FontFreeType::createFontObject(const std::string& fontName, int fontSize) {
    _fontName = fontName;
    auto& cache = fontDataCache();
    auto found = cache.find(fontName);
    if (found != cache.end()) {
        found->second.referenceCount += 1;
    } else {
        found = cache.emplace(fontName, FontDataEntry{}).first;
        found->second.referenceCount = 1;
        // A file that cannot be read still leaves an entry with null data. The flag set below
        // makes the destructor count it down, so the entry disappears with its last user.
        found->second.data = FileUtils::getInstance()->getDataFromFile(fontName);
    }
    _holdsFontData = true;
    const Data& data = found->second.data;
    if (data.isNull()) {
        return false;
    }

    FT_Library library = getFTLibrary();
    if (library == nullptr) {
        return false;
    }
    FT_Face face = nullptr;
    // FreeType does not copy these bytes. Elements of an unordered_map keep their address when it
    // grows, so loading further fonts does not disturb this face.
    if (FT_New_Memory_Face(library, data.getBytes(), static_cast<FT_Long>(data.getSize()), 0, &face) != 0) {
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        return false;
    }
    // At 72 dpi one point is one pixel, so size 24 at a content scale of 2 gives 24 * 64 * 2 =
    // 3072, which is 48 pixels.
    const double charSize = static_cast<double>(fontSize) * 64.0 * contentScaleFactor();
    // Sizes FreeType cannot represent are refused like any other size it refuses.
    if (!(charSize > 0.0 && charSize < 2147483647.0)) {
        FT_Done_Face(face);
        return false;
    }
    const auto fontSizePoints = static_cast<FT_F26Dot6>(charSize);
    if (FT_Set_Char_Size(face, fontSizePoints, fontSizePoints, 72, 72) != 0) {
        FT_Done_Face(face);
        return false;
    }
    _fontRef = face;
    return true;
}

// Fixed glyph sets are prepared at once, while a DYNAMIC font starts with no letters. The call
// consumes the reference that create returned, so it belongs once to each created font.
FontAtlas* FontFreeType::createFontAtlas() {
    auto* atlas = new FontAtlas(*this);
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        const char* glyphs = getCurrentGlyphCollection();
        std::u16string utf16;
        if (glyphs != nullptr && StringUtils::UTF8ToUTF16(glyphs, utf16)) {
            atlas->prepareLetterDefinitions(utf16);
        }
    }
    // The atlas keeps the font from now on.
    release();
    return atlas;
}

int FontFreeType::getFontMaxHeight() const {
    return _fontRef == nullptr ? 0 : static_cast<int>(toPixels(_fontRef->size->metrics.height));
}

int FontFreeType::getFontAscender() const {
    return _fontRef == nullptr ? 0 : static_cast<int>(toPixels(_fontRef->size->metrics.ascender));
}

int FontFreeType::getHorizontalKerningForChars(char32_t first, char32_t second) const {
    if (_fontRef == nullptr) {
        return 0;
    }
    const FT_UInt firstIndex = FT_Get_Char_Index(_fontRef, first);
    if (firstIndex == 0) {
        return 0;
    }
    const FT_UInt secondIndex = FT_Get_Char_Index(_fontRef, second);
    if (secondIndex == 0) {
        return 0;
    }
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, firstIndex, secondIndex, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    return static_cast<int>(toPixels(kerning.x));
}

int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    if (_fontRef == nullptr) {
        return nullptr;
    }
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) {
        return nullptr;
    }
    int* sizes = new int[text.size()]();
    // Faces without a kerning table skip the lookups and keep the zeros.
    if (FT_HAS_KERNING(_fontRef) && text.size() > 1) {
        // A surrogate pair is one character: its kerning goes to its first unit, its second
        // unit gets none.
        std::size_t previousStart = 0;
        // The walk goes by character, not by unit. For "A", a surrogate pair and "B" (units 0, 1-2
        // and 3), entries 1 and 3 are filled while entry 2 stays 0.
        std::size_t i = codePointLength(text, 0);
        while (i < text.size()) {
            sizes[i] = getHorizontalKerningForChars(codePointAt(text, previousStart), codePointAt(text, i));
            previousStart = i;
            i += codePointLength(text, i);
        }
    }
    return sizes;
}

// Loads and renders the glyph into the face's slot, then normalizes its pixels to one byte each.
// With an outline it also renders the stroked border and merges both into a new two-byte image.
// The metrics are read from the slot before the outline pass loads the glyph again.
unsigned char* FontFreeType::getGlyphBitmap(char32_t c, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance) {
    // Failure zeroes the sizes and the advance so that the character takes no space;
    // outRect.origin is left as it was.
    auto fail = [&]() -> unsigned char* {
        outRect.size.width = 0.0f;
        outRect.size.height = 0.0f;
        xAdvance = 0;
        outWidth = 0;
        outHeight = 0;
        return nullptr;
    };
    if (_fontRef == nullptr) {
        return fail();
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, c);
    // Index 0 is the font's "missing glyph" shape; it is refused instead of being drawn.
    if (glyphIndex == 0) {
        return fail();
    }
    const FT_Int32 flags = _distanceFieldEnabled ? kLoadFlagsDistanceField : FT_LOAD_RENDER;
    if (FT_Load_Glyph(_fontRef, glyphIndex, flags) != 0) {
        return fail();
    }
    FT_GlyphSlot slot = _fontRef->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    outRect.origin.x = static_cast<float>(toPixels(metrics.horiBearingX));
    // FreeType measures the top bearing upwards from the baseline, while the box uses y downwards:
    // a top 20 pixels above the baseline becomes -20.
    outRect.origin.y = static_cast<float>(-toPixels(metrics.horiBearingY));
    outRect.size.width = static_cast<float>(toPixels(metrics.width));
    outRect.size.height = static_cast<float>(toPixels(metrics.height));
    xAdvance = static_cast<int>(toPixels(metrics.horiAdvance));

    const FT_Bitmap& bitmap = slot->bitmap;
    outWidth = static_cast<long>(bitmap.width);
    outHeight = static_cast<long>(bitmap.rows);
    unsigned char* pixels = bitmap.buffer;
    if (pixels != nullptr && outWidth > 0 && outHeight > 0) {
        const auto width = static_cast<std::size_t>(outWidth);
        const auto rows = static_cast<std::size_t>(outHeight);
        // Callers read tightly packed one-byte rows; repack anything else FreeType hands out.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch == static_cast<int>(bitmap.width)) {
            // Already in the expected layout.
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            _glyphScratch.assign(width * rows, 0);
            for (std::size_t row = 0; row < rows; ++row) {
                // A negative pitch means the bottom row is stored first. With 3 rows and a pitch
                // of -8, output row 0 is read from byte 16.
                const unsigned char* source =
                    bitmap.pitch >= 0 ? pixels + row * static_cast<std::size_t>(bitmap.pitch)
                                      : pixels + (rows - 1 - row) * static_cast<std::size_t>(-bitmap.pitch);
                unsigned char* target = _glyphScratch.data() + row * width;
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
                    std::memcpy(target, source, width);
                } else {
                    for (std::size_t x = 0; x < width; ++x) {
                        // Monochrome rows hold eight pixels per byte, highest bit first: x = 10
                        // tests mask 0x20 of byte 1. The result is full or no coverage.
                        target[x] = (source[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
                    }
                }
            }
            pixels = _glyphScratch.data();
        } else {
            // Colour and 2/4-bit glyphs are not drawn by the text shaders.
            return fail();
        }
    } else {
        // A glyph without pixels, such as a space, is not a failure: its box and advance stay
        // valid.
        pixels = nullptr;
        outWidth = 0;
        outHeight = 0;
    }

    // Without an outline the result points into FreeType's slot or into _glyphScratch, so it must
    // not be freed by the caller.
    if (_outlineSize <= 0.0f) {
        return pixels;
    }

    const std::size_t glyphBytes = static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight);
    // The outline pass loads the same glyph into the slot again, which would invalidate `pixels`,
    // so the fill is copied first. Asking for at least one byte avoids a zero-sized allocation,
    // which may return null.
    auto* copyBitmap = static_cast<unsigned char*>(std::malloc(std::max<std::size_t>(glyphBytes, 1)));
    if (glyphBytes > 0) {
        std::memcpy(copyBitmap, pixels, glyphBytes);
    }
    FT_BBox bbox;
    unsigned char* outlineBitmap = getGlyphBitmapWithOutline(c, bbox);
    if (outlineBitmap == nullptr) {
        std::free(copyBitmap);
        return fail();
    }

    const long glyphWidth = outWidth;
    const long glyphRows = outHeight;
    // The box is already aligned to whole pixels, so these divisions lose nothing.
    const long outlineWidth = toPixels(bbox.xMax - bbox.xMin);
    const long outlineRows = toPixels(bbox.yMax - bbox.yMin);
    // Taking the larger extent on each axis lets both images fit, each centred: a fill 10 wide in
    // an outline 14 wide starts at column 2, and the outline at column 0.
    const long blendWidth = std::max(outlineWidth, glyphWidth);
    const long blendRows = std::max(outlineRows, glyphRows);
    const std::size_t blendBytes = static_cast<std::size_t>(blendWidth) * static_cast<std::size_t>(blendRows) * 2;
    // Zeroed memory matters here, because pixels that neither loop writes must be transparent in
    // both channels.
    auto* blendImage = static_cast<unsigned char*>(std::calloc(std::max<std::size_t>(blendBytes, 1), 1));

    long px = (blendWidth - outlineWidth) / 2;
    long py = (blendRows - outlineRows) / 2;
    for (long x = 0; x < outlineWidth; ++x) {
        for (long y = 0; y < outlineRows; ++y) {
            const long index = px + x + (py + y) * blendWidth;
            // Even bytes carry the outline and odd bytes the fill, so the two loops never
            // overwrite each other.
            blendImage[2 * index] = outlineBitmap[x + y * outlineWidth];
        }
    }
    px = (blendWidth - glyphWidth) / 2;
    py = (blendRows - glyphRows) / 2;
    for (long x = 0; x < glyphWidth; ++x) {
        for (long y = 0; y < glyphRows; ++y) {
            const long index = px + x + (py + y) * blendWidth;
            blendImage[2 * index + 1] = copyBitmap[x + y * glyphWidth];
        }
    }

    // The stroke widens the glyph on both sides: an advance of 10 with a 3-pixel outline becomes
    // 16.
    xAdvance = static_cast<int>(2.0f * _outlineSize + static_cast<float>(xAdvance));
    // The origin now comes from the outline's box, which reaches further left and higher than the
    // plain glyph's.
    outRect.origin.x = static_cast<float>(toPixels(bbox.xMin));
    outRect.origin.y = static_cast<float>(-toPixels(bbox.yMax));
    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendRows);
    outWidth = blendWidth;
    outHeight = blendRows;

    std::free(outlineBitmap);
    std::free(copyBitmap);
    return blendImage;
}

// Loads the glyph as a vector shape, replaces it with its outer stroked border and rasterizes that
// into a new buffer exactly as large as the border's box.
unsigned char* FontFreeType::getGlyphBitmapWithOutline(char32_t c, FT_BBox& bbox) {
    if (_fontRef == nullptr || _stroker == nullptr) {
        return nullptr;
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, c);
    // Embedded bitmaps are skipped because only vector outlines can be stroked; the format check
    // below rejects what is still not one.
    if (FT_Load_Glyph(_fontRef, glyphIndex, FT_LOAD_NO_BITMAP) != 0) {
        return nullptr;
    }
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return nullptr;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) {
        return nullptr;
    }
    // The 0 selects the outer border, and the 1 lets FreeType destroy the original glyph and put
    // the stroked one in its place, leaving a single glyph to free.
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    const long width = toPixels(bbox.xMax - bbox.xMin);
    const long rows = toPixels(bbox.yMax - bbox.yMin);
    if (width < 0 || rows < 0) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
    // Never null, even for an empty outline such as a space's.
    auto* buffer = static_cast<unsigned char*>(std::calloc(std::max<std::size_t>(bytes, 1), 1));

    if (bytes > 0) {
        FT_Bitmap target;
        std::memset(&target, 0, sizeof target);
        target.rows = static_cast<unsigned int>(rows);
        target.width = static_cast<unsigned int>(width);
        // A positive pitch makes FreeType write the top row first, the row order the blending
        // loops expect.
        target.pitch = static_cast<int>(width);
        target.buffer = buffer;
        target.num_grays = 256;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;

        FT_Raster_Params params;
        std::memset(&params, 0, sizeof params);
        params.source = outline;
        params.target = &target;
        params.flags = FT_RASTER_FLAG_AA;
        // Moves the lower left corner of the box to (0, 0), where the bitmap begins: with xMin =
        // -128 the shape shifts right by 2 pixels. Left in place, parts outside the bitmap would
        // be cut off.
        FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
        // s_library is set here, since a stroker exists only after getFTLibrary succeeded and this
        // living font holds back any shutdown.
        FT_Outline_Render(s_library, outline, &params);
    }
    FT_Done_Glyph(glyph);
    return buffer;
}

// Measures distances twice, once from the background to the glyph and once, on inverted coverage,
// from the inside to the background. Their difference is the signed distance stored in each byte.
// A 10 x 12 glyph yields a field of 16 x 18.
unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height) {
    const long outWidth = width + 2 * DistanceMapSpread;
    const long outHeight = height + 2 * DistanceMapSpread;
    const auto w = static_cast<int>(outWidth);
    const auto h = static_cast<int>(outHeight);
    const std::size_t n = static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight);

    std::vector<int> xdist(n, 0);
    std::vector<int> ydist(n, 0);
    std::vector<double> gx(n, 0.0);
    std::vector<double> gy(n, 0.0);
    std::vector<double> data(n, 0.0);
    std::vector<double> outside(n, 0.0);
    std::vector<double> inside(n, 0.0);

    // The glyph sits in the middle, the spread on every side: the atlas places the cell half
    // its padding up and left of the glyph box on both axes.
    for (long j = 0; j < height; ++j) {
        for (long i = 0; i < width; ++i) {
            // Coverage is scaled to 0..1 and shifted by the spread: for a glyph 10 wide, its first
            // pixel lands at 3 * 16 + 3 = 51.
            data[static_cast<std::size_t>((j + DistanceMapSpread) * outWidth + i + DistanceMapSpread)] =
                img[j * width + i] / 255.0;
        }
    }

    edtaa3::computegradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3::edtaa3(data.data(), gx.data(), gy.data(), w, h, xdist.data(), ydist.data(), outside.data());
    // Partly covered edge pixels can come out slightly negative; they are cut to 0 so that each
    // pass contributes only its own side.
    for (double& value : outside) {
        value = std::max(value, 0.0);
    }

    // Inverting swaps glyph and background, so the same transform now measures inwards. The
    // gradients must be recomputed because they follow the coverage.
    for (double& value : data) {
        value = 1.0 - value;
    }
    edtaa3::computegradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3::edtaa3(data.data(), gx.data(), gy.data(), w, h, xdist.data(), ydist.data(), inside.data());
    for (double& value : inside) {
        value = std::max(value, 0.0);
    }

    auto* out = static_cast<unsigned char*>(std::malloc(n));
    for (std::size_t k = 0; k < n; ++k) {
        // One pixel of distance is 16 levels: 3 pixels outside gives 80, 2 pixels inside gives
        // 160. The clamp keeps distances beyond about 8 pixels from wrapping in the byte.
        const double value = std::clamp(128.0 - 16.0 * (outside[k] - inside[k]), 0.0, 255.0);
        out[k] = static_cast<unsigned char>(value);
    }
    return out;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight) {
    constexpr long pageSize = FontAtlas::PageSize;
    // Copies rows of `pixelBytes`-byte pixels, keeping them inside the page.
    auto copyClipped = [&](const unsigned char* source, long width, long height, long pixelBytes) {
        // A negative position or a null bitmap, as a space returns, copies nothing.
        if (posX < 0 || posY < 0 || source == nullptr) {
            return;
        }
        // At posX 508 on a 512-pixel page a glyph 10 wide keeps 4 columns. The source still
        // advances by its full width per row, so the rows stay aligned.
        const long columns = std::min(width, pageSize - posX);
        const long rows = std::min(height, pageSize - posY);
        if (columns <= 0 || rows <= 0) {
            return;
        }
        for (long r = 0; r < rows; ++r) {
            std::memcpy(dest + ((posY + r) * pageSize + posX) * pixelBytes, source + r * width * pixelBytes,
                        static_cast<std::size_t>(columns * pixelBytes));
        }
    };

    if (_distanceFieldEnabled) {
        // The field is larger than the bitmap by the spread on every side, so it is copied with
        // the grown size.
        unsigned char* field = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        copyClipped(field, bitmapWidth + 2 * DistanceMapSpread, bitmapHeight + 2 * DistanceMapSpread, 1);
        std::free(field);
        if (_outlineSize > 0.0f) {
            // An outlined glyph is a buffer of its own even when a distance field was asked for.
            std::free(bitmap);
        }
    } else if (_outlineSize > 0.0f) {
        // Outlined glyphs use two bytes per pixel, so `dest` must be a page buffer of that format.
        // The bitmap was allocated for this call and ends here.
        copyClipped(bitmap, bitmapWidth, bitmapHeight, 2);
        std::free(bitmap);
    } else {
        // Plain bitmaps still belong to FreeType or to _glyphScratch, so this branch copies
        // without freeing.
        copyClipped(bitmap, bitmapWidth, bitmapHeight, 1);
    }
}

}  // namespace kumo
