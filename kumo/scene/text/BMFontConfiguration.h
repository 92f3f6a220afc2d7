#pragma once
// kumo::BMFontConfiguration: an AngelCode BMFont description (".fnt", text or binary form)
// parsed once into glyph and kerning tables. Every size, count and offset of the file is
// checked against the bytes there are.

#include "kumo/foundation/Ref.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kumo {

/// One "char" record: where the glyph lies in the texture and how it sits on the line (pixels).
struct BMFontDef {
    unsigned int charID = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    std::int16_t xAdvance = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class BMFontConfiguration : public Ref {
public:
    /// Kerning table key of a character pair.
    static int kerningKey(unsigned int first, unsigned int second);

    /// A parsed configuration (autoreleased), or null when the file is missing, empty,
    /// malformed or defines no character.
    static BMFontConfiguration* create(const std::string& fntFile);

    BMFontConfiguration();
    ~BMFontConfiguration() override;

    /// Reads and parses the file; the set of character ids read, or null on failure.
    std::set<unsigned int>* parseConfigFile(const std::string& fntFile);
    /// Parses the binary form held in `data`; the set of character ids read, or null when
    /// there is none.
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* data, unsigned long size,
                                                  const std::string& fntFile);

    void purgeFontDefDictionary() { _glyphEntries.clear(); }
    void purgeKerningDictionary() { _kerningEntries.clear(); }

    /// Glyphs in the order they were read; a repeated id stays in the list.
    const std::vector<BMFontDef>& getGlyphEntries() const { return _glyphEntries; }
    /// Kerning amounts by kerningKey; the last pair read for a key counts.
    const std::unordered_map<int, int>& getKerningEntries() const { return _kerningEntries; }
    const std::set<unsigned int>* getCharacterSet() const { return _characterSet.get(); }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    const std::string& getAtlasName() const { return _atlasName; }

private:
    std::set<unsigned int>* parseTextConfigFile(const std::string& contents, const std::string& fntFile);
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const std::string& fntFile);
    void parseCharacterDefinition(const std::string& line, BMFontDef& characterDefinition);
    void parseKerningEntry(const std::string& line);

    std::vector<BMFontDef> _glyphEntries;
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<int, int> _kerningEntries;
    std::unique_ptr<std::set<unsigned int>> _characterSet;
};

}  // namespace kumo
