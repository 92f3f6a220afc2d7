/*
 * Ground shared by the two property-list forms: failure messages, the tally of entries left out,
 * UTF-8 handling, and the measuring of a value against what a read may keep. Text is handled in
 * its written form, where a byte that is no part of valid UTF-8 becomes U+FFFD, three bytes in
 * place of one. The size computed for that form, the copy made of it and the in-place conversion
 * follow one decoder and must agree byte for byte. Measuring walks a value depth first, charging a
 * `Keeping` as it goes and stopping at the first refusal.
 */
#include "kumo/platform/host/store/PlistShared.h"

#include "kumo/platform/host/store/OneLineText.h"
#include "kumo/platform/host/store/Plist.h"

#include <cstring>
#include <new>
#include <utility>

namespace host::plist {

// Returns false whatever `error` is, so a caller can fail and report in one return statement; a
// null `error` drops the message.
bool failWith(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

bool failForWantOfMemory(std::string* error) noexcept {
    if (error != nullptr) {
        // Assigning the message may itself allocate, and an exception leaving a noexcept function
        // would end the process. Clearing needs no memory, so the caller then gets false with an
        // empty message instead of a stale one.
        try {
            *error = "no memory to read it";
        } catch (const std::bad_alloc&) {
            error->clear();
        }
    }
    return false;
}

bool DropLog::describes() const { return named.size() < Plist::Salvage::kNamedDrops; }

// The count goes on rising after the list of descriptions is full, so `count` may exceed
// `named.size()`. `describes()` tells beforehand whether a description would be kept.
void DropLog::add(std::string description) {
    ++count;
    if (named.size() < Plist::Salvage::kNamedDrops) {
        named.push_back(std::move(description));
    }
}

// `more` forces the trailing dots even when `text` is short enough to be shown whole.
std::string shownText(std::string_view text, bool more) {
    // Cut by the file's own bytes, then shown within one line whatever they hold: a message
    // is one line of the log and of what the player is told.
    if (text.size() <= kShownBytes && !more) {
        return oneLineText(text);
    }
    return oneLineText(text.substr(0, characterCut(text, kShownBytes))) + "...";
}

// Needs `left` to be at least 1, since the first byte is read unchecked. Length 0 means that no
// valid sequence starts here, and callers then treat this one byte as bad and go on at the next.
Utf8Sequence utf8SequenceAt(const unsigned char* p, size_t left) {
    uint32_t c = p[0];
    const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || length > left) {
        return {};
    }
    if (length == 1) {
        return {1, c};
    }
    // Strips the length marker from the lead byte. For E2 82 AC the length is 3, the mask 0x0F and
    // c starts as 2; the two continuation bytes make it 0x82, then 0x20AC.
    c &= 0xFFu >> (length + 1);
    for (size_t k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return {};
        }
        c = (c << 6) | (p[k] & 0x3Fu);
    }
    // Smallest code point that needs each length, indexed by length. C0 80 decodes to 0, below
    // 0x80, so this overlong form is refused, as are surrogates and values past 0x10FFFF.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {};
    }
    return {length, c};
}

// Moves a cut back only if it would split a valid sequence. In 61 E2 82 AC, a cut at 3 finds the
// lead byte at 1, whose sequence ends at 4, and becomes 1. A broken sequence has length 0, so the
// cut stays where it was asked for.
size_t characterCut(std::string_view text, size_t at) {
    if (at >= text.size()) {
        return text.size();
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // A sequence that reaches past `at` starts at the nearest byte before it that is no
    // continuation byte, within a sequence's length.
    for (size_t back = 1; back <= 3 && back <= at; ++back) {
        const size_t start = at - back;
        if ((p[start] & 0xC0) != 0x80) {
            return start + utf8SequenceAt(p + start, text.size() - start).length > at ? start : at;
        }
    }
    return at;
}

// `out` needs room for four bytes; no terminator is written, and the caller sees to it that `c` is
// a code point.
size_t encodeUtf8(uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

namespace {

// How many bytes from `from` on are ASCII, read eight at a time: nearly every text is.
size_t asciiRun(const unsigned char* p, size_t from, size_t length) {
    size_t i = from;
    for (; i + 8 <= length; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) {
            // The byte loop below finds where in this word the run ends.
            break;
        }
    }
    while (i < length && p[i] < 0x80) {
        ++i;
    }
    return i - from;
}

}  // namespace

// Equals `text.size()` exactly when the text is valid UTF-8, since each bad byte adds two;
// `toWrittenForm` relies on this to see whether a text would change. The bytes 61 FF 62 give 5.
uint64_t writtenTextSize(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t length = text.size();
    uint64_t size = length;
    for (size_t i = asciiRun(p, 0, length); i < length; i += asciiRun(p, i, length)) {
        const size_t sequence = utf8SequenceAt(p + i, length - i).length;
        if (sequence == 0) {
            size += 2;  // U+FFFD for the one byte
            ++i;
        } else {
            i += sequence;
        }
    }
    return size;
}

// `out` must have room for `writtenTextSize(text)` bytes. Valid stretches are copied in one piece,
// from `copied` up to the next bad byte.
void copyAsWritten(std::string_view text, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t length = text.size();
    size_t copied = 0;
    for (size_t i = asciiRun(p, 0, length); i < length; i += asciiRun(p, i, length)) {
        const size_t sequence = utf8SequenceAt(p + i, length - i).length;
        if (sequence > 0) {
            i += sequence;
            continue;
        }
        std::memcpy(out, text.data() + copied, i - copied);
        out += i - copied;
        std::memcpy(out, "\xEF\xBF\xBD", 3);
        out += 3;
        copied = ++i;
    }
    std::memcpy(out, text.data() + copied, length - copied);
}

bool toWrittenForm(std::string* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text->data());
    const size_t length = text->size();
    size_t i = 0;
    while (i < length) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t sequence = utf8SequenceAt(p + i, length - i).length;
        if (sequence == 0) {
            break;
        }
        i += sequence;
    }
    if (i == length) {
        return false;  // valid UTF-8, as nearly every text is
    }
    // `p` still points into `*text`, so the result is built apart and moved in only at the end.
    std::string written(text->data(), i);
    written.reserve(static_cast<size_t>(writtenTextSize(*text)));
    while (i < length) {
        const size_t sequence = p[i] < 0x80 ? 1 : utf8SequenceAt(p + i, length - i).length;
        if (sequence == 0) {
            written += "\xEF\xBF\xBD";
            ++i;
        } else {
            written.append(text->data() + i, sequence);
            i += sequence;
        }
    }
    *text = std::move(written);
    return true;
}

// Returns whether anything changed. `keysMerged`, if given, is added to and not reset, so that one
// counter serves the whole recursion.
bool toWrittenForm(PlistValue* value, size_t* keysMerged) {
    if (PlistValue::Dictionary* dictionary = value->asDictionary()) {
        bool changed = false;
        bool keysChange = false;
        for (auto& [key, item] : *dictionary) {
            // The call stands first so that an earlier change cannot short-circuit it and leave
            // later items unconverted.
            changed = toWrittenForm(&item, keysMerged) || changed;
            keysChange = keysChange || writtenTextSize(key) != key.size();
        }
        if (!keysChange) {
            return changed;
        }
        // Rebuilt in byte order of the keys as they were, as a read of the file would
        // meet them: the last of the keys that become one keeps its value.
        PlistValue::Dictionary written;
        for (auto& [key, item] : *dictionary) {
            std::string writtenKey = key;
            toWrittenForm(&writtenKey);
            written.insert_or_assign(std::move(writtenKey), std::move(item));
        }
        // Only values were moved out, so the old dictionary still has its full size, but it must
        // be read before the assignment. Keys FE and FF both become U+FFFD: two entries turn into
        // one, and the count rises by 1.
        if (keysMerged != nullptr) {
            *keysMerged += dictionary->size() - written.size();
        }
        *dictionary = std::move(written);
        return true;
    }
    if (PlistValue::Array* array = value->asArray()) {
        bool changed = false;
        for (PlistValue& item : *array) {
            changed = toWrittenForm(&item, keysMerged) || changed;
        }
        return changed;
    }
    const std::string* text = value->asString();
    if (text == nullptr || writtenTextSize(*text) == text->size()) {
        return false;
    }
    std::string written = *text;
    toWrittenForm(&written);
    *value = PlistValue(std::move(written));
    return true;
}

// Meant for right after `take` has refused: if the values would still fit, the bytes are what ran
// out.
std::string Keeping::refusal(uint64_t values) const {
    if (values > valuesLeft) {
        return "more than the " + std::to_string(PlistLimits::kMaxValues) + " values a read keeps";
    }
    return "more than the " + std::to_string(PlistLimits::kMaxTextBytes) + " bytes of text and data a read keeps";
}

namespace {

// Takes the values and text from what a read may keep; false, with the reason, past it.
bool keep(Keeping* keeping, uint64_t values, uint64_t textBytes, std::string* why) {
    if (keeping->take(values, textBytes)) {
        return true;
    }
    *why = keeping->refusal(values);
    return false;
}

// A dictionary with one key "a" and an integer takes three values and one byte of text. Depth is
// checked before a container is charged, which also bounds the recursion.
bool measureValue(const PlistValue& value, int depth, Keeping* keeping, std::string* why) {
    if (const PlistValue::Dictionary* dictionary = value.asDictionary()) {
        if (!PlistLimits::containerFitsAt(depth)) {
            *why = kNestedTooDeeply;
            return false;
        }
        if (!keep(keeping, 1, 0, why)) {
            return false;
        }
        for (const auto& [key, item] : *dictionary) {
            // A key counts as a value of its own, at its written size, because bad bytes grow when
            // written.
            if (!keep(keeping, 1, writtenTextSize(key), why) || !measureValue(item, depth + 1, keeping, why)) {
                return false;
            }
        }
        return true;
    }
    if (const PlistValue::Array* array = value.asArray()) {
        if (!PlistLimits::containerFitsAt(depth)) {
            *why = kNestedTooDeeply;
            return false;
        }
        if (!keep(keeping, 1, 0, why)) {
            return false;
        }
        for (const PlistValue& item : *array) {
            if (!measureValue(item, depth + 1, keeping, why)) {
                return false;
            }
        }
        return true;
    }
    if (const std::string* text = value.asString()) {
        return keep(keeping, 1, writtenTextSize(*text), why);
    }
    if (const PlistValue::Bytes* data = value.asData()) {
        return keep(keeping, 1, data->size(), why);
    }
    if (const PlistValue::Date* date = value.asDate();
        date != nullptr && (date->secondsSinceEpoch < kFirstDate || date->secondsSinceEpoch > kLastDate)) {
        *why = kDateOutOfRange;
        return false;
    }
    return keep(keeping, 1, 0, why);
}

}  // namespace

// With nothing to run out of, only depth or a date can refuse. `extent` is set even then, to what
// was counted before the walk stopped.
bool measureAt(const PlistValue& value, int depth, Extent* extent, std::string* why) {
    Keeping unlimited{UINT64_MAX, UINT64_MAX};
    const bool writable = measureValue(value, depth, &unlimited, why);
    *extent = {UINT64_MAX - unlimited.valuesLeft, UINT64_MAX - unlimited.textBytesLeft};
    return writable;
}

Extent extentOf(const PlistValue& value) {
    Extent extent;
    std::string why;
    measureAt(value, 0, &extent, &why);
    return extent;
}

bool measureForWriting(const PlistValue& value, Extent* extent, std::string* error) {
    Keeping keeping;
    std::string why;
    // The depth and date reasons stand alone as messages; the others are fragments that need the
    // sentence around them. On failure `extent` is left untouched.
    if (!measureValue(value, 0, &keeping, &why)) {
        // Said the same way whatever the size, so that a lasting refusal reads alike.
        return failWith(error, why == kNestedTooDeeply || why == kDateOutOfRange
                                   ? why
                                   : "the property list holds " + why + ", so it would not be read back whole");
    }
    // What was used is the limit less what is left, which holds only while a fresh `Keeping`
    // starts at these same limits.
    extent->values = PlistLimits::kMaxValues - keeping.valuesLeft;
    extent->textBytes = PlistLimits::kMaxTextBytes - keeping.textBytesLeft;
    return true;
}

}  // namespace host::plist
