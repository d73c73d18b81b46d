// Whole-number developer switches read from the environment.
#pragma once

namespace quorlix::presentation {

// The text as an int (the shared rule of formats/whole_number.h), or
// `fallback` when it is null or no whole number.
int parse_env_int(const char* text, int fallback);

}  // namespace quorlix::presentation
