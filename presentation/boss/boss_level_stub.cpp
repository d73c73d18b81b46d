// Stand-in until the boss fights are built: a boss level counts as won.
#include "presentation/boss/boss_level.h"

namespace quorlix::presentation {

std::uint32_t run_boss_level(GameOptions&, int, CarriedState&, Pipeline&) {
    return boss_result::kAdvance;
}

}  // namespace quorlix::presentation
