// Whole numbers typed by a person: every numeric "QUORLIX_" switch, the
// command line, play.json and the settings menu read them through this one
// parser.
//
// Accepted: base 10, optional leading white space and sign, at least one
// digit, then nothing but trailing white space; the value must fit a signed
// 32-bit int. " 12\t" is 12; "12abc", "", "2147483648" and a text holding a
// NUL are not numbers.
#pragma once

#include <optional>
#include <string_view>

namespace quorlix::formats {

// What may follow the digits: only spaces, tabs, line feeds and carriage
// returns (every environment switch and menu value), or any `isspace`
// character (the command line and play.json, which always allowed it).
enum class TrailingSpace { Plain, Any };

std::optional<int> parse_whole_number(std::string_view text, TrailingSpace trailing = TrailingSpace::Plain);

// The same into `out`, which is left alone when the text is no number.
bool parse_whole_number(std::string_view text, int& out, TrailingSpace trailing = TrailingSpace::Plain);

// The number at the start of the text, as the C library's strtol reads it:
// leading white space and a sign allowed, at least one digit, and whatever
// follows the digits ignored ("3abc" is 3). Outside the signed 32-bit range
// it is no number.
std::optional<int> parse_leading_whole_number(std::string_view text);

}  // namespace quorlix::formats
