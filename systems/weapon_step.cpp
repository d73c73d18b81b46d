#include "systems/weapon_step.h"

namespace quorlix::systems {

namespace {

// Sprites the glider needs before the level-1 glider replaces the player.
constexpr std::size_t kL1GliderSprites = 117;

bool valid_sprite(std::int32_t sprite, std::size_t object_sprites) {
    return sprite >= 0 && static_cast<std::size_t>(sprite) < object_sprites;
}

// The glider is drawn in place of the player: on level 5 always, on level 1
// when the sheet holds its sprite; the pass then ends after the hurt overlay.
bool glider_replaces_player(const core::SystemsState& s, std::size_t object_sprites) {
    if (s.death_phase != 0 || s.gliding == 0) return false;
    if (s.level == 5) return true;
    return s.level == 1 && object_sprites >= kL1GliderSprites;
}

// While a cave-exit effect runs, a living player shows only as the waiting
// figure (vanish at 10 or more, the last three appear ticks); and a move that
// waits for its vanish hides the player too.
bool effects_hide_player(const core::SystemsState& s) {
    if (s.death_phase != 0) return false;
    const std::int32_t vanish = s.vanish_timer;
    const std::int32_t appear = s.appear_timer;
    if (vanish > 0 || appear > 0) return !(vanish >= 10 || (appear >= 1 && appear <= 3));
    return s.respawn_pending != 0;
}

}  // namespace

bool drawing_reaches_weapon_step(const core::SystemsState& s, std::size_t object_sprites) {
    if (glider_replaces_player(s, object_sprites)) return false;
    if (effects_hide_player(s)) return false;
    return valid_sprite(s.sprite, object_sprites);
}

}  // namespace quorlix::systems
