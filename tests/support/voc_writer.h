// Writes VOC (Creative Voice) files.
//
//   Bytes file = voc_file({voc_sound_block(0x83, samples)});   // 8000 Hz
//
// Blocks are written as given, then the type-0 terminator.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

// Any block: type, 24-bit length of the body, body.
Bytes voc_block(std::uint8_t type, std::span<const std::uint8_t> body);
// A type-1 sound-data block.
Bytes voc_sound_block(std::uint8_t time_constant, std::span<const std::uint8_t> samples,
                      std::uint8_t pack = 0);

// The 26-byte header (first block at 26, the right check word) and the blocks.
Bytes voc_file(const std::vector<Bytes>& blocks, std::uint16_t version = 0x010A, bool terminator = true);

}  // namespace quorlix::test
