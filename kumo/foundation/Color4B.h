#pragma once
// Byte colour with alpha, the colour of vertices.

#include "kumo/foundation/Color4F.h"

#include <GLES2/gl2.h>

namespace kumo {

/// Four unsigned bytes r, g, b, a (4 bytes, nothing between them).
class Color4B {
public:
    GLubyte r = 0;
    GLubyte g = 0;
    GLubyte b = 0;
    GLubyte a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha)
        : r(red), g(green), b(blue), a(alpha) {}

    /// Each channel is channel * 255 truncated toward zero, so 1.0 gives 255 and 0.999
    /// gives 254. Channels outside 0..1 are clamped (below 0 and NaN give 0, 1 and above
    /// give 255) rather than wrapped.
    explicit Color4B(const Color4F& color);

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};

}  // namespace kumo
