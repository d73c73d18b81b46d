#include "presentation/input/replay.h"

#include <string_view>

#include "fuzz/fuzz_target.h"

// The replay reader skips what it cannot use and never throws.
QUORLIX_FUZZ_TARGET(replay) {
    quorlix::presentation::InputReplay replay;
    replay.load_text(std::string_view(reinterpret_cast<const char*>(data), size));
    replay.at(replay.last_frame);
}
