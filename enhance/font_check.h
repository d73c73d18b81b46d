// The checks a font file passes before stb_truetype sees it.
//
// stb_truetype trusts every offset and count in the file. This walks what it
// will read, with bounds checks, and names the first thing that does not fit:
//
//   header      "ttcf" collection (first face) or a single face
//   directory   12 + 16 * numTables bytes; each table stb reads (cmap, head,
//               hhea, hmtx, maxp, loca, glyf, kern, GPOS) inside the file
//   head        54 bytes, indexToLocFormat 0 or 1
//   hhea        36 bytes, at least one long metric, ascender above descender
//   maxp        6 bytes, at least one glyph
//   hmtx        the long metrics and the trailing side bearings of every glyph
//   loca/glyf   every glyph's range inside glyf; simple outlines whose flags
//               and coordinates end inside the glyph; composite glyphs whose
//               component records fit, whose parts form no cycle, and whose
//               transformed points stay 16-bit
//   cmap        the Unicode subtable stb picks, format 0, 4, 6, 12 or 13,
//               with every array and search step inside the table
//   kern, GPOS  the pair tables stb's kerning lookups read
//
// Fonts with CFF outlines (no glyf table) are declined: stb_truetype reads
// them without bounding its reads by the table's length.
#pragma once

#include <optional>
#include <string>

#include "formats/bytes.h"

namespace quorlix::enhance {

// The largest outline stb_truetype is asked to build, in points; real glyphs
// have a few hundred.
inline constexpr long kMaxGlyphVertices = 65536;

// Nothing when stb_truetype can read the file safely, else what is wrong.
std::optional<std::string> font_file_problem(formats::ByteSpan file);

}  // namespace quorlix::enhance
