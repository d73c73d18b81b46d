/*
 * Tests the PackBits decoder and the sprite sheets that use it. Small pixel images are turned into
 * sheets by the test writers, read back through MatFile or load_mat_sprites, and compared as plane
 * bytes and as decoded pixels. The sheet's name matters as well as its bytes, since it selects the
 * glyph format. Bad sizes and exhausted limits end a sheet but keep the sprites before them, while
 * missing plane bytes leave pixels transparent.
 */
#include "formats/mat.h"

#include <gtest/gtest.h>

#include "tests/support/mat_writer.h"
#include "tests/support/mutate.h"

namespace quorlix::formats {
namespace {

using test::kTransparent;
using test::MatImage;

// Expected pixels of a MatImage after decoding.
std::vector<IndexedPixel> expected_pixels(const MatImage& image) {
    std::vector<IndexedPixel> out;
    for (std::uint8_t v : image.pixels) {
        // An opaque colour 0 becomes {0, 1} and a transparent pixel {0, 0}, so only the second
        // field tells them apart.
        out.push_back(v == kTransparent ? IndexedPixel{0, 0} : IndexedPixel{v, 1});
    }
    return out;
}

// Pixels 3, 10, 17 and so on are transparent; the others step through colours 0 to 15 in threes.
// Pixel 0 is an opaque 0, so a decoder that takes colour 0 for transparent fails.
MatImage pattern_image(std::uint16_t w, std::uint16_t h) {
    MatImage image{w, h, {}};
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        image.pixels.push_back(i % 7 == 3 ? kTransparent : static_cast<std::uint8_t>((i / 3) % 16));
    }
    return image;
}

TEST(PackBits, DecodesRunsLiteralsAndCutInput) {
    struct Case {
        Bytes packed;
        std::size_t expected;
        Bytes out;
    };
    // A control byte n below 0x80 takes n + 1 literals, one above it repeats the next byte 257 - n
    // times, and 0x80 does nothing. So 0xFE gives 3 copies, and 0x81 gives 128, cut to the 3
    // expected. Input that ends early yields the bytes it has.
    const Case cases[] = {
        {{0xFE, 0x07}, 10, {0x07, 0x07, 0x07}},
        {{0x80, 0x00, 0x41}, 10, {0x41}},
        {{0x02, 0x11}, 10, {0x11}},
        {{0x81, 0x05}, 3, {0x05, 0x05, 0x05}},
        {{0x03, 1, 2, 3, 4, 0xFF, 9}, 2, {1, 2}},
        {{0x01, 0xAA, 0xBB, 0xFF}, 10, {0xAA, 0xBB}},
        {{}, 10, {}},
        {{0xFE, 0x07}, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(packbits_decompress(c.packed, c.expected), c.out);
}

TEST(PackBits, RoundTripsThroughTheTestPacker) {
    Bytes data;
    // The 300 sevens, and the 130 zeros added below, exceed the 128 bytes of one repeat; the
    // middle part has no equal neighbours.
    for (int i = 0; i < 1000; ++i) data.push_back(static_cast<std::uint8_t>(i < 300 ? 7 : (i * 37) % 5));
    data.insert(data.end(), 130, 0);
    const Bytes packed = test::packbits_pack(data);
    EXPECT_LT(packed.size(), data.size());
    EXPECT_EQ(packbits_decompress(packed, data.size()), data);
}

TEST(MatFile, EmptyOrTinySheetsHoldNoSprites) {
    EXPECT_TRUE(MatFile(Bytes{}, "A.MAT").sprites.empty());
    EXPECT_TRUE(MatFile(Bytes{0x00}, "A.MAT").sprites.empty());
    EXPECT_TRUE(MatFile(Bytes{0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00}, "A.MAT").sprites.empty());
    EXPECT_TRUE(load_mat_sprites(ByteSpan{}, "A.MAT").empty());
}

TEST(MatFile, PackedAndUnpackedSheetsDecodeToTheirPixels) {
    const std::vector<MatImage> images = {pattern_image(9, 3), pattern_image(16, 5), pattern_image(1, 1),
                                          pattern_image(33, 2)};
    for (bool packed : {true, false}) {
        const Bytes sheet = test::mat_sheet(images, packed);
        const std::vector<Sprite> sprites = load_mat_sprites(sheet, "SPRITES.MAT");
        ASSERT_EQ(sprites.size(), images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(sprites[i].width, images[i].width);
            EXPECT_EQ(sprites[i].height, images[i].height);
            EXPECT_EQ(sprites[i].kind, kSpriteFivePlanes);
            EXPECT_EQ(sprites[i].planes, test::mat_planes(images[i]));
            EXPECT_EQ(sprites[i].decode_indexed(), expected_pixels(images[i]));
        }
    }
}

TEST(MatFile, BadSizeEndsTheSheetKeepingEarlierSprites) {
    const Bytes one = test::mat_planes(pattern_image(8, 1));
    // The good third record stays unread, since the reader stops at a bad size instead of skipping
    // the record. A width of 2048 is still accepted, as the edge case below shows.
    for (std::uint16_t bad_width : {std::uint16_t{0}, std::uint16_t{2049}}) {
        const Bytes sheet = test::mat_sheet_of_records({test::mat_record(8, 1, 0, one),
                                                        test::mat_record(bad_width, 1, 0, one),
                                                        test::mat_record(8, 1, 0, one)});
        EXPECT_EQ(MatFile(sheet, "X.MAT").sprites.size(), 1U);
    }
    const Bytes tall = test::mat_sheet_of_records({test::mat_record(8, 2049, 0, one)});
    EXPECT_TRUE(MatFile(tall, "X.MAT").sprites.empty());
    Bytes edge = test::mat_sheet_of_records({test::mat_record(2048, 2048, 0x0010, Bytes(16, 0x80))});
    ASSERT_EQ(MatFile(edge, "X.MAT").sprites.size(), 1U);
}

TEST(MatFile, DeclaredPixelsOfASheetAreBounded) {
    // Each record claims a 2048x2048 sprite with one packed byte: 4M pixels
    // of work each for seven bytes of sheet. Sixteen million declared pixels
    // are read; the record that goes beyond them ends the sheet.
    const Bytes one_byte{0x00};
    const std::vector<Bytes> huge(400, test::mat_record(2048, 2048, 1, one_byte));
    EXPECT_EQ(MatFile(test::mat_sheet_of_records(huge), "X.MAT").sprites.size(), 4U);

    // Four records of 2048 * 2048 = 4194304 pixels use up the limit of 16777216, so even a 1x1
    // sprite ends the sheet and the 8x1 one behind it is not read. With one large record less,
    // three large and two small make 5.
    std::vector<Bytes> exact(4, test::mat_record(2048, 2048, 1, one_byte));
    exact.push_back(test::mat_record(1, 1, 1, one_byte));
    exact.push_back(test::mat_record(8, 1, 0, test::mat_planes(pattern_image(8, 1))));
    EXPECT_EQ(MatFile(test::mat_sheet_of_records(exact), "X.MAT").sprites.size(), 4U);
    exact.erase(exact.begin());
    EXPECT_EQ(MatFile(test::mat_sheet_of_records(exact), "X.MAT").sprites.size(), 5U);
}

TEST(MatFile, FontRuleFollowsTheNameInAnyCase) {
    // In a font sheet opaque pixels come out as colour 15 whatever value was written, as pixel 0
    // (value 0) and pixel 9 (value 1) show. The second glyph is the one checked, because it is
    // found only if the first one's length is right.
    const MatImage glyph{5, 2, {0, kTransparent, 3, 3, kTransparent, kTransparent, 1, 1, 1, 1}};
    const Bytes sheet = test::mat_font_sheet({glyph, glyph});
    for (const char* name : {"CHARSET1.MAT", "charset1.mat", "menu_CharSet1_big.mat"}) {
        const std::vector<Sprite> sprites = MatFile(sheet, name).sprites;
        ASSERT_EQ(sprites.size(), 2U) << name;
        EXPECT_EQ(sprites[1].kind, kSpriteGlyph);
        const std::vector<IndexedPixel> px = sprites[1].decode_indexed();
        EXPECT_EQ(px[0], (IndexedPixel{15, 1}));
        EXPECT_EQ(px[1], (IndexedPixel{0, 0}));
        EXPECT_EQ(px[9], (IndexedPixel{15, 1}));
    }
    // The same bytes under another name are five-plane records that do not fit.
    const std::vector<Sprite> other = MatFile(sheet, "CHARSET2.MAT").sprites;
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(other[0].kind, kSpriteFivePlanes);
}

TEST(MatFile, ShortPackedDataLeavesMissingPixelsTransparent) {
    const MatImage image = pattern_image(8, 4);
    Bytes planes = test::mat_planes(image);
    // 8x4 takes 4 bytes per plane, 20 in all, with the mask in bytes 16 to 19. Dropping two leaves
    // 18 and hides rows 2 and 3, pixels 16 to 31, though their colour bits are present.
    planes.resize(planes.size() - 2);  // the last two mask rows are missing
    const Bytes pack = test::packbits_pack(planes);
    const Bytes sheet =
        test::mat_sheet_of_records({test::mat_record(8, 4, static_cast<std::uint16_t>(pack.size()), pack)});
    const std::vector<Sprite> sprites = MatFile(sheet, "X.MAT").sprites;
    ASSERT_EQ(sprites.size(), 1U);
    EXPECT_EQ(sprites[0].planes.size(), 18U);
    std::vector<IndexedPixel> want = expected_pixels(image);
    for (std::size_t i = 16; i < 32; ++i) want[i] = {0, 0};
    EXPECT_EQ(sprites[0].decode_indexed(), want);
}

TEST(MatFile, SheetCutInsidePlanesKeepsThePresentBytes) {
    Bytes sheet = test::mat_sheet({pattern_image(8, 2)}, false);
    // 8x2 needs 10 plane bytes, so 7 remain.
    sheet.resize(sheet.size() - 3);
    const std::vector<Sprite> sprites = MatFile(sheet, "X.MAT").sprites;
    ASSERT_EQ(sprites.size(), 1U);
    EXPECT_EQ(sprites[0].planes.size(), 7U);
}

TEST(Sprite, WidthNineUsesTwoBytesPerRow) {
    Sprite s;
    s.width = 9;
    s.height = 1;
    // planes 0-3 then mask, two bytes each; only pixel 8 is set, in colour 5.
    s.planes = {0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80};
    const std::vector<IndexedPixel> px = s.decode_indexed();
    ASSERT_EQ(px.size(), 9U);
    EXPECT_EQ(px[8], (IndexedPixel{5, 1}));
    EXPECT_EQ(px[7], (IndexedPixel{0, 0}));
}

TEST(MatDamage, SheetsSurviveTruncationAndBitFlips) {
    const Bytes packed = test::mat_sheet({pattern_image(9, 3), pattern_image(16, 2)});
    const Bytes font = test::mat_font_sheet({pattern_image(8, 3), pattern_image(4, 4)});
    for (const Bytes* valid : {&packed, &font}) {
        test::for_each_damaged(*valid, [](const Bytes& bytes) {
            // Reading each sheet under both names sends five-plane bytes through the font rule and
            // glyph bytes through the other one.
            for (const char* name : {"X.MAT", "CHARSET1.MAT"}) {
                for (const Sprite& s : MatFile(bytes, name).sprites) {
                    EXPECT_EQ(s.decode_indexed().size(), std::size_t{s.width} * s.height);
                }
            }
        });
    }
}

}  // namespace
}  // namespace quorlix::formats
