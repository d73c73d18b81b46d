/*
 * Checks the sprite blitter on its two paths: straight into a native frame, and through an
 * HdAssetCache into a frame enlarged by a whole factor. On the HD path a blit finds its picture by
 * source key and then by content key, has it upscaled when it is missing, and blends it at the
 * scaled position. Positions and x_offset are in game pixels on both paths, but the HD path's
 * clips and logged rectangles are in output pixels. The last test draws the same sprites on both
 * paths and requires matching frames.
 */
#include "presentation/render/sprite_blit.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "enhance/hd_asset_cache.h"
#include "enhance/upscale.h"
#include "tests/presentation/render/render_fixtures.h"
#include "tests/support/byte_copy.h"

namespace quorlix::presentation {
namespace {

using namespace test_render;
using formats::Rgb;

// HdFrame targets point at this string, so it has to outlive them.
const std::string kRetro = "retro";  // nearest-neighbour at every factor

// An output frame for w by h game pixels at the given scale, with its own cache and a target wired
// to both. The target holds raw pointers to the pixels and the cache, so an HdFrame must not be
// copied or moved, and a frame given a new pixel buffer needs target.pixels set again.
struct HdFrame {
    FrameBuffer frame;
    // Declared before the cache, which is given its address: members are destroyed in reverse
    // order, so the counters outlive the cache.
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    RenderTarget target;

    HdFrame(int w, int h, int scale) : frame(make_frame(w * scale, h * scale)) {
        target = target_over(frame);
        target.scale = scale;
        target.cache = &cache;
        target.scaler = &kRetro;
    }
};

// Columns 0-7 of index 1..8, so each column's colour tells which source column it shows.
const formats::Sprite& striped() {
    static const formats::Sprite s = sprite_of({"12345678", "12345678"});
    return s;
}

TEST(SpriteBlit, NativeBlitIsClippedAtTheLeftEdgeAndMirroredColumnsFollow) {
    const auto pal = test_palette();
    FrameBuffer f = make_frame(16, 4);
    blit_sprite(f, striped(), pal, -3, 1, false);
    EXPECT_EQ(drawn_columns(f), (Span{0, 5}));
    // The sprite starts at -3, so output column 0 shows source column 3. Source column c holds
    // index c + 1, which gives index 4 at x = 0 and index 8 at x = 4.
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(is_colour(f, x, 1, pal[static_cast<std::size_t>(x + 4)])) << x;

    FrameBuffer m = make_frame(16, 4);
    blit_sprite(m, striped(), pal, -3, 1, true);
    EXPECT_EQ(drawn_columns(m), (Span{0, 5}));
    // Mirrored, output column c shows source column 7 - c: indices 5, 4, 3, 2, 1.
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(is_colour(m, x, 1, pal[static_cast<std::size_t>(5 - x)])) << x;
}

TEST(SpriteBlit, PositionsRoundHalfAwayFromZero) {
    const auto pal = test_palette();
    const formats::Sprite dot = solid_sprite(1, 1, 3);
    struct Case {
        float x;
        int column;
    };
    for (const Case c : {Case{2.5F, 3}, Case{2.49F, 2}, Case{-2.5F, -3}}) {
        FrameBuffer f = make_frame(16, 2);
        RenderTarget t = target_over(f);
        t.x_offset = 5;  // shows the column -3 lands on
        blit_sprite(t, dot, pal, c.x, 0.0F, false);
        // For -2.5 the dot lands on column -3 + 5 = 2, the span {2, 3}; rounding halves upwards
        // would give -2 and the span {3, 4}.
        EXPECT_EQ(drawn_columns(f), (Span{c.column + 5, c.column + 6})) << c.x;
    }
    // HD at scale 2: 1.25 is output column 2.5, rounded to 3.
    HdFrame hd(8, 2, 2);
    blit_sprite(hd.target, dot, pal, 1.25F, 0.0F, false);
    // The dot is two output columns wide. Rounding 1.25 to 1 before scaling would put it on
    // columns 2 and 3 instead of 3 and 4.
    EXPECT_EQ(drawn_columns(hd.frame), (Span{3, 5}));
}

TEST(SpriteBlit, HdOffsetIsAddedInGamePixelsBeforeScaling) {
    const auto pal = test_palette();
    HdFrame hd(40, 4, 3);
    hd.target.x_offset = 10;
    blit_sprite(hd.target, solid_sprite(2, 1, 3), pal, 5.0F, 1.0F, false);
    // (5 + 10) * 3 = 45, and two source columns make six output columns, ending before 51. An
    // offset added after scaling would start the sprite at 5 * 3 + 10 = 25.
    EXPECT_EQ(drawn_columns(hd.frame), (Span{45, 51}));
    EXPECT_EQ(drawn_rows(hd.frame), (Span{3, 6}));
}

TEST(SpriteBlit, ClipBottomHidesRowsOnBothPaths) {
    const auto pal = test_palette();
    const formats::Sprite tall = solid_sprite(4, 20, 2);
    FrameBuffer f = make_frame(8, 200);
    RenderTarget t = target_over(f);
    // The clip is the first hidden row: of the sprite's rows 160 to 179, those up to 168 are
    // drawn.
    t.clip_bottom = 169;
    blit_sprite(t, tall, pal, 0.0F, 160.0F, false);
    EXPECT_EQ(drawn_rows(f), (Span{160, 169}));

    HdFrame hd(8, 200, 2);
    // The HD clip counts output rows, so the caller has to scale it: the sprite starts at 160 * 2
    // = 320 and is cut at 338.
    hd.target.clip_bottom = 169 * 2;
    blit_sprite(hd.target, tall, pal, 0.0F, 160.0F, false);
    EXPECT_EQ(drawn_rows(hd.frame), (Span{320, 338}));
}

TEST(SpriteBlit, ClipColumnsLimitBothPaths) {
    const auto pal = test_palette();
    FrameBuffer f = make_frame(16, 2);
    RenderTarget t = target_over(f);
    t.clip_left = 2;
    t.clip_right = 6;
    blit_sprite(t, striped(), pal, 0.0F, 0.0F, false);
    EXPECT_EQ(drawn_columns(f), (Span{2, 6}));

    HdFrame hd(16, 2, 2);
    // Odd limits cut through enlarged pixels: source column 1 covers output columns 2 and 3, and
    // only column 3 may be drawn.
    hd.target.clip_left = 3;
    hd.target.clip_right = 9;
    std::vector<BlitRecord> log;
    hd.target.blit_log = &log;
    blit_sprite(hd.target, striped(), pal, 0.0F, 0.0F, false);
    EXPECT_EQ(drawn_columns(hd.frame), (Span{3, 9}));
    ASSERT_EQ(log.size(), 1U);
    // The log keeps the unclipped position, 0, next to the rectangle that was really drawn, given
    // as left, top, right, bottom with the last two exclusive.
    EXPECT_EQ(log[0].x, 0);
    EXPECT_EQ(log[0].rect, (DirtyRect{3, 0, 9, 4}));
    // Entirely outside the clip: nothing drawn, nothing logged.
    blit_sprite(hd.target, striped(), pal, 10.0F, 0.0F, false);
    // Position 10 is output column 20 at scale 2, to the right of the clip's end at 9.
    EXPECT_EQ(log.size(), 1U);
}

// Follows the cache's two maps. A blit with a new combination of sprite, colours and mirroring
// adds a source key, while assets holds one copy for each distinct picture, so several source keys
// can lead to the same copy and the two counts grow apart.
TEST(SpriteBlit, SourceKeysShareCopiesOnlyWhenEverythingThatShowsIsTheSame) {
    auto pal = test_palette(20);
    HdFrame hd(32, 8, 2);
    const formats::Sprite asym = sprite_of({"12.", "3.."});
    const formats::Sprite sym = sprite_of({"1.1", "222"});
    blit_sprite(hd.target, asym, pal, 0.0F, 0.0F, false);
    EXPECT_EQ(hd.cache.source_keys.size(), 1U);
    EXPECT_EQ(hd.cache.assets.size(), 1U);
    blit_sprite(hd.target, asym, pal, 4.0F, 0.0F, false);  // same copy at another place
    EXPECT_EQ(hd.cache.source_keys.size(), 1U);
    blit_sprite(hd.target, asym, pal, 0.0F, 0.0F, true);  // mirrored: its own key and copy
    EXPECT_EQ(hd.cache.source_keys.size(), 2U);
    EXPECT_EQ(hd.cache.assets.size(), 2U);
    blit_sprite(hd.target, sym, pal, 0.0F, 4.0F, false);
    blit_sprite(hd.target, sym, pal, 0.0F, 4.0F, true);  // own key, but the same picture
    EXPECT_EQ(hd.cache.source_keys.size(), 4U);
    // This sprite reads the same both ways, so its two blits add two source keys but one copy: 2 +
    // 2 keys and 2 + 1 copies.
    EXPECT_EQ(hd.cache.assets.size(), 3U);
    // Palette entries from 16 on take no part.
    pal[17] = {1, 2, 3};
    blit_sprite(hd.target, asym, pal, 0.0F, 0.0F, false);
    EXPECT_EQ(hd.cache.source_keys.size(), 4U);
    // The sprite uses index 2, so the new colour gives it a new key and a new picture. The copies
    // made with the old colour stay in the cache.
    pal[2] = {1, 2, 3};
    blit_sprite(hd.target, asym, pal, 0.0F, 0.0F, false);
    EXPECT_EQ(hd.cache.source_keys.size(), 5U);
    EXPECT_EQ(hd.cache.assets.size(), 4U);
    // After a clear the next blit builds both entries again.
    hd.cache.clear();
    blit_sprite(hd.target, asym, pal, 0.0F, 0.0F, false);
    EXPECT_EQ(hd.cache.source_keys.size(), 1U);
    EXPECT_EQ(hd.cache.assets.size(), 1U);
}

TEST(SpriteBlit, RecordOnlyLogsWithoutWritingAndRestrictRectsLimitWrites) {
    const auto pal = test_palette();
    const formats::Sprite block = solid_sprite(8, 8, 6);
    HdFrame hd(16, 16, 2);
    std::vector<BlitRecord> log;
    hd.target.blit_log = &log;
    hd.target.record_only = true;
    blit_sprite(hd.target, block, pal, -1.0F, 2.0F, false);
    EXPECT_EQ(drawn_columns(hd.frame), Span{});
    ASSERT_EQ(log.size(), 1U);
    EXPECT_EQ(log[0].x, -2);
    EXPECT_EQ(log[0].y, 4);
    // At scale 2 the 8 by 8 sprite is 16 by 16 and spans columns -2 to 13 and rows 4 to 19. The
    // logged rectangle is cut at the frame's left edge, the logged x is not.
    EXPECT_EQ(log[0].rect, (DirtyRect{0, 4, 14, 20}));

    hd.target.record_only = false;
    // The target points at this list, so it has to live until the blit is done. The first
    // rectangle covers the frame's full height and reaches above and below the sprite, the second
    // lies inside the sprite, so a write needs both a rectangle and a sprite pixel.
    const std::vector<DirtyRect> only = {{0, 0, 3, 32}, {10, 6, 12, 8}};
    hd.target.restrict_rects = &only;
    blit_sprite(hd.target, block, pal, -1.0F, 2.0F, false);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool in_sprite = x < 14 && y >= 4 && y < 20;
            const bool allowed = (x < 3) || (x >= 10 && x < 12 && y >= 6 && y < 8);
            EXPECT_EQ(!untouched(hd.frame, x, y), in_sprite && allowed) << x << "," << y;
        }
    }
}

TEST(SpriteBlit, HdBlocksBlendByAlphaAndAlwaysWriteOpaquePixels) {
    const std::vector<Rgb> pal = {{0, 0, 0}, {255, 255, 255}};
    const formats::Sprite dots = sprite_of({"111"});
    HdFrame hd(3, 1, 2);
    // Put a hand-made copy where the blit will find it: the content key of
    // the sprite's RGBA picture.
    const std::vector<std::uint8_t> rgba = sprite_to_rgba(dots, pal, false);
    // Scale, scaler name and the last flag go into the key too and must match what a plain blit
    // passes; otherwise the blit would miss this copy and build its own.
    const std::uint64_t key = enhance::hd_asset_key(rgba, 3, 1, 2, kRetro, true);
    // Three source pixels at scale 2 make 6 by 2 output pixels. Only the first row is filled, with
    // two columns each of alpha 128, 255 and 0; the second row stays transparent.
    enhance::HdAsset asset{enhance::Rgba(6 * 2 * 4, 0), 6, 2};
    for (int x = 0; x < 6; ++x) {
        asset.rgba[static_cast<std::size_t>(x) * 4U + 0] = 255;
        asset.rgba[static_cast<std::size_t>(x) * 4U + 3] =
            static_cast<std::uint8_t>(x < 2 ? 128 : (x < 4 ? 255 : 0));
    }
    hd.cache.assets.emplace(key, asset);
    // The alpha of 17 tells written pixels from skipped ones: blending and copying both set it to
    // 255, and a skipped pixel keeps 17.
    for (int x = 0; x < 6; ++x) {
        std::uint8_t* p = &hd.frame.pixels[static_cast<std::size_t>(x) * 4U];
        p[0] = 0;
        p[1] = 200;
        p[3] = 17;
    }
    blit_sprite(hd.target, dots, pal, 0.0F, 0.0F, false);
    // Alpha 128: (255 * 128 + 0 * 127) / 255 = 128, (0 * 128 + 200 * 127) / 255 = 99.
    EXPECT_EQ(std::vector<std::uint8_t>(pixel_at(hd.frame, 0, 0), pixel_at(hd.frame, 0, 0) + 4),
              (std::vector<std::uint8_t>{128, 99, 0, 255}));
    // Alpha 255 copies.
    EXPECT_EQ(std::vector<std::uint8_t>(pixel_at(hd.frame, 2, 0), pixel_at(hd.frame, 2, 0) + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // Alpha 0 leaves the output alone, its alpha included.
    EXPECT_EQ(std::vector<std::uint8_t>(pixel_at(hd.frame, 4, 0), pixel_at(hd.frame, 4, 0) + 4),
              (std::vector<std::uint8_t>{0, 200, 0, 17}));
}

TEST(SpriteBlit, PixelsOutsideThePaletteShowMagentaOrBlack) {
    const std::vector<Rgb> pal = {{1, 2, 3}, {4, 5, 6}};
    const formats::Sprite s = sprite_of({"19"});
    FrameBuffer f = make_frame(2, 1);
    blit_sprite(f, s, pal, 0, 0, false);
    EXPECT_TRUE(is_colour(f, 0, 0, {4, 5, 6}));
    // Index 9 is past the two-entry palette. The sprite functions show it in magenta, while
    // indexed_to_rgba below turns its bad index 7 into black.
    EXPECT_TRUE(is_colour(f, 1, 0, {255, 0, 255}));
    EXPECT_EQ(sprite_to_rgba(s, pal, true), (std::vector<std::uint8_t>{255, 0, 255, 255, 4, 5, 6, 255}));

    // Filled with 9 so that untouched bytes show: a count of 3 must leave the last four bytes
    // alone, although a fourth index is there.
    std::vector<std::uint8_t> out(4 * 4, 9);
    const std::vector<std::uint8_t> indices = {0, 1, 7, 1};
    indexed_to_rgba(indices, pal, out, 3);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 0, 0, 0, 255, 9, 9, 9, 9}));
}

TEST(SpriteBlit, EmptySpritesDrawNothing) {
    const auto pal = test_palette();
    HdFrame hd(8, 8, 2);
    std::vector<BlitRecord> log;
    hd.target.blit_log = &log;
    // Zero width is enough to make a sprite empty, whatever its height. It must be turned away
    // before a copy or a log record is made for it.
    const formats::Sprite empty{0, 5, formats::kSpriteFivePlanes, {}};
    blit_sprite(hd.target, empty, pal, 0.0F, 0.0F, false);
    blit_sprite_keyed(hd.target, empty, pal, 0.0F, 0.0F);
    FrameBuffer f = make_frame(8, 8);
    blit_sprite(f, empty, pal, 0, 0, false);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(hd.cache.assets.empty());
    EXPECT_EQ(drawn_columns(f), Span{});
}

// Positions from a damaged save can be anywhere in the int range; they draw
// nothing and overflow nothing.
TEST(SpriteBlit, FarAwayPositionsDrawNothing) {
    const auto pal = test_palette();
    const formats::Sprite block = solid_sprite(4, 4, 3);
    // As a float, 2147483647 becomes 2147483648, one past the largest int. Converting an
    // out-of-range float to int is undefined in C++, and close to the limits adding the offset or
    // multiplying by the scale can overflow too, so positions need limiting before the integer
    // arithmetic.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{
             {2147483647.0F, 0.0F}, {-2147483648.0F, 0.0F}, {0.0F, 3e9F}, {0.0F, -3e9F}, {1e30F, -1e30F}}) {
        FrameBuffer f = make_frame(8, 8);
        RenderTarget t = target_over(f);
        t.x_offset = 100;
        blit_sprite(t, block, pal, x, y, true);
        blit_sprite_keyed(t, block, pal, x, y);
        EXPECT_EQ(drawn_columns(f), Span{}) << x << "," << y;
        HdFrame hd(8, 8, 6);
        std::vector<BlitRecord> log;
        hd.target.blit_log = &log;
        hd.target.x_offset = 100;
        blit_sprite(hd.target, block, pal, x, y, false);
        EXPECT_TRUE(log.empty()) << x << "," << y;
    }
}

TEST(SpriteBlit, KeyedBlitLeavesTheMostUsedColourOut) {
    const auto pal = test_palette();
    // Indices 3 and 7 twice each: the tie goes to 3.
    const formats::Sprite tie = sprite_of({"37.5", "73.."});
    FrameBuffer f = make_frame(4, 2);
    RenderTarget t = target_over(f);
    blit_sprite_keyed(t, tie, pal, 0.0F, 0.0F);
    EXPECT_TRUE(untouched(f, 0, 0));
    EXPECT_TRUE(is_colour(f, 1, 0, pal[7]));
    EXPECT_TRUE(is_colour(f, 3, 0, pal[5]));
    EXPECT_TRUE(is_colour(f, 0, 1, pal[7]));
    EXPECT_TRUE(untouched(f, 1, 1));

    // On the HD path the left-out pixels carry the key colour with alpha 0.
    HdFrame hd(4, 2, 2);
    blit_sprite_keyed(hd.target, tie, pal, 0.0F, 0.0F);
    // An ASSERT, because begin() of an empty map must not be dereferenced on the next line.
    ASSERT_EQ(hd.cache.assets.size(), 1U);
    const enhance::HdAsset& asset = hd.cache.assets.begin()->second;
    EXPECT_EQ(std::vector<std::uint8_t>(asset.rgba.begin(), asset.rgba.begin() + 4),
              (std::vector<std::uint8_t>{pal[3].r, pal[3].g, pal[3].b, 0}));
    EXPECT_TRUE(untouched(hd.frame, 0, 0));
    EXPECT_TRUE(is_colour(hd.frame, 2, 0, pal[7]));
    // A keyed blit has its own source key (and no bleed) next to a plain one.
    blit_sprite(hd.target, tie, pal, 0.0F, 0.0F, false);
    EXPECT_EQ(hd.cache.source_keys.size(), 2U);

    // Without opaque pixels the key is index 0.
    const formats::Sprite none = sprite_of({"..", ".."});
    HdFrame empty(2, 2, 2);
    blit_sprite_keyed(empty.target, none, pal, 0.0F, 0.0F);
    // A sprite that has pixels but no opaque ones still gets a copy, unlike one of zero width,
    // which leaves the cache alone.
    ASSERT_EQ(empty.cache.assets.size(), 1U);
    const enhance::HdAsset& blank = empty.cache.assets.begin()->second;
    EXPECT_EQ(std::vector<std::uint8_t>(blank.rgba.begin(), blank.rgba.begin() + 4),
              (std::vector<std::uint8_t>{pal[0].r, pal[0].g, pal[0].b, 0}));
}

// At whole-pixel positions the HD path with nearest scaling must give the
// native frame enlarged with nearest scaling, for any sprites, offsets and clipping.
TEST(SpriteBlit, HdNearestEqualsTheNativeFrameUpscaled) {
    quorlix::enhance::UpscaleStats stats;
    std::mt19937 rng(20);
    const auto pal = test_palette();
    std::vector<formats::Sprite> sprites;
    for (int i = 0; i < 6; ++i) {
        test::MatImage image{
            static_cast<std::uint16_t>(1 + rng() % 24), static_cast<std::uint16_t>(1 + rng() % 20), {}};
        for (int p = 0; p < image.width * image.height; ++p) {
            image.pixels.push_back(rng() % 4 == 0 ? test::kTransparent
                                                  : static_cast<std::uint8_t>(rng() % 16));
        }
        sprites.push_back({image.width, image.height, formats::kSpriteFivePlanes, test::mat_planes(image)});
    }
    for (int scale : {2, 3, 5}) {
        for (int round = 0; round < 4; ++round) {
            FrameBuffer native = make_frame(64, 48);
            for (std::size_t i = 0; i < native.pixels.size(); ++i)
                native.pixels[i] = static_cast<std::uint8_t>(rng());
            // The background is opaque, as the pixels written by HD blits are, so alpha does not
            // upset the byte comparison at the end.
            for (std::size_t i = 3; i < native.pixels.size(); i += 4) native.pixels[i] = 255;
            HdFrame hd(64, 48, scale);
            // Both frames start from the same background. The assignment can give the frame a new
            // buffer, so the target's pixel pointer is set again right after it.
            hd.frame.pixels =
                test::byte_copy(enhance::upscale_rgba(native.pixels, 64, 48, scale, kRetro, stats));
            hd.target.pixels = hd.frame.pixels.data();
            RenderTarget t = target_over(native);
            const int offset = static_cast<int>(rng() % 7) - 3;
            // Gives 30 to 49 in a frame of 48 rows, so a clip at or past the bottom edge, which
            // hides nothing, can come up as well.
            const int bottom = 30 + static_cast<int>(rng() % 20);
            t.x_offset = hd.target.x_offset = offset;
            t.clip_bottom = bottom;
            hd.target.clip_bottom = bottom * scale;
            for (int n = 0; n < 20; ++n) {
                const formats::Sprite& s = sprites[rng() % sprites.size()];
                // Positions from -20 to 69 across and -15 to 54 down carry sprites over the
                // frame's edges. They have to be whole, since the HD path rounds after scaling:
                // 1.25 at scale 2 gives output column 3, while the enlarged native frame would
                // have 2.
                const auto x = static_cast<float>(static_cast<int>(rng() % 90) - 20);
                const auto y = static_cast<float>(static_cast<int>(rng() % 70) - 15);
                const bool mirror = rng() % 2 == 0;
                // Sprites overlap, so both targets must get the same blits in the same order.
                if (rng() % 4 == 0) {
                    blit_sprite_keyed(t, s, pal, x, y);
                    blit_sprite_keyed(hd.target, s, pal, x, y);
                } else {
                    blit_sprite(t, s, pal, x, y, mirror);
                    blit_sprite(hd.target, s, pal, x, y, mirror);
                }
            }
            ASSERT_EQ(hd.frame.pixels, quorlix::test::byte_copy(enhance::upscale_rgba(native.pixels, 64, 48,
                                                                                      scale, kRetro, stats)))
                << "scale " << scale << " round " << round;
        }
    }
}

}  // namespace
}  // namespace quorlix::presentation
