#pragma once
// The interleaved vertex of sprites, labels, particles and texture atlases, uploaded to
// the GPU as is.

#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Tex2F.h"
#include "kumo/foundation/Vec3.h"

#include <cstddef>
#include <type_traits>

namespace kumo {

/// 24 bytes: position at 0, colour at 12, texture coordinate at 16. Default: all zero.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// The attribute setup reads these offsets; they must not move.
static_assert(std::is_standard_layout_v<V3F_C4B_T2F>);
static_assert(std::is_trivially_copyable_v<V3F_C4B_T2F>);
static_assert(sizeof(V3F_C4B_T2F) == 24);
static_assert(offsetof(V3F_C4B_T2F, vertices) == 0);
static_assert(offsetof(V3F_C4B_T2F, colors) == 12);
static_assert(offsetof(V3F_C4B_T2F, texCoords) == 16);

}  // namespace kumo
