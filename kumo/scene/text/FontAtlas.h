#pragma once
// kumo::FontAtlas: the texture pages and letter definitions of one font. Bitmap and
// character-map fonts fill it once; a TrueType atlas renders glyphs on demand into
// 512 x 512 pages, keeping a CPU copy of the page being filled. Main thread.
//
// A TrueType atlas made before any GL context (a label made before its window) cannot make
// its page textures yet: they wait, empty, and are made in place from their bytes by the
// first glyph upload or label draw with a context, so every holder of a page keeps it.

#include "kumo/foundation/Ref.h"
#include "kumo/scene/text/FontLetterDefinition.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kumo {

class Font;
class Texture2D;

class FontAtlas : public Ref {
public:
    /// Custom event whose user data is the atlas whose pages were purged. Labels listen for it.
    static const char* const CMD_PURGE_FONTATLAS;
    /// Width and height of every TrueType page, in pixels.
    static constexpr int PageSize = 512;

    /// Retains the font. A TrueType font also gets its metrics read and an empty page 0.
    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Stores a copy under its character, replacing any earlier one.
    void addLetterDefinition(const FontLetterDefinition& letterDefinition);
    /// Copies the character's definition; without one only `validDefinition` of the out
    /// record is cleared and the answer is false.
    bool getLetterDefinitionForChar(char16_t letter, FontLetterDefinition& outDefinition) const;
    /// The same for any code point: characters outside the basic plane (a surrogate pair in
    /// the text) have one definition filed under the whole code point; its `utf16Char` holds
    /// the pair's first unit.
    bool getLetterDefinitionForCodePoint(char32_t codePoint, FontLetterDefinition& outDefinition) const;

    /// Renders the characters of `text` that have no definition yet into the pages (TrueType
    /// fonts only) and uploads the rows touched. A surrogate pair is one character. Every
    /// glyph lands inside its page: a glyph whose cell (padding included) would reach below
    /// the page opens the next page. False only when the font is not TrueType.
    bool prepareLetterDefinitions(const std::u16string& text);

    /// Retains the texture and keeps it as page `slot` (a page already there is released).
    void addTexture(Texture2D* texture, int slot);
    /// The page, or null.
    Texture2D* getTexture(int slot) const;
    const std::unordered_map<int, Texture2D*>& getTextures() const { return _atlasTextures; }
    /// Releases every page.
    void releaseTextures();

    /// Some page has no GL texture yet: it was made while no GL context was current.
    bool hasPagesWaitingForContext() const { return _pagesWaitForContext; }
    /// Makes the waiting pages in place from their bytes, when a context is current now.
    /// True when no page waits (any more).
    bool makeWaitingPages();

    float getCommonLineHeight() const { return _commonLineHeight; }
    void setCommonLineHeight(float newHeight) { _commonLineHeight = newHeight; }

    Font* getFont() const { return _font; }

    std::size_t getLetterCount() const { return _letterDefinitions.size(); }
    /// Index of the page being filled.
    int getCurrentPage() const { return _currentPage; }
    /// CPU copy of the page being filled (TrueType atlases), or null.
    const unsigned char* getPageBuffer() const { return _currentPageData; }
    int getPageBufferSize() const { return _currentPageDataSize; }
    float getPenX() const { return _currentPageOrigX; }
    float getPenY() const { return _currentPageOrigY; }

private:
    /// Uploads `rows` rows of the page buffer from `startRow` on to the current page.
    void uploadRows(float startRow, int rows, int rowBytes);
    /// Starts the next page after the current one filled up.
    void openNextPage(int pixelFormat);
    /// (Re)makes `page` from a whole page of bytes; false without a current GL context.
    bool fillPage(Texture2D& page, const unsigned char* bytes, int pixelFormat);

    std::unordered_map<int, Texture2D*> _atlasTextures;
    /// Keyed by code point.
    std::unordered_map<char32_t, FontLetterDefinition> _letterDefinitions;
    float _commonLineHeight = 0.0f;
    Font* _font = nullptr;

    int _currentPage = 0;
    unsigned char* _currentPageData = nullptr;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    /// Pixel height of the tallest cell in the row being filled.
    float _currentRowHeight = 0.0f;
    float _letterPadding = 0.0f;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    bool _reuploadWholePage = false;
    /// Set only on the rare path where a page could not be made (no context yet).
    bool _pagesWaitForContext = false;
    /// Bytes of the pages filled up while they waited, until they are made; the page being
    /// filled waits with its bytes in the page buffer.
    std::vector<std::pair<int, std::unique_ptr<unsigned char[]>>> _waitingPageBytes;
};

}  // namespace kumo
