/*
 * Walks a font file with bounds checks and reports the first offset, count or size that does not
 * fit. One FontChecker holds the file and runs its steps in a fixed order: the face's start leads
 * to the table directory, head and maxp give the index width and glyph count, and the glyph pass
 * needs both. Early steps leave what later ones use in the checker's fields, and a failed check
 * ends the whole walk by throwing. font_file_problem turns the exception into the returned
 * message.
 */
#include "enhance/font_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlix::enhance {
namespace {

using formats::ByteView;

struct FontProblem {
    std::string what;
};

// The message becomes a string only when the check fails, so passing checks allocate nothing.
void need(bool ok, const char* what) {
    if (!ok) throw FontProblem{what};
}

// Packs four characters in big-endian order, so the result compares directly with a u32be read:
// "glyf" gives 0x676C7966. The string must have at least four characters. Going through unsigned
// char keeps a byte of 0x80 or more from sign-extending over the others.
constexpr std::uint32_t tag_of(std::string_view t) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

// Composite glyphs deeper than this are refused; real fonts nest two or three.
constexpr int kMaxNesting = 16;
// A transformed composite point must fit stb_truetype's 16-bit vertices, with
// a unit to spare for its single-precision rounding.
constexpr double kMaxCoordinate = 32766.0;

// Starts as a single point at the origin and only grows: adding (5, -3) gives x 0 to 5 and y -3 to
// 0.
struct Box {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    void add(double x, double y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
};

// What a glyph's outline amounts to once stb_truetype has built it: how many
// points and the box they span (the origin included, where line and move
// vertices keep their unused control point).
struct GlyphFacts {
    // State 1 marks a glyph still on the current call chain, so meeting it again there means a
    // cycle.
    int state = 0;  // 0 not seen, 1 being checked, 2 checked
    // An upper count, not an exact one: simple glyphs add two for each contour, composites sum
    // their parts.
    long vertices = 0;
    Box box;
};

class FontChecker {
public:
    explicit FontChecker(ByteView file) : file_(file) {}

    // The order matters: find_face sets start_ for read_directory, which fills the table views,
    // and check_metrics sets long_loca_ and glyph_count_, without which check_glyphs would misread
    // loca. The last three steps depend only on their own tables.
    void run() {
        find_face();
        read_directory();
        check_metrics();
        check_glyphs();
        check_cmap();
        check_kern();
        check_gpos();
    }

private:
    struct Table {
        bool present = false;
        ByteView view;
    };

    void find_face() {
        need(file_.has(0, 12), "too short for a font header");
        const std::uint32_t tag = file_.u32be(0);
        if (tag == tag_of("ttcf")) {
            need(file_.has(0, 16), "font collection header cut short");
            const std::uint32_t version = file_.u32be(4);
            need(version == 0x00010000U || version == 0x00020000U, "unknown font collection version");
            // Read as signed, so a count of 0x80000000 or more is negative and refused along with
            // 0.
            need(file_.i32be(8) >= 1, "font collection holds no face");
            start_ = file_.u32be(12);
            need(file_.has(start_, 12), "font collection's first face lies past the end of the file");
            return;
        }
        // "OTTO" passes here because the tag alone does not settle the outline type;
        // read_directory refuses such a font when it has no glyf table.
        const bool face = tag == 0x31000000U || tag == tag_of("typ1") || tag == tag_of("OTTO") ||
                          tag == 0x00010000U || tag == tag_of("true");
        need(face, "not a TrueType or OpenType font");
        start_ = 0;
    }

    void read_directory() {
        // Entries of 16 bytes (tag, checksum, offset, length) follow the 12-byte header, so 20
        // tables need 320 bytes after it. The sums are in 64 bits, so a start_ near 4 GiB cannot
        // wrap.
        const std::uint64_t count = file_.u16be(start_ + 4);
        need(file_.has(start_ + 12, count * 16), "table directory cut short");
        // stb_truetype takes the first entry of a tag and reads a table at
        // offset 0 as missing; so does this.
        auto find = [&](std::string_view name) {
            const std::uint32_t wanted = tag_of(name);
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint64_t entry = start_ + 12 + i * 16;
                if (file_.u32be(entry) != wanted) continue;
                // Offsets count from the start of the file, in a collection too, so start_ is not
                // added.
                const std::uint64_t off = file_.u32be(entry + 8);
                const std::uint64_t len = file_.u32be(entry + 12);
                if (off == 0) return Table{};
                if (!file_.has(off, len)) {
                    throw FontProblem{"table '" + std::string(name) + "' lies past the end of the file"};
                }
                // The view ends at the table's stated length, so later checks measure against the
                // table and not the whole file.
                return Table{true, file_.sub(off, len)};
            }
            return Table{};
        };
        cmap_ = find("cmap");
        head_ = find("head");
        hhea_ = find("hhea");
        hmtx_ = find("hmtx");
        maxp_ = find("maxp");
        loca_ = find("loca");
        glyf_ = find("glyf");
        kern_ = find("kern");
        gpos_ = find("GPOS");
        need(cmap_.present && head_.present && hhea_.present && hmtx_.present && maxp_.present,
             "a required table (cmap, head, hhea, hmtx, maxp) is missing");
        need(glyf_.present, "no TrueType outlines (glyf table)");
        need(loca_.present, "glyph index table (loca) missing");
    }

    void check_metrics() {
        need(head_.view.has(0, 54), "head table cut short");
        long_loca_ = head_.view.u16be(50) == 1;
        need(head_.view.u16be(50) <= 1, "unknown glyph index format in head");
        need(hhea_.view.has(0, 36), "hhea table cut short");
        // stb_truetype's pixel-height scale divides by this difference, so it must not be zero.
        need(hhea_.view.i16be(4) > hhea_.view.i16be(6), "ascender not above descender");
        long_metrics_ = hhea_.view.u16be(34);
        need(long_metrics_ >= 1, "no horizontal metrics");
        need(maxp_.view.has(0, 6), "maxp table cut short");
        glyph_count_ = maxp_.view.u16be(4);
        need(glyph_count_ >= 1, "font has no glyphs");
        // Glyphs past the long metrics store just a 2-byte side bearing: 100 glyphs with 98 long
        // metrics need 98 * 4 + 2 * 2 = 396 bytes. The comparison keeps the unsigned subtraction
        // from wrapping when there are more long metrics than glyphs.
        const std::uint64_t bearings = glyph_count_ > long_metrics_ ? glyph_count_ - long_metrics_ : 0;
        need(hmtx_.view.has(0, 4ULL * long_metrics_ + 2ULL * bearings), "hmtx table cut short");
    }

    void check_glyphs() {
        // loca has one entry more than there are glyphs, since a glyph ends where the next begins.
        // Short entries hold half the byte offset: 50 means byte 100.
        const std::uint64_t width = long_loca_ ? 4 : 2;
        need(loca_.view.has(0, (glyph_count_ + 1ULL) * width), "loca table cut short");
        ranges_.resize(glyph_count_);
        // The ranges are all checked before any outline, because a composite may name a glyph with
        // a higher index.
        for (std::uint64_t i = 0; i < glyph_count_; ++i) {
            const std::uint64_t g1 = long_loca_ ? loca_.view.u32be(i * 4) : loca_.view.u16be(i * 2) * 2ULL;
            const std::uint64_t g2 =
                long_loca_ ? loca_.view.u32be(i * 4 + 4) : loca_.view.u16be(i * 2 + 2) * 2ULL;
            if (g1 == g2) continue;  // no outline
            need(g1 < g2, "glyph ends before it starts");
            need(g2 <= glyf_.view.size(), "glyph lies past the end of the glyf table");
            // The header is the contour count and four bounding box values, two bytes each.
            need(g2 - g1 >= 10, "glyph header cut short");
            ranges_[i] = {g1, g2};
        }
        // Sized once, before the recursion: check_glyph hands out references into this vector, and
        // growing it would leave them dangling.
        facts_.assign(glyph_count_, GlyphFacts{});
        for (std::size_t i = 0; i < glyph_count_; ++i) check_glyph(i, 0);
    }

    // Checks a glyph once and keeps the result, so a part shared by many composites is walked a
    // single time. composite_glyph calls back here for its parts, after testing that the index is
    // below glyph_count_.
    const GlyphFacts& check_glyph(std::size_t index, int depth) {
        GlyphFacts& facts = facts_[index];
        if (facts.state == 2) return facts;
        need(facts.state == 0, "composite glyph contains itself");
        need(depth <= kMaxNesting, "composite glyphs nested too deep");
        facts.state = 1;
        // Built apart from the stored entry, which must keep state 1 until the parts are done.
        GlyphFacts result;
        const auto [g1, g2] = ranges_[index];
        if (g2 > g1) {
            const ByteView glyph = glyf_.view.sub(g1, g2 - g1);
            // Positive means a simple outline and negative a composite; 0 has neither points nor
            // parts, so the empty result stands.
            const int contours = glyph.i16be(0);
            if (contours > 0) {
                result = simple_glyph(glyph, contours);
            } else if (contours < 0) {
                result = composite_glyph(glyph, depth);
            }
        }
        result.state = 2;
        facts_[index] = result;
        return facts_[index];
    }

    // Follows the data as it lies: contour ends, instructions, flags, x values, y values. One
    // position runs through the last three, since flags and coordinates vary in length and nothing
    // else says where the next part starts.
    static GlyphFacts simple_glyph(ByteView glyph, int contours) {
        const std::uint64_t ends = 10;
        need(glyph.has(ends, 2ULL * contours + 2), "glyph's contour ends cut short");
        // The last contour end is the index of the last point: ends of 3 and 7 mean 8 points.
        const std::uint64_t points = glyph.u16be(ends + 2ULL * contours - 2) + 1ULL;
        std::uint64_t pos = ends + 2ULL * contours + 2 + glyph.u16be(ends + 2ULL * contours);
        std::vector<std::uint8_t> flags(points);
        std::uint8_t flag = 0;
        unsigned repeat = 0;
        for (std::uint64_t i = 0; i < points; ++i) {
            if (repeat == 0) {
                need(glyph.has(pos, 1), "glyph's point flags cut short");
                flag = glyph.u8(pos++);
                // Bit 8 says the next byte counts the further points that share this flag: flag 9
                // followed by 3 covers four points. Repeats left over after the last point are
                // ignored.
                if ((flag & 8) != 0) {
                    need(glyph.has(pos, 1), "glyph's point flags cut short");
                    repeat = glyph.u8(pos++);
                }
            } else {
                --repeat;
            }
            flags[i] = flag;
        }
        GlyphFacts facts;
        // Coordinates accumulate in 32 bits and are kept as 16-bit values, as
        // stb_truetype keeps them.
        auto read_axis = [&](std::uint8_t short_bit, std::uint8_t same_bit, bool is_x) {
            // Each point stores a step from the one before. With the short bit the step is one
            // byte and the same bit gives its sign; without it, the same bit means no step and no
            // bytes, otherwise two signed bytes follow. For x, flag 18 with byte 10 adds 10, and
            // flag 2 with that byte subtracts 10.
            std::int32_t value = 0;
            for (std::uint64_t i = 0; i < points; ++i) {
                const std::uint8_t f = flags[i];
                if ((f & short_bit) != 0) {
                    need(glyph.has(pos, 1), "glyph's coordinates cut short");
                    const std::int32_t d = glyph.u8(pos++);
                    value += (f & same_bit) != 0 ? d : -d;
                } else if ((f & same_bit) == 0) {
                    need(glyph.has(pos, 2), "glyph's coordinates cut short");
                    value += glyph.i16be(pos);
                    pos += 2;
                }
                const auto stored = static_cast<double>(static_cast<std::int16_t>(value));
                if (is_x) {
                    facts.box.x0 = std::min(facts.box.x0, stored);
                    facts.box.x1 = std::max(facts.box.x1, stored);
                } else {
                    facts.box.y0 = std::min(facts.box.y0, stored);
                    facts.box.y1 = std::max(facts.box.y1, stored);
                }
            }
        };
        // x must come first: both passes advance the same position, and the y values begin where
        // the x values end.
        read_axis(2, 16, true);
        read_axis(4, 32, false);
        // stb_truetype looks one point ahead when a contour starts off the
        // curve; on the glyph's last point that is one past its array.
        std::uint64_t next_start = 0;
        std::uint64_t contour = 0;
        for (std::uint64_t i = 0; i < points; ++i) {
            // Only points that start a contour matter here. Ends of 3 and 7 take next_start
            // through 0, 4 and 8, and 8 is past the last point.
            if (i != next_start) continue;
            if ((flags[i] & 1) == 0) {
                need(i + 1 < points, "glyph's last contour is one point off the curve");
                // An on-curve neighbour becomes the start point and is used up, so the index moves
                // past it as stb_truetype's does.
                if ((flags[i + 1] & 1) != 0) ++i;
            }
            need(contour < static_cast<std::uint64_t>(contours), "glyph's contours out of order");
            next_start = 1ULL + glyph.u16be(ends + 2 * contour);
            ++contour;
        }
        // The size stb_truetype reserves for a simple glyph, not the number it fills: 8 points in
        // 2 contours count as 12.
        facts.vertices = static_cast<long>(points) + 2L * contours;
        need(facts.vertices <= kMaxGlyphVertices, "glyph outline too large");
        return facts;
    }

    // Reads the part records in turn, works out where each part's box lands and adds up the
    // vertices. The parts go through check_glyph, so their facts already include parts nested
    // inside them.
    GlyphFacts composite_glyph(ByteView glyph, int depth) {
        GlyphFacts facts;
        std::uint64_t pos = 10;
        bool more = true;
        while (more) {
            need(glyph.has(pos, 4), "composite glyph's part record cut short");
            const std::uint16_t flags = glyph.u16be(pos);
            const std::uint16_t part = glyph.u16be(pos + 2);
            pos += 4;
            need((flags & 2) != 0, "composite glyph places a part by matching points");
            // Starts as the identity: m[0] to m[3] are the matrix, m[4] and m[5] the offset, and a
            // record overwrites only what it carries.
            std::array<float, 6> m = {1, 0, 0, 1, 0, 0};
            const std::uint64_t offsets = (flags & 1) != 0 ? 4 : 2;
            need(glyph.has(pos, offsets), "composite glyph's part record cut short");
            m[4] = (flags & 1) != 0 ? glyph.i16be(pos) : glyph.i8(pos);
            m[5] = (flags & 1) != 0 ? glyph.i16be(pos + 2) : glyph.i8(pos + 1);
            pos += offsets;
            // Signed fixed point with 14 fraction bits: 16384 is 1.0, 8192 is 0.5.
            auto f2dot14 = [&](std::uint64_t at) { return static_cast<float>(glyph.i16be(at)) / 16384.0F; };
            // At most one scale form is read, tested in this order. The choice decides how long
            // the record is, and so where the next one starts.
            if ((flags & 0x08) != 0) {
                need(glyph.has(pos, 2), "composite glyph's part record cut short");
                m[0] = m[3] = f2dot14(pos);
                pos += 2;
            } else if ((flags & 0x40) != 0) {
                need(glyph.has(pos, 4), "composite glyph's part record cut short");
                m[0] = f2dot14(pos);
                m[3] = f2dot14(pos + 2);
                pos += 4;
            } else if ((flags & 0x80) != 0) {
                need(glyph.has(pos, 8), "composite glyph's part record cut short");
                for (std::size_t k = 0; k < 4; ++k) m[k] = f2dot14(pos + 2 * k);
                pos += 8;
            }
            // Set before the skips below, because `continue` goes straight to the loop test.
            more = (flags & 0x20) != 0;
            if (part >= glyph_count_) continue;  // stb_truetype draws nothing for it
            const GlyphFacts& inner = check_glyph(part, depth + 1);
            if (inner.vertices == 0) continue;
            // stb_truetype multiplies the whole transformed point, offset included, by the length
            // of the matrix row, and this follows it. With a scale of 0.5 and an x offset of 4, x
            // = 100 becomes 0.5 * (50 + 4) = 27.
            const double sx = std::sqrt(static_cast<double>(m[0]) * m[0] + static_cast<double>(m[1]) * m[1]);
            const double sy = std::sqrt(static_cast<double>(m[2]) * m[2] + static_cast<double>(m[3]) * m[3]);
            // Without its fraction dropped the map is linear, so a part's extremes lie at the
            // corners of its box and four tests cover its points.
            for (const double x : {inner.box.x0, inner.box.x1}) {
                for (const double y : {inner.box.y0, inner.box.y1}) {
                    const double tx = sx * (m[0] * x + m[2] * y + m[4]);
                    const double ty = sy * (m[1] * x + m[3] * y + m[5]);
                    need(std::fabs(tx) <= kMaxCoordinate && std::fabs(ty) <= kMaxCoordinate,
                         "composite glyph moves a point outside 16 bits");
                    // Dropping the fraction and rounding in single precision can shift a point
                    // slightly, so the box gets one unit more each way: 27.6 gives 26 to 28.
                    facts.box.add(std::trunc(tx) - 1.0, std::trunc(ty) - 1.0);
                    facts.box.add(std::trunc(tx) + 1.0, std::trunc(ty) + 1.0);
                }
            }
            // Tested after each part, so the sum cannot run away through nesting. Parts of 5000
            // vertices pass up to the thirteenth (65000) and fail at the fourteenth (70000).
            facts.vertices += inner.vertices;
            need(facts.vertices <= kMaxGlyphVertices, "glyph outline too large");
        }
        return facts;
    }

    // The subtable stb_truetype picks: the last Microsoft Unicode (BMP or full)
    // or Unicode-platform record.
    void check_cmap() {
        const ByteView cmap = cmap_.view;
        need(cmap.has(0, 4), "cmap table cut short");
        const std::uint64_t records = cmap.u16be(2);
        need(cmap.has(4, records * 8), "cmap encoding records cut short");
        std::uint64_t chosen = 0;
        bool found = false;
        for (std::uint64_t i = 0; i < records; ++i) {
            const std::uint64_t rec = 4 + i * 8;
            const std::uint16_t platform = cmap.u16be(rec);
            const std::uint16_t encoding = cmap.u16be(rec + 2);
            if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) {
                chosen = cmap.u32be(rec + 4);
                found = true;
            }
        }
        need(found, "no Unicode character map");
        need(cmap.has(chosen, 4), "character map lies past the end of the cmap table");
        // Runs to the end of the cmap table, so the checks below measure against the table and not
        // the subtable's own stated length.
        const ByteView sub = cmap.from(chosen);
        switch (sub.u16be(0)) {
            case 0:
                // stb_truetype limits its format 0 lookup by the stated length, so that length is
                // what must fit.
                need(sub.has(0, std::max<std::uint64_t>(sub.u16be(2), 4)), "character map cut short");
                break;
            case 6:
                need(sub.has(0, 10) && sub.has(10, 2ULL * sub.u16be(8)), "character map cut short");
                break;
            case 4:
                check_cmap_segments(sub);
                break;
            case 12:
            case 13:
                // The group count is a full 32-bit number; multiplying in 64 bits keeps a huge
                // count from wrapping to a small size.
                need(sub.has(0, 16) && sub.has(16, 12ULL * sub.u32be(12)), "character map cut short");
                break;
            default:
                throw FontProblem{"character map format " + std::to_string(sub.u16be(0)) + " not supported"};
        }
    }

    // Format 4: segment arrays and stb_truetype's binary search, which takes
    // its step sizes from the header rather than from the segment count.
    static void check_cmap_segments(ByteView sub) {
        need(sub.has(0, 14), "character map cut short");
        const std::uint64_t segments = sub.u16be(6) / 2U;
        need(segments >= 1, "character map has no segments");
        // 14 header bytes, four arrays of two bytes per segment, and two bytes of padding after
        // the first array: 39 segments need 328 bytes.
        need(sub.has(0, 16 + 8 * segments), "character map segments cut short");
        std::uint64_t search_range = sub.u16be(8) / 2U;
        const std::uint64_t entry_selector = sub.u16be(10);
        // Follows the search with every step taken, the furthest it can get. For 39 segments the
        // usual header gives a range of 32, 5 steps and a shift of 7, so reach is 7 + 16 + 8 + 4 +
        // 2 + 1 = 38, the last segment.
        std::uint64_t reach = sub.u16be(12) / 2U;
        for (std::uint64_t k = 0; k < entry_selector && search_range > 0; ++k) {
            search_range >>= 1;
            reach += search_range;
        }
        need(reach < segments, "character map search steps past its segments");
        const std::uint64_t ends = 14;
        const std::uint64_t starts = ends + 2 * segments + 2;
        const std::uint64_t range_offsets = starts + 4 * segments;  // after the start codes and deltas
        for (std::uint64_t i = 0; i < segments; ++i) {
            const std::uint64_t end = sub.u16be(ends + 2 * i);
            const std::uint64_t start = sub.u16be(starts + 2 * i);
            const std::uint64_t offset = sub.u16be(range_offsets + 2 * i);
            // Offset 0 means the glyph id comes from the delta alone, and a start above its end
            // matches no character, so neither reads the id array.
            if (offset == 0 || start > end) continue;
            // The offset counts from its own place in the range offset array. Characters 65 to 90
            // need 2 * 25 + 2 = 52 bytes from there.
            need(sub.has(range_offsets + 2 * i + offset, 2 * (end - start) + 2),
                 "character map glyph ids cut short");
        }
    }

    void check_kern() const {
        if (!kern_.present) return;
        const ByteView kern = kern_.view;
        need(kern.has(0, 4), "kern table cut short");
        if (kern.u16be(2) < 1) return;
        need(kern.has(0, 12), "kern table cut short");
        // stb_truetype looks at the first subtable only, and only when these flags say horizontal
        // pairs in format 0. Its pairs start at byte 18, each with two glyph ids and a value.
        if (kern.u16be(8) != 1) return;
        need(kern.has(18, 6ULL * kern.u16be(10)), "kern pairs cut short");
    }

    // The pair-adjustment lookups stb_truetype's kerning reads, with every
    // offset it follows; other lookup types it skips unread.
    void check_gpos() const {
        if (!gpos_.present) return;
        const ByteView gpos = gpos_.view;
        need(gpos.has(0, 4), "GPOS table cut short");
        if (gpos.u16be(0) != 1 || gpos.u16be(2) != 0) return;
        need(gpos.has(0, 10), "GPOS table cut short");
        const std::uint64_t list = gpos.u16be(8);
        need(gpos.has(list, 2), "GPOS lookup list cut short");
        const std::uint64_t lookups = gpos.u16be(list);
        need(gpos.has(list + 2, 2 * lookups), "GPOS lookup list cut short");
        for (std::uint64_t i = 0; i < lookups; ++i) {
            // Offsets nest: a lookup counts from the lookup list, and a pair table from its
            // lookup.
            const std::uint64_t lookup = list + gpos.u16be(list + 2 + 2 * i);
            need(gpos.has(lookup, 6), "GPOS lookup cut short");
            if (gpos.u16be(lookup) != 2) continue;
            const std::uint64_t subtables = gpos.u16be(lookup + 4);
            need(gpos.has(lookup + 6, 2 * subtables), "GPOS lookup cut short");
            for (std::uint64_t s = 0; s < subtables; ++s) {
                check_pair_subtable(gpos, lookup + gpos.u16be(lookup + 6 + 2 * s));
            }
        }
    }

    static void check_pair_subtable(ByteView gpos, std::uint64_t table) {
        need(gpos.has(table, 4), "GPOS pair table cut short");
        const std::uint64_t covered = coverage_extent(gpos, table + gpos.u16be(table + 2));
        if (covered == 0) return;  // no glyph can match, nothing further is read
        const std::uint16_t format = gpos.u16be(table);
        if (format != 1 && format != 2) return;
        need(gpos.has(table, 8), "GPOS pair table cut short");
        // stb_truetype handles one value layout, a horizontal advance for the first glyph (4) and
        // nothing for the second (0), which makes each value two bytes.
        if (gpos.u16be(table + 4) != 4 || gpos.u16be(table + 6) != 0) return;
        if (format == 1) {
            need(gpos.has(table + 10, 2 * covered), "GPOS pair sets cut short");
            const std::uint64_t sets = gpos.u16be(table + 8);
            // stb_truetype reads the set offset and pair count for a covered glyph before it
            // compares the index with the number of sets, so both must fit even past `sets`. Only
            // the 4-byte pair records depend on that comparison.
            for (std::uint64_t i = 0; i < covered; ++i) {
                const std::uint64_t set = table + gpos.u16be(table + 10 + 2 * i);
                need(gpos.has(set, 2), "GPOS pair set cut short");
                if (i < sets) need(gpos.has(set + 2, 4ULL * gpos.u16be(set)), "GPOS pair set cut short");
            }
            return;
        }
        need(gpos.has(table, 16), "GPOS class pair table cut short");
        check_class_def(gpos, table + gpos.u16be(table + 8));
        check_class_def(gpos, table + gpos.u16be(table + 10));
        // One two-byte value per pair of classes: 10 first classes by 20 second classes take 400
        // bytes.
        const std::uint64_t cells =
            static_cast<std::uint64_t>(gpos.u16be(table + 12)) * gpos.u16be(table + 14);
        need(gpos.has(table + 16, 2 * cells), "GPOS class pair values cut short");
    }

    // One more than the largest coverage index a glyph can get; 0 for a format
    // stb_truetype does not read.
    static std::uint64_t coverage_extent(ByteView gpos, std::uint64_t at) {
        need(gpos.has(at, 2), "GPOS coverage cut short");
        const std::uint16_t format = gpos.u16be(at);
        if (format != 1 && format != 2) return 0;
        need(gpos.has(at, 4), "GPOS coverage cut short");
        const std::uint64_t count = gpos.u16be(at + 2);
        if (format == 1) {
            need(gpos.has(at + 4, 2 * count), "GPOS coverage cut short");
            return count;
        }
        need(gpos.has(at + 4, 6 * count), "GPOS coverage cut short");
        std::uint64_t extent = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t rec = at + 4 + 6 * i;
            const std::uint64_t first = gpos.u16be(rec);
            const std::uint64_t last = gpos.u16be(rec + 2);
            // An inverted range matches no glyph, and its unsigned difference would wrap.
            if (last < first) continue;
            // Ranges need not come in index order, so the largest is kept. Glyphs 20 to 29
            // starting at index 5 reach index 14, giving 15.
            extent = std::max(extent, gpos.u16be(rec + 4) + (last - first) + 1);
        }
        return extent;
    }

    // Format 1 holds one class per glyph in a run, format 2 holds 6-byte ranges. For other formats
    // nothing more is read.
    static void check_class_def(ByteView gpos, std::uint64_t at) {
        need(gpos.has(at, 2), "GPOS class table cut short");
        const std::uint16_t format = gpos.u16be(at);
        if (format == 1) {
            need(gpos.has(at, 6) && gpos.has(at + 6, 2ULL * gpos.u16be(at + 4)),
                 "GPOS class table cut short");
        } else if (format == 2) {
            need(gpos.has(at, 4) && gpos.has(at + 4, 6ULL * gpos.u16be(at + 2)),
                 "GPOS class table cut short");
        }
    }

    ByteView file_;
    std::uint64_t start_ = 0;
    Table cmap_, head_, hhea_, hmtx_, maxp_, loca_, glyf_, kern_, gpos_;
    bool long_loca_ = false;
    std::uint64_t long_metrics_ = 0;
    std::uint64_t glyph_count_ = 0;
    // Start and end of each glyph within glyf; equal values mean there is no outline.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges_;
    std::vector<GlyphFacts> facts_;
};

}  // namespace

// Makes a fresh checker for each call, so nothing carries over between files. A failed `need`
// brings its own message; a byte range error gets the general text.
std::optional<std::string> font_file_problem(formats::ByteSpan file) {
    try {
        FontChecker(ByteView(file)).run();
        return std::nullopt;
    } catch (const FontProblem& problem) {
        return problem.what;
    } catch (const formats::ByteRangeError&) {
        return std::string("font data cut short");
    }
}

}  // namespace quorlix::enhance
