// The display re-initialisation self-test ("QUORLIX_REINIT_TEST"): at tick 5
// a level stages a display change and rebuilds in place, then writes what it
// found into the result file.
#pragma once

#include "core/state.h"
#include "presentation/game_options.h"
#include "presentation/menus/pause_service.h"
#include "presentation/menus/settings_rules.h"
#include "presentation/render/window.h"

namespace quorlix::presentation {

struct ReinitTestHook {
    // Reads the switch.
    static ReinitTestHook from_env();

    void maybe_trigger(const core::SystemsState& state, const GameOptions& options, int tick,
                       bool pausing_allowed, DisplaySettings& staged, bool& rebuild_requested,
                       PauseService& pause);
    void maybe_write_result(const core::SystemsState& state, const ScaledWindow& window,
                            const GameOptions& options, bool& running);
};

}  // namespace quorlix::presentation
