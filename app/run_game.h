// The game session: everything from opening the window to the end of the
// game sequence. Returns the process exit status; exceptions the game-file
// readers throw while it loads its data are left to the caller.
#pragma once

#include "presentation/game_options.h"

namespace quorlix::app {

int run_game(const presentation::GameOptions& options);

}  // namespace quorlix::app
