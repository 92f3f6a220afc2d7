#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace host {

/// The limits the property-list readers and writers share, in both forms: a writer writes
/// nothing a reader here refuses, and a reader reads whatever a writer here writes. They
/// are the limits of every build so far, so older builds read what is written now.
struct PlistLimits {
    /// Dictionaries and arrays nest this deep at most: the top container lies at depth 0,
    /// the deepest at `kMaxDepth - 1`, and what that one holds at `kMaxDepth`.
    static constexpr int kMaxDepth = 96;
    /// Largest file read, and so the largest written.
    static constexpr size_t kMaxFileSize = 64u * 1024 * 1024;
    /// Most bytes of text (keys too, counted in UTF-8) and data a binary file may make.
    static constexpr uint64_t kMaxTextBytes = kMaxFileSize;

    /// Whether a dictionary or an array may lie at `depth`.
    static constexpr bool containerFitsAt(int depth) { return depth < kMaxDepth; }

    /// What a binary file may make when read: values (every object reached, keys too, a
    /// shared one at each use) and bytes of text and data. A file whose uses far outnumber
    /// its bytes is refused instead of growing without bound; the writer holds its output
    /// to the same budget.
    struct Budget {
        uint64_t values = 0;
        uint64_t textBytes = 0;
    };
    static constexpr Budget readBudget(uint64_t fileSize) {
        return {fileSize * 4 + 64, std::min<uint64_t>(fileSize * 4, kMaxTextBytes)};
    }
};

}  // namespace host
