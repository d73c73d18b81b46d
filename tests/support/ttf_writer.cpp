/*
 * Builds a TrueType font in memory from a plain description, and finds directory entries in the
 * result. ttf_file drives the work: it turns the glyphs into glyf data with matching loca offsets,
 * adds the metric tables, a cmap and at most one kerning table, then sorts the tables by tag and
 * lays them out behind the directory. Parts, cmap and kerning name glyphs by their position in the
 * font's glyph list, so that order must stay in step with the indices. Table checksums are left at
 * zero.
 */
#include "tests/support/ttf_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tests/support/byte_writer.h"

namespace quorlix::test {
namespace {

struct Bounds {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// Takes the smallest box around the glyph's own points and, recursively, the boxes of its parts
// shifted by their offsets. A glyph with nothing to measure gives an all-zero box. The depth limit
// ends the recursion when composites refer to each other in a circle.
Bounds outline_bounds(const TtfFont& font, const TtfGlyph& glyph, int depth = 0) {
    if (depth > 8) return {};
    Bounds b{32767, 32767, -32768, -32768};
    bool any = false;
    auto add = [&](int x, int y) {
        b.x0 = std::min(b.x0, x);
        b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x);
        b.y1 = std::max(b.y1, y);
        any = true;
    };
    for (const auto& contour : glyph.contours) {
        for (const TtfPoint& p : contour) add(p.x, p.y);
    }
    for (const TtfGlyph::Part& part : glyph.parts) {
        if (part.glyph < 0 || part.glyph >= static_cast<int>(font.glyphs.size())) continue;
        const Bounds inner =
            outline_bounds(font, font.glyphs[static_cast<std::size_t>(part.glyph)], depth + 1);
        add(inner.x0 + part.dx, inner.y0 + part.dy);
        add(inner.x1 + part.dx, inner.y1 + part.dy);
    }
    return any ? b : Bounds{};
}

// An empty glyph, such as the space, gives no bytes, and ttf_file then writes two equal loca
// offsets for it. When parts are present they win: the contour count becomes 0xFFFF (-1, a
// composite) and the contours are not written, though they still widen the box.
Bytes glyph_data(const TtfFont& font, const TtfGlyph& glyph) {
    if (glyph.contours.empty() && glyph.parts.empty()) return {};
    const Bounds b = outline_bounds(font, glyph);
    ByteWriter w;
    w.u16be(glyph.parts.empty() ? glyph.contours.size() : 0xFFFFU);
    w.u16be(static_cast<std::uint16_t>(b.x0)).u16be(static_cast<std::uint16_t>(b.y0));
    w.u16be(static_cast<std::uint16_t>(b.x1)).u16be(static_cast<std::uint16_t>(b.y1));
    if (!glyph.parts.empty()) {
        for (std::size_t i = 0; i < glyph.parts.size(); ++i) {
            const TtfGlyph::Part& part = glyph.parts[i];
            // Bit 0x20 says that another part follows, so the last one must lack it: the two parts
            // of 'H' get flags 0x23 and 0x03. Bits 0x0001 and 0x0002 make the arguments 16-bit x
            // and y offsets.
            const std::uint32_t more = i + 1 < glyph.parts.size() ? 0x20 : 0;
            w.u16be(0x0001 | 0x0002 | more).u16be(static_cast<std::uint16_t>(part.glyph));
            w.u16be(static_cast<std::uint16_t>(part.dx)).u16be(static_cast<std::uint16_t>(part.dy));
        }
        return w.take();
    }
    int last = -1;
    for (const auto& contour : glyph.contours) {
        // The format stores each contour's last point index, counted across the whole glyph: two
        // rectangles give 3 and 7.
        last += static_cast<int>(contour.size());
        w.u16be(static_cast<std::uint16_t>(last));
    }
    w.u16be(0);  // no instructions
    for (const auto& contour : glyph.contours) {
        for (const TtfPoint& p : contour) w.u8(p.on_curve ? 1 : 0);  // 16-bit deltas on both axes
    }
    // All x deltas come before the y deltas, and the running position carries over from one
    // contour to the next. The rectangle (50, 0)-(450, 700) gives x deltas 50, 0, 400, 0 and y
    // deltas 0, 700, 0, -700.
    int x = 0;
    for (const auto& contour : glyph.contours) {
        for (const TtfPoint& p : contour) {
            w.u16be(static_cast<std::uint16_t>(p.x - x));
            x = p.x;
        }
    }
    int y = 0;
    for (const auto& contour : glyph.contours) {
        for (const TtfPoint& p : contour) {
            w.u16be(static_cast<std::uint16_t>(p.y - y));
            y = p.y;
        }
    }
    return w.take();
}

// Format 4 with one segment per mapped code point, then the closing 0xFFFF.
Bytes cmap_table(const std::map<int, int>& cmap) {
    std::vector<std::pair<int, int>> segments(cmap.begin(), cmap.end());
    segments.emplace_back(0xFFFF, 0);
    const auto count = static_cast<std::uint32_t>(segments.size());
    // Ends as the largest power of two not above the segment count, with its exponent in selector.
    // The sample font's 9 segments give 8 and 3, hence a search range of 16 and a range shift of
    // 2.
    std::uint32_t power = 1;
    std::uint32_t selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    ByteWriter sub;
    sub.u16be(4).u16be(16 + 8 * count).u16be(0);
    sub.u16be(2 * count).u16be(2 * power).u16be(selector).u16be(2 * count - 2 * power);
    for (const auto& s : segments) sub.u16be(static_cast<std::uint32_t>(s.first));
    sub.u16be(0);
    for (const auto& s : segments) sub.u16be(static_cast<std::uint32_t>(s.first));
    for (const auto& s : segments) {
        // A reader adds this delta to the code point modulo 65536: 'S' (83) mapped to glyph 2
        // stores 65455. The closing segment's 1 takes 0xFFFF to glyph 0.
        sub.u16be(s.first == 0xFFFF ? 1U : static_cast<std::uint32_t>(s.second - s.first) & 0xFFFFU);
    }
    for (std::size_t i = 0; i < segments.size(); ++i) sub.u16be(0);
    ByteWriter w;
    w.u16be(0).u16be(1).u16be(3).u16be(1).u32be(12).bytes(sub.data());
    return w.take();
}

// Pairs are sorted by left, then right glyph, the order a binary search over a format 0 table
// needs. The length covers 14 header bytes and 6 per pair, so one pair gives 20.
Bytes kern_table(std::vector<TtfKernPair> pairs) {
    std::sort(pairs.begin(), pairs.end(), [](const TtfKernPair& a, const TtfKernPair& b) {
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
    const auto n = static_cast<std::uint32_t>(pairs.size());
    ByteWriter w;
    w.u16be(0).u16be(1);                         // version, one subtable
    w.u16be(0).u16be(14 + 6 * n).u16be(0x0001);  // horizontal, format 0
    w.u16be(n).u16be(6).u16be(0).u16be(0);       // search fields unused by the reader
    for (const TtfKernPair& p : pairs) {
        w.u16be(static_cast<std::uint32_t>(p.left)).u16be(static_cast<std::uint32_t>(p.right));
        w.u16be(static_cast<std::uint16_t>(p.adjust));
    }
    return w.take();
}

// One pair-adjustment lookup (format 1, x advance of the first glyph only)
// with an empty script and feature list.
Bytes gpos_table(std::vector<TtfKernPair> pairs) {
    std::sort(pairs.begin(), pairs.end(), [](const TtfKernPair& a, const TtfKernPair& b) {
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
    std::vector<int> lefts;
    for (const TtfKernPair& p : pairs) {
        // Comparing with the last entry is enough to drop repeats because the pairs are sorted.
        if (lefts.empty() || lefts.back() != p.left) lefts.push_back(p.left);
    }
    const auto sets = static_cast<std::uint32_t>(lefts.size());
    ByteWriter sub;  // offsets relative to the subtable
    const std::uint32_t sets_at = 10 + 2 * sets;
    sub.u16be(1).u16be(0).u16be(4).u16be(0).u16be(sets);
    // Offsets are written before the sets, so the set sizes are worked out in advance: 2 bytes for
    // the count and 4 per pair. With one pair the set starts at 12 and the coverage table at 18.
    std::uint32_t at = sets_at;
    for (const int left : lefts) {
        sub.u16be(at);
        const auto n = static_cast<std::uint32_t>(std::count_if(
            pairs.begin(), pairs.end(), [left](const TtfKernPair& p) { return p.left == left; }));
        at += 2 + 4 * n;
    }
    for (const int left : lefts) {
        ByteWriter set;
        std::uint32_t n = 0;
        for (const TtfKernPair& p : pairs) {
            if (p.left != left) continue;
            set.u16be(static_cast<std::uint32_t>(p.right)).u16be(static_cast<std::uint16_t>(p.adjust));
            ++n;
        }
        sub.u16be(n).bytes(set.data());
    }
    const auto coverage = static_cast<std::uint32_t>(sub.size());
    sub.u16be(1).u16be(sets);
    for (const int left : lefts) sub.u16be(static_cast<std::uint32_t>(left));
    Bytes subtable = sub.take();
    // The coverage offset was first written as 0 and is filled in now that the sets' total size is
    // known. The coverage glyphs stand in the same order as the sets, since a glyph's place there
    // selects its set.
    subtable[2] = static_cast<std::uint8_t>(coverage >> 8);
    subtable[3] = static_cast<std::uint8_t>(coverage);

    ByteWriter w;
    w.u16be(1).u16be(0).u16be(10).u16be(12).u16be(14);  // script list, feature list, lookup list
    w.u16be(0).u16be(0);                                // no scripts, no features
    w.u16be(1).u16be(4);                                // one lookup, 4 bytes into the list
    w.u16be(2).u16be(0).u16be(1).u16be(8);              // pair adjustment, one subtable 8 bytes in
    w.bytes(subtable);
    return w.take();
}

}  // namespace

std::vector<TtfPoint> ttf_rect(int x0, int y0, int x1, int y1) {
    return {{x0, y0, true}, {x0, y1, true}, {x1, y1, true}, {x1, y0, true}};
}

TtfFont sample_ttf_font(int s_height) {
    TtfFont font;
    auto glyph = [](std::vector<std::vector<TtfPoint>> contours, int advance) {
        TtfGlyph g;
        g.contours = std::move(contours);
        g.advance = advance;
        return g;
    };
    font.glyphs.push_back(glyph({ttf_rect(50, 0, 450, 700)}, 500));
    font.glyphs.push_back(glyph({}, 250));
    font.glyphs.push_back(glyph({ttf_rect(50, 0, 550, s_height)}, 600));
    font.glyphs.push_back(glyph({{{0, 0}, {300, 700}, {600, 0}}}, 600));
    font.glyphs.push_back(glyph({{{0, 700}, {600, 700}, {300, 0}}}, 600));
    font.glyphs.push_back(glyph({ttf_rect(100, 0, 200, 700)}, 300));
    font.glyphs.push_back(glyph({ttf_rect(100, 100, 500, 500)}, 600));
    TtfGlyph h;
    h.parts = {{5, 0, 0}, {5, 300, 0}};
    h.advance = 600;
    font.glyphs.push_back(h);
    font.glyphs.push_back(glyph({{{300, 0},
                                  {50, 0, false},
                                  {50, 250},
                                  {50, 500, false},
                                  {300, 500},
                                  {550, 500, false},
                                  {550, 250},
                                  {550, 0, false}}},
                                600));
    font.cmap = {{' ', 1}, {'S', 2}, {'A', 3}, {'V', 4}, {'I', 5}, {200, 6}, {'H', 7}, {'o', 8}};
    font.kerning = {{3, 4, -100}};
    return font;
}

Bytes ttf_file(const TtfFont& font) {
    const auto glyphs = static_cast<std::uint32_t>(font.glyphs.size());
    ByteWriter glyf;
    ByteWriter loca;
    for (const TtfGlyph& g : font.glyphs) {
        loca.u32be(static_cast<std::uint32_t>(glyf.size()));
        glyf.bytes(glyph_data(font, g));
        while (glyf.size() % 4 != 0) glyf.u8(0);
    }
    // One offset more than there are glyphs: a glyph's length is the difference between its offset
    // and the next.
    loca.u32be(static_cast<std::uint32_t>(glyf.size()));

    ByteWriter head;
    head.u32be(0x00010000).u32be(0x00010000).u32be(0).u32be(0x5F0F3CF5);
    head.u16be(0).u16be(1000).zeros(16);
    head.u16be(0).u16be(static_cast<std::uint16_t>(font.descender)).u16be(1000).u16be(font.ascender);
    head.u16be(0).u16be(8).u16be(2).u16be(1).u16be(0);  // long loca offsets

    int widest = 0;
    ByteWriter hmtx;
    for (const TtfGlyph& g : font.glyphs) {
        widest = std::max(widest, g.advance);
        hmtx.u16be(static_cast<std::uint32_t>(g.advance)).u16be(0);
    }
    ByteWriter hhea;
    hhea.u32be(0x00010000).u16be(static_cast<std::uint16_t>(font.ascender));
    hhea.u16be(static_cast<std::uint16_t>(font.descender)).u16be(0).u16be(static_cast<std::uint32_t>(widest));
    // As many metric records as glyphs, so none falls back on the last record's advance.
    hhea.zeros(22).u16be(glyphs);

    ByteWriter maxp;
    maxp.u32be(0x00005000).u16be(glyphs);

    std::vector<std::pair<std::string, Bytes>> tables = {
        {"cmap", cmap_table(font.cmap)}, {"glyf", glyf.take()}, {"head", head.take()}, {"hhea", hhea.take()},
        {"hmtx", hmtx.take()},           {"loca", loca.take()}, {"maxp", maxp.take()},
    };
    if (!font.kerning.empty()) {
        if (font.kerning_in_gpos) {
            tables.emplace_back("GPOS", gpos_table(font.kerning));
        } else {
            tables.emplace_back("kern", kern_table(font.kerning));
        }
    }
    // Readers may search the directory by tag, so it is in byte order, with "GPOS" ahead of the
    // lower-case tags.
    std::sort(tables.begin(), tables.end());

    const auto count = static_cast<std::uint32_t>(tables.size());
    ByteWriter out;
    out.u32be(0x00010000).u16be(count).u16be(0).u16be(0).u16be(0);
    // Data starts after the 12-byte header and 16 bytes per table: 8 tables give 140. Rounding
    // sizes up to 4 in this loop must match the padding in the next one, or the offsets go astray.
    std::uint32_t offset = 12 + 16 * count;
    for (const auto& [tag, data] : tables) {
        out.text(tag).u32be(0).u32be(offset).u32be(static_cast<std::uint32_t>(data.size()));
        offset += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
    }
    for (const auto& [tag, data] : tables) {
        out.bytes(data);
        while (out.size() % 4 != 0) out.u8(0);
    }
    return out.take();
}

std::size_t ttf_table_entry(const Bytes& file, std::string_view tag) {
    if (file.size() < 12) throw std::invalid_argument("ttf_table_entry: no font header");
    const std::size_t count = static_cast<std::size_t>(file[4]) << 8 | file[5];
    // The second test keeps the search inside a file that is cut short or whose table count is too
    // high.
    for (std::size_t i = 0; i < count && 12 + 16 * i + 16 <= file.size(); ++i) {
        const std::size_t entry = 12 + 16 * i;
        if (std::string_view(reinterpret_cast<const char*>(file.data() + entry), 4) == tag) return entry;
    }
    throw std::invalid_argument("ttf_table_entry: no table '" + std::string(tag) + "'");
}

}  // namespace quorlix::test
