/*
 * Finds what the player's body and club touch in one frame and applies the outcome to the game
 * state. process_entity_collisions copies the player's situation into a context,
 * check_player_collisions walks the entities and gathers a CollisionResult, and the rest of the
 * step turns that result into damage, bonuses, score, movement and cave changes. The detecting
 * half changes entities but not the player, whose new values come from the result. The applying
 * half depends on its order, because ladders, cave exits and lifts may overwrite a position set
 * just before.
 */
#include "systems/collisions.h"

#include <algorithm>
#include <cstdlib>

#include "core/game_tables.h"
#include "systems/screens.h"

namespace quorlix::systems {

namespace {

using core::CollisionResult;
using core::Entity;
using core::MonsterState;
using core::ObjectType;
using core::state_value;

constexpr std::int64_t kMaxScore = 999999;
constexpr std::uint64_t kLifeStep = 10000;
constexpr std::int32_t kMaxLives = 99;

// a < v < b
bool between(std::int64_t a, std::int64_t v, std::int64_t b) {
    return a < v && v < b;
}

// Only clears the two flags. The element stays in the vector, so indexes and running loops over
// the entities remain valid.
void remove(Entity& e) {
    e.active = 0;
    e.visible = 0;
}

void raise_damage(CollisionResult& r, std::int32_t n) {
    r.damage = std::max(r.damage, n);
}

// Club damage to a block: 2 with the axe unless only 1 hit is left.
void chip(Entity& e, bool axe) {
    // With the axe a counter of 5 goes 3, 1, 0. Without the exception for 1 it would jump to -1
    // and miss the tests for exactly 0.
    e.counter -= (axe && e.counter != 1) ? 2 : 1;
}

void break_block(Entity& e, CollisionResult& r, bool axe) {
    chip(e, axe);
    r.hit_sound = 1;
    if (e.counter == 0) {
        remove(e);
        r.food += 1;
        r.score += 50;
        add_score_event(r, e.x, e.y - 4, 50);
    }
}

// Pass 1: what a landing swing hits. Returns whether the entity was struck.
bool club_hit(Entity& e, const CollisionContext& c, CollisionResult& r) {
    const std::int64_t px = c.x, py = c.y, ex = e.x, ey = e.y;
    const bool left = c.facing_left;
    if (core::is_monster_type(e.type)) {
        if (e.state != MonsterState::walking) return false;
        // The monster must stand on the side the player faces. Facing right with px 100 and a
        // reach_right of 30, ex may be 104 to 129.
        const bool reach =
            left ? between(ex, px, ex + e.reach_left) : between(px + 3, ex, px + e.reach_right);
        if (!reach || !between(py - 15, ey, py + 30)) return false;
        // For a knocked-back monster dir 1 means flying right, the reverse of its meaning while
        // walking, so this sends it away from the player.
        e.dir = left ? 0 : 1;
        e.state = state_value(MonsterState::knocked_back);
        // update_knocked_back counts anim up to 2, so a leftover walking frame would cut the knock
        // short.
        e.anim = 0;
        r.hit_sound = 1;
        return true;
    }
    switch (e.type) {
        case ObjectType::item_thrower:
        case ObjectType::bobbing_thrower: {
            // From this state on update_thrower makes the thrower run off and then removes it. The
            // >= test below also refuses one that is already fleeing, so it can't score twice.
            const std::int32_t flee_state = e.type == ObjectType::item_thrower ? 3 : 7;
            if (e.state >= flee_state || !between(ex - 36, px, ex + 30) || !between(ey - 30, py, ey + 30))
                return false;
            e.state = flee_state;
            r.hit_sound = 1;
            r.score += 100;
            add_score_event(r, e.x, e.y - 4, 100);
            return true;
        }
        case ObjectType::jittering_hazard:
            if ((e.flags & 2) != 0 || !(py - 10 < ey)) return false;
            if (!(left ? between(ex, px, ex + 50) : between(ex - 35, px, ex))) return false;
            e.flags |= 2;
            remove(e);
            r.score += 10;
            add_score_event(r, e.x, e.y, 10);
            return true;
        case ObjectType::bird:
            if (e.state != 1 || left || !between(ex - 52, px, ex + 47) || !between(ey - 29, py, ey + 29))
                return false;
            e.state = 2;
            e.sprite = 43;
            // extra[5] was the wing frame and now counts the ticks of the knock, so it has to
            // start at 0.
            e.extra[5] = 0;
            r.hit_sound = 1;
            return true;
        case ObjectType::bonus_box:
            if (e.visible == 0 || e.counter < 21 || e.counter > 64) return false;
            if (!between(ex - 40, px, ex + 35) || !between(ey - 29, py, ey + 20)) return false;
            // The low seven bits keep the bonus number, while 0x80 switches update_bonus_box to
            // the pop, which carries the box along with the player until it is delivered.
            e.flags |= 0x80;
            e.counter = 65;
            e.pop_speed = -20;
            e.pop_y = e.y + 10;
            r.hit_sound = 1;
            return true;
        case ObjectType::breakable_block: {
            // Rows match exactly: with py 100 the block's y must be 109, or 113 on levels 5 and 7.
            const std::int64_t row = py + ((c.level == 5 || c.level == 7) ? 13 : 9);
            if (e.counter < 1 || ey != row) return false;
            if (!(left ? between(ex, px, ex + 30) : between(ex - 35, px, ex))) return false;
            break_block(e, r, c.has_axe);
            return true;
        }
        case ObjectType::deadly_block:
            if (e.counter < 1 || ey != py + 2) return false;
            if (!(left ? between(ex, px, ex + 35) : between(px, ex, px + 40))) return false;
            // No score or removal here. At 0 the tests on the counter ignore the block, and
            // update_block removes it in the next entity update.
            chip(e, c.has_axe);
            r.hit_sound = 1;
            return true;
        case ObjectType::hidden_food:
            if (e.state < 2 || !between(px - 10, ex, px + 10) || !between(py - 10, ey, py + 15)) return false;
            // A state of 3 needs two hits: 3 to 2, then 2 to 1, which uncovers the food. Being
            // struck keeps it out of the touch pass, so it can't be collected in the same frame.
            e.state -= 1;
            if (e.state == 1) e.visible = 1;
            r.hit_sound = 1;
            return true;
        case ObjectType::breakable_rock:
            if (e.counter < 1 || ey != py + 7) return false;
            if (!(left ? between(ex, px, ex + 50) : between(ex - 40, px, ex))) return false;
            break_block(e, r, c.has_axe);
            return true;
        default:
            return false;
    }
}

std::int32_t collect_points(ObjectType type) {
    switch (type) {
        case ObjectType::fireball_thrower:
        case ObjectType::long_reach_walker:
        case ObjectType::light_cycle_walker:
        case ObjectType::far_reach_walker:
        case ObjectType::sentry:
            return 500;
        case ObjectType::short_reach_walker:
            return 200;
        case ObjectType::walker:
        case ObjectType::tall_walker:
        case ObjectType::near_reach_walker:
            return 100;
        default:
            return 0;
    }
}

// How far right of a walking monster its touch still hurts (e.x - k).
std::int32_t walk_reach(ObjectType type) {
    switch (type) {
        case ObjectType::fireball_thrower:
        case ObjectType::short_reach_walker:
            return -20;
        case ObjectType::long_reach_walker:
            return -60;
        case ObjectType::near_reach_walker:
            return -25;
        case ObjectType::far_reach_walker:
            return -49;
        default:
            return -30;
    }
}

void touch_monster(Entity& e, const CollisionContext& c, CollisionResult& r) {
    const std::int64_t px = c.x, py = c.y, ex = e.x, ey = e.y;
    // While a monster is stunned, hits is the time left on the stun, no longer the hits taken.
    // Touching it in that time collects it; update_monster then respawns it or makes it inactive.
    if (e.state == MonsterState::stunned && e.hits >= 1) {
        const std::int64_t below = e.type == ObjectType::tall_walker ? 53 : 23;
        if (!between(ex - 10, px, ex + 20) || !between(ey - 30, py, ey + below)) return;
        e.state = state_value(MonsterState::dead);
        r.food += 1;
        const std::int32_t points = collect_points(e.type);
        if (points > 0) {
            r.score += points;
            add_score_event(r, e.x, e.y, points);
        }
        return;
    }
    if (e.state != MonsterState::walking) return;
    const bool hit = e.type == ObjectType::tall_walker
                         ? between(ex - 20, px, ex + 25) && between(ey - 30, py, ey + 30)
                         : between(ex - 20, px, ex - walk_reach(e.type)) && between(ey - 10, py, ey + 15);
    if (hit) r.damage = 2;
}

void touch_ladder(const Entity& e, const CollisionContext& c, CollisionResult& r) {
    // On a ladder range_hi is the upper end and so the smaller y, range_lo the lower end. The two
    // start tests want the exact y of an end, while the exits accept 2 pixels of slack, so a climb
    // that doesn't land exactly on the end still gets off.
    if (std::abs(static_cast<std::int64_t>(c.x) - e.x) > 7) return;
    if (c.up) {
        if (c.climbing && static_cast<std::int64_t>(c.y) - e.range_hi <= 2) {
            r.climb_exit_top = 1;
            r.exit_top_y = e.range_hi - 1;
        }
        if (c.y == e.range_lo) {
            r.climb_start = 1;
            r.ladder_x = e.x + 4;
            r.ladder_bottom = c.y;
            r.ladder_top = e.range_hi;
        }
    }
    if (c.down) {
        if (c.y == e.range_hi) {
            r.climb_start = 1;
            r.ladder_x = e.x + 4;
            r.ladder_bottom = e.range_lo;
            r.ladder_top = c.y;
        }
        if (c.climbing && static_cast<std::int64_t>(e.range_lo) - c.y <= 2) r.climb_exit_bottom = 1;
    }
}

void touch_food(Entity& e, const CollisionContext& c, CollisionResult& r) {
    const std::int64_t px = c.x, py = c.y, ex = e.x, ey = e.y;
    // The box lies 20 to 60 pixels right of e.x, so the popup below, at e.x + 40, sits in its
    // middle. State 1 means uncovered; a higher state still needs club hits.
    if (e.state != 1 || !between(ex + 20, px, ex + 60) || !between(py - 10, ey, py + 25)) return;
    remove(e);
    e.state = 0;
    r.food += 1;
    r.score += 100;
    add_score_event(r, e.x + 40, e.y - 4, 100);
}

// A secret-room item scores its room's score (10 without one); a power-up
// hands its bonus to the frame.
void touch_prize(Entity& e, const CollisionContext& c, CollisionResult& r) {
    const std::int64_t px = c.x, py = c.y, ex = e.x, ey = e.y;
    const std::int64_t top = ey - e.hit_h;
    if (e.state != 1 || !between(px - 20, ex, px + 20) || !between(py - 10, top, py + 25)) return;
    remove(e);
    e.state = 0;
    if (e.type == ObjectType::power_up) {
        // For a power-up base_sprite holds the number that grant_power_up expects; for a secret
        // item it is the key to the score table.
        r.bonus = e.base_sprite;
        return;
    }
    const auto score = c.tables.secret_score(e.base_sprite);
    const std::int32_t points = score ? *score : 10;
    r.score += points;
    if (!score || points > 0) add_score_event(r, e.x, e.y - e.hit_h - 4, points);
    r.food += 1;
}

bool snapper_bites(const Entity& e, const CollisionContext& c) {
    const std::int64_t px = c.x, py = c.y, ex = e.x, ey = e.y;
    // These are the counter values for which update_snapper shows 151 or 152. The box then drops:
    // with ey 100, py may be 124 to 152 instead of 92 to 124.
    const bool open = e.counter >= 11 && e.counter <= 20;
    return open ? between(ex + 14, px, ex + 51) && between(ey + 23, py, ey + 53)
                : between(ex + 15, px, ex + 44) && between(ey - 9, py, ey + 25);
}

void touch_springboard(const Entity& e, const CollisionContext& c, CollisionResult& r) {
    const std::int64_t px = c.x, py = c.y, ex = e.x, ey = e.y;
    if (!between(ex - 10, px, ex + 20) || py != ey - 12 || c.jump_step != 0) return;
    r.push = 1;
    r.push_dx = 5;
    r.push_dy = -10;
    r.push_profile = 168;
}

// Pass 2: what the player's body touches.
// Quirk: a touch that sets the damage overwrites what earlier entities gave, so a weak hazard can lower it.
void touch(Entity& e, const CollisionContext& c, CollisionResult& r) {
    const std::int64_t px = c.x, py = c.y, ex = e.x, ey = e.y;
    if (core::is_monster_type(e.type)) {
        touch_monster(e, c, r);
        return;
    }
    switch (e.type) {
        case ObjectType::ladder:
        case ObjectType::second_ladder:
            touch_ladder(e, c, r);
            break;
        case ObjectType::hidden_food:
            touch_food(e, c, r);
            break;
        case ObjectType::cave_entrance:
            if (c.down && between(ex - 8, px, ex + 8) && ey == py) r.cave_entrance = e.counter;
            break;
        case ObjectType::cave_exit:
            // cave_limit is already the size less 8, so a cave 320 wide gives 312 and lets the
            // player out past 304. Only x counts; the exit entity supplies the target screen and
            // position.
            if (c.cave_limit >= 0 && px > static_cast<std::int64_t>(c.cave_limit) - 8) {
                r.cave_exit_screen = e.counter;
                r.cave_exit_x = e.home_x;
                r.cave_exit_y = e.home_y;
            }
            break;
        case ObjectType::static_hazard:
            if (between(ex - 21, px, ex + 5) && between(ey - 27, py, ey - 16)) raise_damage(r, 1);
            break;
        case ObjectType::deadly_block:
            if (e.counter >= 1 && between(ey - 35, py, ey) && std::abs(px - ex) < 25) r.damage = 10;
            break;
        case ObjectType::secret_item:
        case ObjectType::power_up:
            touch_prize(e, c, r);
            break;
        case ObjectType::leaping_hazard:
        case ObjectType::ranged_leaping_hazard:
            if (between(ex - 23, px, ex + 15) && between(ey - 25, py, ey + 25)) raise_damage(r, 2);
            break;
        case ObjectType::bird:
            if (e.state == 1 && between(ex - 30, px, ex + 10) && between(ey - 20, py, ey + 18))
                raise_damage(r, 2);
            break;
        case ObjectType::lift:
            // track_y is the height update_lift will show next, so the player is set one step
            // ahead of e.y.
            if (between(ex - 20, px, ex + 20) && between(ey - 31, py, ey - 5)) r.platform_y = e.track_y;
            break;
        case ObjectType::flickering_hazard:
            if (between(ex - 22, px, ex + 7) && ey - 20 < py) r.damage = 1;
            break;
        case ObjectType::pulsing_hazard:
            // depth is 0 in the resting phases, which switches the box off. At depth 45 and ey
            // 100, py from 126 to 160 is hit.
            if (e.depth >= 1 && between(ex - 23, px, ex + 16) && between(ey + 25, py, ey + e.depth + 16))
                r.damage = 1;
            break;
        case ObjectType::jittering_hazard:
            if ((e.flags & 2) == 0 && between(ex - 30, px, ex) && py - 4 < ey) r.damage = 1;
            break;
        case ObjectType::animated_object:
            if (e.base_sprite != 0 && between(ex - 20, px, ex + 18) && py + 29 >= ey) r.damage = 1;
            break;
        case ObjectType::snapping_hazard:
            if (snapper_bites(e, c)) raise_damage(r, 2);
            break;
        case ObjectType::ambusher:
            if (between(px - 2, e.touch_x, px + 24) && between(py - 2, e.touch_y, py + 20))
                raise_damage(r, 1);
            break;
        case ObjectType::leaping_fish: {
            const std::int64_t cx = e.dir != 0 ? ex + 3 : ex - 3;
            if (between(cx - 30, px, cx + 10) && between(ey - 10, py, ey + 20)) raise_damage(r, 2);
            break;
        }
        case ObjectType::springboard:
            touch_springboard(e, c, r);
            break;
        default:
            break;
    }
}

bool touched_while_hidden(ObjectType type) {
    // These answer a touch even when invisible; skipping them like the other types would leave an
    // unseen ladder or cave exit without effect.
    return type == ObjectType::ladder || type == ObjectType::hidden_food ||
           type == ObjectType::cave_entrance || type == ObjectType::cave_exit ||
           type == ObjectType::second_ladder;
}

std::int32_t popup_sprite(std::int32_t value) {
    switch (value) {
        case 10:
            return 33;
        case 50:
            return 34;
        case 100:
            return 35;
        case 200:
            return 36;
        case 500:
            return 37;
        default:
            return -1;
    }
}

void show_popups(core::SystemsState& s, const CollisionResult& r) {
    for (const auto& ev : r.events) {
        const std::int32_t sprite = popup_sprite(ev.value);
        if (sprite < 0) continue;
        for (auto& popup : s.score_popups) {
            // A timer of 0 marks a free slot. With none free the popup is dropped; the points were
            // already added.
            if (popup.timer != 0) continue;
            popup.timer = 10;
            popup.x = ev.x;
            popup.y = ev.y;
            popup.sprite = sprite;
            popup.active = 0;
            break;
        }
    }
}

void add_points(core::SystemsState& s, std::int32_t points) {
    // Comparing with the room left avoids adding first, so a huge stored score can't overflow:
    // 999950 plus 100 gives 999999.
    s.score = s.score >= kMaxScore - points ? kMaxScore : s.score + points;
    if (s.score >= s.next_life_score) {
        // One life and one step of 10000 per threshold crossed, counted at
        // once: a threshold from a damaged save never makes this a long loop.
        // Unsigned arithmetic is exact here: the gap is non-negative and the
        // new threshold lies just above the score.
        const std::uint64_t gap =
            static_cast<std::uint64_t>(s.score) - static_cast<std::uint64_t>(s.next_life_score);
        // With a score of 25000 and a threshold of 10000 the gap is 15000, so crossed is 2, two
        // lives are due and the next threshold is 30000.
        const std::uint64_t crossed = gap / kLifeStep + 1;
        s.next_life_score =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(s.next_life_score) + crossed * kLifeStep);
        if (s.lives < kMaxLives) {
            const auto room = static_cast<std::uint64_t>(static_cast<std::int64_t>(kMaxLives) - s.lives);
            s.lives = crossed >= room ? kMaxLives : s.lives + static_cast<std::int32_t>(crossed);
        }
    }
    s.sfx_generic = 1;
}

void apply_ladder(core::SystemsState& s, const CollisionResult& r) {
    // Starting is ignored during a climb; otherwise reaching an end with the key held would set x
    // and the ladder's ends again.
    if (r.climb_start != 0 && s.climbing == 0) {
        s.climbing = 1;
        s.facing_left = 0;
        s.walk_frame = 0;
        s.x = r.ladder_x;
        s.climb_top = r.ladder_top;
        s.climb_bottom = r.ladder_bottom;
    }
    if (s.climbing == 0) return;
    s.jump_step = 0;
    // std::clamp needs its lower bound not above its upper one. The min keeps that true for a
    // ladder whose ends are swapped, which then holds y at climb_bottom.
    s.y = std::clamp(s.y, std::min(s.climb_top, s.climb_bottom), s.climb_bottom);
    if (r.climb_exit_top != 0) {
        s.climbing = 0;
        s.y = r.exit_top_y;
    } else if (r.climb_exit_bottom != 0) {
        s.climbing = 0;
    }
}

void apply_cave_exit(core::SystemsState& s, const CollisionResult& r) {
    if (s.in_cave == 0 || r.cave_exit_screen < 0) return;
    if (s.enhanced == 0) {
        place_at_cave_exit(s, r.cave_exit_screen, r.cave_exit_x, r.cave_exit_y);
    } else if (s.respawn_pending == 0 && s.vanish_timer == 0) {
        // The enhanced mode only stores the target and starts a vanish timer of 12 at the player's
        // place. The outer test stops a second touch from restarting it while the first is under
        // way.
        s.respawn_pending = 1;
        s.respawn_screen = r.cave_exit_screen;
        s.respawn_x = r.cave_exit_x;
        s.respawn_y = r.cave_exit_y;
        s.vanish_timer = 12;
        s.effect_x = s.x;
        s.effect_y = s.y;
    }
}

}  // namespace

// Records a popup and nothing more; callers add the points to result.score themselves.
void add_score_event(CollisionResult& result, std::int32_t x, std::int32_t y, std::int32_t value) {
    result.events.push_back({x, y, value});
}

CollisionResult check_player_collisions(std::vector<Entity>& entities, const CollisionContext& ctx) {
    CollisionResult r;
    // Indexed like entities, so neither pass may add or erase elements. The touch pass skips an
    // entity struck this frame, so its body can't hurt the player in the same frame.
    std::vector<bool> struck(entities.size(), false);
    if (ctx.attack_phase == 1) {
        for (std::size_t i = 0; i < entities.size(); ++i) {
            if (entities[i].active != 0) struck[i] = club_hit(entities[i], ctx, r);
        }
    }
    for (std::size_t i = 0; i < entities.size(); ++i) {
        Entity& e = entities[i];
        if (e.active == 0 || struck[i]) continue;
        if (e.visible == 0 && !touched_while_hidden(e.type)) continue;
        touch(e, ctx, r);
    }
    // A thrown item has a position of its own, so it is tested even if its thrower was struck or
    // missed. Clearing carrying ends the flight and frees the thrower, which waits for that before
    // throwing again.
    for (auto& e : entities) {
        if ((e.type != ObjectType::item_thrower && e.type != ObjectType::bobbing_thrower) || e.carrying == 0)
            continue;
        if (between(static_cast<std::int64_t>(ctx.x) - 10, e.carry_x,
                    static_cast<std::int64_t>(ctx.x) + 20) &&
            between(static_cast<std::int64_t>(ctx.y) - 12, e.carry_y,
                    static_cast<std::int64_t>(ctx.y) + 23)) {
            r.damage = 1;
            e.carrying = 0;
        }
    }
    return r;
}

void grant_power_up(core::SystemsState& s, std::int32_t n) {
    switch (n) {
        case 0:
            s.jump_profile = 34;
            break;
        case 1:
            s.bomb_active = 1;
            s.bomb_flash = 20;
            break;
        case 2:
            s.timer = s.timer >= 69 ? 99 : s.timer + 30;
            s.timer_flash = 60;
            break;
        case 3:
            if (s.lives < kMaxLives) s.lives += 1;
            break;
        case 4:
            s.hurt_timer = 99;
            break;
        case 5:
            s.has_axe = 1;
            break;
        default:
            break;
    }
}

void apply_damage(core::SystemsState& s, std::int32_t damage) {
    if (s.enhanced != 0) s.transition_wait = 0;
    // Equal values kill: with damage 2, energy 3 drops to 1, but energy 2 goes on to the fatal
    // part.
    if (s.energy > damage) {
        s.energy -= damage;
        s.hurt_timer = 19;
        if (s.god != 0) s.energy = 999;
        return;
    }
    if (s.warp != 0) return;  // Quirk: an otherwise fatal hit during a warp does nothing.
    if (s.god != 0) {
        s.energy = 999;
        s.hurt_timer = 19;
        return;
    }
    s.energy = 0;
    s.death_phase = 1;
    s.soul_step = 1;
    set_lost_glider(s);
}

void process_entity_collisions(core::SystemsState& s) {
    if (s.death_phase > 0) return;
    CollisionContext ctx;
    ctx.x = s.x;
    ctx.y = s.y;
    ctx.attack_phase = s.attack_phase;
    ctx.facing_left = s.facing_left != 0;
    ctx.up = s.input_up != 0;
    ctx.down = s.input_down != 0;
    ctx.climbing = s.climbing != 0;
    const auto size = s.in_cave != 0 ? s.tables.cave_size(s.cave_id) : std::nullopt;
    ctx.cave_limit = size ? *size - 8 : -1;
    ctx.has_axe = s.has_axe != 0;
    ctx.level = s.level;
    ctx.jump_step = s.jump_step;
    ctx.tables = s.tables;

    const CollisionResult r = check_player_collisions(s.entities, ctx);

    // A running hurt_timer absorbs the damage. After a fatal hit the rest of the step still runs,
    // so food and score from the same frame count.
    if (r.damage != 0 && s.death_phase == 0 && s.hurt_timer == 0) apply_damage(s, r.damage);
    if (r.hit_sound != 0) s.sfx_hit = 1;

    std::int32_t bonus = r.bonus;
    if (bonus == -1) {
        // A power-up touched directly comes first. Otherwise one popped box is taken per frame,
        // and others keep delivered at 1 until a later one.
        for (auto& e : s.entities) {
            if (e.delivered != 1) continue;
            e.delivered = 0;
            remove(e);
            bonus = e.flags & 127;
            break;
        }
    }
    if (bonus >= 0) {
        grant_power_up(s, bonus);
        s.sfx_generic = 1;
    }
    if (r.food > 0) {
        s.food += r.food;
        s.sfx_generic = 1;
    }
    if (r.score != 0) add_points(s, r.score);
    show_popups(s, r);

    if (r.push != 0 && !(s.enhanced != 0 && s.transition_wait > 0)) {
        s.x += r.push_dx;
        s.y += r.push_dy;
        s.saved_jump_profile = s.jump_profile;
        s.jump_profile = r.push_profile;
        s.jump_step = 1;
        s.sfx_jump_apex = 1;
    }

    apply_ladder(s, r);

    const bool known_entrance =
        (r.cave_entrance >= 0 && r.cave_entrance < core::kCaveCount) || r.cave_entrance == kWarpTarget;
    if (known_entrance && s.in_cave == 0 && s.input_down != 0 && s.warp == 0 && s.cave_entry == 0) {
        for (const auto& e : s.entities) {
            if (e.type == ObjectType::cave_entrance && e.counter == r.cave_entrance) {
                s.x = e.x;
                break;
            }
        }
        s.sprite = 44;
        s.sprite_dx = 4;
        // Cave 0 gives 2 and cave 3 gives 14. The + 2 keeps the value from being 0, which the test
        // above reads as no entry under way.
        s.cave_entry = r.cave_entrance * 4 + 2;
        s.descending = 1;
    }

    apply_cave_exit(s, r);

    s.on_platform = 0;
    // Last, so the lift's height wins over the changes to y above. During a jump it is ignored,
    // which lets the player leave the lift.
    if (r.platform_y >= 0 && s.jump_step == 0) {
        s.on_platform = 1;
        s.y = r.platform_y - 29;
    }
}

}  // namespace quorlix::systems
