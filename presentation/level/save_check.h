// The checks a save state must pass before it is written or applied. Saving
// and loading run the same checks, so a save that reports success always
// loads, and a damaged file is refused before any of it is used.
#pragma once

#include <optional>
#include <string>

#include "presentation/level/save_state.h"

namespace quorlix::presentation {

// What is wrong with the state, or none when it may be written and applied.
// Each saved word is checked against the range of its row in the save
// tables (systems/save_state.h):
//  - magic "QRSV", version 3; display level 1-7 whose `kOrder` entry is the
//    internal level, which must be a surface level;
//  - screen numbers 0-2999, score and next-life score 0 to 2^31 - 1;
//  - positions and drawn offsets within -32768..32767, the range the game's
//    own 16-bit arithmetic uses;
//  - table indices within their tables (walk frame 0-5, light cycle 0-31,
//    cave numbers -1..52, fireball direction 0-2), sprite numbers and
//    animation steps within 16 bits, entity types 1-39, flags 0 or 1;
//  - every other word within +-2^30, so no rule's arithmetic can overflow.
std::optional<std::string> save_state_problem(const SaveState& save);

}  // namespace quorlix::presentation
