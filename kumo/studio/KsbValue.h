#pragma once
// Conversions of the texts a binary studio tree stores for every value.

namespace studio {

/// The leading decimal integer of a text, as the standard atoi reads it, clamped to the int
/// range; 0 for a null text or one that does not start with a number.
int ksbInt(const char* text);
/// The text read by kumo::utils::atof, narrowed to float: clamped to the float range, and
/// 0 for a text that is not a finite number ("nan", "inf").
float ksbFloat(const char* text);
/// True only for a text whose integer reading is 1.
bool ksbBool(const char* text);

}  // namespace studio
