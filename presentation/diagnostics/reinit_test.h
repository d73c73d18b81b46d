// The display re-initialisation self-test ("QUORLIX_REINIT_TEST" names a
// result file): at tick 5 of the first platform level of the process the
// level loop records the player and a hash of every entity, rebuilds the
// display in place as if the player had applied a change from the pause
// menu, and once the rebuild is done writes one line comparing before and
// after and ends the level. A test driver compares the two halves.
//
// The values taken before the rebuild live in the level's hook
// (`ReinitTestHook::record`), which the level loop owns; the result ends the
// level and the run with it, so the test fires at most once a run.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/state.h"
#include "presentation/base/failure.h"
#include "presentation/base/game_options.h"
#include "presentation/ui/settings_rules.h"

namespace quorlix::presentation {

struct ReinitTestRecord {
    bool triggered = false;  // the rebuild has been asked for
    bool done = false;       // the result line has been produced
    std::int32_t pre_x = 0;
    std::int32_t pre_y = 0;
    std::int32_t pre_count = -1;
    std::uint32_t pre_hash = 0;
};

// 32-bit FNV-1a over whole values: per entity, in list order, its type,
// x, y, state, the word after its pending event, its state timer and its
// active flag. 2166136261 for no entities.
std::uint32_t entity_hash(const core::SystemsState& state);

struct ReinitTestHook {
    std::optional<std::string> result_path;  // set, even empty, when the switch is
    // The level's record: once written, the result ends the level, and with
    // it the run, so no later level records again.
    ReinitTestRecord record;

    static ReinitTestHook from(const PlaySwitches& switches);

    // At the top of every tick. At tick 5, with a menu model and not yet
    // triggered: records the state, stages the rebuild's display settings
    // (Classic under QUORLIX_REINIT_CLASSIC, else Enhanced under
    // QUORLIX_REINIT_ENHANCED, else as now; scale 4) and raises the rebuild
    // request. True then: the caller opens its pause service, whose turn
    // performs the rebuild.
    bool maybe_trigger(const core::SystemsState& state, const GameOptions& options, int tick,
                       bool has_menu_model, DisplaySettings& display, bool& rebuild_requested);

    // Right after an in-place rebuild: writes the result line once and
    // clears `running`, whether or not the file could be written. The
    // failure, "reinit-test: could not write PATH" and the reason, when the
    // line was due and could not be written.
    Result<> maybe_write_result(const core::SystemsState& state, SDL_Window* window,
                                const GameOptions& options, bool& running);
};

}  // namespace quorlix::presentation
