#include "systems/cheats.h"

#include <utility>

namespace quorlix::systems {

void refill_energy(core::SystemsState& state, bool god) {
    state.energy = god ? 999 : 10;
}

void spawn_bonus_box(core::SystemsState& state, int n) {
    core::Entity bonus;
    bonus.type = core::ObjectType::bonus_box;
    bonus.x = state.x;
    bonus.y = state.y + 10;
    bonus.prev_x = bonus.x;
    bonus.prev_y = bonus.y;
    bonus.counter = 65;
    bonus.flags = 0x80 + n;  // pops out of the player, then behaves as bonus n
    bonus.pop_speed = -20;
    bonus.pop_y = state.y + 10;
    state.entities.push_back(std::move(bonus));
}

}  // namespace quorlix::systems
