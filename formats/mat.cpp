/*
 * Reads sprite sheets into Sprite records that keep their bit planes, and turns those planes into
 * pixels on request. MatFile walks the records one after another, since a record's position is
 * known only once the stored size of the one before it is. The sheet's name selects between
 * one-plane glyphs and five-plane sprites, whose planes are stored plain or go through
 * packbits_decompress. Short plane data is kept as it is, and decode_indexed fills the gaps with
 * zeros.
 */
#include "formats/mat.h"

#include <algorithm>
#include <cctype>

namespace quorlix::formats {
namespace {

constexpr std::uint16_t kMaxSide = 2048;
// Short PackBits data or a cut sheet decodes as zeros, so a record can declare
// far more pixels than its bytes carry; the declared total bounds the work a
// sheet may ask for, on the order of the largest picture.
constexpr std::uint64_t kMaxSheetPixels = 16777216;
constexpr std::uint64_t kRecordHeader = 6;

// The match may fall anywhere in the name, so a path or extension around it does no harm.
bool is_font_sheet(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find("CHARSET1") != std::string::npos;
}

std::uint64_t row_bytes(std::uint16_t width) {
    return (static_cast<std::uint64_t>(width) + 7) / 8;
}

// The bytes [off, off + len) of the sheet, cut at its end.
Bytes take_cut(ByteSpan data, std::uint64_t off, std::uint64_t len) {
    // This test also keeps the subtraction below from wrapping when off lies past the end.
    if (off >= data.size()) return {};
    const std::uint64_t n = std::min<std::uint64_t>(len, data.size() - off);
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(off);
    return Bytes(first, first + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

Bytes packbits_decompress(ByteSpan packed, std::size_t expected) {
    Bytes out;
    // A PackBits byte yields at most 64 output bytes on average, so a huge
    // expected size with little input does not reserve memory it never uses.
    out.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(expected, static_cast<std::uint64_t>(packed.size()) * 64 + 128)));
    std::size_t in = 0;
    while (out.size() < expected && in < packed.size()) {
        const std::uint8_t n = packed[in++];
        const std::size_t room = expected - out.size();
        if (n < 128) {
            // Two limits apply: the input left and the output still wanted. Control byte 2 asks
            // for 3 bytes; with 2 left and room for 1, present is 2 and count is 1, and the input
            // still advances by 2.
            const std::size_t present = std::min<std::size_t>(std::size_t{n} + 1, packed.size() - in);
            const std::size_t count = std::min(present, room);
            out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(in),
                       packed.begin() + static_cast<std::ptrdiff_t>(in + count));
            in += present;
        } else if (n > 128) {
            // A repeat whose value byte is missing adds nothing.
            if (in >= packed.size()) break;
            const std::uint8_t value = packed[in++];
            // Control byte 254 gives 257 - 254 = 3 copies, fewer if the room runs out. 128 matches
            // neither branch and just uses up its own byte.
            out.insert(out.end(), std::min<std::size_t>(257 - std::size_t{n}, room), value);
        }
    }
    return out;
}

std::vector<IndexedPixel> Sprite::decode_indexed() const {
    const std::size_t w = width;
    const std::size_t h = height;
    const std::size_t row = static_cast<std::size_t>(row_bytes(width));
    const std::size_t plane = row * h;
    // Elements start as {0, 0}, so the loops below write opaque pixels only and skip the rest.
    std::vector<IndexedPixel> out(w * h);
    const std::size_t have = planes.size();
    // Stands in for missing plane bytes; indexing planes directly would read out of range on a cut
    // sheet.
    auto byte_at = [&](std::size_t off) -> std::uint8_t { return off < have ? planes[off] : 0; };

    for (std::size_t y = 0; y < h; ++y) {
        IndexedPixel* dst = out.data() + y * w;
        for (std::size_t bx = 0; bx < row; ++bx) {
            const std::size_t off = y * row + bx;
            const std::size_t x0 = bx * 8;
            // The last byte of a row may be partly padding: at width 10 a row has 2 bytes, and the
            // second covers only x 8 and 9.
            const std::size_t count = std::min<std::size_t>(8, w - x0);
            if (kind == kSpriteGlyph) {
                const std::uint8_t bits = byte_at(off);
                for (std::size_t i = 0; i < count; ++i) {
                    if ((bits >> (7 - i)) & 1) dst[x0 + i] = {15, 1};
                }
                continue;
            }
            // The mask follows the four colour planes: a 10 x 3 sprite has planes of 6 bytes, so
            // its mask starts at byte 24.
            const std::uint8_t mask = byte_at(4 * plane + off);
            if (mask == 0) continue;
            const std::uint8_t p0 = byte_at(off);
            const std::uint8_t p1 = byte_at(plane + off);
            const std::uint8_t p2 = byte_at(2 * plane + off);
            const std::uint8_t p3 = byte_at(3 * plane + off);
            for (std::size_t i = 0; i < count; ++i) {
                const int bit = 7 - static_cast<int>(i);
                if (((mask >> bit) & 1) == 0) continue;
                // Plane 0 holds the lowest bit of the index: bits set in planes 0 and 2 alone give
                // 1 + 4 = 5.
                const int index = ((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) | (((p2 >> bit) & 1) << 2) |
                                  (((p3 >> bit) & 1) << 3);
                dst[x0 + i] = {static_cast<std::uint8_t>(index), 1};
            }
        }
    }
    return out;
}

MatFile::MatFile(ByteSpan data, const std::string& name) {
    const ByteView view(data);
    if (!view.has(0, 2)) return;
    const std::uint16_t count = view.u16be(0);
    const bool font = is_font_sheet(name);
    std::uint64_t off = 2;
    std::uint64_t declared = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        if (!view.has(off, kRecordHeader)) break;
        Sprite s;
        s.width = view.u16be(off);
        s.height = view.u16be(off + 2);
        // A bad size ends the sheet, because without it the start of the next record cannot be
        // worked out.
        if (s.width == 0 || s.width > kMaxSide || s.height == 0 || s.height > kMaxSide) break;
        declared += std::uint64_t{s.width} * s.height;
        // Tested before any plane bytes are copied. Four sprites of 2048 x 2048 reach the limit
        // exactly and pass; one more pixel ends the sheet.
        if (declared > kMaxSheetPixels) break;
        const std::uint64_t plane = row_bytes(s.width) * s.height;
        const std::uint64_t body = off + kRecordHeader;
        std::uint64_t stored = 0;
        if (font) {
            s.kind = kSpriteGlyph;
            stored = plane;
            s.planes = take_cut(data, body, stored);
        } else {
            s.kind = kSpriteFivePlanes;
            const std::uint16_t packed = view.u16be(off + 4);
            if (packed == 0) {
                stored = 5 * plane;
                s.planes = take_cut(data, body, stored);
            } else {
                // The step to the next record uses the packed size, not the 5 * plane bytes that
                // come out.
                stored = packed;
                s.planes =
                    packbits_decompress(take_cut(data, body, stored), static_cast<std::size_t>(5 * plane));
            }
        }
        sprites.push_back(std::move(s));
        // Advances by the full stored size even if the bytes were cut short; off then lies past
        // the data and the header check ends the loop, with the cut sprite kept.
        off = body + stored;
    }
}

std::vector<Sprite> load_mat_sprites(ByteSpan data, const std::string& name) {
    // The list is moved out of the temporary MatFile, not copied.
    return MatFile(data, name).sprites;
}

}  // namespace quorlix::formats
