// Test-side packers matching the game's LZSS and SQZ (LZW) unpackers.
#pragma once

#include <cstdint>
#include <vector>

namespace quorlix::test {

// Packs `plain` as an LZSS member (big-endian size header + token stream),
// using greedy matches from the 256-byte window.
std::vector<std::uint8_t> lzss_pack(const std::vector<std::uint8_t>& plain);

// Packs `plain` as a TUSK.SQZ file: header, then LZW codes under the
// unpacker's width rule. `reset_every` > 0 emits a reset code after that
// many codes, to exercise the reset path.
std::vector<std::uint8_t> sqz_pack(const std::vector<std::uint8_t>& plain, int reset_every = 0);

}  // namespace quorlix::test
