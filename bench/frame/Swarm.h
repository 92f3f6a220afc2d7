#pragma once
// The scene both frame benchmarks draw, the engine's and the raw-GL floor's: N square
// sprites of one texture that bounce around a 640x1136 window and turn, every frame by the
// same fixed step. Off the window, the same swarm moves beside it, so nothing is filled.

#include <cmath>
#include <cstddef>
#include <vector>

namespace framebench {

constexpr float kWidth = 640;
constexpr float kHeight = 1136;
constexpr float kSpriteSize = 16;
/// How far an off-window swarm sits to the right of the window.
constexpr float kOffWindowShift = 2 * kWidth;

struct Mover {
    float x;
    float y;
    float vx;
    float vy;
    float rotation;  // degrees, clockwise on screen
    float spin;      // degrees a frame
};

/// `count` movers spread over the window, each with its own speed and spin.
inline std::vector<Mover> makeSwarm(int count) {
    std::vector<Mover> movers;
    movers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        movers.push_back({static_cast<float>((i * 37) % static_cast<int>(kWidth)),
                          static_cast<float>((i * 91) % static_cast<int>(kHeight)), static_cast<float>(i % 7) - 3.0f,
                          static_cast<float>(i % 5) - 2.0f, 0.0f, static_cast<float>(i % 11) - 5.0f});
    }
    return movers;
}

/// One frame's step: move, bounce off the window's edges, turn.
inline void step(Mover& mover) {
    mover.x += mover.vx;
    mover.y += mover.vy;
    if (mover.x < 0 || mover.x > kWidth) {
        mover.vx = -mover.vx;
    }
    if (mover.y < 0 || mover.y > kHeight) {
        mover.vy = -mover.vy;
    }
    mover.rotation = std::fmod(mover.rotation + mover.spin, 360.0f);
}

}  // namespace framebench
