// One platform level (display level 1, 3, 5 or 7) from its loading screen to
// its end, one 55 ms game tick per loop turn, on the main thread.
#pragma once

#include <optional>
#include <string>

#include "presentation/base/game_options.h"
#include "presentation/level/loaded.h"
#include "presentation/level/play_result.h"
#include "presentation/level/save_state.h"
#include "presentation/play/game_sequence.h"
#include "presentation/ui/session_link.h"

namespace quorlix::presentation {

struct InputDevices;

// A scripted player's say in a tick: it sees the run (its state and
// generator) the tick starts from and may change the inputs the loop
// gathered; the input recording keeps what it chose. The tools that record
// replays play through it.
using LevelInputHook = std::function<void(const systems::LevelRun&, core::FrameInputs&)>;

// Plays the level through the play loop. `carried` goes in and, whenever the
// level was loaded, comes back with the state's lives and score and the
// run's generator. A save
// loaded in the level, or the level the cheat warp chose, comes back with
// the result.
PlayOutcome run_platform_level(GameOptions& options, int level, int internal, CarriedState& carried,
                               SessionLink& pipe, InputDevices& input, const std::optional<SaveState>& save,
                               const LevelInputHook& input_hook = {});

// Loads internal level `internal` for play: the level's files, the carried
// lives and score, god mode, the enhanced look, "QUORLIX_FORCE_FOOD", the
// save (or the enhanced look's appearing effect) and the vector HUD's top
// rows. False (with a message) when the level's files fail to load; the
// message's lines are also put in `said` when one is given.
bool load_level_data(Loaded& level, const GameOptions& options, int internal, const CarriedState& carried,
                     const std::optional<SaveState>& save, bool god, bool vector_text,
                     std::string* said = nullptr);

// The cheat picker's grant: the bonus of that row, and the line printed.
void grant_cheat(systems::LevelRun& run, int row);

}  // namespace quorlix::presentation
