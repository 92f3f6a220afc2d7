#pragma once
// Binary property lists laid out byte by byte, for tests of what the reader holds while it
// reads: many entries of the offset table may lead to one object and references may lead
// nowhere, which no writer makes. Each is a player's small game beside one costly entry.

#include "kumo/platform/host/store/PlistLimits.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kumo::test {

// A binary file whose objects are written byte by byte and whose offset table is set entry
// by entry, so that many entries may lead to one object and references may lead nowhere.
// The first indices are a player's game ("class01_count" 10, "name" "Tama", "tutorial_end"
// true) beside one entry, "aa_junk", whose value is at `kJunk`; a shape writes that value
// and whatever it uses at indices from `kFree` on.
class HandMadeFile {
public:
    static constexpr uint64_t kJunk = 2;
    static constexpr uint64_t kTrue = 8;
    static constexpr uint64_t kFree = 9;
    /// A reference past every table these files lay out.
    static constexpr uint64_t kNowhere = 0xFFFFFFF0;

    HandMadeFile(uint64_t indices, size_t sizeAbout) : _table(kFree + indices, 0) {
        _bytes.reserve(sizeAbout + _table.size() * 4 + 64);
        _bytes = "bplist00";
        // The top dictionary: "aa_junk" first, then the game.
        place(0);
        marker(0xD, 4);
        for (uint64_t key : {1u, 3u, 5u, 7u}) {
            ref(key);
        }
        for (uint64_t value : {kJunk, uint64_t{4}, uint64_t{6}, kTrue}) {
            ref(value);
        }
        text(1, "aa_junk");
        text(3, "class01_count");
        place(4);
        raw("\x10\x0a");
        text(5, "name");
        text(6, "Tama");
        text(7, "tutorial_end");
        place(kTrue);
        raw("\x09");
    }

    uint64_t here() const { return _bytes.size(); }
    /// Sets table entry `index` to where the next object starts.
    void place(uint64_t index) { at(index, here()); }
    void at(uint64_t index, uint64_t offset) { _table[static_cast<size_t>(index)] = offset; }
    void raw(std::string_view bytes) { _bytes += bytes; }
    void number(uint64_t value, size_t width) {
        char bytes[8];
        for (size_t i = 0; i < width; ++i) {
            bytes[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        _bytes.append(bytes, width);
    }
    /// References are four bytes wide.
    void ref(uint64_t index) { number(index, 4); }
    /// A marker and its size; a size past 14 follows as an integer of eight bytes.
    void marker(int kind, uint64_t size) {
        if (size < 15) {
            _bytes += static_cast<char>(kind << 4 | static_cast<int>(size));
            return;
        }
        _bytes += static_cast<char>(kind << 4 | 0x0F);
        _bytes += '\x13';
        number(size, 8);
    }
    void text(uint64_t index, std::string_view text) {
        place(index);
        marker(0x5, text.size());
        raw(text);
    }

    std::string finish() {
        const uint64_t tableAt = here();
        for (uint64_t offset : _table) {
            number(offset, 4);
        }
        _bytes.append(6, '\0');
        _bytes += '\x04';
        _bytes += '\x04';
        number(_table.size(), 8);
        number(0, 8);
        number(tableAt, 8);
        return std::move(_bytes);
    }

private:
    std::vector<uint64_t> _table;
    std::string _bytes;
};

// "aa_junk" a dictionary of `uses` entries whose keys are `keyOf(i)` and whose values are
// all true.
template <typename KeyOf>
void dictionaryOfKeys(HandMadeFile& f, uint64_t uses, KeyOf keyOf) {
    f.place(HandMadeFile::kJunk);
    f.marker(0xD, uses);
    for (uint64_t i = 0; i < uses; ++i) {
        f.ref(keyOf(i));
    }
    for (uint64_t i = 0; i < uses; ++i) {
        f.ref(HandMadeFile::kTrue);
    }
}

// One object met through `indices` indices of the table, each the key of `usesEach`
// entries of "aa_junk": a dictionary whose one key leads nowhere, or an array whose one item
// does.
inline std::string oneObjectThroughManyIndices(uint64_t indices, uint64_t usesEach, bool dictionary) {
    HandMadeFile f(indices, indices * (4 + 8 * usesEach));
    dictionaryOfKeys(f, indices * usesEach, [&](uint64_t i) { return HandMadeFile::kFree + i / usesEach; });
    const uint64_t at = f.here();
    f.marker(dictionary ? 0xD : 0xA, 1);
    f.ref(HandMadeFile::kNowhere);
    if (dictionary) {
        f.ref(HandMadeFile::kTrue);
    }
    for (uint64_t i = 0; i < indices; ++i) {
        f.at(HandMadeFile::kFree + i, at);
    }
    return f.finish();
}

// "aa_junk" an array as deep as an array may lie in it, each level claiming 250,000 items
// (what a read may keep) of which the first is the next level; what follows the first reads
// as references that lead nowhere.
inline std::string nestedArraysClaimingWhatAReadKeeps() {
    constexpr int kLevels = host::PlistLimits::kMaxDepth - 1;
    constexpr uint64_t kClaimed = host::PlistLimits::kMaxValues;
    HandMadeFile f(kLevels, kClaimed * 4 + 4096);
    for (int level = 0; level < kLevels; ++level) {
        f.place(level == 0 ? HandMadeFile::kJunk : HandMadeFile::kFree + static_cast<uint64_t>(level));
        f.marker(0xA, kClaimed);
        f.ref(level + 1 < kLevels ? HandMadeFile::kFree + static_cast<uint64_t>(level) + 1 : HandMadeFile::kTrue);
    }
    f.raw(std::string(kClaimed * 4, '\xFF'));
    return f.finish();
}

// Copies of shared containers at both their budgets beside a read that keeps nearly all it
// may: `failing` arrays whose item leads nowhere, each met twice (a copy of each failure);
// `copied` arrays of a text of `length` bytes, each met twice in an array that fails (a copy
// of each); then, kept, `kept` texts of `length` bytes and arrays of `items` booleans each,
// under "k00", "k01", ... The entries left out are all under "f".
inline std::string copiesAtTheirBudgets(uint64_t failing, uint64_t copied, uint64_t kept, uint64_t length,
                                 const std::vector<uint64_t>& items) {
    const uint64_t keyF = HandMadeFile::kFree;
    const uint64_t failingArrays = keyF + 1;
    const uint64_t copiedArrays = failingArrays + failing;
    const uint64_t copiedTexts = copiedArrays + copied;
    const uint64_t holders = copiedTexts + copied;
    const uint64_t keptTexts = holders + copied;
    const uint64_t keptArrays = keptTexts + kept;
    const uint64_t keptKeys = keptArrays + items.size();
    const uint64_t keptEntries = kept + items.size();
    HandMadeFile f(keptKeys + keptEntries - HandMadeFile::kFree, host::PlistLimits::kMaxFileSize);
    f.place(HandMadeFile::kJunk);
    f.marker(0xD, failing * 2 + copied + keptEntries);
    for (uint64_t i = 0; i < failing * 2 + copied; ++i) {
        f.ref(keyF);
    }
    for (uint64_t i = 0; i < keptEntries; ++i) {
        f.ref(keptKeys + i);
    }
    for (uint64_t i = 0; i < failing * 2; ++i) {
        f.ref(failingArrays + i / 2);
    }
    for (uint64_t i = 0; i < copied; ++i) {
        f.ref(holders + i);
    }
    for (uint64_t i = 0; i < keptEntries; ++i) {
        f.ref(i < kept ? keptTexts + i : keptArrays + i - kept);
    }
    f.text(keyF, "f");
    for (uint64_t i = 0; i < failing; ++i) {
        f.place(failingArrays + i);
        f.marker(0xA, 1);
        f.ref(HandMadeFile::kNowhere);
    }
    const std::string text(length, 'x');
    for (uint64_t i = 0; i < copied; ++i) {
        f.place(copiedArrays + i);
        f.marker(0xA, 1);
        f.ref(copiedTexts + i);
        f.text(copiedTexts + i, text);
        f.place(holders + i);
        f.marker(0xA, 3);
        f.ref(copiedArrays + i);
        f.ref(copiedArrays + i);
        f.ref(HandMadeFile::kNowhere);
    }
    for (uint64_t i = 0; i < kept; ++i) {
        f.text(keptTexts + i, text);
    }
    for (uint64_t i = 0; i < items.size(); ++i) {
        f.place(keptArrays + i);
        f.marker(0xA, items[i]);
        for (uint64_t j = 0; j < items[i]; ++j) {
            f.ref(HandMadeFile::kTrue);
        }
    }
    for (uint64_t i = 0; i < keptEntries; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "k%02llu", static_cast<unsigned long long>(i));
        f.text(keptKeys + i, key);
    }
    return f.finish();
}

}  // namespace kumo::test
