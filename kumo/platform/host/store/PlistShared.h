#pragma once
// What the XML and the binary form of a property list share inside the host layer: how
// they report failure and count the entries a salvaging read leaves out, the dates both can
// hold, and how both read the UTF-8 of a text they write. Plist.h is the public face.

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::plist {

/// Sets `error` (when given) and answers false.
bool failWith(std::string* error, const std::string& message);
/// Says that a read failed for want of memory, and answers false, needing none to say it:
/// where even the message cannot be had, `error` is left empty.
bool failForWantOfMemory(std::string* error) noexcept;

/// What either writer says of a container deeper than `PlistLimits` lets it lie.
constexpr const char* kNestedTooDeeply = "a value nested too deeply to write";

/// The entries a salvaging read left out: all counted, the first few described.
struct DropLog {
    size_t count = 0;
    std::vector<std::string> named;
    /// Where the XML broke, when the rest of the document from there was left out, and how
    /// many of `count` the rest counts: each entry it held.
    std::string broken;
    size_t brokenCount = 0;
    /// What the read went past that cost nothing: the first few described, all counted.
    size_t readPastCount = 0;
    std::vector<std::string> readPast;

    /// Counts one thing read past that cost nothing, described by what `describe()` answers
    /// while descriptions are kept.
    template <typename Describe>
    void readPastDescribedBy(Describe describe) {
        if (readPast.size() < kMostReadPastNamed) {
            readPast.push_back(describe());
        }
        ++readPastCount;
    }
    static constexpr size_t kMostReadPastNamed = 8;

    void add(std::string description);

    /// What had been left out at a moment of the read, to go back to when what was counted
    /// since goes with a larger whole (an entry left out, the rest from a break) or costs
    /// nothing after all.
    struct Mark {
        size_t count = 0;
        size_t named = 0;
        size_t readPastCount = 0;
        size_t readPastNamed = 0;
    };
    Mark mark() const { return {count, named.size(), readPastCount, readPast.size()}; }
    /// Never raises a count: a mark taken before something counted was forgiven since (a key
    /// typed twice) still gives back no more than it saw.
    void rollBackTo(const Mark& to) {
        count = std::min(count, to.count);
        named.resize(std::min(named.size(), to.named));
        readPastCount = std::min(readPastCount, to.readPastCount);
        readPast.resize(std::min(readPast.size(), to.readPastNamed));
    }

    /// Forgets what was counted between two marks, `from` before `to`, and keeps what was
    /// counted after: what an entry left out inside it goes with it, when the entry goes as a
    /// whole after spots beside it were counted.
    void forget(const Mark& from, const Mark& to) {
        count -= std::min(count, to.count - std::min(to.count, from.count));
        const size_t namedTo = std::min(named.size(), to.named);
        if (from.named < namedTo) {
            named.erase(named.begin() + static_cast<std::ptrdiff_t>(from.named),
                        named.begin() + static_cast<std::ptrdiff_t>(namedTo));
        }
        readPastCount -= std::min(readPastCount, to.readPastCount - std::min(to.readPastCount, from.readPastCount));
        const size_t readPastTo = std::min(readPast.size(), to.readPastNamed);
        if (from.readPastNamed < readPastTo) {
            readPast.erase(readPast.begin() + static_cast<std::ptrdiff_t>(from.readPastNamed),
                           readPast.begin() + static_cast<std::ptrdiff_t>(readPastTo));
        }
    }

    /// Whether a description added now would be kept: past the first few, a drop that
    /// could come millions of times is counted without one.
    bool describes() const;
    /// Counts one drop more, described by what `describe()` answers while descriptions are
    /// kept; past them, no description is made.
    template <typename Describe>
    void addDescribedBy(Describe describe) {
        if (describes()) {
            add(describe());
        } else {
            ++count;
        }
    }
};

/// What a message shows of a text (a key, a value's text, what a read skipped): its first
/// `kShownBytes` bytes, cut where no character is cut in two, and shown within one line:
/// control characters and bytes that are not UTF-8 as escapes, a backslash doubled (see
/// `host::oneLineText`).
constexpr size_t kShownBytes = 40;
/// The text as a message shows it: whole when it is short, else its first `kShownBytes`
/// bytes at most and "..."; `more` says that the text went on past what is given.
std::string shownText(std::string_view text, bool more = false);

/// Why a dictionary entry is left out when its key was seen before (in the file, or once
/// its text is read as written): a store holds one value a key.
constexpr const char* kRepeatedKey = "a key the dictionary holds already";

// --- what a read keeps -----------------------------------------------------------------------

/// What a read may still keep of `PlistLimits`' values and text, taken as values are made.
/// A copy taken before a dictionary entry, put back when the entry is left out, gives back
/// what it took.
struct Keeping {
    uint64_t valuesLeft = PlistLimits::kMaxValues;
    uint64_t textBytesLeft = PlistLimits::kMaxTextBytes;

    /// Takes `values` values and `textBytes` bytes; false, taking nothing, when that would
    /// keep more than the limits.
    bool take(uint64_t values, uint64_t textBytes) {
        if (values > valuesLeft || textBytes > textBytesLeft) {
            return false;
        }
        valuesLeft -= values;
        textBytesLeft -= textBytes;
        return true;
    }
    /// Why `take` refused them.
    std::string refusal(uint64_t values) const;
};

/// What the writers check before they write anything: the nesting, the dates, and no more
/// values and text than a read keeps. `values` and `textBytes` are counted as `Keeping` takes them.
struct Extent {
    uint64_t values = 0;
    uint64_t textBytes = 0;
};
/// False, with the reason, for a value either reader would not read back whole; stops as
/// soon as it knows.
bool measureForWriting(const PlistValue& value, Extent* extent, std::string* error);
/// The values and text a value lying at `depth` holds, counted as `measureForWriting` counts
/// them, however many; false, with the reason, when no writer writes it there (a container
/// too deep, a date out of range), and then only what was counted before that.
bool measureAt(const PlistValue& value, int depth, Extent* extent, std::string* why);
/// The same for a value at the top, whatever it holds: what leaving it out of a larger value
/// gives back.
Extent extentOf(const PlistValue& value);

// --- dates -------------------------------------------------------------------------------

/// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
constexpr int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr int64_t kSecondsPerDay = 86400;
/// The dates both forms hold, in seconds since 1970: the XML form writes four-digit years,
/// 0000-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr int64_t kFirstDate = daysFromCivil(0, 1, 1) * kSecondsPerDay;
constexpr int64_t kLastDate = daysFromCivil(9999, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1;
constexpr const char* kDateOutOfRange = "a date outside the years 0 to 9999";

// --- text ----------------------------------------------------------------------------------

/// What both writers write for a byte that is no part of valid UTF-8.
constexpr uint32_t kReplacementCharacter = 0xFFFD;

/// The UTF-8 sequence at `at`, of the `left` bytes there: its length and code point. The
/// length is 0 when the byte there starts no valid sequence (a stray continuation byte, an
/// overlong form, a surrogate, a value past U+10FFFF, a sequence cut short); the byte then
/// stands alone.
struct Utf8Sequence {
    size_t length = 0;
    uint32_t codePoint = 0;
};
Utf8Sequence utf8SequenceAt(const unsigned char* at, size_t left);

/// The place at or before `at` nearest to it where the text may be cut without cutting a
/// valid UTF-8 sequence in two: `at` itself, or the start of the sequence that reaches past
/// it (at most 3 bytes before). A byte that is no part of valid UTF-8 stands alone, so both
/// sides of a cut read as the whole text does. The text's end, for `at` past it.
size_t characterCut(std::string_view text, size_t at);

/// Writes the UTF-8 of a code point up to U+10FFFF at `out` (1 to 4 bytes); its length.
size_t encodeUtf8(uint32_t codePoint, char* out);

/// The bytes of the text as both writers write it: each byte that is no part of valid UTF-8
/// becomes U+FFFD (three bytes).
uint64_t writtenTextSize(std::string_view text);
/// Writes the text as both writers write it to `out`, which has room for
/// `writtenTextSize(text)` bytes.
void copyAsWritten(std::string_view text, char* out);
/// Turns the text into what both writers write of it, so that what is held is what a
/// read of the file gives; true when it changed.
bool toWrittenForm(std::string* text);
/// The same for every text of a value, keys too. Keys that become one keep the value of
/// the last of them in byte order; `keysMerged`, when given, counts the others.
bool toWrittenForm(PlistValue* value, size_t* keysMerged = nullptr);

}  // namespace host::plist
