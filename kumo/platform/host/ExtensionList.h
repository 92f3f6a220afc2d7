#pragma once
// Reading the space-separated extension lists of EGL and GLX. Internal to the host layer.

#include <cstdlib>
#include <cstring>

namespace host {

/// Whether `name` is one whole word of `list` (null: an empty list).
inline bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

/// Whether the environment variable is set to something other than empty or "0".
inline bool envFlag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace host
