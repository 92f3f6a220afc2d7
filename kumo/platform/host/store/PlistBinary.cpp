#include "kumo/platform/host/store/PlistBinary.h"

#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace host {

namespace {

using plist::DropLog;
using plist::failWith;
using plist::kFirstDate;
using plist::kLastDate;

// --- the binary form ("bplist00") ----------------------------------------------------------
//
// Eight bytes of header, the objects, a table of each object's offset, and a 32-byte
// trailer: six unused bytes, the width of an offset, the width of an object reference, the
// object count, the top object and where the offset table starts (big-endian, 8 bytes each).
// Each object starts with a marker byte: its kind in the high four bits, a size in the low
// four (15: the size follows as an integer object).

constexpr std::string_view kBinaryHeader = "bplist00";
constexpr size_t kTrailerSize = 32;
// Dates count from 2001-01-01T00:00:00Z.
constexpr int64_t kReferenceDate = 978307200;

// Room an array makes before its items are read, whatever it claims to hold.
constexpr uint64_t kItemsAhead = 16;
// The reasons kept with copies of failures: a few short ones, enough to name the entries a
// salvaging read describes. A later use of any other says only this.
constexpr size_t kMemoReasons = 64;
constexpr size_t kMemoReasonBytes = 160;
constexpr const char* kFailedBefore = "a container that could not be read where it was used before";

class BinaryReader {
public:
    BinaryReader(std::string_view bytes, DropLog* dropped) : _bytes(bytes), _dropped(dropped) {
        // Every use of a shared object costs as if it were written out again. Each
        // reference followed counts, whether or not it leads anywhere, and so does every
        // byte of text or data made. What is kept is held to `PlistLimits` besides.
        const PlistLimits::Budget budget = PlistLimits::readBudget(bytes.size());
        _valuesLeft = budget.values;
        _textBytesLeft = budget.textBytes;
    }

    const std::string& message() const { return _message; }

    bool read(PlistValue* out) {
        if (_bytes.size() < kBinaryHeader.size() + 1 + kTrailerSize) {
            return fail("too short for its trailer");
        }
        if (_bytes.substr(0, kBinaryHeader.size()) != kBinaryHeader) {
            return fail("not of version 00");
        }
        const size_t trailer = _bytes.size() - kTrailerSize;
        _offsetSize = byteAt(trailer + 6);
        _refSize = byteAt(trailer + 7);
        _count = number(trailer + 8, 8);
        const uint64_t top = number(trailer + 16, 8);
        _tableAt = number(trailer + 24, 8);
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8) {
            return fail("the trailer gives offsets or references of an impossible width");
        }
        if (_count == 0 || top >= _count) {
            return fail("the top object is not among the objects");
        }
        if (_tableAt < kBinaryHeader.size() || _tableAt > trailer ||
            _count > (trailer - _tableAt) / _offsetSize) {
            return fail("the offset table lies outside the file");
        }
        // By where an object lies, not by index: every index that leads to one offset is
        // one object. A bit for each byte before the table, whatever the file claims.
        _active.assign(static_cast<size_t>(_tableAt), false);
        _readBefore.assign(static_cast<size_t>(_tableAt), false);
        PlistValue value;
        if (!object(top, 0, &value)) {
            return false;
        }
        *out = std::move(value);
        return true;
    }

private:
    // The result of a container read a second time, for its later uses.
    struct Memo {
        bool read = false;
        PlistValue value;     // when read
        std::string message;  // when not; empty once the reasons kept are spent
        uint64_t values = 0;  // taken from what may be kept, besides the container itself
        uint64_t textBytes = 0;
        uint64_t mostValues = 0;  // the most taken at once while it was read
        uint64_t mostTextBytes = 0;
        int depth = 0;
    };

    // Kept in one string whose room is used again: an entry left out costs no allocation.
    bool fail(std::string_view message) {
        _message.assign(message);
        return false;
    }

    uint8_t byteAt(uint64_t at) const { return static_cast<uint8_t>(_bytes[static_cast<size_t>(at)]); }

    // A big-endian unsigned number of `width` bytes (1 to 8) at `at`; the caller checks bounds.
    uint64_t number(uint64_t at, size_t width) const {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            value = (value << 8) | byteAt(at + i);
        }
        return value;
    }

    // Whether `length` bytes from `at` lie among the objects (before the offset table).
    bool fits(uint64_t at, uint64_t length) const { return at <= _tableAt && length <= _tableAt - at; }

    // The size of an object: the marker's low four bits, or the integer that follows.
    bool sizeOf(uint64_t at, uint64_t* size, uint64_t* contentAt) {
        const uint8_t low = byteAt(at) & 0x0F;
        if (low != 0x0F) {
            *size = low;
            *contentAt = at + 1;
            return true;
        }
        if (!fits(at + 1, 1) || (byteAt(at + 1) & 0xF0) != 0x10 || (byteAt(at + 1) & 0x0F) > 3) {
            return fail("an object's size is not an integer");
        }
        const size_t width = size_t{1} << (byteAt(at + 1) & 0x0F);
        if (!fits(at + 2, width)) {
            return fail("an object's size runs past the objects");
        }
        *size = number(at + 2, width);
        *contentAt = at + 2 + width;
        return true;
    }

    // Takes `values` values and `textBytes` bytes of text from the work budget; false, with
    // the read failed for good, when they are not there.
    bool chargeWork(uint64_t values, uint64_t textBytes) {
        if (values > _valuesLeft || textBytes > _textBytesLeft) {
            _fatal = true;
            return fail("it repeats its objects too often to be read");
        }
        _valuesLeft -= values;
        _textBytesLeft -= textBytes;
        return true;
    }

    // Pays for values made and kept: from the work budget, and from what a read may keep,
    // which fails only what is being read (the dictionary entry that holds it is left out).
    bool charge(uint64_t values, uint64_t textBytes) {
        if (!chargeWork(values, textBytes)) {
            return false;
        }
        if (!_keeping.take(values, textBytes)) {
            _overLimit = true;
            return fail(_keeping.refusal(values));
        }
        _lowest.valuesLeft = std::min(_lowest.valuesLeft, _keeping.valuesLeft);
        _lowest.textBytesLeft = std::min(_lowest.textBytesLeft, _keeping.textBytesLeft);
        return true;
    }

    bool object(uint64_t index, int depth, PlistValue* out) {
        // Paid before anything is looked at: a reference that leads nowhere costs as much
        // as one that leads somewhere.
        if (!charge(1, 0)) {
            return false;
        }
        if (index >= _count) {
            _message.assign("a reference to object ").append(std::to_string(index));
            _message.append(" of ").append(std::to_string(_count));
            return false;
        }
        const uint64_t at = number(_tableAt + index * _offsetSize, _offsetSize);
        if (at < kBinaryHeader.size() || at >= _tableAt) {
            return fail("object " + std::to_string(index) + " lies outside the objects");
        }
        const uint8_t kind = byteAt(at) >> 4;
        if (kind != 0xA && kind != 0xD) {
            return objectAt(at, depth, out);
        }
        // As deep as the XML form: what the deepest container holds is read.
        if (!PlistLimits::containerFitsAt(depth)) {
            _nestedTooDeeply = true;
            return fail("nested too deeply");
        }
        const size_t slot = static_cast<size_t>(at);
        if (_active[slot]) {
            _heldItself = true;
            return fail("object " + std::to_string(index) + " holds itself");
        }
        const auto memo = _memos.find(at);
        if (memo != _memos.end() && readsAsBefore(memo->second, depth)) {
            return copy(memo->second, out);
        }
        const bool again = _readBefore[slot];
        const bool tooDeepBefore = _nestedTooDeeply;
        const bool overLimitBefore = _overLimit;
        const bool heldItselfBefore = _heldItself;
        const plist::Keeping lowestBefore = _lowest;
        const plist::Keeping start = _keeping;
        _nestedTooDeeply = false;
        _overLimit = false;
        _heldItself = false;
        _lowest = _keeping;
        _active[slot] = true;
        const bool read = objectAt(at, depth, out);
        _active[slot] = false;
        const bool tooDeep = _nestedTooDeeply;
        const bool overLimit = _overLimit;
        const bool heldItself = _heldItself;
        const plist::Keeping lowest = _lowest;
        _nestedTooDeeply = tooDeepBefore || tooDeep;
        _overLimit = overLimitBefore || overLimit;
        _heldItself = heldItselfBefore || heldItself;
        _lowest.valuesLeft = std::min(lowestBefore.valuesLeft, lowest.valuesLeft);
        _lowest.textBytesLeft = std::min(lowestBefore.textBytesLeft, lowest.textBytesLeft);
        _readBefore[slot] = true;
        // A container used more than once is read again only where it sits deeper than
        // before; other uses copy the result. A result that met the depth limit, the limits
        // of what is kept or a container it lies in depends on where it was read, and is
        // not kept.
        if (again && !_fatal && !tooDeep && !overLimit && !heldItself) {
            remember(at, depth, read, start, lowest, out);
        }
        return read;
    }

    // Whether a use at `depth` of a container read before reads as that read did: it lies
    // no deeper, and what may still be kept holds the most that read took at once, so that
    // reading it again would meet no limit either.
    bool readsAsBefore(const Memo& memo, int depth) const {
        return memo.depth >= depth && _keeping.valuesLeft >= memo.mostValues &&
               _keeping.textBytesLeft >= memo.mostTextBytes;
    }

    // A use of a container read before: what reading it again would give, kept and paid for
    // as reading it would (the container itself is paid for already), for the cost of a copy.
    bool copy(const Memo& memo, PlistValue* out) {
        _lowest.valuesLeft = std::min(_lowest.valuesLeft, _keeping.valuesLeft - memo.mostValues);
        _lowest.textBytesLeft = std::min(_lowest.textBytesLeft, _keeping.textBytesLeft - memo.mostTextBytes);
        if (!memo.read) {
            // What a failure takes is given back with the entry it leaves out.
            return fail(memo.message.empty() ? std::string_view(kFailedBefore) : std::string_view(memo.message));
        }
        if (!charge(memo.values, memo.textBytes)) {
            return false;
        }
        *out = memo.value;
        return true;
    }

    // Keeps the result of a container read a second time for its later uses, while all the
    // copies made hold no more than a read keeps: past that, a container is read again at
    // each use. A copy replaced still counts, so that all the copying a read does is bounded
    // too. Keeping a copy never fails the read.
    void remember(uint64_t at, int depth, bool read, const plist::Keeping& start, const plist::Keeping& lowest,
                  const PlistValue* value) {
        Memo memo;
        memo.read = read;
        memo.depth = depth;
        memo.mostValues = start.valuesLeft - lowest.valuesLeft;
        memo.mostTextBytes = start.textBytesLeft - lowest.textBytesLeft;
        uint64_t values = 1;  // the container, or the failure
        uint64_t textBytes = 0;
        if (read) {
            memo.values = start.valuesLeft - _keeping.valuesLeft;
            memo.textBytes = start.textBytesLeft - _keeping.textBytesLeft;
            values += memo.values;
            textBytes = memo.textBytes;
        } else if (_memoReasonsLeft > 0 && _message.size() <= kMemoReasonBytes) {
            textBytes = _message.size();
        }
        if (values > _memoValuesLeft || textBytes > _memoTextBytesLeft) {
            return;
        }
        _memoValuesLeft -= values;
        _memoTextBytesLeft -= textBytes;
        if (read) {
            memo.value = *value;
        } else if (textBytes > 0) {
            memo.message = _message;
            --_memoReasonsLeft;
        }
        _memos.insert_or_assign(at, std::move(memo));
    }

    bool objectAt(uint64_t at, int depth, PlistValue* out) {
        const uint8_t marker = byteAt(at);
        const uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x08 || marker == 0x09) {
                    *out = PlistValue(marker == 0x09);
                    return true;
                }
                return fail(marker == 0x00 ? "a null, which a property list cannot hold" : "an unknown marker");
            case 0x1:
                return integer(at, low, out);
            case 0x2: {
                if (low != 2 && low != 3) {
                    return fail("a real of " + std::to_string(1u << low) + " bytes");
                }
                const size_t width = size_t{1} << low;
                if (!fits(at + 1, width)) {
                    return fail("a real runs past the objects");
                }
                *out = PlistValue(realAt(at + 1, width));
                return true;
            }
            case 0x3: {
                if (marker != 0x33 || !fits(at + 1, 8)) {
                    return fail("a date that is not 8 bytes");
                }
                const double seconds = realAt(at + 1, 8);
                // Whole seconds, as the XML form holds them; only years 0 to 9999 can be written.
                const double since1970 = std::floor(seconds) + static_cast<double>(kReferenceDate);
                if (!(since1970 >= static_cast<double>(kFirstDate) && since1970 <= static_cast<double>(kLastDate))) {
                    return fail("a date outside the years 0 to 9999");
                }
                *out = PlistValue(PlistValue::Date{static_cast<int64_t>(since1970)});
                return true;
            }
            case 0x4:
            case 0x5:
            case 0x6:
                return bytesOrText(at, marker >> 4, out);
            case 0xA:
                return array(at, depth, out);
            case 0xD:
                return dictionary(at, depth, out);
            case 0x8:
                return fail("a keyed-archive reference (UID), which a property list cannot hold");
            case 0xC:
                return fail("a set, which a property list cannot hold");
            default:
                return fail("an unknown marker");
        }
    }

    bool integer(uint64_t at, uint8_t low, PlistValue* out) {
        if (low > 4) {
            return fail("an integer of " + std::to_string(uint64_t{1} << low) + " bytes");
        }
        const size_t width = size_t{1} << low;
        if (!fits(at + 1, width)) {
            return fail("an integer runs past the objects");
        }
        if (width <= 4) {
            *out = PlistValue(static_cast<long long>(number(at + 1, width)));  // unsigned
            return true;
        }
        if (width == 8) {
            *out = PlistValue(static_cast<long long>(static_cast<int64_t>(number(at + 1, 8))));
            return true;
        }
        // Sixteen bytes: kept when the high half only extends the sign of the low half.
        const uint64_t high = number(at + 1, 8);
        const int64_t lowHalf = static_cast<int64_t>(number(at + 9, 8));
        if (high != (lowHalf < 0 ? ~uint64_t{0} : 0)) {
            return fail("an integer beyond 64 bits");
        }
        *out = PlistValue(static_cast<long long>(lowHalf));
        return true;
    }

    double realAt(uint64_t at, size_t width) const {
        if (width == 4) {
            const uint32_t bits = static_cast<uint32_t>(number(at, 4));
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return static_cast<double>(value);
        }
        const uint64_t bits = number(at, 8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    bool bytesOrText(uint64_t at, int kind, PlistValue* out) {
        uint64_t size = 0;
        uint64_t from = 0;
        if (!sizeOf(at, &size, &from)) {
            return false;
        }
        const uint64_t width = kind == 0x6 ? 2 : 1;
        if (size > _tableAt / width || !fits(from, size * width)) {
            return fail("a text or data runs past the objects");
        }
        const std::string_view content = _bytes.substr(static_cast<size_t>(from), static_cast<size_t>(size * width));
        if (kind == 0x4) {
            if (!charge(0, content.size())) {
                return false;
            }
            *out = PlistValue(PlistValue::Bytes(content.begin(), content.end()));
            return true;
        }
        // What is made counts, not what it is made from: eight-bit text grows in UTF-8.
        // It is counted first, and paid for before anything is made.
        const auto* in = reinterpret_cast<const unsigned char*>(content.data());
        const size_t length = content.size();
        std::string text;
        if (kind == 0x5) {
            // Eight-bit text: ASCII as written, the rest read as Latin-1.
            uint64_t made = length;
            for (size_t i = 0; i < length; ++i) {
                made += in[i] >> 7;
            }
            if (!charge(0, made)) {
                return false;
            }
            if (made == length) {
                text.assign(content);
            } else {
                text.resize(static_cast<size_t>(made));
                char* end = text.data();
                for (size_t i = 0; i < length; ++i) {
                    end += plist::encodeUtf8(in[i], end);
                }
            }
        } else {
            uint64_t made = 0;
            forEachCodePoint(in, length, [&made](uint32_t c) { made += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; });
            if (!charge(0, made)) {
                return false;
            }
            text.resize(static_cast<size_t>(made));
            char* end = text.data();
            forEachCodePoint(in, length, [&end](uint32_t c) { end += plist::encodeUtf8(c, end); });
        }
        *out = PlistValue(std::move(text));
        return true;
    }

    // Hands each character of UTF-16 text to `put`: a pair of units as one, a lone half of
    // a pair, which has no UTF-8 form, as U+FFFD.
    template <typename Put>
    static void forEachCodePoint(const unsigned char* in, size_t length, Put put) {
        for (size_t i = 0; i + 1 < length; i += 2) {
            uint32_t unit = (uint32_t{in[i]} << 8) | in[i + 1];
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < length) {
                const uint32_t next = (uint32_t{in[i + 2]} << 8) | in[i + 3];
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                    i += 2;
                }
            }
            put(unit >= 0xD800 && unit <= 0xDFFF ? plist::kReplacementCharacter : unit);
        }
    }

    // The references of a container: `count` of them (twice that for a dictionary) after
    // the marker.
    bool references(uint64_t at, uint64_t perEntry, uint64_t* count, uint64_t* from) {
        if (!sizeOf(at, count, from)) {
            return false;
        }
        if (*count > _tableAt / (perEntry * _refSize) || !fits(*from, *count * perEntry * _refSize)) {
            return fail("a container's references run past the objects");
        }
        return true;
    }

    bool array(uint64_t at, int depth, PlistValue* out) {
        uint64_t count = 0;
        uint64_t from = 0;
        if (!references(at, 1, &count, &from)) {
            return false;
        }
        PlistValue::Array items;
        // What the file claims makes room for a few items at most; the rest grows as read.
        items.reserve(static_cast<size_t>(std::min<uint64_t>(count, kItemsAhead)));
        for (uint64_t i = 0; i < count; ++i) {
            PlistValue item;
            if (!object(number(from + i * _refSize, _refSize), depth + 1, &item)) {
                return false;
            }
            items.push_back(std::move(item));
        }
        *out = PlistValue(std::move(items));
        return true;
    }

    bool dictionary(uint64_t at, int depth, PlistValue* out) {
        uint64_t count = 0;
        uint64_t from = 0;
        if (!references(at, 2, &count, &from)) {
            return false;
        }
        PlistValue::Dictionary entries;
        for (uint64_t i = 0; i < count; ++i) {
            PlistValue key;
            PlistValue item;
            const plist::Keeping keptBefore = _keeping;
            const uint64_t keyAt = from + i * _refSize;
            bool read = object(number(keyAt, _refSize), depth + 1, &key);
            if (read && key.asString() == nullptr) {
                read = fail("a key that is not a text");
            }
            read = read && object(number(from + (count + i) * _refSize, _refSize), depth + 1, &item);
            if (!read) {
                if (_dropped == nullptr || _fatal) {
                    return false;
                }
                // What the entry took is given back: what follows it may still be kept.
                _keeping = keptBefore;
                leaveOut(keyAt, key.asString());
                continue;
            }
            // One value a key, the last as in a plain read; the others are counted.
            const auto [at, added] = entries.insert_or_assign(*key.asString(), std::move(item));
            if (!added && _dropped != nullptr) {
                _message = plist::kRepeatedKey;
                leaveOut(keyAt, &at->first);
            }
        }
        *out = PlistValue(std::move(entries));
        return true;
    }

    // Counts the entry whose key reference lies at `keyAt` as left out, for the reason in
    // `_message`, unless it was counted before.
    void leaveOut(uint64_t keyAt, const std::string* key) {
        if (firstLeftOut(keyAt)) {
            _dropped->addDescribedBy([&] {
                return "key \"" + (key != nullptr ? plist::shownText(*key) : std::string("?")) + "\": " + _message;
            });
        }
        _message.clear();
    }

    // Whether the entry whose key reference lies at `keyAt` is left out for the first time.
    // A shared dictionary may leave out an entry at one use (where it lies deeper) and not
    // at another, or at many: each entry of the file left out counts once, and where its
    // key reference lies is its own.
    bool firstLeftOut(uint64_t keyAt) {
        if (_leftOut.empty()) {
            _leftOut.assign(static_cast<size_t>(_tableAt), false);
        }
        const size_t slot = static_cast<size_t>(keyAt);
        if (_leftOut[slot]) {
            return false;
        }
        _leftOut[slot] = true;
        return true;
    }

    std::string_view _bytes;
    DropLog* _dropped;
    std::string _message;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    uint64_t _count = 0;
    uint64_t _tableAt = 0;
    // By offset, a bit for each byte before the table.
    std::vector<bool> _active;      // containers being read, to catch one that holds itself
    std::vector<bool> _readBefore;  // containers read at least once
    std::vector<bool> _leftOut;     // key references of entries left out, once one is
    std::unordered_map<uint64_t, Memo> _memos;  // by offset
    bool _nestedTooDeeply = false;  // the object being read met the depth limit
    bool _overLimit = false;        // the object being read met the limits of what is kept
    bool _heldItself = false;       // the object being read met a container it lies in
    uint64_t _valuesLeft = 0;       // work
    uint64_t _textBytesLeft = 0;
    plist::Keeping _keeping;        // what may still be kept
    plist::Keeping _lowest;         // the least left of it since the container being read began
    // What all copies of containers read before hold, however often replaced: failures
    // count a value each.
    uint64_t _memoValuesLeft = PlistLimits::kMaxValues;
    uint64_t _memoTextBytesLeft = PlistLimits::kMaxTextBytes;
    size_t _memoReasonsLeft = kMemoReasons;
    bool _fatal = false;
};

// The binary form: every value is an object of its own (nothing shared), numbered in the
// order written, the top object first.
class BinaryWriter {
public:
    explicit BinaryWriter(std::string* error) : _error(error) {}

    bool write(const PlistValue& value, std::string* out) {
        // Nothing is built for a value a read would not keep whole.
        plist::Extent extent;
        if (!plist::measureForWriting(value, &extent, _error)) {
            return false;
        }
        const uint64_t count = extent.values;  // every value its own object
        _textBytes = extent.textBytes;
        _refSize = widthOf(count - 1);
        _objects.clear();
        _objects.reserve(static_cast<size_t>(count));
        if (!add(value)) {
            return false;
        }
        uint64_t tableAt = kBinaryHeader.size();
        for (const std::string& object : _objects) {
            tableAt += object.size();
        }
        const size_t offsetSize = widthOf(tableAt);
        const uint64_t size = tableAt + _objects.size() * offsetSize + kTrailerSize;
        // Written only when the reader's budget for a file of this size holds what it
        // makes: nothing is shared, so each object is one value. (What a read keeps fits
        // it always; this holds the writer to the reader's word.)
        const PlistLimits::Budget budget = PlistLimits::readBudget(size);
        if (_objects.size() > budget.values || _textBytes > budget.textBytes) {
            return failWith(_error, "the property list would make more than a read of its size may");
        }
        std::string bytes(kBinaryHeader);
        bytes.reserve(static_cast<size_t>(size));
        std::vector<uint64_t> offsets;
        offsets.reserve(_objects.size());
        for (const std::string& object : _objects) {
            offsets.push_back(bytes.size());
            bytes += object;
        }
        for (uint64_t offset : offsets) {
            appendNumber(&bytes, offset, offsetSize);
        }
        bytes.append(6, '\0');
        bytes += static_cast<char>(offsetSize);
        bytes += static_cast<char>(_refSize);
        appendNumber(&bytes, _objects.size(), 8);
        appendNumber(&bytes, 0, 8);  // the top object
        appendNumber(&bytes, tableAt, 8);
        *out = std::move(bytes);
        return true;
    }

private:
    // Bytes needed for a number: 1, 2, 4 or 8.
    static size_t widthOf(uint64_t n) {
        return n <= 0xFF ? 1 : n <= 0xFFFF ? 2 : n <= 0xFFFFFFFFu ? 4 : 8;
    }

    static void appendNumber(std::string* out, uint64_t n, size_t width) {
        for (size_t i = width; i-- > 0;) {
            *out += static_cast<char>((n >> (8 * i)) & 0xFF);
        }
    }

    // A marker with a size: in its low four bits, or in the integer object that follows.
    static std::string header(int kind, uint64_t size) {
        std::string out;
        if (size < 15) {
            out += static_cast<char>((kind << 4) | static_cast<int>(size));
            return out;
        }
        out += static_cast<char>((kind << 4) | 0x0F);
        const size_t width = widthOf(size);
        const int low = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
        out += static_cast<char>(0x10 | low);
        appendNumber(&out, size, width);
        return out;
    }

    // Text as ASCII when it is, else as UTF-16 (big-endian); a byte that is no part of
    // UTF-8 becomes U+FFFD, as the form has no way to hold it (and the XML form writes the
    // same).
    void text(const std::string& value, std::string* object) {
        const auto* in = reinterpret_cast<const unsigned char*>(value.data());
        const size_t length = value.size();
        size_t ascii = 0;
        while (ascii < length && in[ascii] < 0x80) {
            ++ascii;
        }
        if (ascii == length) {
            *object = header(0x5, length) + value;
            return;
        }
        // The units are counted first, so that they are written once, where they stay.
        uint64_t count = 0;
        forEachUnit(in, length, [&count](uint32_t) { ++count; });
        *object = header(0x6, count);
        const size_t unitsAt = object->size();
        object->resize(unitsAt + 2 * count);
        char* end = object->data() + unitsAt;
        forEachUnit(in, length, [&end](uint32_t unit) {
            *end++ = static_cast<char>(unit >> 8);
            *end++ = static_cast<char>(unit & 0xFF);
        });
    }

    // Hands each UTF-16 unit of the text to `put`.
    template <typename Put>
    static void forEachUnit(const unsigned char* in, size_t length, Put put) {
        for (size_t i = 0; i < length;) {
            if (in[i] < 0x80) {
                put(in[i++]);
                continue;
            }
            const plist::Utf8Sequence sequence = plist::utf8SequenceAt(in + i, length - i);
            if (sequence.length == 0) {
                put(plist::kReplacementCharacter);
                ++i;
                continue;
            }
            const uint32_t c = sequence.codePoint;
            if (c >= 0x10000) {
                put(0xD800 + ((c - 0x10000) >> 10));
                put(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                put(c);
            }
            i += sequence.length;
        }
    }

    // Adds the value (and what it holds) and answers its number.
    bool add(const PlistValue& value) {
        const size_t index = _objects.size();
        _objects.emplace_back();
        std::string object;
        switch (value.type()) {
            case PlistValue::Type::Dictionary: {
                const auto& dictionary = *value.asDictionary();
                std::vector<uint64_t> keys;
                std::vector<uint64_t> items;
                for (const auto& [key, item] : dictionary) {
                    keys.push_back(_objects.size());
                    _objects.emplace_back();
                    text(key, &_objects.back());
                }
                for (const auto& entry : dictionary) {
                    items.push_back(_objects.size());
                    if (!add(entry.second)) {
                        return false;
                    }
                }
                object = header(0xD, dictionary.size());
                for (uint64_t ref : keys) {
                    appendNumber(&object, ref, _refSize);
                }
                for (uint64_t ref : items) {
                    appendNumber(&object, ref, _refSize);
                }
                break;
            }
            case PlistValue::Type::Array: {
                const auto& array = *value.asArray();
                std::vector<uint64_t> items;
                for (const PlistValue& item : array) {
                    items.push_back(_objects.size());
                    if (!add(item)) {
                        return false;
                    }
                }
                object = header(0xA, array.size());
                for (uint64_t ref : items) {
                    appendNumber(&object, ref, _refSize);
                }
                break;
            }
            case PlistValue::Type::String:
                text(*value.asString(), &object);
                break;
            case PlistValue::Type::Integer: {
                const int64_t n = *value.asInteger();
                // Widths below eight bytes are read as unsigned.
                const size_t width = n < 0 ? 8 : widthOf(static_cast<uint64_t>(n));
                const int low = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
                object += static_cast<char>(0x10 | low);
                appendNumber(&object, static_cast<uint64_t>(n), width);
                break;
            }
            case PlistValue::Type::Real: {
                uint64_t bits = 0;
                const double real = *value.asReal();
                std::memcpy(&bits, &real, sizeof bits);
                object += '\x23';
                appendNumber(&object, bits, 8);
                break;
            }
            case PlistValue::Type::Boolean:
                object += *value.asBoolean() ? '\x09' : '\x08';
                break;
            case PlistValue::Type::Date: {
                const int64_t t = value.asDate()->secondsSinceEpoch;
                if (t < kFirstDate || t > kLastDate) {
                    return failWith(_error, plist::kDateOutOfRange);
                }
                const double seconds = static_cast<double>(t - kReferenceDate);
                uint64_t bits = 0;
                std::memcpy(&bits, &seconds, sizeof bits);
                object += '\x33';
                appendNumber(&object, bits, 8);
                break;
            }
            case PlistValue::Type::Data: {
                const auto& data = *value.asData();
                object = header(0x4, data.size());
                object.append(data.begin(), data.end());
                break;
            }
        }
        _objects[index] = std::move(object);
        return true;
    }

    std::string* _error;
    size_t _refSize = 1;
    std::vector<std::string> _objects;
    uint64_t _textBytes = 0;  // of text, in UTF-8 as read back, and data
};

}  // namespace

bool PlistBinary::read(std::string_view bytes, PlistValue* out, std::string* error, plist::DropLog* dropped) {
    BinaryReader reader(bytes, dropped);
    if (!reader.read(out)) {
        return failWith(error, reader.message());
    }
    return true;
}

bool PlistBinary::write(const PlistValue& value, std::string* out, std::string* error) {
    BinaryWriter writer(error);
    return writer.write(value, out);
}

}  // namespace host
