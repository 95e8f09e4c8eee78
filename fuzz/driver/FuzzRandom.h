#pragma once
// The driver's random numbers: SplitMix64, so that a seed and an iteration give the same input
// on every machine and every run.

#include <cstdint>

namespace KYV::fuzz {

class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 to n - 1; 0 when n is 0.
    uint64_t Below(uint64_t n) { return n == 0 ? 0 : Next() % n; }
    bool OneIn(uint64_t n) { return Below(n) == 0; }

private:
    uint64_t m_state;
};

// The generator state of one iteration of a run.
inline uint64_t IterationSeed(uint64_t seed, uint64_t iteration) {
    Rng mix(seed ^ (iteration * 0xD1B54A32D192ED03ULL));
    return mix.Next();
}

}  // namespace KYV::fuzz
