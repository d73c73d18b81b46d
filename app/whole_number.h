// Whole numbers typed by the player: on the command line, in play.json and in
// environment switches.
#pragma once

#include <string>

namespace quorlix::app {

// What may follow the digits: any `isspace` character, or only spaces, tabs,
// line feeds and carriage returns.
enum class TrailingSpace { Any, Plain };

// Base-10 with optional leading white space and sign. Accepted only when a
// digit was read, nothing but white space follows and the value fits a signed
// 32-bit int; `out` is left alone otherwise.
bool parse_whole_number(const std::string& text, int& out, TrailingSpace trailing = TrailingSpace::Any);

}  // namespace quorlix::app
