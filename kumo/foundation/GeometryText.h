#pragma once
// Points, sizes and rectangles read from the brace notation of sprite-sheet property
// lists: "{x,y}", "{w,h}" and "{{x,y},{w,h}}".

#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Vec2.h"

#include <string>

namespace kumo {

/// "{x,y}" -> (x, y); malformed text gives Vec2::ZERO. Text before the first "{" and
/// after the first "}" is ignored; a piece that is no number reads as 0.
Vec2 PointFromString(const std::string& str);

/// "{w,h}" -> (w, h); malformed text gives Size::ZERO.
Size SizeFromString(const std::string& str);

/// "{{x,y},{w,h}}" -> (x, y, w, h); malformed text gives Rect::ZERO. White space around
/// the numbers is accepted; text after the third "}" is ignored.
Rect RectFromString(const std::string& str);

}  // namespace kumo
