#pragma once

#include "kumo/platform/GLES.h"

#include <cstddef>

namespace kumo {

/// Fills `indices` (six a quad) with the two triangles of each of `quadCount` quads whose
/// four vertices follow one another in the vertex buffer.
inline void fillQuadIndices(GLushort* indices, std::size_t quadCount) {
    for (std::size_t q = 0; q < quadCount; ++q) {
        const auto first = static_cast<GLushort>(q * 4);
        GLushort* index = &indices[q * 6];
        index[0] = first;
        index[1] = static_cast<GLushort>(first + 1);
        index[2] = static_cast<GLushort>(first + 2);
        index[3] = static_cast<GLushort>(first + 3);
        index[4] = static_cast<GLushort>(first + 2);
        index[5] = static_cast<GLushort>(first + 1);
    }
}

}  // namespace kumo
