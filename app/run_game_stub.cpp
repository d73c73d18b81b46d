// Stand-in until the game session is part of the build.
#include <cstdio>

#include "app/run_game.h"

namespace quorlix::app {

int run_game(const presentation::GameOptions&) {
    std::fputs("game: the game session is not available in this build\n", stderr);
    return 1;
}

}  // namespace quorlix::app
