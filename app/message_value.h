// Values echoed back in start-up messages. A value comes from the command
// line or play.json and may be huge or hold control characters; a message
// line must stay one short line of plain text whatever it holds. Paths are
// the exception to the length: they are shown whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlix::app {

inline constexpr std::size_t kShownValueBytes = 64;
// Longer than any path the system opens, so every real path shows whole.
inline constexpr std::size_t kShownPathBytes = 4096;

// At most the value's first 64 bytes (cut before a UTF-8 character that
// would not fit whole), each control character as an escape (\n, \r, \t,
// else \xNN), and "..." after a cut.
std::string shown_value(std::string_view value);

// A path named in a message, escaped as above and cut only past
// kShownPathBytes: the file's name at its end is the part that helps.
std::string shown_path(std::string_view path);

}  // namespace quorlix::app
