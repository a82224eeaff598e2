#pragma once
// The game's random numbers: one seeded generator, so that a replayed run is the same run.
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(std::uint64_t seed);
    // [min, max) for ints, [min, max] for floats.
    static int Range(int min, int maxExclusive);
    static float Range(float min, float max);
    static float value(); // [0, 1]
};

} // namespace engine
