// How one level of either kind ended, as the game sequence reads it.
#pragma once

#include <optional>
#include <string>

#include "presentation/level/save_state.h"

namespace quorlix::presentation {

enum class PlayResult {
    kDone,        // the level (or the won fight) and its ending ran to their end
    kGameOver,    // game over or quit to title: the game-over screen, exit status 1
    kLost,        // a fight not won or abandoned: the game-over screen, exit status 0
    kStopped,     // stopped without the game-over screen
    kQuit,        // quit the program
    kRestart,     // play the same level again
    kSaveLoaded,  // a save was loaded; its level and carried state follow
    kWarp,        // warp to the level given back
    kCannotRun,   // a capture file or the level's data could not be opened: exit status 1, no screen
};

// A result with what it carries: the save loaded in the level (`kSaveLoaded`),
// the level the cheat warp chose (`kWarp`), or the lines that said on
// standard error why the level could not run (`kCannotRun`), for a player
// who started the game without a terminal.
struct PlayOutcome {
    PlayResult result = PlayResult::kStopped;
    std::optional<SaveState> loaded{};
    int warp = 0;
    std::string failure = {};
};

}  // namespace quorlix::presentation
