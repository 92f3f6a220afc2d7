/*
 * Formats into a heap scratch buffer and copies the text out as a string.
 */
#include "kumo/foundation/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace kumo {
namespace StringUtils {

std::string format(const char* format, ...) {
    std::string result;
    char* buffer = static_cast<char*>(std::malloc(kMaxFormatLength));
    if (buffer == nullptr) {
        return result;
    }
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, kMaxFormatLength, format, args);
    va_end(args);
    // A negative count means formatting failed and leaves the result empty; cut text is still
    // NUL-terminated.
    if (written >= 0) {
        result = buffer;
    }
    std::free(buffer);
    return result;
}

}  // namespace StringUtils
}  // namespace kumo
