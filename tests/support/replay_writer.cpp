/*
 * Builds replay text line by line, then copies it into bytes.
 */
#include "tests/support/replay_writer.h"

namespace quorlix::test {

// Texts go in without JSON escaping, so a quote in key ends the string early.
std::string replay_line(std::string_view time_ms, std::string_view key, std::string_view action) {
    std::string out = "{\"time_ms\":";
    out += time_ms;
    out += ",\"key\":\"";
    out += key;
    out += "\",\"action\":\"";
    out += action;
    out += "\"}\n";
    return out;
}

Bytes replay_file(const std::vector<ReplayEvent>& events) {
    std::string text;
    for (const ReplayEvent& e : events) {
        // Frame 4 becomes time 220.
        text += replay_line(std::to_string(e.frame * 55), e.key, e.pressed ? "press" : "release");
    }
    return Bytes(text.begin(), text.end());
}

}  // namespace quorlix::test
