// Stand-in until the display re-initialisation self-test is built: the
// switch is not read and nothing is triggered.
#include "presentation/diagnostics/reinit_test.h"

namespace quorlix::presentation {

ReinitTestHook ReinitTestHook::from_env() {
    return {};
}

void ReinitTestHook::maybe_trigger(const core::SystemsState&, const GameOptions&, int, bool, DisplaySettings&,
                                   bool&, PauseService&) {}

void ReinitTestHook::maybe_write_result(const core::SystemsState&, const ScaledWindow&, const GameOptions&,
                                        bool&) {}

}  // namespace quorlix::presentation
