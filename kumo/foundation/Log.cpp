#include "kumo/foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kumo {

void log(const char* format, ...) {
    char buffer[kMaxLogLength + 4];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, kMaxLogLength + 1, format, args);
    va_end(args);
    std::strcat(buffer, "\n");
    std::printf("kumo: %s", buffer);
    std::fflush(stdout);
}

}  // namespace kumo
