// The declared sizes the fuzz targets look at before they hand an input on:
// they must read what the readers read, and send on everything the readers
// refuse by themselves.
#include "fuzz/size_caps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enhance/hd_text.h"
#include "formats/mat.h"
#include "formats/pc1.h"
#include "tests/support/mat_writer.h"
#include "tests/support/mutate.h"
#include "tests/support/pc1_writer.h"
#include "tests/support/ttf_writer.h"

namespace quorlix::fuzz {
namespace {

using test::Bytes;

Bytes picture(std::uint16_t width, std::uint16_t height) {
    const test::Pc1Picture pic{width, height, 4, test::vga_palette({{63, 0, 0}, {0, 63, 0}}),
                               Bytes(std::size_t{width} * height, 1)};
    return test::pc1_file(pic, true);
}

// A header declaring a picture of this size, with a few body bytes only.
Bytes declared(std::uint16_t width, std::uint16_t height) {
    return test::ilbm_form({test::iff_chunk("BMHD", test::bmhd_data(width, height, 4, 0)),
                            test::iff_chunk("CMAP", test::vga_palette({{1, 2, 3}})),
                            test::iff_chunk("BODY", Bytes(8, 0xFF))});
}

TEST(FuzzSizeCaps, Pc1InputsGoToTheReaderUnlessTheyDeclareMuchWithinItsLimit) {
    const Bytes bmhd_big = test::iff_chunk("BMHD", test::bmhd_data(4096, 4096, 4, 0));
    const Bytes bmhd_small = test::iff_chunk("BMHD", test::bmhd_data(16, 16, 4, 0));
    const Bytes cmap = test::iff_chunk("CMAP", test::vga_palette({{1, 2, 3}}));
    const Bytes body = test::iff_chunk("BODY", Bytes(8, 0));
    Bytes short_bmhd = test::iff_chunk("BMHD", Bytes{0x10, 0x00, 0x10, 0x00, 4, 0, 0, 0, 0, 0});
    const struct {
        const char* name;
        Bytes file;
        std::uint64_t pixels;
        bool read;
    } cases[] = {
        {"the game's picture size", picture(320, 200), 64000, true},
        {"at the cap", declared(256, 256), 65536, true},
        {"just above the cap", declared(257, 256), 65792, false},
        {"at the reader's limit", declared(4096, 4096), kPc1ReaderPixels, false},
        {"beyond the reader's limit", declared(4097, 4096), kPc1ReaderPixels + 4096, true},
        {"the last header counts", test::ilbm_form({bmhd_big, cmap, bmhd_small, body}), 256, true},
        {"the last header counts, large", test::ilbm_form({bmhd_small, cmap, bmhd_big, body}),
         kPc1ReaderPixels, false},
        {"a header the reader refuses", test::ilbm_form({short_bmhd, cmap, bmhd_big, body}), 0, true},
        {"no header", test::ilbm_form({cmap, body}), 0, true},
        {"nothing", {}, 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pc1_declared_pixels(c.file), c.pixels) << c.name;
        EXPECT_EQ(pc1_within_cap(c.file), c.read) << c.name;
    }
}

// The reader's own limit is the one the cap lets through.
TEST(FuzzSizeCaps, ThePc1ReaderRefusesExactlyWhatLiesBeyondItsLimit) {
    EXPECT_THROW(
        {
            try {
                formats::parse_pc1(declared(4097, 4096));
            } catch (const formats::Pc1Error& e) {
                EXPECT_STREQ(e.what(), "image dimensions too large");
                throw;
            }
        },
        formats::Pc1Error);
    const formats::Pc1Image at_limit = formats::parse_pc1(declared(4096, 4096));
    EXPECT_EQ(std::uint64_t{at_limit.width} * at_limit.height, kPc1ReaderPixels);
}

// Two readings of the same bytes: whatever the reader makes of a damaged
// picture, the walk before it saw the same size.
TEST(FuzzSizeCaps, Pc1DeclaredSizeAgreesWithTheReaderOnDamagedPictures) {
    int parsed = 0;
    test::for_each_damaged(picture(24, 10), [&](const Bytes& file) {
        try {
            const formats::Pc1Image image = formats::parse_pc1(file);
            EXPECT_EQ(pc1_declared_pixels(file), std::uint64_t{image.width} * image.height);
            ++parsed;
        } catch (const formats::Pc1Error&) {
        }
    });
    EXPECT_GT(parsed, 100);
}

TEST(FuzzSizeCaps, FontBoxPixelsReadTheHeadTableAtTheScaleGiven) {
    test::TtfFont font = test::sample_ttf_font();
    font.ascender = 1800;  // the box: 0 to 1000 wide, -200 to 1800 tall
    const Bytes file = test::ttf_file(font);
    EXPECT_EQ(font_box_pixels(file, 1.0F), 2000000U);
    EXPECT_EQ(font_box_pixels(file, 0.5F), 500000U);
    EXPECT_EQ(font_box_pixels(file, 0.0F), 0U);
    Bytes lost = file;
    const std::size_t entry = test::ttf_table_entry(lost, "head");
    lost[entry + 8] = 0x7F;  // the table's offset far past the end
    EXPECT_EQ(font_box_pixels(lost, 1.0F), 0U);
    EXPECT_EQ(font_box_pixels(Bytes(file.begin(), file.begin() + 11), 1.0F), 0U);
}

// A sensible face at the size the font target draws passes the cap, so the
// corpus's seeds are drawn; one with a tiny capital S does not.
TEST(FuzzSizeCaps, TheSampleFontPassesTheGlyphCapAndATinyCapitalDoesNot) {
    for (const int s_height : {700, 400, 3}) {
        const Bytes file = test::ttf_file(test::sample_ttf_font(s_height));
        enhance::HdText text;
        ASSERT_TRUE(text.load_bytes(file, 1)) << s_height;
        text.set_px(23);
        EXPECT_EQ(font_box_pixels(file, text.scale()) <= kFuzzGlyphPixels, s_height > 100) << s_height;
    }
}

TEST(FuzzSizeCaps, MatDeclaredPixelsAddUpEverySprite) {
    const Bytes sheet = test::mat_sheet({{3, 2, Bytes(6, 1)}, {5, 4, Bytes(20, 2)}, {1, 1, Bytes(1, 3)}});
    EXPECT_EQ(mat_declared_pixels(formats::load_mat_sprites(sheet, "L1SPR.MAT")), 27U);
    EXPECT_EQ(mat_declared_pixels({}), 0U);
    // Two of the largest sprites, each packed into one no-operation byte.
    const Bytes big = test::mat_sheet_of_records(
        {test::mat_record(2048, 2048, 1, Bytes{0x80}), test::mat_record(2048, 2048, 1, Bytes{0x80})});
    EXPECT_EQ(mat_declared_pixels(formats::load_mat_sprites(big, "L1SPR.MAT")), 2U * 2048 * 2048);
}

}  // namespace
}  // namespace quorlix::fuzz
