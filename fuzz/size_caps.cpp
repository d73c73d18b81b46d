/*
 * Works out how many pixels an input declares without decoding any picture or glyph. The PC1 walk
 * and the font lookup read the raw bytes and test each range against the input's end first, while
 * the sheet count adds up sprites that are already loaded. A target compares the result with its
 * cap before it starts the costly work.
 */
#include "fuzz/size_caps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/bytes.h"

namespace quorlix::fuzz {

std::uint64_t pc1_declared_pixels(std::span<const std::uint8_t> data) {
    const formats::ByteView view(data);
    constexpr std::uint8_t kBmhd[] = {'B', 'M', 'H', 'D'};
    std::uint64_t pixels = 0;
    // Starts past the 12-byte IFF FORM header, whose contents are not checked here, and ends once
    // fewer than 8 bytes remain for a chunk's id and length.
    for (std::uint64_t chunk = 12; view.has(chunk, 8);) {
        const std::uint64_t len = view.u32be(chunk + 4);
        const formats::ByteSpan id = view.bytes(chunk, 4);
        if (std::equal(id.begin(), id.end(), kBmhd)) {
            // The reader refuses a short header chunk right there.
            if (len < 20 || !view.has(chunk + 8, 11)) return 0;
            pixels = std::uint64_t{view.u16be(chunk + 8)} * view.u16be(chunk + 10);
        }
        // An odd-length chunk is followed by a pad byte: length 11 advances 8 + 11 + 1 = 20. The
        // 64-bit sum keeps a length near 2^32 from wrapping back into the input.
        chunk += 8 + len + (len & 1);
    }
    return pixels;
}

bool pc1_within_cap(std::span<const std::uint8_t> data) {
    const std::uint64_t pixels = pc1_declared_pixels(data);
    // So 65536 pixels pass, 65537 to 16777216 are skipped, and 16777217 passes again for the
    // reader to refuse.
    return pixels <= kFuzzPixels || pixels > kPc1ReaderPixels;
}

std::uint64_t font_box_pixels(std::span<const std::uint8_t> data, float scale) {
    const formats::ByteView view(data);
    if (!view.has(0, 12)) return 0;
    // A collection's first font, as the loader takes it.
    std::uint64_t dir = 0;
    if (view.u32be(0) == 0x74746366U) {  // "ttcf"
        if (!view.has(12, 4)) return 0;
        dir = view.u32be(12);
        if (!view.has(dir, 12)) return 0;
    }
    const std::uint64_t tables = view.u16be(dir + 4);
    for (std::uint64_t i = 0; i < tables; ++i) {
        const std::uint64_t record = dir + 12 + 16 * i;
        if (!view.has(record, 16)) return 0;
        if (view.u32be(record) != 0x68656164U) continue;  // "head"
        const std::uint64_t head = view.u32be(record + 8);
        if (!view.has(head, 44)) return 0;
        // Bytes 36 to 43 of "head" hold xMin, yMin, xMax and yMax. A box from -100 to 900 across
        // and -200 to 800 up, at scale 0.5, counts 500 x 500 = 250000 pixels.
        const double width = (static_cast<double>(view.i16be(head + 40)) - view.i16be(head + 36)) * scale;
        const double height = (static_cast<double>(view.i16be(head + 42)) - view.i16be(head + 38)) * scale;
        // Absolute values make an inverted box count by its extent. The clamp below is needed
        // because converting a double too large for 64 bits is undefined.
        const double pixels = std::fabs(width) * std::fabs(height);
        return pixels >= 1e18 ? std::numeric_limits<std::uint64_t>::max()
                              : static_cast<std::uint64_t>(pixels);
    }
    return 0;
}

std::uint64_t mat_declared_pixels(const std::vector<formats::Sprite>& sprites) {
    std::uint64_t pixels = 0;
    for (const formats::Sprite& sprite : sprites) pixels += std::uint64_t{sprite.width} * sprite.height;
    return pixels;
}

}  // namespace quorlix::fuzz
