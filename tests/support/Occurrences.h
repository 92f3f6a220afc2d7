#pragma once
// How often a line or a part of one stands in a captured log.

#include <cstddef>
#include <string_view>

namespace kumo::test {

inline std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

}  // namespace kumo::test
