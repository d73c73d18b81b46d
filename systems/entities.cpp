/*
 * Moves the active entities on by one tick. update_entities steps the light cycle, lets an active
 * bomb stun the monsters, then sends monsters through a state machine and hands the other types to
 * updates of their own. Collision handling meets this code in shared fields: it sets states such
 * as knocked back, fleeing or dead, which are played out here, and it tests values prepared here,
 * such as depth, touch_x and track_y. Much of the movement happens on even ticks only. Random
 * numbers come from the one generator passed in, so list order and the number of draws affect
 * later results.
 */
#include "systems/entities.h"

#include <algorithm>
#include <cstdlib>

#include "core/rng.h"
#include "systems/spawn.h"

namespace quorlix::systems {

namespace {

using core::Entity;
using core::MonsterState;
using core::ObjectType;
using core::state_value;

bool even_tick(const EntityTick& t) {
    return (t.frame_counter & 1) == 0;
}

unsigned draw(core::Rng& rng) {
    return static_cast<unsigned>(rng.draw());
}

// draw mod range with the range taken as unsigned; range must be positive.
std::int32_t draw_mod(core::Rng& rng, std::int32_t range) {
    return static_cast<std::int32_t>(draw(rng) % static_cast<unsigned>(range));
}

void remove(Entity& e) {
    e.active = 0;
    e.visible = 0;
}

bool probes_ok(const Entity& e, const EntityTick& t) {
    if (t.collision == nullptr) return true;
    return core::solid_at(*t.collision, e.x + e.probe_dx, e.y + e.probe_dy) &&
           core::solid_at(*t.collision, e.x, e.y + e.probe_dy);
}

bool within_walk_bounds(const Entity& e) {
    return e.x >= 20 && e.x <= 275;
}

// Walks the monster one pixel at a time, at most 320 times, until both
// probes stand on solid ground.
void walk_onto_ground(Entity& e, const EntityTick& t, std::int32_t step) {
    if (t.collision == nullptr) return;
    for (int i = 0; i < 320 && !probes_ok(e, t); ++i) e.x += step;
}

bool use_alternate(const Entity& e, const EntityTick& t) {
    // The alternate look covers light_cycle 0 to 16 of 32 values; a negative alt_base_sprite means
    // the monster has none.
    return t.light_cycle < 17 && e.alt_base_sprite >= 0;
}

std::int32_t walk_sprite(const Entity& e, const EntityTick& t) {
    const bool alt = use_alternate(e, t);
    const std::int32_t base = alt ? e.alt_base_sprite : e.base_sprite;
    const auto& frames = alt ? e.alt_walk_frames : e.walk_frames;
    if (frames.empty()) return base + wrap_index(e.anim, 2);
    const auto n = static_cast<std::int32_t>(frames.size());
    return base + frames[static_cast<std::size_t>(wrap_index(e.anim, n))];
}

void update_walking(Entity& e, const EntityTick& t) {
    e.mirror = e.dir != 0 ? 1 : 0;
    if (!even_tick(t)) {
        e.sprite = walk_sprite(e, t);
        return;
    }
    e.x += e.dir != 0 ? -4 : 4;
    if (probes_ok(e, t) && within_walk_bounds(e)) {
        if (e.anim == 0) {
            // Turns now and then without a draw from the generator: the value comes from tick and
            // place and is looked at when anim is 0, once in eight steps. Tick 6 at x 100, y 100
            // gives 42 + 100 + 1300 = 1442, remainder 2, so it turns.
            const std::int64_t r =
                (static_cast<std::int64_t>(t.frame_counter) * 7 + e.y + static_cast<std::int64_t>(e.x) * 13) %
                20;
            if (r == 2 || r == 12 || r == 16) e.dir = e.dir != 0 ? 0 : 1;
        }
        // Near the player's row the chase overrides that turn. With player_y 100 this covers y 96
        // to 109.
        if (t.player_y - 5 < e.y && e.y < t.player_y + 10) e.dir = e.x + 20 >= t.player_x ? 1 : 0;
    } else {
        // Blocked or out of bounds: turn first, then step back in the new direction until both
        // probes find ground; the old direction would push further off.
        e.x = std::clamp(e.x, 20, 275);
        e.dir = e.dir != 0 ? 0 : 1;
        walk_onto_ground(e, t, e.dir != 0 ? -1 : 1);
    }
    e.anim = wrap_index(static_cast<std::int64_t>(e.anim) + 1, 8);
    e.mirror = e.dir != 0 ? 1 : 0;
    e.sprite = walk_sprite(e, t);

    if (e.type == ObjectType::fireball_thrower && !t.fireball_in_flight) {
        e.throw_request = 0;
        if (std::abs(static_cast<std::int64_t>(t.player_y) - e.y) <= 5 && t.player_x != e.x) {
            e.dir = t.player_x < e.x ? 1 : 0;
            // 1 asks for a throw to the right, 2 to the left. dir is set just before, since the
            // request is built from it.
            e.throw_request = e.dir + 1;
            e.sprite = e.base_sprite + 2;
        }
    }
}

void update_knocked_back(Entity& e, const EntityTick& t) {
    if (even_tick(t)) {
        e.x += e.dir == 1 ? 8 : -8;
        if (!probes_ok(e, t) || !within_walk_bounds(e)) {
            e.x = std::clamp(e.x, 20, 275);
            walk_onto_ground(e, t, e.dir == 1 ? -1 : 1);
        }
    }
    e.sprite = (t.light_cycle < 17 && e.alt_hurt_sprite >= 0) ? e.alt_hurt_sprite : e.hurt_sprite;
    e.mirror = e.dir != 0 ? 1 : 0;
    e.anim += 1;
    // The knock lasts two ticks, and only the even one moves, so the monster is thrown 8 pixels.
    if (e.anim >= 2) {
        e.state = state_value(MonsterState::walking);
        // Back in walking, dir 1 means left again: a monster knocked to the right heads for the
        // player unless turn_on_hit flips it.
        e.dir ^= e.turn_on_hit;
        e.anim = 0;
        e.hits += 1;
        if (e.hits >= e.hit_points || t.has_axe) {
            e.state = state_value(MonsterState::stunned);
            // hits changes meaning here, from hits taken to stun time left. With 3 hit_points the
            // third hit gets here; with the axe the first does.
            e.hits = 40;
        }
    }
}

void update_block(Entity& e, std::int32_t sprite) {
    if (e.counter == 0) {
        remove(e);
        return;
    }
    e.sprite = sprite;
    e.visible = 1;
}

// Types 9 and 36 rise and fall; 36 lands somewhere else each time.
void update_leaper(Entity& e, bool ranged, core::Rng& rng) {
    if (e.state == 0) {
        e.sprite = 83;
        // A leap from speed 20 rises 20 + 19 + ... + 1 = 210 pixels, so from y 220 it peaks at 10.
        // The fall adds 0 to 19, only 190, so y has to be set back to 220; speed is then 20 again,
        // ready for the next leap.
        e.y -= e.speed;
        e.speed -= 1;
        if (!ranged && e.y <= 199) e.visible = 1;
        if (e.speed <= 0) e.state = 1;
        return;
    }
    e.sprite = 84;
    e.y += e.speed;
    e.speed += 1;
    if (e.speed < 20) return;
    e.state = 0;
    e.y = 220;
    if (!ranged) {
        e.visible = 0;
    } else if (e.roam_max > e.roam_min) {
        e.x = e.roam_min + draw_mod(rng, e.roam_max - e.roam_min);
    } else {
        e.x = draw_mod(rng, 210);
    }
}

void update_fish(Entity& e, core::Rng& rng) {
    e.x += e.dir != 0 ? 3 : -3;
    if (e.state == 0) {
        e.sprite = e.dir != 0 ? 57 : 55;
        e.y -= e.speed;
        e.speed -= 1;
        if (e.speed <= 0) e.state = 1;
        return;
    }
    e.sprite = e.dir != 0 ? 58 : 56;
    e.y += e.speed;
    e.speed += 1;
    if (e.speed >= 20) {
        e.state = 0;
        e.y = 220;
        e.x = draw_mod(rng, 210);
    }
}

void throw_item(Entity& e) {
    e.carrying = 1;
    e.carry_x = e.x - 12;
    e.carry_y = e.y + 18;
}

void flee(Entity& e, std::int32_t gone_state) {
    e.sprite = 94;
    const std::int32_t old_x = e.x;
    e.x += 10;
    if (old_x >= 311) e.state = gone_state;
}

void update_thrower(Entity& e) {
    e.lift = 0;
    if (e.type == ObjectType::item_thrower) {
        if (e.state >= 4) {
            remove(e);
        } else if (e.state == 3) {
            flee(e, 4);
        } else if (e.state == 0) {
            e.sprite = 93;
            if (e.carrying == 0) e.state = 1;
        } else if (e.state >= 1) {
            e.sprite = 91 + e.state;
            e.state += 1;
            // 3 lasts only for a moment here: the throw puts state back to 0. A 3 found at the
            // start of an update means fleeing, as club_hit sets it, so it must not be left behind
            // by the throw.
            if (e.state == 3) {
                throw_item(e);
                e.state = 0;
            }
        }
    } else {
        if (e.state >= 8) {
            remove(e);
        } else if (e.state == 7) {
            flee(e, 8);
        } else if (e.state == 0) {
            e.sprite = 92;
            if (e.carrying == 0) e.state = 1;
        } else if (e.state >= 1 && e.state <= 5) {
            e.sprite = 93;
            e.lift = 5;
            if (e.state == 1) throw_item(e);
            e.state = e.state == 5 ? 0 : e.state + 1;
        }
    }
    if (e.carrying != 0) {
        const std::int32_t old = e.carry_x;
        e.carry_x -= 12;
        if (old <= -59) e.carrying = 0;
    }
}

void update_bird(Entity& e, const EntityTick& t) {
    if (e.state == 0) {
        if (t.player_x <= 219) {
            e.state = 1;
            e.x = e.max_x;
            // extra[0] to extra[3] hold four flight heights and extra[4] the one in use; stepping
            // it makes each new flight take the next height.
            e.extra[4] = wrap_index(static_cast<std::int64_t>(e.extra[4]) + 1, 4);
            e.visible = 1;
        } else {
            e.visible = 0;
        }
        e.y = e.extra[static_cast<std::size_t>(wrap_index(e.extra[4], 4))];
        return;
    }
    e.y = e.extra[static_cast<std::size_t>(wrap_index(e.extra[4], 4))];
    if (e.state == 1) {
        e.x -= 8;
        e.sprite = e.base_sprite + kBirdSprTable[static_cast<std::size_t>(wrap_index(e.extra[5], 8))];
        e.extra[5] = wrap_index(static_cast<std::int64_t>(e.extra[5]) + 1, 8);
        if (e.x < e.min_x) {
            e.state = 0;
            e.visible = 0;
        }
    } else if (e.state == 2) {
        // The club sets extra[5] to 0, so old runs from 0 to 5: six ticks of 30, a throw of 180
        // pixels, before the bird crosses again.
        const std::int32_t old = e.extra[5];
        e.x += 30;
        e.extra[5] += 1;
        e.sprite = 43;
        if (old >= 5) e.state = 1;
    }
}

void update_lift(Entity& e) {
    // Shows the height reached last time before moving on, so track_y stays one step ahead. Here
    // range_lo is the upper end, the reverse of a ladder.
    e.y = e.track_y;
    if (e.dir != 0) {
        e.track_y += e.step;
        if (e.track_y > e.range_hi) e.dir = 0;
    } else {
        e.track_y -= e.step;
        if (e.track_y < e.range_lo) e.dir = 1;
    }
}

void update_pulsing(Entity& e) {
    e.counter = e.counter >= 17 ? 0 : e.counter + 1;
    switch (e.counter) {
        case 2:
        case 6:
        case 7:
            e.sprite = 119, e.lift = 10, e.depth = 45;
            break;
        case 3:
        case 4:
        case 5:
            e.sprite = 120, e.lift = 16, e.depth = 64;
            break;
        default:
            e.sprite = 118, e.lift = 0, e.depth = 0;
            break;
    }
}

void update_jitter(Entity& e, const EntityTick& t, core::Rng& rng) {
    if ((e.flags & 2) != 0) return;
    if (even_tick(t)) {
        e.y += draw_mod(rng, 7) - 3;
        e.x += draw_mod(rng, 11) - 5;
    }
    e.x = std::max(e.x, e.range_lo);
    e.x = std::min(e.x, e.range_hi - 30);
    if (e.y > 140) e.y = 130;
    if (even_tick(t)) e.flags ^= 1;
    e.sprite = 121 + (e.flags & 1);
}

void update_anim_food(Entity& e, const EntityTick& t) {
    // Quirk: the counter moves on odd ticks but is tested on every tick, so
    // phases 1 and 3 each show for two ticks.
    if (!even_tick(t)) e.counter += 1;
    // base_sprite is a phase from 0 to 3 here. The short phases move on before the counter is
    // tested, or phase 1 set at 15 would turn into 2 in the same tick and not show.
    if (e.base_sprite == 3) {
        e.base_sprite = 0;
    } else if (e.base_sprite == 1) {
        e.base_sprite = 2;
    }
    if (e.counter == 45) {
        e.counter = 14;
    } else if (e.counter == 30) {
        e.base_sprite = 3;
    } else if (e.counter == 15) {
        e.base_sprite = 1;
    }
    e.sprite = kAnimFoodL3Sprites[static_cast<std::size_t>(wrap_index(e.base_sprite, 4))];
}

void update_snapper(Entity& e, const EntityTick& t) {
    if (!even_tick(t)) e.counter += 1;
    e.part_sprite = 149;
    e.part_x = e.x;
    e.part_y = e.y;
    e.main_x = e.x + 16;
    e.main_y = e.y + 20;
    if (e.counter == 40) {
        e.counter = 0;
        e.sprite = 150;
    } else if (e.counter == 11 || e.counter == 20) {
        e.sprite = 151;
    } else if (e.counter >= 12 && e.counter <= 19) {
        e.sprite = 152;
    } else {
        e.sprite = 150;
    }
}

void update_ambusher(Entity& e, const EntityTick& t) {
    bool ended = false;
    auto move_left = [&] {
        const std::int32_t old = e.touch_x;
        e.touch_x -= 6;
        e.sprite = 147;
        if (old < -4) ended = true;
    };
    if (e.state == 0) {
        e.touch_y = e.home_y + 12;
        // Picks a course once per attack from where the player stands against home: more than 30
        // left, more than 30 right, or straight down in between. The course holds until the attack
        // ends, when state 0 picks again.
        if (t.player_x < e.home_x - 30) {
            e.state = 1;
            e.touch_x = e.home_x + 4;
            move_left();
        } else if (t.player_x > e.home_x + 30) {
            e.state = 3;
            e.touch_x = e.home_x + 14;
            e.sprite = 148;
            if (e.home_x + 8 >= 315) ended = true;
        } else {
            e.state = 2;
            e.touch_x = e.home_x + 5;
            e.sprite = 153;
        }
    } else {
        e.touch_y += 7;
        if (e.state == 1) {
            move_left();
        } else if (e.state == 3) {
            const std::int32_t old = e.touch_x;
            e.touch_x += 6;
            e.sprite = 148;
            if (old >= 315) ended = true;
        } else if (e.state == 2) {
            e.sprite = 153;
        }
    }
    // Starting 12 below home and falling 7 a tick, touch_y is 12, 19 and 26 past home_y, so 146
    // shows for three ticks.
    e.overlay_sprite = e.touch_y <= e.home_y + 30 ? 146 : 145;
    if (e.touch_y >= 201) ended = true;
    if (ended) e.state = 0;
    e.x = e.touch_x;
    e.y = e.touch_y;
}

std::int32_t roam_target(const Entity& e, unsigned d, std::int32_t current) {
    // The caller has drawn d already, so the generator moves on even when the range is empty.
    if (e.roam_max <= e.roam_min) return current;
    return e.roam_min + static_cast<std::int32_t>(d % static_cast<unsigned>(e.roam_max - e.roam_min));
}

void update_roaming(Entity& e, const EntityTick& t, core::Rng& rng) {
    const bool odd = !even_tick(t);
    // Frames 56 to 61 show sprites 55, 56, 57 twice. Each lasts three odd ticks, so x changes
    // about every 36 ticks; the part runs 77 to 81 and changes place about every 30, so the two
    // drift out of step.
    e.sprite = 55 + wrap_index(static_cast<std::int64_t>(e.main_frame) - 56, 3);
    if (odd && ++e.main_tick >= 3) {
        const std::int32_t old = e.main_frame;
        e.main_tick = 0;
        e.main_frame += 1;
        if (old >= 61) {
            e.main_frame = 56;
            e.x = roam_target(e, draw(rng), e.x);
        }
    }
    e.part_sprite = 76 + wrap_index(static_cast<std::int64_t>(e.part_frame) - 77, 3);
    e.part_x = e.part_home_x;
    e.part_y = 165;
    if (odd && ++e.part_tick >= 3) {
        const std::int32_t old = e.part_frame;
        e.part_tick = 0;
        e.part_frame += 1;
        if (old >= 81) {
            e.part_frame = 77;
            e.part_home_x = roam_target(e, draw(rng), e.part_home_x);
        }
    }
}

void update_bonus_box(Entity& e, const EntityTick& t, core::Rng& rng) {
    if ((e.flags & 0x80) != 0) {
        const std::int32_t b = e.flags & 127;
        if (b <= 5) e.sprite = kBonusSprites[static_cast<std::size_t>(b)];
        e.x = t.player_x;
        // From -20 the speed runs -16, -12 and so on up to 20 in ten ticks. The steps add up to
        // 20, so the box ends 20 below where pop_y began.
        e.pop_speed += 4;
        e.pop_y += e.pop_speed;
        e.y = e.pop_y;
        e.visible = 1;
        if (e.pop_speed >= 20) {
            e.delivered = 1;
            // Dropping 0x80 ends the pop; delivered stays 1 until process_entity_collisions grants
            // the bonus and removes the box.
            e.flags = b;
        }
        return;
    }
    // The old counter picks the phase: hidden to 15, opening sprites 85 to 87 in 16 to 20,
    // hovering to 64, the same sprites backwards in 65 to 69, hidden again from 70.
    const std::int32_t c = e.counter;
    if (c >= 70) {
        e.visible = 0;
        return;
    }
    e.counter += 1;
    if (c <= 15) {
        e.visible = 0;
        return;
    }
    e.visible = 1;
    if (c <= 20) {
        e.sprite = 85 + (c - 16) / 2;
    } else if (c == 21) {
        e.flags = draw_mod(rng, 6);
        e.sprite = 88;
        e.y += 1;
    } else if (c <= 64) {
        e.sprite = 88;
        // Four ticks trace a small square, left, up, right, down, and bring the box back to where
        // it was.
        switch (c % 4) {
            case 0:
                e.x += 1;
                break;
            case 1:
                e.y += 1;
                break;
            case 2:
                e.x -= 1;
                break;
            default:
                e.y -= 1;
                break;
        }
    } else {
        e.sprite = 87 - (c - 65) / 2;
    }
}

bool finished_monster(const Entity& e) {
    return e.respawns <= 0 && e.state >= MonsterState::dead;
}

void update_stunned(Entity& e, const EntityTick& t) {
    e.throw_request = 0;
    // The countdown ends only at exactly 0, so a start at 0 or below is lifted to 40 first. 40
    // falls on even ticks alone, about 80 ticks in all, and the monster then walks again with hits
    // 0, its damage forgotten.
    if (e.hits <= 0) e.hits = 40;
    e.sprite = e.dying_sprite + wrap_index(e.hits, 2);
    if (even_tick(t)) {
        e.hits -= 1;
        if (e.hits == 0) {
            e.state = state_value(MonsterState::walking);
            e.anim = 0;
        }
    }
}

// The BOMB: no more respawns, and every monster not yet dead is stunned for
// the rest of the screen.
void stun_by_bomb(Entity& e) {
    e.respawns = 0;
    if (e.state == MonsterState::dead) return;
    e.state = state_value(MonsterState::stunned);
    // Runs on each tick of an active bomb, so the test keeps a long stun from being wound up
    // again. A plain stun of 40 or a small count of hits taken is replaced.
    if (e.hits <= 99) e.hits = 8000;
    e.visible = 1;
}

// Waits shown at home while the player is far; near, it runs the monster
// state machine and shows at home again whenever it waits.
void update_sentry(Entity& e, const EntityTick& t) {
    auto show_at_home = [&e] {
        e.x = e.home_x;
        e.y = e.home_y;
        e.sprite = 50;
        e.visible = 1;
    };
    if (e.state == MonsterState::waiting && std::abs(static_cast<std::int64_t>(t.player_x) - e.home_x) > 70) {
        show_at_home();
        return;
    }
    update_monster(e, t);
    // A respawn in update_monster hides the monster and puts it in waiting; this shows it again in
    // the same tick.
    if (e.state == MonsterState::waiting) show_at_home();
}

void update_flicker(Entity& e, const EntityTick& t) {
    e.tick_count += 1;
    if (even_tick(t)) e.counter ^= 1;
    e.sprite = e.base_sprite + e.counter;
}

// Every type but the monsters.
void update_object(Entity& e, const EntityTick& t, core::Rng& rng) {
    switch (e.type) {
        case ObjectType::breakable_block:
            update_block(e, 127 - e.counter);
            break;
        case ObjectType::deadly_block:
            update_block(e, 146 - e.counter);
            break;
        case ObjectType::breakable_rock:
            update_block(e, e.counter >= 2 ? 116 : 125);
            break;
        case ObjectType::bonus_box:
            update_bonus_box(e, t, rng);
            break;
        case ObjectType::leaping_hazard:
            update_leaper(e, false, rng);
            break;
        case ObjectType::ranged_leaping_hazard:
            update_leaper(e, true, rng);
            break;
        case ObjectType::leaping_fish:
            update_fish(e, rng);
            break;
        case ObjectType::item_thrower:
        case ObjectType::bobbing_thrower:
            update_thrower(e);
            break;
        case ObjectType::bird:
            update_bird(e, t);
            break;
        case ObjectType::lift:
            update_lift(e);
            break;
        case ObjectType::flickering_hazard:
            update_flicker(e, t);
            break;
        case ObjectType::pulsing_hazard:
            update_pulsing(e);
            break;
        case ObjectType::jittering_hazard:
            update_jitter(e, t, rng);
            break;
        case ObjectType::animated_object:
            update_anim_food(e, t);
            break;
        case ObjectType::snapping_hazard:
            update_snapper(e, t);
            break;
        case ObjectType::ambusher:
            update_ambusher(e, t);
            break;
        case ObjectType::roaming_scenery:
            update_roaming(e, t, rng);
            break;
        default:
            break;  // ladders, hazards, food, items, scenery, exits and springboards do not change on their
                    // own
    }
}

}  // namespace

bool wakes_for(const Entity& e, std::int32_t player_x, std::int32_t player_y) {
    // With player_y 100 this allows y 86 to 129. The distance in x plays no part.
    return player_x >= 3 && player_y - 15 < e.y && e.y < player_y + 30;
}

void wake(Entity& e, std::int32_t player_x) {
    e.state = state_value(MonsterState::appearing);
    e.anim = e.hits = 0;
    e.dir = e.x + 20 >= player_x ? 1 : 0;
    e.visible = 1;
    e.sprite = e.appear_sprite;
}

void update_monster(Entity& e, const EntityTick& t) {
    if (e.state >= MonsterState::dead) {
        e.throw_request = 0;
        // Sent home to wait, the monster can wake in the next update. Without respawns it goes
        // inactive and update_entities skips it from then on.
        if (e.respawns >= 1) {
            e.state = state_value(MonsterState::waiting);
            e.respawns -= 1;
            e.x = e.home_x;
            e.y = e.home_y;
            e.dir = e.anim = e.hits = 0;
            e.visible = 0;
            e.mirror = 0;
        } else {
            e.active = 0;
        }
        return;
    }
    switch (static_cast<MonsterState>(e.state)) {
        case MonsterState::waiting:
            if (wakes_for(e, t.player_x, t.player_y)) wake(e, t.player_x);
            break;
        case MonsterState::appearing:
            e.sprite = e.appear_sprite + e.anim;
            e.anim += 1;
            if (e.anim >= 2) {
                e.state = state_value(MonsterState::walking);
                e.anim = 0;
            }
            break;
        case MonsterState::walking:
            update_walking(e, t);
            break;
        case MonsterState::knocked_back:
            update_knocked_back(e, t);
            break;
        case MonsterState::stunned:
            update_stunned(e, t);
            break;
        default:  // frozen and anything below 0 stay as they are
            break;
    }
}

EntityUpdate update_entities(std::vector<Entity>& entities, const EntityTick& tick, core::Rng& rng) {
    EntityUpdate out;
    out.light_cycle = tick.light_cycle;
    // Moves on even ticks over 0 to 31, so a full light cycle takes 64 ticks.
    if (even_tick(tick)) out.light_cycle = wrap_index(static_cast<std::int64_t>(tick.light_cycle) + 1, 32);
    EntityTick t = tick;
    t.light_cycle = out.light_cycle;

    // Runs before the main loop, so a monster stunned by the bomb doesn't take a last walking step
    // this tick.
    if (t.bomb_active) {
        for (auto& e : entities) {
            if (e.active != 0 && core::is_monster_type(e.type)) stun_by_bomb(e);
        }
    }

    for (auto& e : entities) {
        if (e.active == 0) continue;
        if (core::is_monster_type(e.type)) {
            // Tested before the update: a monster that is dead for good counts as cleared in the
            // tick that makes it inactive, and afterwards the loop skips it.
            if (!finished_monster(e)) out.monsters_cleared = false;
            if (e.type == ObjectType::sentry) {
                update_sentry(e, t);
            } else {
                update_monster(e, t);
            }
            continue;
        }
        update_object(e, t, rng);
    }
    return out;
}

}  // namespace quorlix::systems
