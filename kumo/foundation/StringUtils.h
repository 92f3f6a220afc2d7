#pragma once
// kumo::StringUtils: printf-style formatting into a string.

#include <string>

namespace kumo {
namespace StringUtils {

/// Size of the scratch buffer format writes into; results keep at most
/// kMaxFormatLength - 1 characters.
constexpr int kMaxFormatLength = 100 * 1024;

/// Formats like printf into a string. Results longer than 102,399 characters are cut;
/// when the scratch buffer cannot be allocated the result is empty.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace StringUtils
}  // namespace kumo
