// The game's random generator, shared by spawning, the entity rules and the
// level-2 boss. Save states store and restore its state so that a loaded save
// continues the same sequence.
#pragma once

#include <cstdint>

namespace quorlix::core {

// The process-wide generator state; first use sets it to 1. Save states
// read and restore it through this reference.
std::uint32_t& global_rng();

// Puts the process-wide generator at `state`: the level start (and every test
// that needs a known sequence) goes through here.
void reset_global_rng(std::uint32_t state = 1);

// One draw from a generator state: 0..32767.
inline int rng_draw(std::uint32_t& state) {
    state = state * 22695477U + 1U;
    return static_cast<int>((state >> 16) & 0x7fffU);
}

// One draw from the process-wide generator.
inline int global_rng_draw() {
    return rng_draw(global_rng());
}

}  // namespace quorlix::core
