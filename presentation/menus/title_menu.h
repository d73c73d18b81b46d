// The title: the intro and the main menu, which give the level to start, a
// save to continue or the wish to quit.
#pragma once

#include <optional>

#include "presentation/game_options.h"
#include "presentation/level/pipeline.h"
#include "presentation/level/save_state.h"

namespace quorlix::presentation {

struct TitleMenuCtx {
    Pipeline* pipe = nullptr;
    GameOptions* options = nullptr;     // the session's working options
    const GameOptions* base = nullptr;  // the options the program started with
    bool* hd = nullptr;
    int* scale = nullptr;
    int* start_level = nullptr;  // filled by "Start Game" or "Continue"; 0 leaves the choice to the caller
    bool* quit = nullptr;
    std::optional<SaveState>* continue_save = nullptr;
    bool intro_only = false;
};

void run_title_menu(TitleMenuCtx& ctx);

}  // namespace quorlix::presentation
