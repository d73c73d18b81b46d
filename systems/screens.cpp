/*
 * Decides when the player leaves a screen and where they land, by comparing position and flags
 * with fixed limits and rewriting the shared state. check_screen_transition picks the rule of the
 * current level and does nothing for other level numbers. A move is announced by screen_changed,
 * which is set here but not cleared, and many of the rules hold back while it is set. Caves and
 * secret rooms save a return place on entry and use it on exit.
 */
#include "systems/screens.h"

#include <algorithm>

#include "core/game_tables.h"

namespace quorlix::systems {

namespace {

using core::SystemsState;

bool pending(const SystemsState& s) {
    return s.screen_changed != 0;
}

void go_to(SystemsState& s, std::int32_t screen) {
    s.screen = screen;
    s.screen_changed = 1;
}

// Lands at x 285, short of the right edge at 296, so the arrival does not at once send the player
// back; the x 6 of next_screen clears the left edge at 5 in the same way.
void previous_screen(SystemsState& s) {
    go_to(s, s.screen - 1);
    s.x = 285;
}

void next_screen(SystemsState& s) {
    go_to(s, s.screen + 1);
    s.x = 6;
}

// Leaves screen_changed alone: the callers for levels 3, 5 and 7 set it afterwards, level 1 does
// not.
void end_level(SystemsState& s) {
    s.screen = 19;
    s.level_done = 1;
}

void level1(SystemsState& s) {
    // Quirk: on level 1 the left edge is taken even while another change is pending.
    if (s.x <= 5 && s.screen > 0 && s.gliding == 0) {
        previous_screen(s);
    } else if (s.screen == 9 && s.x >= 261) {
        // Screen 9 is left by gliding: x 261 starts the glide and only a glider at 300 or beyond
        // moves on, so the usual edge at 296 is shut here.
        if (s.gliding == 0) {
            s.x += 2;
            s.gliding = 1;
        } else if (s.x >= 300) {
            next_screen(s);
        }
    } else if (s.x >= 296 && s.screen != 9 && s.screen != 18) {
        next_screen(s);
    } else if (s.screen == 18 && s.x >= 261 && s.food >= kFoodNeeded) {
        end_level(s);
        s.x = 6;
    }
}

void level5(SystemsState& s) {
    // The glide runs before the pending test, so it goes on while a screen change waits. The end
    // of screen 18 is judged on x before the move: 298 ends the level, 297 only moves to 300.
    if ((s.screen == 9 || s.screen == 18) && s.gliding != 0) {
        const std::int32_t old_x = s.x;
        s.x += 3;
        s.y += 1;
        if (s.screen == 18 && old_x >= 298) {
            end_level(s);
            s.screen_changed = 1;
        }
    }
    if (pending(s)) return;
    if (s.x <= 5 && s.screen > 0 && s.gliding == 0) {
        previous_screen(s);
    } else if (s.x >= 296 && s.screen != 18) {
        next_screen(s);
        if (s.screen == 12 && s.gliding != 0) s.y = 70;
    }
}

void level3_common(SystemsState& s) {
    if (pending(s)) return;
    if (s.x <= 5 && s.screen > 0 && s.gliding == 0) {
        previous_screen(s);
    } else if (s.x >= 296 && s.screen != 18) {
        next_screen(s);
    } else if (s.screen == 17 && s.food >= kFoodNeeded && s.y == 68 && s.monsters_cleared != 0) {
        go_to(s, 18);  // the trunk descent; x stays
    }
}

void level3(SystemsState& s) {
    switch (s.screen) {
        case 10:
            // The sides are closed and only the top leads on. Arriving on screen 11 at y 164 is
            // one short of the 165 that drops back, and returning at y -1 is one short of the -2
            // that climbs.
            s.x = std::clamp(s.x, 100, 204);
            if (!pending(s) && s.y <= -2 && s.input_up != 0) {
                go_to(s, 11);
                s.y = 164;
            }
            return;
        case 11:
            if (s.x < 100 && s.y >= 35) s.x = 100;
            if (s.x > 204) s.x = 204;
            if (!pending(s) && s.y >= 165) {
                go_to(s, 10);
                s.y = -1;
            } else if (!pending(s) && s.y < 135 && s.x < 90) {
                go_to(s, 12);
                s.x = 150;
                s.y = 50;
                s.descent_request = 1;
            } else {
                level3_common(s);
            }
            return;
        case 12:
            if (!pending(s) && s.x < 10) {
                s.x = 10;
            } else {
                level3_common(s);
            }
            return;
        case 18:
            if (s.x <= 19) s.x = 20;
            if (s.x >= 300 && !pending(s)) {
                end_level(s);
                s.screen_changed = 1;
            }
            return;
        case 9:
            // Outside a cave x stops at 270, short of the right edge at 296, so the way on is the
            // warp: down pressed at y 76 with x from 113 to 123.
            if (s.in_cave == 0 && s.x >= 271) s.x = 270;
            if (!pending(s) && s.warp == 0 && s.y == 76 && s.x >= 113 && s.x <= 123) {
                if (s.input_down != 0) {
                    s.x = 119;
                    s.warp = kWarpStart;
                }
                return;
            }
            level3_common(s);
            return;
        default:
            level3_common(s);
            return;
    }
}

void level7_next(SystemsState& s) {
    if (s.x < 296 || s.screen == 18 || pending(s)) return;
    next_screen(s);
    // The tests below see the screen just entered: coming from 8 to 9 lifts the player by 16, and
    // coming from 12 to 13 puts them at a fixed spot.
    if (s.screen == 9) s.y -= 16;
    if (s.screen == 13) {
        s.x = 48;
        s.y = 130;
        if (s.enhanced != 0) s.transition_wait = 9;
    }
}

void level7_common(SystemsState& s) {
    if (s.x <= 5 && s.screen > 0 && !pending(s)) {
        previous_screen(s);
    } else {
        level7_next(s);
    }
}

void level7(SystemsState& s) {
    switch (s.screen) {
        case 5:
            // The right side is shut at 265. The way on is through the floor at y 161, as on
            // screen 6, which has no other exit.
            if (s.x >= 266) s.x = 265;
            if (s.y >= 161) {
                go_to(s, 6);
                s.y = -10;
            } else {
                level7_common(s);
            }
            return;
        case 6:
            s.x = std::clamp(s.x, 30, 265);
            if (s.y >= 161) {
                go_to(s, 7);
                s.y = 0;
            }
            return;
        case 7:
        case 13:
            if (s.x <= 14) {
                s.x = 15;
            } else {
                level7_next(s);
            }
            return;
        case 9:
            if (s.x >= 266) s.x = 265;
            level7_common(s);
            return;
        case 10:
            if (s.x <= 6) {
                s.x = 7;
            } else {
                level7_next(s);
            }
            return;
        case 18:
            if (s.x >= 307) s.x = 306;
            if (!pending(s) && s.monsters_cleared != 0 && s.warp == 0 && s.food >= kFoodNeeded &&
                s.input_down != 0 && s.x >= 236 && s.x <= 244 && s.y == 127) {
                s.warp = kWarpStart;
                s.x = 240;
                return;
            }
            level7_common(s);
            return;
        default:
            level7_common(s);
            return;
    }
}

void leave_cave(SystemsState& s) {
    s.in_cave = 0;
    s.cave_id = -1;
    go_to(s, s.cave_return_screen);
    s.x = s.cave_return_x;
    s.y = s.cave_return_y;
    s.jump_step = 0;
    s.transition_wait = s.enhanced != 0 ? 9 : 2;
}

}  // namespace

void set_lost_glider(SystemsState& s) {
    if (s.gliding == 1 && (s.level == 1 || s.level == 5)) {
        s.lost_glider = 1;
        s.lost_glider_x = s.x;
        s.lost_glider_y = s.y - 30;
    } else {
        s.lost_glider = 0;
    }
}

bool tick_cave_descent(SystemsState& s) {
    if (s.cave_entry <= 0) return false;
    // cave_entry holds target * 4 + phase: cave 5 at phase 1 is 21, and it counts to 23 while
    // sprites 44 and 45 show. Cave 0 at phase 1 is 1, which leaves 0 free to mean no entrance.
    const std::int32_t phase = s.cave_entry % 4;
    const std::int32_t target = s.cave_entry / 4;
    if (phase == 0) return false;
    if (phase < 3) {
        s.sprite = 43 + phase;
        s.sprite_dx = 4;
        s.cave_entry += 1;
        return true;
    }
    // Phase 3 takes two calls: the first shows sprite 46 and sets warp_ready, the second clears it
    // and moves the player.
    if (s.warp_ready == 0) {
        s.warp_ready = 1;
        s.sprite = 46;
        s.sprite_dx = 4;
        return true;
    }
    s.warp_ready = 0;
    s.cave_entry = 0;
    s.sprite = 0;
    s.sprite_dx = 0;
    if (target == kWarpTarget) {
        if (s.screen == 18) {
            end_level(s);
        } else if (s.screen == 9) {
            s.screen = 10;
            s.x = 10;
            s.y = 131;
            s.descent_request = s.enhanced;
        }
    } else if (target < core::kCaveCount) {
        // Saved before screen, x and y are overwritten below, because leave_cave takes its return
        // place from these fields.
        s.cave_return_screen = s.screen;
        s.cave_return_x = s.x;
        s.cave_return_y = s.y;
        s.in_cave = 1;
        s.cave_id = target;
        s.screen = target + 100;
        if (s.level == 3) {
            s.x = 86, s.y = 159;
        } else {
            s.x = 8, s.y = 139;
        }
        s.jump_step = s.facing_left = s.climbing = s.attack_phase = s.warp = s.death_phase = s.soul_step = 0;
    } else {
        return true;  // a cave number outside the table: the entrance leads nowhere
    }
    s.screen_changed = 1;
    return true;
}

void check_screen_transition(SystemsState& s) {
    switch (s.level) {
        case 1:
            level1(s);
            break;
        case 3:
            level3(s);
            break;
        case 5:
            level5(s);
            break;
        case 7:
            level7(s);
            break;
        default:
            break;
    }
}

void place_at_cave_exit(core::SystemsState& s, std::int32_t screen, std::int32_t x, std::int32_t y) {
    s.in_cave = 0;
    s.cave_id = -1;
    s.screen = screen;
    s.x = s.safe_x = x;
    s.y = s.safe_y = y;
    s.safe_screen = screen;
    s.safe_gliding = 0;
    s.safe_cave = s.safe_secret = -1;
    s.jump_step = 0;
    s.hurt_timer = 39;
    s.screen_changed = 1;
    s.skip_player_once = 1;
}

bool update_cave_limits(SystemsState& s) {
    const auto size = s.tables.cave_size(s.cave_id);
    if (!size) return false;
    s.secret_sign_high = 0;
    const std::int32_t limit = s.level == 3 ? 183 : *size - 8;
    if (s.x > limit) s.x = limit;
    if (s.level == 3) {
        // Entry puts the player at 86, 159, just right of this exit. From y 151 down a step left
        // leaves the cave; higher up the player is held at 85.
        if (s.x < 86 && s.y >= 151) {
            leave_cave(s);
        } else if (s.x <= 84) {
            s.x = 85;
        }
        return false;
    }
    if (s.x <= 5) {
        leave_cave(s);
        return false;
    }
    return true;
}

void update_secret_room(SystemsState& s) {
    if (s.x <= 19 && s.y == 139) {
        s.y = 119;
        // The low 16 bits are multiplied by four and capped: 20 becomes 80, while 34 would give
        // 136 and becomes 127. Dividing on exit restores 20, but a capped 127 gives only 31.
        s.jump_profile = std::min((s.jump_profile & 0xffff) * 4, 127);
        s.jump_step = 1;
    }
    s.secret_sign_high = s.x < 20 ? 1 : 0;
    // Entering drops the player at y 10, already above this line, so height alone cannot mark an
    // exit; a jump must be running too.
    if (s.y <= 29 && s.jump_step != 0) {
        s.secret_exit_x = s.x;
        s.in_secret = 0;
        go_to(s, s.secret_return_screen);
        s.x = s.secret_return_x;
        s.y = s.secret_return_y;
        s.jump_step = 0;
        s.facing_left = 0;
        // Quirk: leaving secret room 0 with a full lift profile gives the SPRING jump (34), not 127 / 4.
        if (s.secret_id == 0 && (s.jump_profile & 0xffff) >= 127) {
            s.jump_profile = 34;
        } else {
            s.jump_profile /= 4;
        }
        s.secret_id = -1;
    }
}

// Entry keeps x and sets y to 10. The saved return y of 70 or 100 is well above the entrance at
// 156, so coming back does not lead straight in again.
bool check_l1_secret_entrances(SystemsState& s) {
    const L1Secret* taken = nullptr;
    if (s.screen == 14 && s.x <= 104 && s.y >= 156) {
        taken = &kL1Secrets[1];
    } else if (s.screen == 5 && s.x <= 104 && s.y > 155) {
        taken = &kL1Secrets[0];
    }
    if (taken == nullptr) return false;
    s.in_secret = 1;
    s.secret_id = taken->secret;
    s.secret_return_screen = taken->return_screen;
    s.secret_return_x = taken->return_x;
    s.secret_return_y = taken->return_y;
    go_to(s, taken->secret + 100);
    s.y = 10;
    return true;
}

void update_l5_glider(SystemsState& s) {
    if (s.gliding == 0 && s.death_phase == 0 && !pending(s)) {
        if (s.screen == 9 && s.x >= 216 && s.y < 20) {
            s.gliding = 1;
            s.sprite = 15;
            s.hurt_timer = 15;
        } else if (s.screen == 18 && s.x >= 141 && s.y <= 2 && s.food >= kFoodNeeded) {
            s.gliding = 1;
            s.sprite = 39;
            s.hurt_timer = 39;
        }
    }
    // The glider is let go where the player hangs, then drifts 5 right and 4 up a call. From y 70
    // that takes 25 calls and ends at -30, where the test stops it.
    if (s.screen != 12) return;
    if (s.gliding != 0) {
        s.glider_x = s.x;
        s.glider_y = s.y;
        s.gliding = 0;
        s.on_platform = 0;
    } else if (s.glider_y >= -29) {
        s.glider_x += 5;
        s.glider_y -= 4;
    }
}

void finish_warp(SystemsState& s) {
    if ((s.level != 3 && s.level != 7) || s.warp % 4 != 3 || s.warp_ready == 0) return;
    s.warp_ready = 0;
    // 4003 becomes 1000, whose remainder by 4 is 0, so the phase test above fails on the next call
    // and the warp is performed once.
    s.warp /= 4;
    if (s.level == 3) {
        s.screen = 10;
        s.x = 100;
        s.y = 159;
        s.screen_changed = 1;
    } else if (s.screen == 18) {
        end_level(s);
        s.screen_changed = 1;
    } else if (s.screen == 9) {
        s.screen = 10;
        s.x = 10;
        s.y = 131;
        s.screen_changed = 1;
    }
}

}  // namespace quorlix::systems
