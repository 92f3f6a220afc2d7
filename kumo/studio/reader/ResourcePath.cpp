/*
 * Judges a path by its text alone, counting depth over its parts.
 */
#include "kumo/studio/reader/ResourcePath.h"

#include <string_view>

namespace studio {

bool isInsideResourceRoot(const std::string& path) {
    if (!path.empty() && path.front() == '/') {
        return false;
    }
    int depth = 0;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part == "..") {
            // Checked at each step, not at the end: "a/../../b" runs 1, 0, -1 and is refused,
            // though b would bring it back to 0.
            if (--depth < 0) {
                return false;
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
    }
    return true;
}

}  // namespace studio
