/*
 * Builds the fixed NEHE and ASCII glyph strings as UTF-8 and holds the glyph set chosen for a
 * font. The setter stores the collection together with a private copy of the caller's string;
 * getCurrentGlyphCollection answers that copy first and otherwise falls back on the fixed sets.
 */
#include "kumo/scene/text/Font.h"

#include <cstring>

namespace kumo {

namespace {

std::string buildNEHE() {
    std::string text;
    for (char c = 0x21; c <= 0x7E; ++c) {
        text.push_back(c);
    }
    text.push_back(' ');
    return text;
}

std::string buildASCII() {
    std::string text = "\"!";
    for (char c = 0x23; c <= 0x7E; ++c) {
        text.push_back(c);
    }
    // Each code from 0xA1 to 0xFE takes two UTF-8 bytes: 0xE9 becomes 0xC3, then 0xA9.
    for (unsigned int code = 0xA1; code <= 0xFE; ++code) {
        text.push_back(static_cast<char>(0xC0 | (code >> 6)));
        text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    text.push_back(' ');
    return text;
}

}  // namespace

const char* Font::glyphsNEHE() {
    // Built on the first call and kept until the program ends, so callers may hold the pointer but
    // must not free it.
    static const std::string text = buildNEHE();
    return text.c_str();
}

const char* Font::glyphsASCII() {
    static const std::string text = buildASCII();
    return text.c_str();
}

Font::Font() = default;

Font::~Font() {
    delete[] _customGlyphs;
}

const char* Font::getCurrentGlyphCollection() const {
    if (_customGlyphs != nullptr) {
        return _customGlyphs;
    }
    switch (_usedGlyphs) {
    case GlyphCollection::ASCII:
        return glyphsASCII();
    case GlyphCollection::NEHE:
        return glyphsNEHE();
    default:
        return nullptr;
    }
}

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
    delete[] _customGlyphs;
    _customGlyphs = nullptr;
    if ((glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM) && customGlyphs != nullptr) {
        const std::size_t length = std::strlen(customGlyphs);
        _customGlyphs = new char[length + 2];
        std::memcpy(_customGlyphs, customGlyphs, length);
        _customGlyphs[length] = '\0';
        _customGlyphs[length + 1] = '\0';
    }
    _usedGlyphs = glyphs;
}

}  // namespace kumo
