// A picture's bytes as a plain byte vector, for the frames and images the
// tests build from an upscaler's output.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorlix::test {

inline std::vector<std::uint8_t> byte_copy(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace quorlix::test
