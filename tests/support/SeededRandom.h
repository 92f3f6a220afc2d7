#pragma once

#include <cstddef>
#include <cstdint>

namespace kumo::test {

/// splitmix64 from a fixed seed: the same numbers, and so the same generated cases, with
/// every standard library (their distributions differ).
class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : _state(seed) {}

    uint64_t next() {
        uint64_t z = (_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    bool oneIn(size_t n) { return below(n) == 0; }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

private:
    uint64_t _state;
};

}  // namespace kumo::test
