#include "kumo/foundation/Log.h"

#include "kumo/foundation/Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kumo {

void log(const char* format, ...) {
    char buffer[kMaxLogLength + 4];
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(buffer, kMaxLogLength + 1, format, args) < 0) {
        buffer[0] = '\0';
    }
    va_end(args);
    std::strcat(buffer, "\n");
    std::printf("kumo: %s", buffer);
    std::fflush(stdout);
    // Only a console that exists receives the line: logging never creates the director.
    Console::forwardLog(buffer);
}

}  // namespace kumo
