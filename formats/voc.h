// VOC samples: Creative Voice files. Only the plain sound-data blocks are taken.
//
// Header (little-endian):
// | offset | size | field                                             |
// |--------|------|---------------------------------------------------|
// | 0      | 19   | "Creative Voice File" (byte 19 plays no part)      |
// | 20     | 2    | offset of the first data block                    |
// | 22     | 2    | version                                           |
// | 24     | 2    | check word: 0x1233 - version (mod 65536)          |
//
// Block: type (1 byte, 0 ends the file), length L (3 bytes), L body bytes.
// Type-1 body: time constant T, pack byte, then the samples; the rate is
// 1000000 / (256 - T).
//
// Only the header can fail (VocError, a std::runtime_error whose message
// starts "voc: "); damage after it yields whatever sound data is present.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "formats/bytes.h"

namespace quorlix::formats {

class VocError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct VocAudio {
    std::int32_t rate = 0;  // samples per second
    std::int32_t pack = 0;  // the block's pack byte as stored (0: 8-bit unsigned)
    Bytes samples;
};

// One entry per sound-data block, in file order (possibly none).
std::vector<VocAudio> parse_voc(ByteSpan data);

}  // namespace quorlix::formats
