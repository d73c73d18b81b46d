// One boss fight from the loading screen to its result: the arena and the
// fight are set up, then the play loop runs one game tick per turn (events,
// inputs, one step of the boss rules, drawing with optional smooth
// sub-frames, the energy bar's upkeep, sound effects, the trace line, the
// scripted-run limits and tick pacing); a won fight then plays its victory
// ending and score tally. The game sequence calls it for display levels 2,
// 4 and 6.
#pragma once

#include <cstdint>
#include <functional>

#include "core/boss_state.h"
#include "presentation/base/game_options.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/play/game_sequence.h"
#include "presentation/ui/session_link.h"

namespace quorlix::presentation {

struct InputDevices;

// A scripted player's say in a tick: it sees the run (its fight and
// generator) the tick starts from and may change the inputs the loop read;
// the input recording keeps what it chose. The tools that record replays
// play through it.
using BossInputHook = std::function<void(const systems::BossRun&, core::BossInputs&)>;

// Plays the fight of level 2, 4 or 6 with the carried lives and score and
// writes them back (a won fight's include the tally's points). A fight ends
// done (won), lost (the lives ran out, a scripted tick limit or shot ended
// the run, or the fight could not be played: the arena or a capture file
// could not be opened), restarted or quit. `before_pass` is called at the
// start of every turn, given the tick counter, before the events are read
// (tests push their events there).
PlayOutcome run_boss_level(GameOptions& options, int internal, CarriedState& carried, SessionLink& pipe,
                           InputDevices& input, const std::function<void(int tick)>& before_pass = {},
                           const BossInputHook& input_hook = {});

// The same with a scripted player.
PlayOutcome run_boss_level(GameOptions& options, int internal, CarriedState& carried, SessionLink& pipe,
                           InputDevices& input, const BossInputHook& input_hook);

}  // namespace quorlix::presentation
