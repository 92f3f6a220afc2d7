#pragma once
// What a read of a property list may hold at once besides the file's own bytes, as the README
// states it: the tests of both forms and of the store hold each read to this figure.

#include <cstdint>

namespace kumo::test {

constexpr std::uint64_t kMostHeldByARead = std::uint64_t{200} << 20;

}  // namespace kumo::test
