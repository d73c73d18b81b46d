// Unpacking of TUSK.SQZ, the LZW-packed executable some copies carry.
//
// | offset | size | field                                            |
// |--------|------|--------------------------------------------------|
// | 0      | 1    | low nibble: bits 16-19 of the output size        |
// | 1      | 1    | high nibble: method, must be 1                   |
// | 2      | 2    | bits 0-15 of the output size, little-endian      |
// | 4      | rest | LZW codes, 9 to 12 bits, most significant first  |
//
// Codes 0-255 are literals, 256 and 257 reset the dictionary, 258 and up are
// dictionary strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "formats/bytes.h"

namespace quorlix::formats {

class SqzError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Declared output size of an SQZ header (0 when the header is too short).
std::uint32_t sqz_declared_size(ByteSpan data);

// Returns exactly the declared number of bytes, or throws SqzError.
Bytes unsqz(ByteSpan data);

}  // namespace quorlix::formats
