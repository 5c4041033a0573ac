// Seedable pseudo-random source (xorshift64*), the same sequence on every machine.
#pragma once

#include <cstdint>

namespace eng {

class Random {
public:
    // The engine's source the game draws from (Engine::random); the runner seeds it with
    // --seed, a reset starts it again from seed 1.
    static Random& shared();

    explicit Random(uint64_t seed = 1) { seed_(seed); }
    void seed(uint64_t s) { seed_(s); }
    uint64_t next();
    // Non-negative integer in [0, 2^31), like the C library's rand().
    int nextInt();
    // Uniform in [0, 1).
    float nextFloat();
    // Uniform in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * nextFloat(); }

private:
    void seed_(uint64_t s) { state_ = s ? s : 0x9E3779B97F4A7C15ull; }
    uint64_t state_ = 1;
};

}  // namespace eng
