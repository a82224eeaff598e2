/*
 * Draws every number from one shared generator with a fixed start seed, so equal seeds and equal
 * call order repeat a run.
 */
#include "engine/Random.h"

#include <random>

namespace engine {
namespace {
std::mt19937_64& Generator() {
    static std::mt19937_64 generator(0x5eedULL);
    return generator;
}
} // namespace

void Random::InitState(std::uint64_t seed) { Generator().seed(seed); }

int Random::Range(int min, int maxExclusive) {
    // An empty range draws nothing, so the sequence does not advance.
    if (maxExclusive <= min) return min;
    // For Range(3, 7) the remainder is 0 to 3, giving 3 to 6.
    return min + static_cast<int>(Generator()() % static_cast<std::uint64_t>(maxExclusive - min));
}

float Random::value() {
    // The shift leaves 53 bits, which a double holds exactly; narrowing to float can round up to
    // 1.
    return static_cast<float>(static_cast<double>(Generator()() >> 11) / static_cast<double>(1ULL << 53));
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

} // namespace engine
