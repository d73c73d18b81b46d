// The program's version and the text that tells which build is running.
#pragma once

#include <string>

namespace quorlix::app {

inline constexpr const char* kVersion = "0.9.11";

// The source revision and the build's date and time, fixed when this program
// was built.
std::string build_identification();

}  // namespace quorlix::app
