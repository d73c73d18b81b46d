/*
 * Keeps copies of the neighbouring screens' monsters moving their legs beside the screen in play.
 * `neighbour_screens` decides which sides have a neighbour to show, `monsters_at_posts` copies
 * that screen's monsters out of the store, and `step` then animates the copies in place. Only the
 * animation count, sprite and mirroring change from step to step, so the copies stay at their
 * posts and the store is untouched.
 */
#include "systems/margin_monsters.h"

#include <utility>

#include "core/object_type.h"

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
        // The remainder of a negative count is negative in C++, so adding `n` keeps the index in
        // range: with 4 frames, -1 gives 3, and 5 gives 1.
        const std::int64_t i = ((static_cast<std::int64_t>(e.anim) % n) + n) % n;
        e.sprite = base + frames[static_cast<std::size_t>(i)];
    }
    e.mirror = mirror;
}

}  // namespace

void MarginMonsters::step(const core::SystemsState& state) {
    // A held frame stops the animation counts as well, so the walk resumes at the frame where it
    // paused.
    if (state.frame_held != 0) return;
    for (core::Entity& e : left) step_monster(e, state.light_cycle, 0);
    for (core::Entity& e : right) step_monster(e, state.light_cycle, 1);
}

}  // namespace quorlix::systems

namespace quorlix::systems {

// `lower` is the smaller screen number of the pair, so on level 7 a value of 9 closes the seam
// between 9 and 10, and 12 the one between 12 and 13.
bool seam_closed(std::int32_t level, std::int32_t lower) {
    // Quirk: these seams join screens that do not meet in the game: the ends of level 7's bridge
    // (screens 10 to 12), level 3's tree shaft (10 and 11) and its trunk descent from 17 to 18.
    if (level == 7) return lower == 9 || lower == 12;
    if (level == 3) return lower == 9 || lower == 10 || lower == 11 || lower == 17;
    return false;
}

bool wide_platform_level(std::int32_t level) {
    return level == 1 || level == 3 || level == 5 || level == 7;
}

ScreenNeighbours neighbour_screens(std::int32_t level, std::int32_t screen, bool in_secret,
                                   int screen_count) {
    ScreenNeighbours n;
    if (screen < 0 || screen > 99 || in_secret || !wide_platform_level(level)) return n;
    // The left seam is named by the neighbour and the right one by the screen itself. On level 3,
    // screen 12 gets no left neighbour because seam 11 is closed, but has 13 on its right if the
    // level has that many screens.
    if (screen >= 1 && !seam_closed(level, screen - 1)) n.left = screen - 1;
    if (screen + 1 < screen_count && !seam_closed(level, screen)) n.right = screen + 1;
    return n;
}

std::vector<core::Entity> monsters_at_posts(const ScreenStore& store, std::int32_t screen) {
    std::vector<core::Entity> out;
    const auto it = store.find(screen);
    if (it == store.end()) return out;
    for (const core::Entity& e : it->second) {
        if (e.active == 0 || !core::is_monster_type(e.type)) continue;
        // A dead monster without respawns is gone for good.
        if (e.state >= core::MonsterState::dead && e.respawns <= 0) continue;
        // Works on a copy, so moving it home and making it visible leaves the stored monster as
        // the player left it; a dead one with respawns left is shown too.
        core::Entity copy = e;
        copy.x = e.home_x;
        copy.y = e.home_y;
        copy.visible = 1;
        copy.anim = 0;
        copy.sprite = (e.walk_frames.empty() ? 0 : e.walk_frames.front()) + e.base_sprite;
        out.push_back(std::move(copy));
    }
    return out;
}

MarginMonsters MarginMonsters::placed(const ScreenStore& store, const core::SystemsState& state,
                                      int screen_count) {
    MarginMonsters out;
    const ScreenNeighbours n =
        neighbour_screens(state.level, state.screen, state.in_secret != 0, screen_count);
    if (n.left >= 0) out.left = monsters_at_posts(store, n.left);
    if (n.right >= 0) out.right = monsters_at_posts(store, n.right);
    return out;
}

}  // namespace quorlix::systems
