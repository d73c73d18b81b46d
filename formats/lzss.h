// LZSS unpacking of the packed archive members (sprite sheets, pictures, songs).
//
// | offset | size | field                                   |
// |--------|------|-----------------------------------------|
// | 0      | 4    | output size N, unsigned, big-endian     |
// | 4      | rest | token bit stream, most significant first|
//
// Tokens: bit 0 + 8-bit literal, or bit 1 + 2-bit length code L + 8-bit
// distance code D, copying L + 2 bytes from ring position (write - D - 1) of a
// 256-byte zeroed window. Bits past the end of the input read as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "formats/bytes.h"

namespace quorlix::formats {

class LzssError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Largest output a member may declare.
inline constexpr std::uint32_t kLzssMaxOutput = 16777216;

// Returns exactly the declared number of bytes, or throws LzssError.
Bytes lzss_decompress(ByteSpan data);

}  // namespace quorlix::formats
