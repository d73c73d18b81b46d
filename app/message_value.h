// Values echoed back in start-up messages. A value comes from the command
// line or play.json and may be huge or hold control characters; a message
// line must stay one short line of plain text whatever it holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlix::app {

inline constexpr std::size_t kShownValueBytes = 64;

// At most the value's first 64 bytes (cut before a UTF-8 character that
// would not fit whole), each control character as an escape (\n, \r, \t,
// else \xNN), and "..." after a cut.
std::string shown_value(std::string_view value);

}  // namespace quorlix::app
