#pragma once

namespace kumo {

/// Longest text one log line keeps; longer texts are cut.
constexpr int kMaxLogLength = 16380;

/// Formats like printf and writes one "kumo: <text>\n" line to standard output, flushed,
/// then offers the line to the director's debug console when one exists. Safe from any
/// thread; it never creates the director.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kumo
