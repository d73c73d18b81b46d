/*
 * Tests that font_file_problem names what is wrong with a font file and that HdText refuses the
 * same file. Fonts are built in memory from sample_ttf_font and damaged either by patching bytes
 * of the finished file or by changing the description before ttf_file writes it. The helpers find
 * the bytes to patch through the font's own directory. The last two tests flip bits or cut the
 * file short and draw with whatever still loads, so they depend on the checks catching anything
 * that drawing could not handle.
 */
#include "enhance/font_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "enhance/hd_text.h"
#include "tests/enhance/text_fixtures.h"
#include "tests/support/mutate.h"

namespace quorlix::test {
namespace {

using enhance::font_file_problem;

// Font files are big-endian. There is no bounds check, so at + 3 must lie inside b.
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

// A directory entry holds the table's offset at byte 8 and its length at byte 12; this gives the
// offset, counted from the start of the file.
std::size_t table(const Bytes& file, std::string_view tag) {
    return get32(file, ttf_table_entry(file, tag) + 8);
}

// Where glyph `index` starts in the file (the writer uses long loca offsets).
std::size_t glyph_at(const Bytes& file, int index) {
    return table(file, "glyf") + get32(file, table(file, "loca") + 4 * static_cast<std::size_t>(index));
}

std::string problem_of(const Bytes& file) {
    return font_file_problem(file).value_or("");
}

TEST(FontCheck, GoodFontsPass) {
    EXPECT_EQ(problem_of(ttf_file(sample_ttf_font())), "");
    EXPECT_EQ(problem_of(shipped_font(enhance::kFreckleFont)), "");
    EXPECT_EQ(problem_of(shipped_font(enhance::kNotoFont)), "");
}

// Each damage names what it broke, and the font does not load.
TEST(FontCheck, DamagedFontsAreTurnedAway) {
    const Bytes good = ttf_file(sample_ttf_font());
    // The 4-byte cmap header and one 8-byte encoding record make 12.
    const std::size_t cmap = table(good, "cmap") + 12;  // the format 4 subtable
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        const char* problem;
    };
    // Each call patches a fresh copy, so cases don't build on one another. The maker holds good by
    // reference, so good has to outlive the cases.
    auto patched = [&good](std::function<void(Bytes&)> patch) {
        return [&good, patch] {
            Bytes b = good;
            patch(b);
            return b;
        };
    };
    // Changes the glyph description before writing, so offsets and lengths in the file agree and
    // the glyph data alone is at fault.
    auto font_with = [](std::function<void(TtfFont&)> change) {
        return [change] {
            TtfFont font = sample_ttf_font();
            change(font);
            return ttf_file(font);
        };
    };
    // The expected text is the first problem found, which isn't always named after the patched
    // field: 60000 glyphs in maxp show up as an hmtx table that is too short, and 3000
    // instructions push the point flags past the available bytes. Values near 0xFFFFFFFF would
    // wrap if offset and length were added in 32 bits.
    const Case cases[] = {
        {"empty", [] { return Bytes{}; }, "too short for a font header"},
        {"not a font", patched([](Bytes& b) { put32(b, 0, 0x12345678); }), "not a TrueType or OpenType font"},
        {"glyf past the end", patched([](Bytes& b) {
             put32(b, ttf_table_entry(b, "glyf") + 8, static_cast<std::uint32_t>(b.size()));
         }),
         "table 'glyf' lies past the end of the file"},
        {"hmtx length past the end",
         patched([](Bytes& b) { put32(b, ttf_table_entry(b, "hmtx") + 12, 0xFFFFFFF0U); }),
         "table 'hmtx' lies past the end of the file"},
        {"kern past the end",
         patched([](Bytes& b) { put32(b, ttf_table_entry(b, "kern") + 8, 0xFFFFFFFFU); }),
         "table 'kern' lies past the end of the file"},
        {"directory count", patched([](Bytes& b) { put16(b, 4, 4000); }), "table directory cut short"},
        {"CFF outlines",
         patched([](Bytes& b) { std::copy_n("CFF ", 4, b.begin() + ttf_table_entry(b, "glyf")); }),
         "no TrueType outlines (glyf table)"},
        {"no cmap", patched([](Bytes& b) { std::copy_n("cmaq", 4, b.begin() + ttf_table_entry(b, "cmap")); }),
         "a required table (cmap, head, hhea, hmtx, maxp) is missing"},
        {"loca format", patched([](Bytes& b) { put16(b, table(b, "head") + 50, 2); }),
         "unknown glyph index format in head"},
        {"line height", patched([](Bytes& b) { put16(b, table(b, "hhea") + 6, 800); }),
         "ascender not above descender"},
        {"long metrics", patched([](Bytes& b) { put16(b, table(b, "hhea") + 34, 60000); }),
         "hmtx table cut short"},
        {"glyph count", patched([](Bytes& b) { put16(b, table(b, "maxp") + 4, 60000); }),
         "hmtx table cut short"},
        {"glyph past glyf", patched([](Bytes& b) {
             // The sample has glyphs 0 to 8, so loca entry 9 is the end of the last one; it is put
             // 8 bytes beyond the glyf table.
             put32(b, table(b, "loca") + 4 * 9, get32(b, ttf_table_entry(b, "glyf") + 12) + 8);
         }),
         "glyph lies past the end of the glyf table"},
        {"glyph backwards", patched([](Bytes& b) { put32(b, table(b, "loca") + 4, 200); }),
         "glyph ends before it starts"},
        {"contour points", patched([](Bytes& b) { put16(b, glyph_at(b, 2) + 10, 3000); }),
         "glyph's point flags cut short"},
        {"instructions", patched([](Bytes& b) { put16(b, glyph_at(b, 2) + 12, 3000); }),
         "glyph's point flags cut short"},
        {"part by points", patched([](Bytes& b) { put16(b, glyph_at(b, 7) + 10, 0x0021); }),
         "composite glyph places a part by matching points"},
        {"part of itself", font_with([](TtfFont& f) { f.glyphs[7].parts[1].glyph = 7; }),
         "composite glyph contains itself"},
        {"parts in a ring", font_with([](TtfFont& f) {
             // The new glyph gets index 9 and contains glyph 7, whose first part becomes 9, so the
             // loop runs 7, 9, 7 and neither glyph names itself directly.
             TtfGlyph ring;
             ring.parts = {{7, 0, 0}};
             f.glyphs.push_back(ring);
             f.glyphs[7].parts[0].glyph = 9;
         }),
         "composite glyph contains itself"},
        {"part beyond 16 bits", font_with([](TtfFont& f) {
             // A signed 16-bit coordinate ends at 32767, so a shift of 32700 is too much for a
             // point of glyph 2 beyond x = 67.
             f.glyphs[7].parts[1] = {2, 32700, 0};
         }),
         "composite glyph moves a point outside 16 bits"},
        {"lone off-curve point", font_with([](TtfFont& f) {
             // A contour needs more than a single control point, which alone gives no curve to
             // draw.
             f.glyphs[2].contours.push_back({{300, 300, false}});
         }),
         "glyph's last contour is one point off the curve"},
        {"cmap format", patched([cmap](Bytes& b) { put16(b, cmap, 2); }),
         "character map format 2 not supported"},
        {"cmap offset", patched([](Bytes& b) { put32(b, table(b, "cmap") + 8, 0x7FFFFFF0U); }),
         "character map lies past the end of the cmap table"},
        {"cmap segments", patched([cmap](Bytes& b) { put16(b, cmap + 6, 2000); }),
         "character map segments cut short"},
        {"cmap search", patched([cmap](Bytes& b) { put16(b, cmap + 12, 400); }),
         "character map search steps past its segments"},
        {"cmap glyph ids", patched([cmap](Bytes& b) { put16(b, cmap + 16 + 6 * 9, 0x4000); }),
         "character map glyph ids cut short"},
        {"no unicode map", patched([](Bytes& b) { put16(b, table(b, "cmap") + 4, 1); }),
         "no Unicode character map"},
        {"kern pairs", patched([](Bytes& b) { put16(b, table(b, "kern") + 10, 5000); }),
         "kern pairs cut short"},
    };
    for (const Case& c : cases) {
        const Bytes file = c.make();
        EXPECT_EQ(problem_of(file), c.problem) << c.name;
        enhance::HdText text;
        EXPECT_FALSE(text.load_bytes(file, 2)) << c.name;
    }

    // Kerning through GPOS: the pair subtable sits 26 bytes into the table.
    TtfFont positioned = sample_ttf_font();
    positioned.kerning_in_gpos = true;
    const Bytes gpos_font = ttf_file(positioned);
    // The undamaged GPOS font has to pass first, otherwise the messages below could come from
    // something other than the patch.
    ASSERT_EQ(problem_of(gpos_font), "");
    // The lookup list is at 14; its count and one offset take 4 bytes and the lookup 8, so 14 + 4
    // + 8 = 26.
    const std::size_t pairs = table(gpos_font, "GPOS") + 26;
    struct Patch {
        std::size_t at;
        std::uint32_t value;
        const char* problem;
    };
    // Each patch replaces a 16-bit offset with 0xFFF0, which points 65520 bytes on, past the end
    // of the table.
    const Patch patches[] = {
        {pairs + 10, 0xFFF0, "GPOS pair set cut short"},
        {pairs + 2, 0xFFF0, "GPOS coverage cut short"},
        {table(gpos_font, "GPOS") + 8, 0xFFF0, "GPOS lookup list cut short"},
        {table(gpos_font, "GPOS") + 14 + 2, 0xFFF0, "GPOS lookup cut short"},
    };
    for (const Patch& p : patches) {
        Bytes damaged = gpos_font;
        put16(damaged, p.at, p.value);
        EXPECT_EQ(problem_of(damaged), p.problem) << p.problem;
    }
}

// Every cut before the end of the last table's bytes leaves a table past the
// end; bit flips anywhere either pass the checks and draw, or are turned away.
TEST(FontCheck, TruncationsAndBitFlipsAreSafe) {
    TtfFont font = sample_ttf_font();
    // This contour opens with two points off the curve, so the damage also reaches the handling of
    // curves.
    font.glyphs[3].contours.push_back({{20, 20, false}, {40, 60, false}, {60, 20}});
    const Bytes good = ttf_file(font);
    std::size_t data_end = 0;
    for (std::size_t i = 0; i < (static_cast<std::size_t>(good[4]) << 8 | good[5]); ++i) {
        const std::size_t entry = 12 + 16 * i;
        // The file may go on after the last table, so a cut at or after data_end leaves the tables
        // whole and must still load.
        data_end = std::max<std::size_t>(data_end, get32(good, entry + 8) + get32(good, entry + 12));
    }
    std::size_t loaded = 0;
    for_each_damaged(good, [&](const Bytes& damaged) {
        enhance::HdText text;
        const bool ok = text.load_bytes(damaged, 1);
        if (damaged.size() < good.size()) {
            EXPECT_EQ(ok, damaged.size() >= data_end) << damaged.size();
        }
        if (!ok) return;
        ++loaded;
        // No pixels are compared. Drawing runs the glyph, kerning and character decoding on
        // damaged data, and the text includes a lead byte without its continuation.
        Picture pic(64, 32);
        text.draw(pic.canvas(), 2, 24, "AV SIHo\xC8!", {255, 255, 255});
        text.draw_banner(pic.canvas(), 2, 24, "SAVo", enhance::BannerShader("fire", 1.0F));
    });
    // Without one loaded copy the drawing above would never have run.
    EXPECT_GT(loaded, 0U);
}

// A few hundred flips in the shipped fonts' directories and metric tables,
// where they are densest in offsets.
TEST(FontCheck, FlipsInTheShippedDirectoriesAreSafe) {
    for (const std::string_view face : {enhance::kFreckleFont, enhance::kNotoFont}) {
        const Bytes good = shipped_font(face);
        const std::size_t tables = static_cast<std::size_t>(good[4]) << 8 | good[5];
        std::vector<std::size_t> regions = {0};
        for (const char* tag : {"head", "hhea", "maxp", "cmap"}) regions.push_back(table(good, tag));
        for (const std::size_t start : regions) {
            // Region 0 is the 12-byte header plus 16 bytes per table; the others are the first 64
            // bytes from a table's start.
            const std::size_t end = start == 0 ? 12 + 16 * tables : start + 64;
            // Since 7 and 8 share no factor, the flipped bit changes with each step: byte 0 bit 0,
            // byte 7 bit 7, byte 14 bit 6.
            for (std::size_t at = start; at < end; at += 7) {
                Bytes damaged = good;
                damaged[at] ^= static_cast<std::uint8_t>(1U << (at % 8));
                enhance::HdText text;
                if (!text.load_bytes(std::move(damaged), 2)) continue;
                Picture pic(96, 32);
                text.draw(pic.canvas(), 2, 24, "Score 09 AV", {255, 255, 255});
            }
        }
    }
}

}  // namespace
}  // namespace quorlix::test
