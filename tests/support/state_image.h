// The game state as bytes, field by field and without padding, so that two
// runs can be compared tick by tick byte for byte. The presentation's own
// drawing positions between two ticks (the `smooth` records) are left out.
#pragma once

#include <string>

#include "core/state.h"

namespace quorlix::test {

std::string state_image(const core::SystemsState& state);

}  // namespace quorlix::test
