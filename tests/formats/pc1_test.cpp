/*
 * Tests parse_pc1 on ILBM pictures built in memory and, where netpbm is installed, on files
 * written by its tools. pattern_picture makes a palette and a pixel list, the support writers turn
 * them into chunks or whole files, and parse_pc1 must give the pixels back or throw Pc1Error with
 * a fixed message. Several tests edit the written bytes by offset, so they depend on the 12-byte
 * FORM header and the 8-byte chunk headers. The netpbm test goes through read_ppm and compares
 * colours instead of indices.
 */
#include "formats/pc1.h"

#include <gtest/gtest.h>

#include "prepare/game_files.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "tests/support/external_tool.h"
#include "tests/support/mutate.h"
#include "tests/support/pc1_writer.h"
#include "tests/support/temp_dir.h"

namespace quorlix::formats {
namespace {

using test::bmhd_data;
using test::iff_chunk;
using test::ilbm_form;
using test::Pc1Picture;

// Planes must stay within 8, because palette entries and pixel indices are stored as bytes. The
// palette is always full, with 1 << planes colours, which lets the tests predict its size. Red
// wraps from 64 colours up: entry 64 gives 256, stored as 0.
Pc1Picture pattern_picture(std::uint16_t w, std::uint16_t h, std::uint8_t planes) {
    Pc1Picture p{w, h, planes, {}, {}};
    const unsigned colours = 1U << planes;
    for (unsigned i = 0; i < colours; ++i) {
        p.cmap.insert(p.cmap.end(), {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(255 - i),
                                     static_cast<std::uint8_t>((i * 7) & 0xFC)});
    }
    // The row number i / w is added to the index, so the pattern does not depend on the column
    // alone. With w = 16 and 256 colours, pixel 101 is (505 + 6) % 256 = 255. A zero width never
    // reaches the division, as the loop then has no steps.
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        p.pixels.push_back(static_cast<std::uint8_t>((i * 5 + i / w) % colours));
    }
    return p;
}

// Returns the message of a Pc1Error, or an empty string when the file parses. Another exception
// type is not caught here and fails the calling test.
std::string pc1_error_of(const Bytes& file) {
    try {
        parse_pc1(file);
    } catch (const Pc1Error& e) {
        return e.what();
    }
    return "";
}

TEST(Pc1, PackedAndUnpackedBodiesGiveThePixels) {
    struct Case {
        std::uint16_t w, h;
        std::uint8_t planes;
    };
    // The widths cover partly used bytes: 12 pixels take 2 bytes per plane row, 17 take 3 and 1
    // takes 1. The odd counts matter because plane rows here are not padded to an even length.
    for (const Case c : {Case{12, 3, 4}, Case{320, 4, 4}, Case{17, 5, 5}, Case{9, 2, 8}, Case{1, 1, 1}}) {
        const Pc1Picture pic = pattern_picture(c.w, c.h, c.planes);
        for (bool packed : {false, true}) {
            const Pc1Image img = parse_pc1(test::pc1_file(pic, packed));
            EXPECT_EQ(img.width, c.w);
            EXPECT_EQ(img.height, c.h);
            EXPECT_EQ(img.palette.size(), std::size_t{1} << c.planes);
            EXPECT_EQ(img.pixels, pic.pixels)
                << c.w << "x" << c.h << "x" << int(c.planes) << " packed " << packed;
        }
    }
    EXPECT_EQ(test::ilbm_body(pattern_picture(12, 1, 4)).size(), 8U);     // 2-byte plane rows
    EXPECT_EQ(test::ilbm_body(pattern_picture(320, 1, 4)).size(), 160U);  // one 160-byte row group
    // 256 pixels are enough for the pattern to reach index 255, so the top one of the 8 planes
    // must be decoded too.
    const Pc1Image deep = parse_pc1(test::pc1_file(pattern_picture(16, 16, 8), true));
    EXPECT_EQ(*std::max_element(deep.pixels.begin(), deep.pixels.end()), 255);
}

TEST(Pc1, ColourMapKeepsSixBitsAndWidensThem) {
    Pc1Picture pic = pattern_picture(8, 1, 1);
    // The low two bits are dropped and the other six scaled to 0..255 with rounding. 0x04 becomes
    // 1 and then (255 + 31) / 63 = 4; 0x80 and 0x83 both become 32 and then 130; 0x03 becomes 0.
    pic.cmap = {0x00, 0x04, 0x80, 0xFC, 0x83, 0x03};
    const Pc1Image img = parse_pc1(test::pc1_file(pic, false));
    ASSERT_EQ(img.palette.size(), 2U);
    EXPECT_EQ(img.palette[0], (Rgb{0, 4, 130}));
    EXPECT_EQ(img.palette[1], (Rgb{255, 130, 0}));

    pic.cmap.assign(47, 0x40);  // 15 whole triples and two stray bytes
    // The palette size follows the CMAP length, not the plane count: this picture has one plane
    // and still gets 15 colours.
    EXPECT_EQ(parse_pc1(test::pc1_file(pic, false)).palette.size(), 15U);
}

TEST(Pc1, ChunkOrderPaddingAndOtherCompressions) {
    const Pc1Picture pic = pattern_picture(12, 3, 3);
    const Bytes body = test::ilbm_body(pic);
    const Bytes anno = iff_chunk("ANNO", Bytes{'a', 'b', 'c'});  // odd: padded
    const Bytes usual = test::pc1_file(pic, false);
    // BODY comes before the BMHD and CMAP, so its bytes cannot be decoded until the header has
    // been found. The 3-byte ANNO also checks that the pad byte is stepped over, or the CMAP would
    // be missed.
    const Bytes reordered = ilbm_form({iff_chunk("BODY", body), anno, iff_chunk("CMAP", pic.cmap),
                                       iff_chunk("BMHD", bmhd_data(12, 3, 3, 0))});
    EXPECT_EQ(parse_pc1(reordered).pixels, parse_pc1(usual).pixels);

    // Compression 2 reads the body as it stands; a long body is cut.
    Bytes long_body = body;
    long_body.insert(long_body.end(), 9, 0xFF);
    const Bytes other = ilbm_form({iff_chunk("BMHD", bmhd_data(12, 3, 3, 2)), iff_chunk("CMAP", pic.cmap),
                                   iff_chunk("BODY", long_body)});
    EXPECT_EQ(parse_pc1(other).pixels, pic.pixels);

    // A later chunk replaces an earlier one.
    const Bytes twice =
        ilbm_form({iff_chunk("BMHD", bmhd_data(12, 3, 3, 0)), iff_chunk("CMAP", Bytes(9, 0)),
                   iff_chunk("CMAP", pic.cmap), iff_chunk("BODY", Bytes(3, 0)), iff_chunk("BODY", body)});
    const Pc1Image img = parse_pc1(twice);
    // The first CMAP holds only three colours, so a size of 8 shows that the second one was used.
    EXPECT_EQ(img.palette.size(), 8U);
    EXPECT_EQ(img.pixels, pic.pixels);
}

TEST(Pc1, ShortBodiesLeaveIndexZero) {
    const Pc1Picture pic = pattern_picture(16, 4, 4);
    Bytes body = test::ilbm_body(pic);
    // A row takes 4 planes of 2 bytes, so 16 of the 32 bytes remain: exactly rows 0 and 1, or
    // pixels 0 to 31.
    body.resize(body.size() / 2);  // rows 2 and 3 missing
    for (std::uint8_t compression : {0, 1}) {
        // In ILBM run-length packing 0x7F announces 128 literal bytes, and none follow.
        const Bytes packed_or_not = compression == 1 ? Bytes{0x7F} : body;  // a literal run cut short
        const Pc1Image img =
            parse_pc1(ilbm_form({iff_chunk("BMHD", bmhd_data(16, 4, 4, compression)),
                                 iff_chunk("CMAP", pic.cmap), iff_chunk("BODY", packed_or_not)}));
        ASSERT_EQ(img.pixels.size(), 64U);
        for (std::size_t i = 32; i < 64; ++i) EXPECT_EQ(img.pixels[i], 0) << i;
        if (compression == 0) {
            EXPECT_TRUE(std::equal(img.pixels.begin(), img.pixels.begin() + 32, pic.pixels.begin()));
        }
    }
    // A file cut in the middle of its BODY still decodes.
    Bytes cut = test::pc1_file(pic, true);
    cut.resize(cut.size() - 10);
    EXPECT_EQ(parse_pc1(cut).pixels.size(), 64U);
}

TEST(Pc1, ErrorsNameWhatIsWrong) {
    const Pc1Picture pic = pattern_picture(8, 2, 2);
    const Bytes cmap = iff_chunk("CMAP", pic.cmap);
    const Bytes body = iff_chunk("BODY", test::ilbm_body(pic));
    const Bytes bmhd = iff_chunk("BMHD", bmhd_data(8, 2, 2, 0));
    Bytes riff = test::pc1_file(pic, false);
    riff[0] = 'R';
    Bytes pbm = test::pc1_file(pic, false);
    pbm[8] = 'P';
    Bytes short_bmhd = bmhd;
    // Byte 7 is the low byte of the chunk's big-endian length, normally 20. An odd length of 19 is
    // padded back to 20, so the chunks after it still start where they should.
    short_bmhd[7] = 19;
    Bytes cut_bmhd = ilbm_form({bmhd});
    // Keeps the FORM header, the chunk header and 10 of the 20 BMHD bytes.
    cut_bmhd.resize(12 + 8 + 10);
    const Bytes huge = ilbm_form({iff_chunk("BMHD", bmhd_data(4097, 4097, 1, 0)), cmap, body});
    struct Case {
        Bytes file;
        const char* message;
    };
    // Some files have more than one fault, and the expected message then fixes the order of the
    // checks. An empty form reports the CMAP first, while a cut BMHD is reported even though the
    // CMAP is missing as well. A 2-byte CMAP holds no whole colour and counts as none.
    const Case cases[] = {
        {Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B'}, "not an IFF file"},
        {riff, "not an IFF file"},
        {pbm, "expected ILBM subtype"},
        {ilbm_form({}), "no CMAP chunk"},
        {ilbm_form({bmhd, body}), "no CMAP chunk"},
        {ilbm_form({bmhd, iff_chunk("CMAP", Bytes{1, 2}), body}), "no CMAP chunk"},
        {ilbm_form({short_bmhd, cmap, body}), "BMHD too small or truncated"},
        {cut_bmhd, "BMHD too small or truncated"},
        {ilbm_form({bmhd, cmap}), "no BODY chunk"},
        {ilbm_form({cmap, body}), "BMHD missing or incomplete"},
        {ilbm_form({iff_chunk("BMHD", bmhd_data(8, 0, 2, 0)), cmap, body}), "BMHD missing or incomplete"},
        {ilbm_form({iff_chunk("BMHD", bmhd_data(8, 2, 0, 0)), cmap, body}), "BMHD missing or incomplete"},
        {ilbm_form({iff_chunk("BMHD", bmhd_data(8, 2, 9, 0)), cmap, body}), "too many bitplanes"},
        {huge, "image dimensions too large"},
    };
    for (const Case& c : cases) EXPECT_EQ(pc1_error_of(c.file), c.message);
    // 4096 x 4096 is the largest picture accepted.
    EXPECT_EQ(parse_pc1(ilbm_form({iff_chunk("BMHD", bmhd_data(4096, 4096, 1, 1)), cmap,
                                   iff_chunk("BODY", Bytes{})}))
                  .pixels.size(),
              16777216U);
}

// Damaged input may either throw Pc1Error or give a picture whose pixel count matches its own
// width and height. Other exceptions fail the test.
TEST(Pc1Damage, PicturesSurviveTruncationAndBitFlips) {
    for (bool packed : {false, true}) {
        const Bytes valid = test::pc1_file(pattern_picture(20, 6, 4), packed);
        test::for_each_damaged(valid, [](const Bytes& bytes) {
            try {
                const Pc1Image img = parse_pc1(bytes);
                EXPECT_EQ(img.pixels.size(), std::size_t{img.width} * img.height);
            } catch (const Pc1Error&) {
            }
        });
    }
}

// Reads a binary PPM (P6, maxval 255) as written by ilbmtoppm.
bool read_ppm(const Bytes& file, int& w, int& h, Bytes& rgb) {
    // Only the first 64 bytes are parsed as text, which is ample for the short header. A comment
    // line between the fields makes the number reads fail, and the function returns false.
    std::string head(file.begin(),
                     file.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(file.size(), 64)));
    std::istringstream in(head);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> w >> h >> maxval) || magic != "P6" || maxval != 255) return false;
    // The stream stops just after maxval, and exactly one whitespace byte separates it from the
    // pixels. Skipping more would eat pixel bytes that look like whitespace. For "P6\n32 5\n255\n"
    // the position is 11 and the pixels start at 12.
    const auto start = static_cast<std::size_t>(in.tellg()) + 1;
    const std::size_t need = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    if (file.size() < start + need) return false;
    rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
               file.begin() + static_cast<std::ptrdiff_t>(start + need));
    return true;
}

// The tool's ILBM pads plane rows to an even number of bytes and the game's
// pictures do not, so the pictures here are multiples of 16 pixels wide.
TEST(Pc1Tools, NetpbmPicturesMatchPixelForPixel) {
    if (!test::have_tool("ppmtoilbm") || !test::have_tool("ilbmtoppm")) {
        GTEST_SKIP() << "netpbm (ppmtoilbm, ilbmtoppm) is not installed";
    }
    const test::TempDir dir;
    struct Case {
        int w, h, colours;
        const char* flag;
    };
    // The last picture really uses 192 different colours, more than the 128 that 7 planes can
    // hold, so it needs the -maxplanes 8 option below.
    for (const Case c :
         {Case{32, 5, 6, "-compress"}, Case{48, 7, 20, "-nocompress"}, Case{64, 3, 200, "-compress"}}) {
        std::string ppm = "P6\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n255\n";
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const int k = (x * 3 + y * 5) % c.colours;
                ppm += static_cast<char>((k * 37) & 0xFF);
                ppm += static_cast<char>((k * 91 + 13) & 0xFF);
                ppm += static_cast<char>(255 - k);
            }
        }
        test::write_file(dir / "in.ppm", Bytes(ppm.begin(), ppm.end()));
        const std::string ilbm = test::shell_quote(dir / "pic.ilbm");
        ASSERT_EQ(test::run_shell(std::string("ppmtoilbm -maxplanes 8 ") + c.flag + " " +
                                  test::shell_quote(dir / "in.ppm") + " >" + ilbm + " 2>/dev/null"),
                  0);
        ASSERT_EQ(
            test::run_shell("ilbmtoppm " + ilbm + " >" + test::shell_quote(dir / "out.ppm") + " 2>/dev/null"),
            0);

        const Pc1Image img = parse_pc1(prepare::slurp_file(dir / "pic.ilbm"));
        int w = 0;
        int h = 0;
        Bytes rgb;
        ASSERT_TRUE(read_ppm(prepare::slurp_file(dir / "out.ppm"), w, h, rgb));
        ASSERT_EQ(img.width, w);
        ASSERT_EQ(img.height, h);
        // ilbmtoppm gives 8-bit colours while parse_pc1 keeps six bits, so the expected value goes
        // through the same reduction: 37 becomes 9 and then (2295 + 31) / 63 = 36.
        auto six_bit = [](std::uint8_t v) { return static_cast<std::uint8_t>(((v >> 2) * 255 + 31) / 63); };
        for (std::size_t i = 0; i < img.pixels.size(); ++i) {
            // Stops the test before an index outside the palette is used on the next line.
            ASSERT_LT(img.pixels[i], img.palette.size());
            const Rgb got = img.palette[img.pixels[i]];
            const Rgb want{six_bit(rgb[3 * i]), six_bit(rgb[3 * i + 1]), six_bit(rgb[3 * i + 2])};
            ASSERT_EQ(got, want) << c.colours << " colours, pixel " << i;
        }
    }
}

}  // namespace
}  // namespace quorlix::formats
