#include "kumo/foundation/Color4B.h"

namespace kumo {

namespace {

// Converting a float outside 0..255 to an integer is undefined, so clamp before the cast;
// the comparisons are written so that NaN lands on 0.
GLubyte channelToByte(float channel) {
    if (!(channel > 0.0f)) {
        return 0;
    }
    if (channel >= 1.0f) {
        return 255;
    }
    return static_cast<GLubyte>(channel * 255.0f);
}

}  // namespace

Color4B::Color4B(const Color4F& color)
    : r(channelToByte(color.r)),
      g(channelToByte(color.g)),
      b(channelToByte(color.b)),
      a(channelToByte(color.a)) {}

}  // namespace kumo
