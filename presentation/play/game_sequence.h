// The game's sequence of levels for one run of the program: the title (or a
// start level), the seven levels in the game's order, the game-over screen or
// the win ending, and back to the title, until the player quits or a scripted
// run has played what it was asked to play.
//
// The rules live here without SDL: the game session hands in the title, the
// two kinds of level and the end screens as functions, and the tests hand in
// scripted ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/rng.h"
#include "presentation/level/play_result.h"
#include "presentation/level/save_state.h"

namespace quorlix::presentation {

// Lives and score carried from one level to the next; a new game is 3 and 0.
// The game's generator goes on from run to run for the whole session.
struct CarriedState {
    int lives = 3;
    std::int64_t score = 0;
    core::Rng rng{};

    bool operator==(const CarriedState&) const = default;
};

// The display level that plays first: `start_level` when it is 0 to 8, else
// 1; the title (0) is skipped by automated, replaying and recording runs.
int first_display_level(int start_level, bool skip_title);

// Where the sequence stands between its turns (the game session's members).
struct SequenceState {
    CarriedState carried;
    int level = 0;  // display level to play next: 0 the title, 1-7, 8 the game is won
    bool quit = false;
    std::optional<SaveState> pending;     // applied when the next platform level starts
    std::optional<SaveState> title_save;  // from "Continue" or the autoload
    std::string failure;                  // what a level that could not run said, as said
    // The run ended on an error (a level that could not run, a damaged save's
    // level or warp), not on one of the game's own results.
    bool ended_on_error = false;
};

// What kind of run this is; every flag ends the run after its first sequence.
struct SequenceFlags {
    bool automated = false;  // a headless capture run (`--play-frames`, `--play-shot`)
    bool stop_after_level = false;
    bool replay = false;
    bool record = false;
    bool god = false;  // the working options ask for god mode
};

// The sequence's callees. `platform` gets (display level, internal level,
// carried, the save to apply); `boss` gets (internal level, carried); both
// return how the level ended, and a fight ends only done, lost, restarted,
// quit or, when its files cannot be loaded, cannot run. `title` may change
// the level, the quit flag and the
// title save. `game_over_screen` and `win_ending` may set the quit flag (the
// window was closed, or the ending saved its screenshot).
// bundle: the sequence's callees, seams tests replace to walk the sequence without levels
struct SequenceRunners {
    std::function<void(SequenceState&)> title;
    std::function<PlayOutcome(int, int, CarriedState&, const std::optional<SaveState>&)> platform;
    std::function<PlayOutcome(int, CarriedState&)> boss;
    std::function<void()> restore_logical_size;
    std::function<void(bool&)> game_over_screen;
    std::function<void(bool&)> win_ending;
};

// Plays sequences until the run ends and returns the run's exit status (a
// level that cannot run ends the run, with its failure kept in `state`): 1
// after a platform game over or a failed result (a capture file that could
// not be opened, level data that could not be loaded, a save result without a
// save, a warp outside 1 to 7), else 0.
int play_game_sequence(SequenceState& state, const SequenceFlags& flags, const SequenceRunners& run);

}  // namespace quorlix::presentation
