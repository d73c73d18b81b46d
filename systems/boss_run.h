// The turn of a boss fight: one owner of the fight's state, which runs the
// rules of a boss tick in their order and reports what the boss loop acts on
// as data, the boss twin of systems/level_run.h.
//
// The boss loop calls `step` with the tick's inputs, draws the tick (reading
// the fight only), calls `step_after_drawing` (the post-render step: the bar's drained
// columns, the sounds and the win test), writes its trace line, and closes
// the tick with `end_turn`. The headless harness (systems/boss_harness.h)
// makes the same three calls without drawing, so both agree tick by tick.
//
// A won fight's victory scenes step their counters here too: the level-2
// defeat's picture counter, and the level-6 fall to the floor.
#pragma once

#include <climits>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/boss_state.h"
#include "core/rng.h"
#include "systems/boss_fights.h"
#include "systems/sim_switches.h"

namespace quorlix::systems {

// All three boss records are always present; only the one of `kind` is
// stepped and drawn.
struct BossFight {
    int kind = 2;  // the display level: 2, 4 or 6
    core::BossPlayerState player;
    core::L2BossState l2;
    core::L4BossState l4;
    core::L6BossState l6;
    // Energy-bar columns drained so far, in drain order (duplicates allowed),
    // so a fresh copy of the arena can be drained again after a rebuild.
    std::vector<int> drained_columns;

    bool operator==(const BossFight&) const = default;
};

// A fight of `kind` in its start state, the player carrying lives and score.
BossFight make_boss_fight(int kind, std::int32_t lives, std::int64_t score);

// The bar edge (the energy bar's last remaining column) of the fight's boss.
int bar_edge(const BossFight& f);

// The marker that rises from the player when the entry descent ends (the
// Enhanced look only).
struct LandingMarker {
    bool active = false;
    int x = 0;
    int y = 0;
    int prev_y = 0;
};

// Once per tick after the step: an active marker rises 8 pixels (and is gone
// once above row -72); a new one starts 34 pixels above the player when the
// descent has just ended (`descent_before` > 0, now 0 or less) with the
// player alive, in the Enhanced look.
void step_landing_marker(LandingMarker& marker, bool enhanced, int descent_before,
                         const core::BossPlayerState& player);

// Starts the level-4 ride-off (victory counter 1). The player is brought
// into x 20-220 as the rules do when the boss is beaten, since from further
// right the boss never passes him and the ride-off would never go on.
void force_l4_rideoff(BossFight& fight);

// The one-shot sound requests of a boss tick, in the order they play.
struct BossSounds {
    bool hit = false;        // "SFX_HIT"
    bool jump_apex = false;  // "SFX_JUMP_APEX"

    std::vector<std::string_view> names() const;
    bool operator==(const BossSounds&) const = default;
};

// What the loop acts on after the tick's drawing.
struct BossTickReport {
    BossSounds sounds;
    // The energy-bar columns drained this tick, in rising order (already
    // listed in the fight); none when first > last. The arena erases them.
    std::int32_t drain_first = 0;
    std::int32_t drain_last = -1;
    bool won = false;  // the post-render step found the boss beaten

    bool drains() const { return drain_first <= drain_last; }
    bool operator==(const BossTickReport&) const = default;
};

// The end of a tick's rules after its drawing, given the level-4 and
// level-6 bar edges from before the step: the post-render step (the level-2
// jaw and arm, the level-6 hit reaction, the win test), its drained columns
// listed in the fight, then the hit and jump-apex requests taken and cleared.
BossTickReport end_boss_tick(BossFight& fight, std::int32_t l4_energy_before, std::int32_t l6_energy_before);

// How the fight stands once the tick is closed.
struct BossTurnEnd {
    bool won = false;   // beaten by the rules or the forced-win tick reached
    bool lost = false;  // the lives ran out

    bool operator==(const BossTurnEnd&) const = default;
};

struct BossRunOptions {
    bool smooth = false;             // the loop draws smooth sub-frames: previous positions kept, slow punch
    bool enhanced = false;           // the landing marker rises
    SimSwitches switches;            // the developer switches of the level-2 rules
    int force_win = INT_MAX;         // the tick count at which the fight is won
    int force_l4_rideoff = INT_MAX;  // the tick count at which the level-4 ride-off starts
};

inline constexpr int kL2VictoryFrames = 18;  // pictures of the level-2 defeat

class BossRun {
public:
    // `rng` is the game's generator as the session carries it into the fight.
    BossRun(BossFight fight, BossRunOptions options, core::Rng rng = {});

    // One tick of the rules: the previous positions (when smooth), the
    // kind's step, the landing marker.
    void step(const core::BossInputs& in);

    // After the tick's drawing: `end_boss_tick` with the bar edges from
    // before this tick's step.
    BossTickReport step_after_drawing();

    // The last call of a tick, after its trace line: the tick is counted,
    // the forced ride-off starts when due, and the fight is won or lost.
    BossTurnEnd end_turn();

    // The level-2 defeat: each call moves to its next picture (the first
    // call to picture 0); false once all kL2VictoryFrames were shown.
    bool next_l2_victory_frame();

    // The level-6 defeat: the boss is beaten (victory 1), its counters start.
    void begin_l6_victory();
    // One tick of the level-6 defeat: the boss's frame cycles every fourth
    // tick; the player falls 4 pixels a tick while at row 159 or above, then
    // 30 ticks below it end the scene (victory 100). Returns the player's row
    // before and after the tick.
    struct Fall {
        int from = 0;
        int to = 0;
    };
    Fall step_l6_victory();
    bool l6_victory_done() const { return fight_.l6.won == 100; }

    // The smooth flag may change when the display is rebuilt from the pause.
    void set_smooth(bool smooth) { options_.smooth = smooth; }

    const BossFight& fight() const { return fight_; }
    // Only for drivers and tests that set a fight up before it runs.
    BossFight& fight() { return fight_; }
    const LandingMarker& marker() const { return marker_; }
    int tick() const { return tick_; }                         // ticks closed so far
    const int& victory_tick() const { return victory_tick_; }  // the level-2 defeat's picture
    const BossRunOptions& options() const { return options_; }
    // The game's generator, drawn from by the level-2 rules.
    core::Rng& rng() { return rng_; }
    const core::Rng& rng() const { return rng_; }

private:
    BossFight fight_;
    BossRunOptions options_;
    core::Rng rng_;
    L2SpawnLog l2_log_;
    LandingMarker marker_;
    int tick_ = 0;
    int victory_tick_ = 0;
    int l2_victory_shown_ = 0;
    // From the step to the end of the tick: the bar edges before the step.
    std::int32_t l4_before_ = 0;
    std::int32_t l6_before_ = 0;
    bool won_ = false;  // the post-render step's verdict of the tick
};

}  // namespace quorlix::systems
