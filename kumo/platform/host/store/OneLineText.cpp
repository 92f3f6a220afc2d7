#include "kumo/platform/host/store/OneLineText.h"

#include "kumo/platform/host/store/PlistShared.h"

#include <cstdio>

namespace host {

namespace {

// A code point that ends or steers a line: C0 and C1 controls, DEL, and the separators some
// viewers break lines at.
bool breaksTheLine(uint32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Whether the text is shown as it is, as nearly every key and file name is.
bool showsAsItIs(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        if (p[i] >= 0x20 && p[i] < 0x7F) {
            if (p[i] == '\\') {
                return false;
            }
            ++i;
            continue;
        }
        const plist::Utf8Sequence sequence = plist::utf8SequenceAt(p + i, text.size() - i);
        if (sequence.length == 0 || breaksTheLine(sequence.codePoint)) {
            return false;
        }
        i += sequence.length;
    }
    return true;
}

}  // namespace

std::string oneLineText(std::string_view text) {
    if (showsAsItIs(text)) {
        return std::string(text);
    }
    std::string shown;
    shown.reserve(text.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const plist::Utf8Sequence sequence = plist::utf8SequenceAt(p + i, text.size() - i);
        char escape[16];
        if (sequence.length == 0) {
            std::snprintf(escape, sizeof escape, "\\x%02x", p[i]);
            shown += escape;
            ++i;
            continue;
        }
        const uint32_t c = sequence.codePoint;
        if (c == '\\') {
            shown += "\\\\";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (breaksTheLine(c)) {
            std::snprintf(escape, sizeof escape, c <= 0x7F ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
            shown += escape;
        } else {
            shown.append(text.data() + i, sequence.length);
        }
        i += sequence.length;
    }
    return shown;
}

}  // namespace host
