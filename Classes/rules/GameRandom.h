#pragma once

#include <cstdint>
#include <functional>

/// The game's one source of random numbers: every draw the game makes (raid times, raid
/// items, box positions, interstitial odds) takes the next 32-bit number from here. A run
/// seeded with the same number draws the same numbers, so a headless run on the virtual
/// clock repeats exactly. Tests may put their own sequence in place of the generator.
class GameRandom {
public:
    using Source = std::function<std::uint32_t()>;

    /// The next number, 0 to 2^32 - 1.
    static std::uint32_t next();
    /// The next number modulo `bound` (unsigned); 0 when `bound` is 0.
    static std::uint32_t below(std::uint32_t bound);

    /// Restarts the generator from a seed.
    static void seed(std::uint32_t value);
    /// Draws come from `source` until it is cleared (an empty source).
    static void setSource(Source source);
};
