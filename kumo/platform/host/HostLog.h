#pragma once

namespace host {

/// Writes one "host: <text>\n" line to standard output, formatted like printf, and
/// flushes it. The host layer's own messages (refused paths, unreadable files) go here;
/// the engine logs through its own function.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace host
