/*
 * Small helpers for the property-list code: reporting a failure, logging dropped entries and
 * strictly decoding one UTF-8 sequence.
 */
#include "kumo/platform/host/PlistShared.h"

#include "kumo/platform/host/Plist.h"

namespace host::plist {

bool failWith(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

void DropLog::add(std::string description) {
    ++count;
    if (named.size() < Plist::Salvage::kNamedDrops) {
        named.push_back(std::move(description));
    }
}

// Needs at least one byte at `p`, as the lead byte is read before `left` is checked.
Utf8Sequence utf8SequenceAt(const unsigned char* p, size_t left) {
    uint32_t c = p[0];
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length > left) {
        return {};
    }
    if (length == 1) {
        return {1, c};
    }
    // Keeps the lead byte's payload bits: E2 82 AC starts from 2 and ends as 0x20AC.
    c &= 0xFFu >> (length + 1);
    for (size_t k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return {};
        }
        c = (c << 6) | (p[k] & 0x3Fu);
    }
    // Least value for each length, which refuses overlong forms: C0 80 decodes to 0, below 0x80.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {};
    }
    return {length, c};
}

}  // namespace host::plist
