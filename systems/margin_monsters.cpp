#include "systems/margin_monsters.h"

namespace quorlix::systems {

namespace {

// Monsters use their alternate sprites in the first half of the light cycle.
constexpr std::int32_t kLightCycleHalf = 17;

void step_monster(core::Entity& e, std::int32_t light_cycle, std::uint8_t mirror) {
    e.anim += 1;
    const bool alt = e.alt_base_sprite >= 0 && light_cycle < kLightCycleHalf;
    const std::vector<std::int32_t>& frames = alt ? e.alt_walk_frames : e.walk_frames;
    const std::int32_t base = alt ? e.alt_base_sprite : e.base_sprite;
    if (frames.empty()) {
        e.sprite = base;
    } else {
        const auto n = static_cast<std::int64_t>(frames.size());
        const std::int64_t i = ((static_cast<std::int64_t>(e.anim) % n) + n) % n;
        e.sprite = base + frames[static_cast<std::size_t>(i)];
    }
    e.mirror = mirror;
}

}  // namespace

void MarginMonsters::step(const core::SystemsState& state) {
    if (state.frame_held != 0) return;
    for (core::Entity& e : left) step_monster(e, state.light_cycle, 0);
    for (core::Entity& e : right) step_monster(e, state.light_cycle, 1);
}

}  // namespace quorlix::systems
