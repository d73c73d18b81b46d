/*
 * Decodes an ILBM picture into a palette and one index byte per pixel. parse_pc1 first walks the
 * chunks, noting the header fields, the palette and where the body lies, and checks them together
 * only afterwards, so chunk order does not matter. It then unpacks the body if needed and merges
 * the bitplanes, each plane adding one bit to the pixel index.
 */
#include "formats/pc1.h"

#include <algorithm>

namespace quorlix::formats {
namespace {

constexpr std::uint64_t kMaxPixels = 16777216;
constexpr unsigned kMaxPlanes = 8;

bool id_is(const ByteView& v, std::uint64_t off, const char* id) {
    if (!v.has(off, 4)) return false;
    const ByteSpan stored = v.bytes(off, 4);
    return std::equal(stored.begin(), stored.end(), id);
}

// The file's colour bytes carry 6-bit VGA values in their top bits; widen them
// to 0-255 rounding to nearest.
std::uint8_t widen_vga(std::uint8_t c) {
    // Adding 31, just under half of 63, does the rounding: 0x80 holds 32, and (8160 + 31) / 63
    // gives 130. The low two bits of the byte are ignored.
    return static_cast<std::uint8_t>(((c >> 2) * 255 + 31) / 63);
}

}  // namespace

Pc1Image parse_pc1(ByteSpan data) {
    const ByteView view(data);
    if (!id_is(view, 0, "FORM") || data.size() < 12) throw Pc1Error("not an IFF file");
    if (!id_is(view, 8, "ILBM")) throw Pc1Error("expected ILBM subtype");
    if (data.size() < 20) throw Pc1Error("no CMAP chunk");

    Pc1Image image;
    unsigned planes = 0;
    unsigned compression = 0;
    bool have_body = false;
    ByteSpan body;
    for (std::uint64_t chunk = 12; view.has(chunk, 8);) {
        const std::uint64_t start = chunk + 8;
        const std::uint64_t len = view.u32be(chunk + 4);
        const std::uint64_t present = std::min<std::uint64_t>(len, data.size() - start);
        if (id_is(view, chunk, "BMHD")) {
            // The declared length must cover a full header, but only the bytes up to offset 10 are
            // read, so 11 present ones suffice.
            if (len < 20 || present < 11) throw Pc1Error("BMHD too small or truncated");
            image.width = view.u16be(start);
            image.height = view.u16be(start + 2);
            planes = view.u8(start + 8);
            compression = view.u8(start + 10);
        } else if (id_is(view, chunk, "CMAP")) {
            image.palette.clear();
            const ByteSpan rgb = view.bytes(start, present);
            // An incomplete triple at the end is dropped: 8 bytes give two colours.
            for (std::size_t i = 0; i + 3 <= rgb.size(); i += 3) {
                image.palette.push_back({widen_vga(rgb[i]), widen_vga(rgb[i + 1]), widen_vga(rgb[i + 2])});
            }
        } else if (id_is(view, chunk, "BODY")) {
            body = view.bytes(start, present);
            have_body = true;
        }
        // Steps by the declared length, not the present one, so a chunk cut off by the end of the
        // file also ends the loop.
        chunk = start + len + (len & 1);
    }

    if (image.palette.empty()) throw Pc1Error("no CMAP chunk");
    if (!have_body) throw Pc1Error("no BODY chunk");
    // Fields still at their initial 0 also reveal that no BMHD chunk was met.
    if (image.width == 0 || image.height == 0 || planes == 0) throw Pc1Error("BMHD missing or incomplete");
    // Plane k becomes bit k of a one-byte index, so eight is the most that fit.
    if (planes > kMaxPlanes) throw Pc1Error("too many bitplanes");
    const std::uint64_t w = image.width;
    const std::uint64_t h = image.height;
    if (w * h > kMaxPixels) throw Pc1Error("image dimensions too large");

    const std::uint64_t row = (w + 7) / 8;
    const auto expected = static_cast<std::size_t>(row * h * planes);
    // Plane bytes the body lacks read as 0: the rows below stop where the data does.
    Bytes unpacked;
    // Compression values other than 1 are read as raw plane bytes.
    ByteSpan plane_data = body.first(std::min(body.size(), expected));
    if (compression == 1) {
        unpacked = packbits_decompress(body, expected);
        plane_data = unpacked;
    }

    // The zero fill matters: the planes are ORed into it, and pixels without data keep it.
    image.pixels.assign(static_cast<std::size_t>(w * h), 0);
    const std::size_t group = static_cast<std::size_t>(row) * planes;  // one picture row of all planes
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* dst = image.pixels.data() + y * w;
        for (unsigned k = 0; k < planes; ++k) {
            const std::size_t off = y * group + k * static_cast<std::size_t>(row);
            if (off >= plane_data.size()) break;
            const std::size_t bytes =
                std::min<std::size_t>(static_cast<std::size_t>(row), plane_data.size() - off);
            const std::uint8_t* src = plane_data.data() + off;
            for (std::size_t bx = 0; bx < bytes; ++bx) {
                const std::uint8_t b = src[bx];
                if (b == 0) continue;
                const std::size_t x0 = bx * 8;
                // Leaves out the padding bits of the last byte: at width 321, byte 40 supplies one
                // pixel. Without this the write would run into the next line.
                const std::size_t count = std::min<std::size_t>(8, w - x0);
                for (std::size_t i = 0; i < count; ++i) {
                    // The top bit is the leftmost pixel. A pixel set in planes 0 and 2 alone gets
                    // index 5.
                    dst[x0 + i] = static_cast<std::uint8_t>(dst[x0 + i] | (((b >> (7 - i)) & 1U) << k));
                }
            }
        }
    }
    return image;
}

}  // namespace quorlix::formats
