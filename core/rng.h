// The game's random generator, shared by spawning, the entity rules and the
// level-2 boss. A run owns one (`systems::LevelRun`, `systems::BossRun`) and
// hands it by reference to whatever draws; save states store and restore its
// state so that a loaded save continues the same sequence.
#pragma once

#include <cstdint>

namespace quorlix::core {

// One draw from a generator state: 0..32767.
inline int rng_draw(std::uint32_t& state) {
    state = state * 22695477U + 1U;
    return static_cast<int>((state >> 16) & 0x7fffU);
}

// The game's generator: its state (1 before the first draw of a session) and
// one draw at a time.
struct Rng {
    std::uint32_t state = 1;

    int draw() { return rng_draw(state); }

    bool operator==(const Rng&) const = default;
};

}  // namespace quorlix::core
