// Valid inputs for each fuzz target, written by the test encoders: the
// fuzzer's starting corpus and a smoke check for every harness.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorlix::test {

std::map<std::string, std::vector<std::vector<std::uint8_t>>> fuzz_seeds();

}  // namespace quorlix::test
