/*
 * Holds one boss fight and runs its tick in three calls that depend on each other. The step notes
 * the level-4 and level-6 energies before the rules change them, the call after drawing compares
 * against those notes and stores the win verdict, and end_turn counts the tick and combines that
 * verdict with the forced win and the player's lives. The victory scenes keep their own counters
 * and are stepped by separate calls.
 */
#include "systems/boss_run.h"

#include <algorithm>
#include <utility>

#include "systems/boss_fights.h"
#include "systems/boss_post_render.h"

namespace quorlix::systems {
namespace {

// Reading clears the request, so one raised flag sounds once.
bool take(std::uint8_t& flag) {
    const bool raised = flag != 0;
    flag = 0;
    return raised;
}

void copy_previous_positions(BossFight& fight) {
    fight.player.prev_x = fight.player.x;
    fight.player.prev_y = fight.player.y;
    for (core::L2Runner& r : fight.l2.runners) r.prev_x = r.x;
    fight.l4.prev_boss_x = fight.l4.boss_x;
    fight.l4.prev_boss_y = fight.l4.boss_y;
}

}  // namespace

BossFight make_boss_fight(int kind, std::int32_t lives, std::int64_t score) {
    BossFight f;
    f.kind = kind;
    f.player = core::start_boss_player(kind, lives, score);
    return f;
}

int bar_edge(const BossFight& f) {
    return f.kind == 2 ? f.l2.energy : f.kind == 4 ? f.l4.energy : f.l6.energy;
}

void step_landing_marker(LandingMarker& marker, bool enhanced, int descent_before,
                         const core::BossPlayerState& player) {
    // An old marker moves before a new one is made, so a new marker is first seen at its starting
    // row. One at -72 still moves to -80 and goes inactive on the next call.
    if (marker.active) {
        if (marker.y < -72) {
            marker.active = false;
        } else {
            marker.prev_y = marker.y;
            marker.y -= 8;
        }
    }
    if (enhanced && descent_before > 0 && player.descent <= 0 && player.death_phase == 0) {
        marker.active = true;
        marker.x = player.x;
        marker.y = player.y - 34;
        marker.prev_y = marker.y;
    }
}

void force_l4_rideoff(BossFight& fight) {
    fight.l4.phase = 1;
    fight.player.x = std::clamp(fight.player.x, 20, 220);
}

std::vector<std::string_view> BossSounds::names() const {
    std::vector<std::string_view> out;
    if (hit) out.emplace_back("SFX_HIT");
    if (jump_apex) out.emplace_back("SFX_JUMP_APEX");
    return out;
}

BossRun::BossRun(BossFight fight, BossRunOptions options, core::Rng rng)
    : fight_(std::move(fight)), options_(options), rng_(rng), l2_log_{options.switches.log_l2_spawn} {}

void BossRun::step(const core::BossInputs& in) {
    BossFight& f = fight_;
    // Has to run before the rules, or the previous positions would equal the new ones.
    if (options_.smooth) copy_previous_positions(f);
    l4_before_ = f.l4.energy;
    l6_before_ = f.l6.energy;
    // The rules count the descent down, so its old value is kept for the marker to notice the tick
    // on which it ends.
    const int descent_before = f.player.descent;
    // Any kind but 2 and 4 plays level 6's rules.
    if (f.kind == 2) {
        update_l2_boss_frame(f.player, f.l2, in, rng_, l2_log_);
    } else if (f.kind == 4) {
        update_l4_boss_frame(f.player, f.l4, in);
    } else {
        update_l6_boss_frame(f.player, f.l6, in, options_.smooth);
    }
    step_landing_marker(marker_, options_.enhanced, descent_before, f.player);
}

BossTickReport end_boss_tick(BossFight& f, std::int32_t l4_energy_before, std::int32_t l6_energy_before) {
    const BossPostRender post =
        boss_post_render_step(f.kind, f.l2, f.l4, f.l6, l4_energy_before, l6_energy_before);
    BossTickReport report;
    if (post.drains()) {
        report.drain_first = post.drain_first;
        report.drain_last = post.drain_last;
        // The columns go into the fight as well as the report, because a rebuilt arena needs the
        // whole list again.
        for (std::int32_t x = post.drain_first; x <= post.drain_last; ++x) f.drained_columns.push_back(x);
    }
    report.won = post.won;
    // The hit request is taken whether or not a sound can play; only the
    // sound reads it.
    report.sounds.hit = take(f.kind == 2 ? f.l2.hit_flag : f.kind == 4 ? f.l4.hit_flag : f.l6.hit_flag);
    report.sounds.jump_apex = take(f.player.sfx_jump);
    return report;
}

BossTickReport BossRun::step_after_drawing() {
    const BossTickReport report = end_boss_tick(fight_, l4_before_, l6_before_);
    won_ = report.won;
    return report;
}

BossTurnEnd BossRun::end_turn() {
    // Counted before the comparisons, so a force_win of 1 wins at the end of the first tick.
    ++tick_;
    // The phase test keeps a ride-off that has already begun from being restarted at 1 on each
    // later tick.
    if (fight_.kind == 4 && fight_.l4.phase == 0 && tick_ >= options_.force_l4_rideoff) {
        force_l4_rideoff(fight_);
    }
    BossTurnEnd end;
    end.won = won_ || tick_ >= options_.force_win;
    end.lost = fight_.player.lives < 0;
    return end;
}

bool BossRun::next_l2_victory_frame() {
    if (l2_victory_shown_ >= kL2VictoryFrames) return false;
    // The first call gives picture 0 and the eighteenth picture 17; later calls return false and
    // leave 17 in place.
    victory_tick_ = l2_victory_shown_++;
    return true;
}

void BossRun::begin_l6_victory() {
    core::L6BossState& b = fight_.l6;
    b.won = 1;
    b.landing_count = 0;
    b.victory_frame = 0;
    b.victory_tick = 0;
}

BossRun::Fall BossRun::step_l6_victory() {
    core::L6BossState& b = fight_.l6;
    core::BossPlayerState& p = fight_.player;
    Fall fall{p.y, p.y};
    // The counter runs 0, 1, 2, 3 and the fourth call resets it and moves to the next of four
    // frames.
    if (b.victory_tick >= 3) {
        b.victory_tick = 0;
        b.victory_frame = (b.victory_frame + 1) % 4;
    } else {
        ++b.victory_tick;
    }
    // The row before the move decides: from 156 the player still drops to 160, and counting starts
    // on the next call. The thirtieth counted call sets won to 100, the value l6_victory_done
    // looks for.
    if (fall.from > 159) {
        if (b.landing_count++ >= 29) b.won = 100;
    } else {
        fall.to = fall.from + 4;
        p.y = fall.to;
    }
    return fall;
}

}  // namespace quorlix::systems
