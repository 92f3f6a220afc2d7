/*
 * Messages are formatted into a fixed buffer, so text beyond 4095 bytes is cut before printing.
 */
#include "kumo/platform/host/HostLog.h"

#include <cstdarg>
#include <cstdio>

namespace host {

void log(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::printf("host: %s\n", buffer);
    std::fflush(stdout);
}

}  // namespace host
