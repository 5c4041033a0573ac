/*
 * Steps the xorshift state and reduces each output to its high bits.
 */
#include "engine/core/Random.h"

#include "engine/core/Engine.h"

namespace eng {

Random& Random::shared() { return Engine::get().random(); }

uint64_t Random::next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
}

int Random::nextInt() { return static_cast<int>(next() >> 33); }

// A float holds 24 bits exactly, so the result cannot round up to 1.
float Random::nextFloat() { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24); }

}  // namespace eng
