#pragma once
// The small records every drawing class shares: colours, blend factors, texture
// coordinates, vertices and quads, and the engine-wide empty string.

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Color4F.h"
#include "kumo/foundation/Tex2F.h"
#include "kumo/foundation/V2F_C4B_T2F.h"
#include "kumo/foundation/V3F_C4B_T2F.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"

#include <string>

namespace kumo {

/// Returned by reference where an operation must return a string but has no text.
extern const std::string EMPTY_STRING;

}  // namespace kumo
