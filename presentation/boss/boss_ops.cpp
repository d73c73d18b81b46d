/*
 * Turns a boss fight's state into pictures, in-between positions and debug text, and turns devices
 * or a replay into the fight's inputs. A full frame is the arena, then the sprites, then the
 * landing marker, with the renderer chosen by `kind`: 2 and 4 are tested, anything else is drawn
 * as 6. Smooth drawing uses a second BossFight: show_fight copies the fight into it, and
 * interpolate_fight then moves the copy part of the way between the previous and current
 * positions, leaving the real fight untouched.
 */
#include "presentation/boss/boss_ops.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "presentation/boss/boss_sprites.h"
#include "presentation/boss/boss_tick.h"
#include "presentation/input/frame_input.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/input_devices.h"

namespace quorlix::presentation {
namespace {

constexpr int kSnap = 16;  // moves longer than this are drawn at their end

// One axis of a sub-frame: the drawn whole pixel and the float position.
struct Lerp {
    int whole;
    float shown;
};

// Fraction 0 gives `previous` and 1 gives `current`. From 100 to 107 at 0.5 the whole pixel is
// 104, as halves round away from zero, and the float is 103.5. The difference is taken in double,
// so distant ints cannot overflow it.
Lerp lerp(int previous, int current, float fraction) {
    const double d = static_cast<double>(current) - static_cast<double>(previous);
    return {previous + static_cast<int>(std::lround(d * static_cast<double>(fraction))),
            static_cast<float>(previous) + fraction * static_cast<float>(d)};
}

// Widened before subtracting for the same reason; a move of exactly 16 is still near, 17 is not.
bool near_move(int previous, int current) {
    return std::llabs(static_cast<long long>(current) - previous) <= kSnap;
}

std::string l2_text(const core::L2BossState& b) {
    std::string s = "jaw " + std::to_string(b.jaw) + ", arm " + std::to_string(b.arm) + ", stomp timer " +
                    std::to_string(b.stomp_timer);
    if (b.won != 0) s += ", won";
    return s;
}

// The labels differ from the field names: stun prints `turn_anim` and victory prints `phase`.
std::string l4_text(const core::L4BossState& b) {
    return "at (" + std::to_string(b.boss_x) + ", " + std::to_string(b.boss_y) + "), stun " +
           std::to_string(b.turn_anim) + ", spring " + std::to_string(b.spring) + ", victory " +
           std::to_string(b.phase);
}

// Here `spring` is printed as punch, while l4_text prints its own `spring` under that name.
std::string l6_text(const core::L6BossState& b) {
    return "frame " + std::to_string(b.boss_frame) + ", punch " + std::to_string(b.spring) +
           ", hit reaction " + std::to_string(b.stun) + ", victory " + std::to_string(b.won);
}

void draw_kind_sprites(RenderTarget& t, const BossScene& s) {
    const BossFight& f = s.fight;
    if (f.kind == 2) {
        render_l2_sprites(t, s.assets, f.player, f.l2);
    } else if (f.kind == 4) {
        render_l4_sprites(t, s.assets, f.player, f.l4);
    } else {
        render_l6_sprites(t, s.assets, f.player, f.l6);
    }
}

void draw_marker(RenderTarget& t, const BossScene& s) {
    draw_landing_marker(t, s.marker, s.assets, s.marker_fraction);
}

}  // namespace

void draw_arena(RenderTarget& target, const BossAssets& assets) {
    copy_arena_into(target, assets.arena_live);
}

void draw_boss_sprites(RenderTarget& target, const BossScene& scene) {
    draw_kind_sprites(target, scene);
    draw_marker(target, scene);
}

void draw_boss_frame(RenderTarget& target, const BossScene& scene) {
    draw_arena(target, scene.assets);
    draw_boss_sprites(target, scene);
}

void draw_boss_running_frame(RenderTarget& target, const BossScene& scene) {
    const BossFight& f = scene.fight;
    if (f.kind != 4) {
        draw_boss_frame(target, scene);
        return;
    }
    draw_arena(target, scene.assets);
    // Phases 1-99 use the victory sprites; 0 and anything from 100 up go back to the normal ones.
    // boss_rides_off has no such upper limit.
    if (f.l4.phase >= 1 && f.l4.phase <= 99) {
        render_l4_victory_sprites(target, scene.assets, f.player, f.l4);
    } else {
        render_l4_sprites(target, scene.assets, f.player, f.l4);
    }
    draw_marker(target, scene);
}

// Draws neither arena nor marker, so the caller must have laid the background first. Kind 2 takes
// its progress from the scene's victory_tick, the others from the fight's own state.
void draw_boss_victory_sprites(RenderTarget& target, const BossScene& scene) {
    const BossFight& f = scene.fight;
    if (f.kind == 2) {
        render_l2_victory_sprites(target, scene.assets, f.player, scene.victory_tick);
    } else if (f.kind == 4) {
        render_l4_victory_sprites(target, scene.assets, f.player, f.l4);
    } else {
        render_l6_victory_sprites(target, scene.assets, f.player, f.l6);
    }
}

bool boss_rides_off(const BossFight& fight) {
    return fight.kind == 4 && fight.l4.phase > 0;
}

std::string boss_debug_text(const BossFight& fight) {
    if (fight.kind == 2) return l2_text(fight.l2);
    if (fight.kind == 4) return l4_text(fight.l4);
    return l6_text(fight.l6);
}

// Copies the whole fight but carries the float positions last drawn across the assignment, which
// would otherwise replace them with the fight's own. They are display values that
// interpolate_fight writes into the copy alone.
void show_fight(const BossFight& fight, BossFight& shown) {
    const float boss_x = shown.l4.shown_boss_x;
    const float boss_y = shown.l4.shown_boss_y;
    std::array<float, std::tuple_size_v<decltype(shown.l2.runners)>> runner_x{};
    for (std::size_t i = 0; i < runner_x.size(); ++i) runner_x[i] = shown.l2.runners[i].shown_x;
    shown = fight;
    shown.l4.shown_boss_x = boss_x;
    shown.l4.shown_boss_y = boss_y;
    for (std::size_t i = 0; i < runner_x.size(); ++i) shown.l2.runners[i].shown_x = runner_x[i];
}

void interpolate_fight(const BossFight& fight, float fraction, BossFight& shown, SmoothPos& smooth) {
    const core::BossPlayerState& p = fight.player;
    // Both axes must be near, or neither is interpolated: a move from (50, 20) to (53, 90) is
    // drawn at its end in x as well.
    if (near_move(p.prev_x, p.x) && near_move(p.prev_y, p.y)) {
        const Lerp x = lerp(p.prev_x, p.x, fraction);
        const Lerp y = lerp(p.prev_y, p.y, fraction);
        shown.player.x = x.whole;
        shown.player.y = y.whole;
        smooth = {true, x.shown, y.shown};
    } else {
        // `shown.player` is not written here, so the copy must already hold the current position,
        // as it does after show_fight.
        smooth = {true, static_cast<float>(p.x), static_cast<float>(p.y)};
    }

    if (fight.kind == 4) {
        const core::L4BossState& b = fight.l4;
        core::L4BossState& s = shown.l4;
        if (near_move(b.prev_boss_x, b.boss_x) && near_move(b.prev_boss_y, b.boss_y)) {
            const Lerp x = lerp(b.prev_boss_x, b.boss_x, fraction);
            const Lerp y = lerp(b.prev_boss_y, b.boss_y, fraction);
            s.boss_x = x.whole;
            s.boss_y = y.whole;
            s.shown_boss_x = x.shown;
            s.shown_boss_y = y.shown;
        } else {
            // Only the float position is set; the whole-pixel one again relies on the copy being
            // current.
            s.shown_boss_x = static_cast<float>(b.boss_x);
            s.shown_boss_y = static_cast<float>(b.boss_y);
        }
    } else if (fight.kind == 2) {
        for (std::size_t i = 0; i < fight.l2.runners.size(); ++i) {
            const core::L2Runner& r = fight.l2.runners[i];
            core::L2Runner& s = shown.l2.runners[i];
            // A runner in state 0 is not interpolated; it gets its current x even after a short
            // move.
            if (r.state != 0 && near_move(r.prev_x, r.x)) {
                const Lerp x = lerp(r.prev_x, r.x, fraction);
                s.x = x.whole;
                s.shown_x = x.shown;
            } else {
                s.shown_x = static_cast<float>(r.x);
            }
        }
    }
}

core::BossInputs boss_inputs_of(const InputReplay& replay, int tick) {
    // Ticks before 1 give no input and do not reach the replay.
    if (tick < 1) return {};
    const core::FrameInputs in = replay.at(tick);
    return core::BossInputs{in.left, in.right, in.up, in.attack};
}

core::BossInputs boss_inputs_of(const core::FrameInputs& live) {
    return core::BossInputs{live.left, live.right, live.up, live.attack};
}

core::BossInputs read_boss_inputs(const InputDevices& devices, const InputReplay& replay, int tick,
                                  TickPresses* presses) {
    // Taken before the replay test, so pending presses are used up during a replay too, where they
    // have no effect. A null `presses` stands for an empty sample.
    const InputSample pressed = presses != nullptr ? presses->take() : InputSample{};
    if (replay.active()) return boss_inputs_of(replay, tick);
    // The presses are combined with the device reading first, and the result is then merged using
    // the pad's dead zone.
    return boss_inputs_of(
        merge_sample(with_presses(read_input_sample(devices), pressed), devices.pad.cfg.dead_zone));
}

void erase_drained_columns(BossAssets& assets, const systems::BossTickReport& report, bool no_vector_text) {
    if (!no_vector_text) return;
    // The range includes both ends, and a first column beyond the last erases nothing. With vector
    // text the arena needs no erasing, because BossHud::draw_into draws the bar only up to its
    // current edge.
    for (int x = report.drain_first; x <= report.drain_last; ++x) erase_pip_column(assets, x);
}

}  // namespace quorlix::presentation
