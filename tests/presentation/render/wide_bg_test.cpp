#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "enhance/upscale.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/margin_fill.h"
#include "tests/presentation/render/render_fixtures.h"

namespace quorlix::presentation {
namespace {

using namespace test_render;
using TileList = std::vector<LevelRenderAssets::TileDraw>;

const std::string kRetro = "retro";

// A screen without picture: fill colour 1, tiles of index 2 (16x16, colour 2),
// 3 (8x8, colour 3) and a water tile 7 (16x8, colour 7).
LevelRenderAssets plain_assets() {
    LevelRenderAssets a;
    a.palette = test_palette();
    a.fill_colour = 1;
    a.tile_sprites.assign(26, solid_sprite(16, 16, 2));
    a.tile_sprites[3] = solid_sprite(8, 8, 3);
    a.tile_sprites[7] = solid_sprite(16, 8, 7);
    a.tile_sprites[24] = solid_sprite(16, 16, 4);
    a.object_sprites.assign(4, solid_sprite(2, 2, 5));
    return a;
}

FrameBuffer as_frame(std::vector<std::uint8_t> pixels, int width) {
    FrameBuffer f;
    f.width = width;
    f.height = 200;
    f.pixels = std::move(pixels);
    return f;
}

FrameBuffer filled_frame(formats::Rgb c) {
    FrameBuffer f = make_frame(320, 200);
    for (std::size_t i = 0; i < f.pixels.size(); i += 4) {
        f.pixels[i] = c.r;
        f.pixels[i + 1] = c.g;
        f.pixels[i + 2] = c.b;
        f.pixels[i + 3] = 255;
    }
    return f;
}

formats::Rgb colour(int index) {
    return test_palette()[static_cast<std::size_t>(index)];
}

// The backgrounds a run keeps, shared by every test here as by a session.
BgCaches& run_caches() {
    static BgCaches caches;
    return caches;
}

bool in_cache(std::uint64_t key, int margin) {
    const auto& c = run_caches().wides;
    return std::any_of(c.begin(), c.end(),
                       [&](const WideBgEntry& e) { return e.key == key && e.margin == margin; });
}

TEST(WideBg, MarginZeroIsTheStaticBackground) {
    core::SystemsState s;
    s.level = 1;
    s.screen = 4;
    LevelRenderAssets a = plain_assets();
    a.background.width = 320;
    a.background.height = 200;
    a.background.palette = test_palette();
    a.background.pixels.assign(64000, 0);
    for (std::size_t i = 0; i < a.background.pixels.size(); ++i)
        a.background.pixels[i] = static_cast<std::uint8_t>((i / 7) % 16);
    a.show_background = true;
    a.vector_hud_tiles = true;
    a.tiles = {{2, 10, 2}, {3, 300, 100}};
    std::vector<std::uint8_t> out;
    compose_static_wide_bg_native(s, a, 0, nullptr, nullptr, nullptr, out, SeamTiles{});
    EXPECT_EQ(out, compose_static_bg(s, a));
}

TEST(WideBg, RunsOfTilesContinueIntoMarginsWithoutNeighbours) {
    core::SystemsState s;
    s.level = 1;
    s.screen = 3;
    LevelRenderAssets a = plain_assets();
    // Two tiles of a run reach the right edge, two the left edge (on row 100).
    a.tiles = {{2, 288, 40}, {2, 304, 40}, {2, -8, 100}, {2, 8, 100}, {3, 316, 150}};
    const int m = 40;
    const int w = 400;
    std::vector<std::uint8_t> out;
    compose_static_wide_bg_native(s, a, m, nullptr, nullptr, nullptr, out, SeamTiles{});
    const FrameBuffer f = as_frame(out, w);
    // Copies at 320, 336, 352: up to the canvas's right edge.
    for (int x = m + 320; x < w; x += 7) EXPECT_TRUE(is_colour(f, x, 45, colour(2))) << x;
    // Copies at -24, -40 to the left edge.
    for (int x = 0; x < m; x += 5) EXPECT_TRUE(is_colour(f, x, 105, colour(2))) << x;
    // A lone tile does not continue; the margin there is black (no picture, no neighbour).
    EXPECT_TRUE(is_colour(f, m + 323, 152, colour(3)));
    EXPECT_TRUE(is_colour(f, m + 330, 152, {0, 0, 0}));
    EXPECT_TRUE(is_colour(f, 20, 20, {0, 0, 0}));

    // With both neighbours nothing continues: the margins are the neighbours.
    const FrameBuffer left = filled_frame({1, 2, 3});
    const FrameBuffer right = filled_frame({4, 5, 6});
    compose_static_wide_bg_native(s, a, m, &left, &right, nullptr, out, SeamTiles{});
    const FrameBuffer g = as_frame(out, w);
    EXPECT_TRUE(is_colour(g, m + 340, 45, {4, 5, 6}));
    EXPECT_TRUE(is_colour(g, 10, 105, {1, 2, 3}));
    // The tile crossing the right edge is cut at the game picture.
    EXPECT_TRUE(is_colour(g, m + 319, 45, colour(2)));
    EXPECT_TRUE(is_colour(g, m + 320, 45, {4, 5, 6}));
}

TEST(WideBg, DarkRightScreensOfLevelThree) {
    core::SystemsState s;
    s.level = 3;
    s.screen = 9;
    LevelRenderAssets a = plain_assets();
    a.tiles = {{24, 288, 40}, {24, 304, 40}, {2, 288, 80}, {2, 304, 80}};
    std::vector<std::uint8_t> out;
    const int m = 40;
    compose_static_wide_bg_native(s, a, m, nullptr, nullptr, nullptr, out, SeamTiles{});
    const FrameBuffer f = as_frame(out, 400);
    EXPECT_TRUE(is_colour(f, m + 330, 45, {0, 0, 0}));  // tile 24 is not continued
    EXPECT_TRUE(is_colour(f, m + 330, 85, colour(2)));  // other tiles are
    // The right margin's bottom rows are black whatever fills it.
    const FrameBuffer left = filled_frame({1, 2, 3});
    s.screen = 17;
    a.show_background = true;  // no black margins for a missing neighbour then
    a.background.width = 0;
    compose_static_wide_bg_native(s, a, m, &left, nullptr, nullptr, out, SeamTiles{});
    const FrameBuffer g = as_frame(out, 400);
    EXPECT_TRUE(is_colour(g, 390, 176, {0, 0, 0}));
    EXPECT_FALSE(is_colour(g, 390, 175, {0, 0, 0}));
}

TEST(WideBg, SeamTilesStayInsideTheirColumnsAndOwnTilesCoverThem) {
    core::SystemsState s;
    s.level = 5;
    s.screen = 2;
    LevelRenderAssets a = plain_assets();
    a.tiles = {{3, 4, 100}};                       // the screen's own tile (no prefix)
    const TileList left_seam = {{2, 310, 100}};    // reaches 6 px into the centre
    const TileList right_bridge = {{2, -8, 150}};  // over the seam into the right margin
    const FrameBuffer left = filled_frame({1, 2, 3});
    const FrameBuffer right = filled_frame({4, 5, 6});
    std::vector<std::uint8_t> out;
    const int m = 40;
    compose_static_wide_bg_native(s, a, m, &left, &right, nullptr, out,
                                  SeamTiles{.left_seam = left_seam, .right_bridges = right_bridge});
    const FrameBuffer f = as_frame(out, 400);
    EXPECT_TRUE(is_colour(f, m + 0, 100, colour(2)));  // the seam tile's end, inside the picture
    EXPECT_TRUE(is_colour(f, m + 5, 115, colour(2)));
    EXPECT_TRUE(is_colour(f, m + 6, 115, colour(1)));
    EXPECT_TRUE(is_colour(f, m - 1, 100, {1, 2, 3}));    // not over the margin
    EXPECT_TRUE(is_colour(f, m + 4, 100, colour(3)));    // the own tile in front
    EXPECT_TRUE(is_colour(f, m + 312, 150, colour(2)));  // the bridge over the seam ...
    EXPECT_TRUE(is_colour(f, m + 327, 150, colour(2)));  // ... and into the right margin
    EXPECT_TRUE(is_colour(f, m + 328, 150, {4, 5, 6}));
}

TEST(WideBg, EndWaterStopsAtTheLastTileOverTheRowBelow) {
    core::SystemsState s;
    s.level = 1;
    s.screen = 18;
    LevelRenderAssets a = plain_assets();
    // Water at y 170 (every 16 px from 200 to 232), a rock covering row 179 up to x 280.
    a.tiles = {{2, 264, 164}, {7, 200, 170}, {7, 216, 170}, {7, 232, 170}};
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(400) * 200 * 4, 0);
    continue_l1_end_water(s, a, 40, 400, canvas);
    const FrameBuffer f = as_frame(canvas, 400);
    EXPECT_TRUE(untouched(f, 40 + 250, 172));             // u 248 lies left of the rock's edge
    EXPECT_TRUE(is_colour(f, 40 + 280, 172, colour(7)));  // from the rock's right edge on
    EXPECT_TRUE(is_colour(f, 399, 172, colour(7)));
    EXPECT_TRUE(untouched(f, 399, 169));
    // Other screens and levels get nothing.
    std::vector<std::uint8_t> other(canvas.size(), 0);
    s.screen = 17;
    continue_l1_end_water(s, a, 40, 400, other);
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(WideBg, EndWaterWithAZeroWidthTileEnds) {
    core::SystemsState s;
    s.level = 1;
    s.screen = 19;
    LevelRenderAssets a = plain_assets();
    a.tile_sprites[7] = solid_sprite(0, 8, 7);
    a.tiles = {{7, 300, 170}, {7, 300, 170}};
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(400) * 200 * 4, 0);
    continue_l1_end_water(s, a, 40, 400, canvas);  // must return
    // A tile without columns has nothing to lay down.
    EXPECT_TRUE(std::all_of(canvas.begin(), canvas.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(WideBg, TheHdCacheKeysOnGenerationAndKeepsFour) {
    quorlix::enhance::UpscaleStats stats;
    core::SystemsState s;
    s.level = 5;
    s.screen = 1;
    LevelRenderAssets a = plain_assets();
    a.tiles = {{2, 50, 50}};
    WidePeek peek;
    peek.generation = 1000;
    std::uint64_t k1 = 0;
    std::uint64_t k2 = 0;
    const enhance::Rgba& first = get_static_wide_bg_hd(run_caches(), s, a, 2, kRetro, 10, peek, stats, &k1);
    EXPECT_EQ(first.size(), static_cast<std::size_t>(340 * 2) * 400 * 4);
    peek.generation = 1001;
    get_static_wide_bg_hd(run_caches(), s, a, 2, kRetro, 10, peek, stats, &k2);
    EXPECT_NE(k1, k2);
    EXPECT_TRUE(in_cache(k1, 10));
    EXPECT_TRUE(in_cache(k2, 10));
    // A hit does not move an entry: three more push the first out.
    get_static_wide_bg_hd(run_caches(), s, a, 2, kRetro, 10, WidePeek{.generation = 1000}, stats, nullptr);
    for (std::uint64_t g : {1002, 1003, 1004}) {
        peek.generation = g;
        get_static_wide_bg_hd(run_caches(), s, a, 2, kRetro, 10, peek, stats, nullptr);
    }
    EXPECT_FALSE(in_cache(k1, 10));
    EXPECT_TRUE(in_cache(k2, 10));
    EXPECT_EQ(run_caches().wides.size(), kWideBgCacheSize);

    // The cached picture is the native wide background upscaled.
    std::vector<std::uint8_t> native;
    peek.generation = 1004;
    compose_static_wide_bg_native(s, a, 10, nullptr, nullptr, nullptr, native, SeamTiles{});
    EXPECT_EQ(get_static_wide_bg_hd(run_caches(), s, a, 2, kRetro, 10, peek, stats, nullptr),
              enhance::upscale_rgba(native, 340, 200, 2, kRetro, stats));
}

TEST(WideBg, TheWarmerWorksInStepsOfAtLeast48Columns) {
    quorlix::enhance::UpscaleStats stats;
    core::SystemsState s;
    s.level = 7;
    s.screen = 2;
    LevelRenderAssets a = plain_assets();
    a.tiles = {{2, 70, 30}};
    const WidePeek peek{.generation = 77001};
    WideBgWarmer warmer(run_caches(), s, a, 2, kRetro, 40, peek, stats);
    warmer.advance(0.0);
    EXPECT_EQ(warmer.cursor(), 0);
    warmer.advance(0.45);  // 180 of 400
    EXPECT_EQ(warmer.cursor(), 180);
    warmer.advance(0.5);  // 200 - 180 < 48: nothing
    EXPECT_EQ(warmer.cursor(), 180);
    warmer.advance(0.6);
    EXPECT_EQ(warmer.cursor(), 240);
    EXPECT_FALSE(warmer.done());
    EXPECT_FALSE(in_cache(warmer.key(), 40));
    warmer.advance(1.0);
    EXPECT_TRUE(warmer.done());
    ASSERT_TRUE(in_cache(warmer.key(), 40));
    std::uint64_t key = 0;
    const enhance::Rgba cached = get_static_wide_bg_hd(run_caches(), s, a, 2, kRetro, 40, peek, stats, &key);
    EXPECT_EQ(key, warmer.key());
    std::vector<std::uint8_t> native;
    compose_static_wide_bg_native(s, a, 40, nullptr, nullptr, nullptr, native, SeamTiles{});
    EXPECT_EQ(cached, enhance::upscale_rgba(native, 400, 200, 2, kRetro, stats));

    // A second warmer of the same background is done at its first call.
    WideBgWarmer again(run_caches(), s, a, 2, kRetro, 40, peek, stats);
    again.advance(0.2);
    EXPECT_TRUE(again.done());
    EXPECT_EQ(again.cursor(), 0);
}

TEST(WideBg, AWarmerWhoseInputsChangedDiscardsItsWork) {
    quorlix::enhance::UpscaleStats stats;
    core::SystemsState s;
    s.level = 7;
    s.screen = 3;
    LevelRenderAssets a = plain_assets();
    a.tiles = {{2, 90, 30}};
    WideBgWarmer warmer(run_caches(), s, a, 2, kRetro, 20, WidePeek{.generation = 88001}, stats);
    warmer.advance(0.5);
    const std::uint64_t key = warmer.key();
    a.tiles[0].y = 31;
    warmer.advance(1.0);
    EXPECT_TRUE(warmer.done());
    EXPECT_FALSE(in_cache(key, 20));
}

}  // namespace
}  // namespace quorlix::presentation
