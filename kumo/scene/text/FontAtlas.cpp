/*
 * Packs glyph bitmaps into 512 x 512 texture pages and records where each character landed.
 * prepareLetterDefinitions draws missing glyphs into a CPU buffer at a pen that moves right along
 * a row, then down to the next row, then on to a new page, and afterwards uploads the rows it
 * touched. The buffer holds just the current page, so a full page must be uploaded, or its bytes
 * set aside, before openNextPage clears it. Pages that could not be made yet are filled later by
 * makeWaitingPages from the buffer or from those saved bytes.
 */
#include "kumo/scene/text/FontAtlas.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/text/FontFreeType.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kumo {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__km_FontAtlasPurgeTextures";

namespace {

constexpr int kSinglePageBytes = FontAtlas::PageSize * FontAtlas::PageSize;

// Outlined fonts need two bytes per pixel (AI88), others one (A8). The constructor's buffer size
// and the row size in prepareLetterDefinitions must agree with this choice: 262144 bytes a page
// for A8, 524288 for AI88.
Texture2D::PixelFormat pageFormat(const FontFreeType& font) {
    return font.getOutlineSize() > 0.0f ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8;
}

}  // namespace

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    _font->retain();
    _atlasTextures.max_load_factor(1.0f);
    _letterDefinitions.max_load_factor(1.0f);

    auto* freeType = dynamic_cast<FontFreeType*>(_font);
    // A font of another kind gets no page buffer and no page here; its pages and letters come in
    // through addTexture and addLetterDefinition.
    if (freeType == nullptr) {
        return;
    }
    _commonLineHeight = static_cast<float>(freeType->getFontMaxHeight());
    _fontAscender = freeType->getFontAscender();
    // The padding is the distance-field spread on both sides of a glyph, hence twice the spread;
    // half of it is used later to shift the glyph's offsets.
    _letterPadding = freeType->isDistanceFieldEnabled() ? 2.0f * FontFreeType::DistanceMapSpread : 0.0f;
    _currentPageDataSize = kSinglePageBytes;
    if (freeType->getOutlineSize() > 0.0f) {
        _currentPageDataSize *= 2;
    }
    // Zeroed, so that the gaps between glyphs are empty in the uploaded page.
    _currentPageData = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(_currentPageDataSize), 1));

    auto* texture = new Texture2D();
    if (!fillPage(*texture, _currentPageData, static_cast<int>(pageFormat(*freeType)))) {
        _pagesWaitForContext = true;
    }
    addTexture(texture, 0);
    // addTexture took its own reference, so giving up the creation reference leaves the atlas as
    // the holder of the page.
    texture->release();
}

FontAtlas::~FontAtlas() {
    _font->release();
    releaseTextures();
    std::free(_currentPageData);
}

void FontAtlas::addLetterDefinition(const FontLetterDefinition& letterDefinition) {
    // Filed under a single UTF-16 unit, so a character that needs a surrogate pair cannot be added
    // this way; prepareLetterDefinitions files those under the whole code point.
    _letterDefinitions[static_cast<char32_t>(letterDefinition.utf16Char)] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char16_t letter, FontLetterDefinition& outDefinition) const {
    return getLetterDefinitionForCodePoint(static_cast<char32_t>(letter), outDefinition);
}

bool FontAtlas::getLetterDefinitionForCodePoint(char32_t codePoint, FontLetterDefinition& outDefinition) const {
    auto found = _letterDefinitions.find(codePoint);
    if (found == _letterDefinitions.end()) {
        outDefinition.validDefinition = false;
        return false;
    }
    // True means that a record exists, not that the character can be drawn: a glyph without bitmap
    // and advance is stored with validDefinition false, so callers must look at that flag too.
    outDefinition = found->second;
    return true;
}

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    // Retaining before the old page is released keeps the texture alive when the same one is put
    // into its slot again.
    if (texture != nullptr) {
        texture->retain();
    }
    auto found = _atlasTextures.find(slot);
    if (found != _atlasTextures.end()) {
        if (found->second != nullptr) {
            found->second->release();
        }
        found->second = texture;
        return;
    }
    _atlasTextures.emplace(slot, texture);
}

Texture2D* FontAtlas::getTexture(int slot) const {
    auto found = _atlasTextures.find(slot);
    return found == _atlasTextures.end() ? nullptr : found->second;
}

void FontAtlas::releaseTextures() {
    for (auto& [slot, texture] : _atlasTextures) {
        if (texture != nullptr) {
            texture->release();
        }
    }
    _atlasTextures.clear();
    _waitingPageBytes.clear();
    _pagesWaitForContext = false;
}

bool FontAtlas::fillPage(Texture2D& page, const unsigned char* bytes, int pixelFormat) {
    return page.initWithData(bytes, _currentPageDataSize, static_cast<Texture2D::PixelFormat>(pixelFormat), PageSize,
                             PageSize, Size(static_cast<float>(PageSize), static_cast<float>(PageSize)));
}

bool FontAtlas::makeWaitingPages() {
    if (!_pagesWaitForContext) {
        return true;
    }
    auto* font = dynamic_cast<FontFreeType*>(_font);
    if (font == nullptr || !GL::contextIsCurrent()) {
        return false;
    }
    const int format = static_cast<int>(pageFormat(*font));
    bool allMade = true;
    for (auto& [slot, page] : _atlasTextures) {
        // A nonzero name marks a page that already has its GL texture; making it again could
        // replace newer contents with nothing to gain.
        if (page == nullptr || page->getName() != 0) {
            continue;
        }
        auto kept = std::find_if(_waitingPageBytes.begin(), _waitingPageBytes.end(),
                                 [slot = slot](const auto& entry) { return entry.first == slot; });
        // The page being filled has its bytes in the page buffer, and pages filled earlier have
        // theirs in the saved list. The same Texture2D object is filled in place, so pointers held
        // elsewhere stay good.
        const unsigned char* bytes = slot == _currentPage              ? _currentPageData
                                     : kept != _waitingPageBytes.end() ? kept->second.get()
                                                                       : nullptr;
        if (bytes == nullptr || !fillPage(*page, bytes, format)) {
            allMade = false;
            continue;
        }
        // Saved bytes are dropped once their page is made; a page that failed keeps them for the
        // next attempt.
        if (kept != _waitingPageBytes.end()) {
            _waitingPageBytes.erase(kept);
        }
    }
    _pagesWaitForContext = !allMade;
    return allMade;
}

void FontAtlas::uploadRows(float startRow, int rows, int rowBytes) {
    Texture2D* page = getTexture(_currentPage);
    const int firstRow = static_cast<int>(startRow);
    // Never read past the page buffer, whatever the line height says.
    rows = std::min(rows, PageSize - firstRow);
    if (page == nullptr || rows <= 0 || firstRow < 0) {
        return;
    }
    // The source starts firstRow whole rows into the buffer: row 100 of an AI88 page, at 1024
    // bytes a row, begins at byte 102400.
    page->updateWithData(_currentPageData + static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(rowBytes),
                         0, firstRow, PageSize, rows);
}

void FontAtlas::openNextPage(int pixelFormat) {
    Texture2D* filled = getTexture(_currentPage);
    if (_pagesWaitForContext && filled != nullptr && filled->getName() == 0) [[unlikely]] {
        // The buffer is about to hold the next page: the filled one keeps its bytes until made.
        auto bytes = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(_currentPageDataSize));
        std::memcpy(bytes.get(), _currentPageData, static_cast<std::size_t>(_currentPageDataSize));
        _waitingPageBytes.emplace_back(_currentPage, std::move(bytes));
    }
    _currentPageOrigY = 0.0f;
    // Wipes the finished page's pixels, so the caller must have uploaded them before this call.
    // The buffer is reused for every page and keeps its address.
    std::memset(_currentPageData, 0, static_cast<std::size_t>(_currentPageDataSize));
    _currentPage += 1;
    auto* texture = new Texture2D();
    if (_antialiasEnabled) {
        texture->setAntiAliasTexParameters();
    } else {
        texture->setAliasTexParameters();
    }
    if (!fillPage(*texture, _currentPageData, pixelFormat)) {
        _pagesWaitForContext = true;
    }
    addTexture(texture, _currentPage);
    texture->release();
}

bool FontAtlas::prepareLetterDefinitions(const std::u16string& text) {
    auto* font = dynamic_cast<FontFreeType*>(_font);
    if (font == nullptr) {
        return false;
    }
    // The answer is not checked: when the pages still cannot be made, glyphs go on being drawn
    // into the page buffer and wait there.
    if (_pagesWaitForContext) [[unlikely]] {
        // The first upload with a context makes the pages made before one.
        makeWaitingPages();
    }
    if (text.empty()) {
        return true;
    }

    const float scaleFactor = Director::getInstance()->getContentScaleFactor();
    const Texture2D::PixelFormat format = pageFormat(*font);
    const int rowBytes = format == Texture2D::PixelFormat::AI88 ? PageSize * 2 : PageSize;
    const float bottomHeight = static_cast<float>(static_cast<int>(_commonLineHeight - static_cast<float>(_fontAscender)));
    const float halfPadding = _letterPadding * 0.5f;
    // The upload begins at the top of the row the pen stands in. That row may already hold glyphs
    // from earlier calls, and they are sent again unchanged from the buffer.
    float startRow = _currentPageOrigY;
    bool lettersAdded = false;

    // Lowest row written during this call, so that the upload covers glyphs taller than a line.
    float bandBottom = _currentPageOrigY + _commonLineHeight;

    // Advances by one or two units, so a surrogate pair is looked up and drawn once. Repeated
    // characters in the text are skipped as soon as the first has been stored.
    for (std::size_t index = 0; index < text.size(); index += FontFreeType::codePointLength(text, index)) {
        const char32_t c = FontFreeType::codePointAt(text, index);
        if (_letterDefinitions.find(c) != _letterDefinitions.end()) {
            continue;
        }
        FontLetterDefinition def;
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        unsigned char* bitmap = font->getGlyphBitmap(c, bitmapWidth, bitmapHeight, rect, def.xAdvance);
        def.utf16Char = text[index];
        if (bitmap != nullptr) {
            def.validDefinition = true;
            // The box grows by the whole padding and its corner moves out by half. With padding 6,
            // ascender 30 and a 20 wide glyph at origin (2, -20), the width is 26, offsetX 5 and
            // offsetY 7.
            def.width = rect.size.width + _letterPadding;
            def.height = rect.size.height + _letterPadding;
            def.offsetX = rect.origin.x + halfPadding;
            def.offsetY = static_cast<float>(_fontAscender) + rect.origin.y - halfPadding;
            // Without padding, a line height of 40 and an ascender of 30 give a bottomHeight of
            // 10; a glyph 25 high at origin y -20 then gets 10 - (25 - 20) = 5.
            def.clipBottom = static_cast<int>(bottomHeight - (halfPadding + def.height + rect.origin.y));

            // What renderCharAt writes: the bitmap plus the padding. It can be a pixel larger
            // than the box from the metrics, and placement must hold all of it.
            const float placedWidth = std::max(def.width, static_cast<float>(bitmapWidth) + _letterPadding);
            const float placedHeight = std::max(def.height, static_cast<float>(bitmapHeight) + _letterPadding);
            // A cell may end exactly at the right border: at pen x 500 a width of 12 stays in the
            // row, 13 moves to the next.
            if (_currentPageOrigX + placedWidth > static_cast<float>(PageSize)) {
                // A row holding a glyph taller than a line is as tall as that glyph, so the
                // next row does not draw over it.
                _currentPageOrigY += std::max(_commonLineHeight, _currentRowHeight);
                _currentPageOrigX = 0.0f;
                _currentRowHeight = 0.0f;
            }
            // The cell must fit below the pen: the row needs a whole line, and a glyph taller
            // than the line (distance-field padding, outlines, tall marks) needs its own height.
            // On the first row of a page the glyph stays, clipped: no page would hold it.
            const float rowsNeeded = std::max(_commonLineHeight, placedHeight);
            // A line ending exactly at 512 already counts as not fitting, while a glyph may end
            // there. With line height 40 at row 470 the line ends at 510 and fits, but a glyph 50
            // high would end at 520 and opens the next page.
            const bool lineDoesNotFit = _currentPageOrigY + _commonLineHeight >= static_cast<float>(PageSize);
            const bool glyphDoesNotFit = _currentPageOrigY + placedHeight > static_cast<float>(PageSize);
            if ((lineDoesNotFit || glyphDoesNotFit) && _currentPageOrigY > 0.0f) {
                // Sends everything from this call's first row to the page's end while the buffer
                // still holds it. Afterwards the band starts again at row 0 of the new page.
                uploadRows(startRow, static_cast<int>(static_cast<float>(PageSize) - startRow), rowBytes);
                openNextPage(static_cast<int>(format));
                _currentPageOrigX = 0.0f;
                _currentRowHeight = 0.0f;
                startRow = 0.0f;
                bandBottom = 0.0f;
            }
            bandBottom = std::max(bandBottom, _currentPageOrigY + rowsNeeded);
            _currentRowHeight = std::max(_currentRowHeight, placedHeight);
            font->renderCharAt(_currentPageData, static_cast<int>(_currentPageOrigX),
                               static_cast<int>(_currentPageOrigY), bitmap, bitmapWidth, bitmapHeight);

            def.U = _currentPageOrigX;
            def.V = _currentPageOrigY;
            def.textureID = _currentPage;
            // One empty column separates neighbouring cells.
            _currentPageOrigX += placedWidth + 1.0f;

            // Scaled last, because the pen, the drawing and the fit checks above work in page
            // pixels. At scale 2 a cell at pixel 100 is stored with U 50.
            def.width /= scaleFactor;
            def.height /= scaleFactor;
            def.U /= scaleFactor;
            def.V /= scaleFactor;
        } else {
            // A character without a bitmap but with an advance, such as a space, is still valid
            // for layout.
            def.validDefinition = def.xAdvance != 0;
            _currentPageOrigX += 1.0f;
        }
        // Stored even when invalid, so the font is not asked for the same missing glyph on each
        // call.
        _letterDefinitions[c] = def;
        lettersAdded = true;
    }

    if (lettersAdded) {
        if (_reuploadWholePage) {
            Texture2D* page = getTexture(_currentPage);
            if (page != nullptr && !fillPage(*page, _currentPageData, static_cast<int>(format))) {
                _pagesWaitForContext = true;
            }
        } else {
            // Rows are counted from the band's start: from row 64 with a lowest written row end of
            // 110 and a 40 pixel line, 46 rows go up.
            const float bandEnd = std::max(bandBottom, _currentPageOrigY + _commonLineHeight);
            uploadRows(startRow, static_cast<int>(std::ceil(bandEnd - startRow)), rowBytes);
        }
    }
    return true;
}

}  // namespace kumo
