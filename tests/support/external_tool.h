// Running the Debian tools that tests compare the decoders against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorlix::test {

// True when `name` is a program on the PATH.
bool have_tool(const std::string& name);

// Runs a shell command line; returns its exit status (-1 when it could not run).
int run_shell(const std::string& command);

// Single-quotes a path for a shell command line.
std::string shell_quote(const std::filesystem::path& path);


}  // namespace quorlix::test
