#pragma once
// Four vertices making one textured rectangle.

#include "kumo/foundation/V3F_C4B_T2F.h"

#include <cstddef>
#include <type_traits>

namespace kumo {

/// 96 bytes: top-left, bottom-left, top-right, bottom-right, in that fixed order. Drawn as
/// the triangles (tl, bl, tr) and (br, tr, bl). Default: all four vertices zero.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

static_assert(std::is_standard_layout_v<V3F_C4B_T2F_Quad>);
static_assert(std::is_trivially_copyable_v<V3F_C4B_T2F_Quad>);
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96);
static_assert(offsetof(V3F_C4B_T2F_Quad, tl) == 0);
static_assert(offsetof(V3F_C4B_T2F_Quad, bl) == 24);
static_assert(offsetof(V3F_C4B_T2F_Quad, tr) == 48);
static_assert(offsetof(V3F_C4B_T2F_Quad, br) == 72);

}  // namespace kumo
