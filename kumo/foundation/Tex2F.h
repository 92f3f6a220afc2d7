#pragma once
// A texture coordinate.

namespace kumo {

/// Two 32-bit floats u, v.
class Tex2F {
public:
    float u = 0.0f;
    float v = 0.0f;

    constexpr Tex2F() = default;
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
};

}  // namespace kumo
