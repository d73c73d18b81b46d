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

#include "presentation/boss/boss_result.h"
#include "presentation/level/save_state.h"

namespace quorlix::presentation {

// Lives and score carried from one level to the next; a new game is 3 and 0.
struct CarriedState {
    int lives = 3;
    std::int64_t score = 0;

    bool operator==(const CarriedState&) const = default;
};

// What a platform level returns to the sequence.
namespace level_result {
inline constexpr int kDone = 0;        // the level and its ending ran to their end
inline constexpr int kGameOver = 1;    // game over or quit to title: the game-over screen, exit status 1
inline constexpr int kStopped = 2;     // stopped without the game-over screen
inline constexpr int kQuit = 3;        // quit the program
inline constexpr int kRestart = 4;     // play the same level again
inline constexpr int kSaveLoaded = 5;  // a save was loaded; its level and carried state follow
inline constexpr int kWarp = 6;        // warp to the level given back
inline constexpr int kCannotRun = -1;  // a capture file could not be opened: exit status 1, no screen
}  // namespace level_result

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
// carried, the save to apply, the save loaded out, the warp level out) and
// returns a `level_result`; `boss` gets (internal level, carried) and returns
// a `boss_result` word. `title` may change the level, the quit flag and the
// title save. `game_over_screen` and `win_ending` may set the quit flag (the
// window was closed, or the ending saved its screenshot).
struct SequenceRunners {
    std::function<void(SequenceState&)> title;
    std::function<int(int, int, CarriedState&, const std::optional<SaveState>&, std::optional<SaveState>&,
                      int&)>
        platform;
    std::function<std::uint32_t(int, CarriedState&)> boss;
    std::function<void()> restore_logical_size;
    std::function<void(bool&)> game_over_screen;
    std::function<void(bool&)> win_ending;
};

// Plays sequences until the run ends and returns the run's exit status: 1
// after a platform game over or a failed result (a result outside 0 to 6, a
// save result without a save, a warp outside 1 to 7), else 0.
int play_game_sequence(SequenceState& state, const SequenceFlags& flags, const SequenceRunners& run);

}  // namespace quorlix::presentation
