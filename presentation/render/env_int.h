// Whole-number developer switches read from the environment.
#pragma once

namespace quorlix::presentation {

// The text as an int, or `fallback` when it is null or empty, has no digits,
// overflows a long, has anything but spaces, tabs, line feeds or carriage
// returns after the digits, or does not fit in an int. Leading white space
// and a sign are accepted.
int parse_env_int(const char* text, int fallback);

// `parse_env_int` of the variable's value (unset gives the fallback).
int env_int(const char* name, int fallback);

}  // namespace quorlix::presentation
