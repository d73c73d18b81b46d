// What this build of the program is: its version, the source revision and
// time it was built from, the platform and processor it was compiled for and
// the optional features compiled in. The version line and the About screen
// read them.
#pragma once

#include <string>
#include <vector>

namespace quorlix::presentation {

inline constexpr const char* kVersion = "0.9.11";

// "rev <revision>, built <date> <time>", fixed when this program was built.
std::string build_identification();

// The operating system the program was compiled for ("Linux", "macOS",
// "Windows", ...); "unknown" for one it cannot name.
std::string build_platform();

// The processor architecture ("x86-64", "arm64", ...); empty when unknown.
std::string build_architecture();

// The optional features compiled in, in a fixed order.
std::vector<std::string> build_features();

}  // namespace quorlix::presentation
