// MAT sprite sheets, their PackBits packing, and the shared picture types.
//
// Sheet (big-endian):
// | offset | size | field                          |
// |--------|------|--------------------------------|
// | 0      | 2    | sprite count N                 |
// | 2      | ...  | N sprite records               |
//
// Sprite record, R = (W + 7) / 8 bytes per plane row, P = R x H:
// | offset | size | field                                            |
// |--------|------|--------------------------------------------------|
// | 0      | 2    | width W (1-2048)                                 |
// | 2      | 2    | height H (1-2048)                                |
// | 4      | 2    | packed size K (not used by the font sheet)       |
// | 6      | ...  | font sheet: P bytes, one plane                   |
// |        |      | K = 0: 5P bytes, planes 0-3 then the mask plane  |
// |        |      | K > 0: K bytes of PackBits that unpack to 5P     |
//
// The font sheet is the one whose name, upper-cased, contains "CHARSET1".
// PackBits control byte n: 0-127 copy n + 1 bytes, 128 no operation,
// 129-255 repeat the next byte 257 - n times.
//
// Nothing here throws for bad data: a damaged sheet ends early with the sprites
// read so far, and plane bytes that are missing read as 0. A record that takes
// the sheet's declared pixels (the sum of W x H) beyond 16M ends it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bytes.h"

namespace quorlix::formats {

// One palette colour; palettes are applied only when something is drawn.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
};

// One unpacked pixel; a transparent pixel is always {0, 0}.
struct IndexedPixel {
    std::uint8_t index = 0;   // palette index 0-15
    std::uint8_t opaque = 0;  // 1 = drawn

    bool operator==(const IndexedPixel&) const = default;
};

// Values of `Sprite::kind`.
inline constexpr std::uint32_t kSpriteFivePlanes = 0;  // four colour planes and a mask plane
inline constexpr std::uint32_t kSpriteGlyph = 1;       // one plane, opaque pixels in colour 15

struct Sprite {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t kind = kSpriteFivePlanes;
    // Planes of `height` rows of (width + 7) / 8 bytes, bit 7 the leftmost
    // pixel. May be shorter than the layout needs; missing bytes read as 0.
    Bytes planes;

    // width x height pixels, row by row from the top-left.
    std::vector<IndexedPixel> decode_indexed() const;
};

// Unpacks at most `expected` bytes; stops early (shorter output) when the
// input runs out.
Bytes packbits_decompress(ByteSpan packed, std::size_t expected);

class MatFile {
public:
    MatFile(ByteSpan data, const std::string& name);

    std::vector<Sprite> sprites;
};

// A missing archive member (no bytes) gives no sprites.
std::vector<Sprite> load_mat_sprites(ByteSpan data, const std::string& name);

}  // namespace quorlix::formats
