// Writes input recordings the way the level loop records them: one JSON line
// per change of an input, time = frame x 55.
//
//   Bytes rec = replay_file({{1, "left", true}, {4, "left", false}});
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

struct ReplayEvent {
    std::int64_t frame = 0;
    std::string key;  // "left", "right", "up", "down", "attack" (any text for damaged files)
    bool pressed = true;
};

// One line, the time and action texts as given (for malformed lines too).
std::string replay_line(std::string_view time_ms, std::string_view key, std::string_view action);

// The events in the order given, each at its frame x 55.
Bytes replay_file(const std::vector<ReplayEvent>& events);

}  // namespace quorlix::test
