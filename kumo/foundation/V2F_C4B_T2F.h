#pragma once
// The interleaved 2D vertex of drawing nodes and progress timers.

#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Tex2F.h"
#include "kumo/foundation/Vec2.h"

#include <cstddef>
#include <type_traits>

namespace kumo {

/// 20 bytes: position at 0, colour at 8, texture coordinate at 12. Default: all zero.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

static_assert(std::is_standard_layout_v<V2F_C4B_T2F>);
static_assert(std::is_trivially_copyable_v<V2F_C4B_T2F>);
static_assert(sizeof(V2F_C4B_T2F) == 20);
static_assert(offsetof(V2F_C4B_T2F, vertices) == 0);
static_assert(offsetof(V2F_C4B_T2F, colors) == 8);
static_assert(offsetof(V2F_C4B_T2F, texCoords) == 12);

}  // namespace kumo
