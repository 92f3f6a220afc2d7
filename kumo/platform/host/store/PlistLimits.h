#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace host {

/// The limits the property-list readers and writers share, in both forms: a writer writes
/// nothing a reader here refuses, and a reader reads whole nothing a writer here refuses,
/// so what is read whole can be written back.
struct PlistLimits {
    /// Dictionaries and arrays nest this deep at most: the top container lies at depth 0,
    /// the deepest at `kMaxDepth - 1`, and what that one holds at `kMaxDepth`.
    static constexpr int kMaxDepth = 96;
    /// Largest file read, and so the largest written.
    static constexpr size_t kMaxFileSize = 64u * 1024 * 1024;

    /// What a read keeps, in either form, whatever the file shares: values (each
    /// dictionary, array, key and value, every use of a shared one counted) and bytes of
    /// text (keys too, in UTF-8 as written) and data. A dictionary entry that would take the
    /// read past either is left out whole. Both are far beyond any store in use (a game's
    /// save holds a few hundred values) and small enough that the binary form of whatever
    /// fits always fits in `kMaxFileSize`.
    static constexpr uint64_t kMaxValues = 250'000;
    static constexpr uint64_t kMaxTextBytes = 24u * 1024 * 1024;

    /// Whether a dictionary or an array may lie at `depth`.
    static constexpr bool containerFitsAt(int depth) { return depth < kMaxDepth; }

    /// The work a binary file may cost to read: objects reached (a shared one at each use,
    /// a copy of one read before as what it keeps) and bytes of text and data made, kept or
    /// not. A file whose uses far outnumber its bytes is refused instead of reading on
    /// without bound; the writer holds its output to the same budget. The copies the reader
    /// makes of shared containers hold no more than `kMaxValues` values (a failure counts
    /// one) and `kMaxTextBytes` bytes in all; past that, a container is read at each use.
    struct Budget {
        uint64_t values = 0;
        uint64_t textBytes = 0;
    };
    static constexpr Budget readBudget(uint64_t fileSize) {
        return {fileSize * 4 + 64, std::min<uint64_t>(fileSize * 4, kMaxFileSize)};
    }
};

}  // namespace host
