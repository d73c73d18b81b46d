// A boss fight (display levels 2, 4 and 6).
#pragma once

#include <cstdint>

#include "presentation/game_options.h"
#include "presentation/level/game_sequence.h"
#include "presentation/level/pipeline.h"

namespace quorlix::presentation {

// Plays the fight of internal level 2, 4 or 6 and returns a `boss_result`
// word; `carried` goes in and comes back with the player's lives and score.
std::uint32_t run_boss_level(GameOptions& options, int internal, CarriedState& carried, Pipeline& pipe);

}  // namespace quorlix::presentation
