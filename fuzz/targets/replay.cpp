#include "presentation/input/replay.h"

#include <algorithm>
#include <string_view>

#include "fuzz/fuzz_target.h"

// The replay reader skips what it cannot use and never throws; every line it
// reads is an event or a skipped line, and the first skipped one has a reason.
QUORLIX_FUZZ_TARGET(replay) {
    quorlix::presentation::InputReplay replay;
    replay.load_text(std::string_view(reinterpret_cast<const char*>(data), size));
    replay.at(replay.last_frame);
    const quorlix::presentation::SkippedLines& skipped = replay.skipped;
    std::size_t events = 0;
    for (const auto& [frame, list] : replay.events) events += list.size();
    const std::size_t lines = static_cast<std::size_t>(std::count(data, data + size, '\n')) + 1;
    if (events + skipped.count > lines || skipped.first_line > lines ||
        (skipped.count == 0) != (skipped.first_line == 0) ||
        (skipped.count == 0) != skipped.first_reason.empty())
        __builtin_trap();
}
