// Small TrueType fonts written from a description: blocky glyphs with known
// metrics, so the vector text's sizes, kerning and loader checks can be tested
// against exact numbers, and the font loader's fuzzer has valid seeds.
//
//   TtfFont font = sample_ttf_font();   // 'S' 700 units tall, "AV" kerned
//   Bytes file = ttf_file(font);
//
// The file holds cmap (format 4, one Unicode record), glyf, head, hhea, hmtx,
// kern or GPOS (when pairs are given), loca (long offsets) and maxp; 1000 units
// per em.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

struct TtfPoint {
    int x = 0;
    int y = 0;
    bool on_curve = true;
};

struct TtfGlyph {
    struct Part {  // a composite glyph's part, placed by an offset
        int glyph = 0;
        int dx = 0;
        int dy = 0;
    };
    std::vector<std::vector<TtfPoint>> contours;  // a simple glyph's outline
    std::vector<Part> parts;                      // non-empty: a composite glyph
    int advance = 500;
};

struct TtfKernPair {
    int left = 0;  // glyph indices
    int right = 0;
    int adjust = 0;  // font units
};

struct TtfFont {
    int ascender = 800;
    int descender = -200;
    std::vector<TtfGlyph> glyphs;  // glyph 0 is .notdef
    std::map<int, int> cmap;       // code point -> glyph
    std::vector<TtfKernPair> kerning;
    bool kerning_in_gpos = false;  // a GPOS pair-adjustment lookup instead of a kern table
};

// A rectangle as one clockwise contour.
std::vector<TtfPoint> ttf_rect(int x0, int y0, int x1, int y1);

// Glyphs: 0 .notdef box, 1 space (advance 250), 2 'S' box `s_height` units
// tall, 3 'A' and 4 'V' triangles kerned by -100, 5 'I' bar, 6 a square for
// code point 200, 7 'H' made of two 'I' parts, 8 'o' with a curved contour.
TtfFont sample_ttf_font(int s_height = 700);

Bytes ttf_file(const TtfFont& font);

// The byte position of a table's directory entry (tag, checksum, offset,
// length), for tests that damage the directory.
std::size_t ttf_table_entry(const Bytes& file, std::string_view tag);

}  // namespace quorlix::test
