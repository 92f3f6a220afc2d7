#pragma once
// The engine's number helpers: next power of two, text-to-double, float-to-integer casts
// that stay defined.

namespace kumo {

/// The smallest power of two that is at least x: x - 1 with its highest set bit copied
/// into every lower bit, plus 1. Powers of two map to themselves; 0 maps to 0.
int kmNextPOT(int x);

namespace utils {

/// Longest prefix of a text that atof reads: the text is copied into a buffer of
/// kAtofBufferSize bytes, so at most kAtofBufferSize - 1 characters count.
constexpr int kAtofBufferSize = 256;

/// The engine's text-to-number conversion. A null text gives 0.0. Only the first 255
/// characters are read. Of the digits right after the first "." at most seven are kept
/// (the rest of that run of digits is dropped) when the point stands at position 247 or
/// earlier; an exponent that follows ("1.0000000e-05") still counts. Then the standard
/// conversion: leading white space skipped, the longest valid prefix read, 0.0 when the
/// text does not start with a number.
double atof(const char* text);

/// The whole part of a size or count held as a float: 0 for negatives and NaN, the int
/// maximum for values beyond it (a plain cast of those is undefined).
int wholeNonNegativeInt(float value);
/// The same, for unsigned dimensions.
unsigned int wholeNonNegativeUnsigned(float value);

}  // namespace utils
}  // namespace kumo
