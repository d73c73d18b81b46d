#include "fuzz/size_caps.h"

#include <algorithm>

#include "formats/bytes.h"

namespace quorlix::fuzz {

std::uint64_t pc1_declared_pixels(std::span<const std::uint8_t> data) {
    const formats::ByteView view(data);
    constexpr std::uint8_t kBmhd[] = {'B', 'M', 'H', 'D'};
    std::uint64_t pixels = 0;
    for (std::uint64_t chunk = 12; view.has(chunk, 8);) {
        const std::uint64_t len = view.u32be(chunk + 4);
        const formats::ByteSpan id = view.bytes(chunk, 4);
        if (std::equal(id.begin(), id.end(), kBmhd)) {
            // The reader refuses a short header chunk right there.
            if (len < 20 || !view.has(chunk + 8, 11)) return 0;
            pixels = std::uint64_t{view.u16be(chunk + 8)} * view.u16be(chunk + 10);
        }
        chunk += 8 + len + (len & 1);
    }
    return pixels;
}

bool pc1_within_cap(std::span<const std::uint8_t> data) {
    const std::uint64_t pixels = pc1_declared_pixels(data);
    return pixels <= kFuzzPixels || pixels > kPc1ReaderPixels;
}

std::uint64_t mat_declared_pixels(const std::vector<formats::Sprite>& sprites) {
    std::uint64_t pixels = 0;
    for (const formats::Sprite& sprite : sprites) pixels += std::uint64_t{sprite.width} * sprite.height;
    return pixels;
}

}  // namespace quorlix::fuzz
