#pragma once
// How the XML form reads character data: the parser is handed it with its references as
// they stand, and the reader and the pass before the parser read them alike through these.

#include "kumo/platform/host/PlistShared.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::plist {

/// How the XML form reads a '&' in character data, which the parser leaves as it is: the
/// five predefined entities, and character references in decimal or in hexadecimal after
/// "&#x", each ended by ';'. Any other '&' is a character like any other. The reader and
/// the pass before it read text alike through these.
struct XmlReference {
    size_t length = 0;       // from '&' to ';'; 0 where the '&' starts no reference
    uint32_t codePoint = 0;  // kNoCharacter for one that stands for no character
};
constexpr uint32_t kNoCharacter = 0xFFFFFFFF;

/// The references of one text, asked for in the order they come. A reference to U+0000,
/// to a surrogate or past U+10FFFF (however many digits it has) stands for no character a
/// text may hold. Each ';' is looked for once, however many '&' come before it.
class XmlReferences {
public:
    explicit XmlReferences(std::string_view text) : _text(text) {}

    /// The reference at `at`, where the text holds a '&' past any asked for before.
    XmlReference at(size_t at);

private:
    std::string_view _text;
    size_t _semicolon = 0;  // the first ';' past the last "&#" asked for; npos: there is none
    size_t _digitsFrom[2] = {std::string_view::npos, std::string_view::npos};  // decimal, hexadecimal
};

/// What a read says of a reference that stands for no character.
std::string refusedReference(std::string_view reference);

/// Hands `run` the character data in runs, each reference as the character it stands for;
/// false, with the reference in `refused`, at one that stands for none.
template <typename Run>
bool decodeCharacterData(std::string_view text, Run&& run, std::string_view* refused) {
    XmlReferences references(text);
    size_t from = 0;
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at)) {
        const XmlReference reference = references.at(at);
        if (reference.length == 0) {
            ++at;
            continue;
        }
        if (reference.codePoint == kNoCharacter) {
            *refused = text.substr(at, reference.length);
            return false;
        }
        if (at > from) {
            run(text.substr(from, at - from));
        }
        char character[4];
        run(std::string_view(character, encodeUtf8(reference.codePoint, character)));
        at += reference.length;
        from = at;
    }
    run(text.substr(from));
    return true;
}

}  // namespace host::plist
