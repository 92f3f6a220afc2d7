#pragma once
// The copies kept beside a file before it is replaced or moved away, named as
// `keepBytesAside` and `moveAside` name them: "<path>.<kind>-<time>", then "-2", "-3", ...
// for a name already taken, <time> in UTC as "20240510T113015Z".

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// A copy beside `path`, of one of `kinds`, that is a regular file holding exactly `bytes`;
/// empty when there is none. Only copies of the same size are read, a block at a time.
std::string copyHoldingBytes(const std::string& path, const std::vector<std::string>& kinds,
                             std::string_view bytes);

/// The copies `removeOldestCopies` would remove with the same arguments, oldest first.
std::vector<std::string> oldestCopiesPast(const std::string& path, const std::string& kind, size_t keep,
                                          const std::set<std::string>& spared);

/// A copy beside `path`, of one of `kinds`, that is a regular file holding exactly what the
/// file at `path` holds now; empty when there is none (or the file is no regular file). Only
/// copies of the file's size are read, each beside the file a block at a time: the file is
/// never held whole.
std::string copyHoldingTheFile(const std::string& path, const std::vector<std::string>& kinds);

/// Removes the oldest copies of `kind` beside `path` (by the time in the name, then the
/// number after it) until `keep` are left, never one of `spared` nor a directory (a folder
/// moved aside is never removed); the paths removed, in that order.
std::vector<std::string> removeOldestCopies(const std::string& path, const std::string& kind, size_t keep,
                                            const std::set<std::string>& spared);

}  // namespace host
