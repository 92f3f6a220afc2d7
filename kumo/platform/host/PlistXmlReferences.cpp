#include "kumo/platform/host/PlistXmlReferences.h"

#include <cstring>

namespace host::plist {

namespace {

int digitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hexadecimal && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hexadecimal && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

XmlReference XmlReferences::at(size_t at) {
    const char* rest = _text.data() + at + 1;
    const size_t left = _text.size() - at - 1;
    auto is = [rest, left](const char* name, size_t length) {
        return left >= length && std::memcmp(rest, name, length) == 0;
    };
    if (left == 0 || rest[0] != '#') {
        switch (left == 0 ? 0 : rest[0]) {
            case 'a':
                return is("amp;", 4) ? XmlReference{5, '&'} : is("apos;", 5) ? XmlReference{6, '\''} : XmlReference{};
            case 'l':
                return is("lt;", 3) ? XmlReference{4, '<'} : XmlReference{};
            case 'g':
                return is("gt;", 3) ? XmlReference{4, '>'} : XmlReference{};
            case 'q':
                return is("quot;", 5) ? XmlReference{6, '"'} : XmlReference{};
            default:
                return {};
        }
    }
    // As the parser read them: the reference runs to the next ';', and its digits are those
    // between that ';' and the nearest '#' before it ("x" for hexadecimal, after "&#x" only),
    // so "&#12&#32;" is one reference to U+0020. No digits at all stand for U+0000.
    const bool hexadecimal = left > 1 && rest[1] == 'x';
    if (_semicolon != std::string_view::npos && _semicolon < at + 2) {
        _semicolon = _text.find(';', at + 2);
        _digitsFrom[0] = _digitsFrom[1] = std::string_view::npos;
    }
    if (_semicolon == std::string_view::npos) {
        return {};
    }
    // The digits before the ';' stop at the '#' or 'x' after this '&', if not before.
    size_t& from = _digitsFrom[hexadecimal ? 1 : 0];
    if (from == std::string_view::npos) {
        from = _semicolon;
        while (digitValue(_text[from - 1], hexadecimal) >= 0) {
            --from;
        }
    }
    if (_text[from - 1] != (hexadecimal ? 'x' : '#')) {
        return {};
    }
    uint32_t value = 0;
    for (size_t i = from; i < _semicolon && value <= 0x10FFFF; ++i) {  // past it, it stays past it
        value = value * (hexadecimal ? 16 : 10) + static_cast<uint32_t>(digitValue(_text[i], hexadecimal));
    }
    const bool character = value != 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    return {_semicolon - at + 1, character ? value : kNoCharacter};
}

std::string refusedReference(std::string_view reference) {
    const std::string shown =
        reference.size() <= 24 ? std::string(reference) : std::string(reference.substr(0, 20)) + "...;";
    return "the character reference \"" + shown +
           "\" stands for no character a text may hold (U+0000, a surrogate or past U+10FFFF)";
}

}  // namespace host::plist
