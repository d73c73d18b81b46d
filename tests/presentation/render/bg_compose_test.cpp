/*
 * Draws level backgrounds over small made-up assets and compares the ways the same picture can
 * come about: drawn natively, composed and upscaled through the cache, drawn directly when a hook
 * is given, or prepared ahead by a warmer. Most of the tests share one set of caches through
 * run_caches(), so entries left by one test are still there in the next. They therefore use
 * different salts where a background must be new, and compare cache sizes before and after a draw.
 * The trimming test and the last one use caches of their own, because they check exact contents.
 */
#include "presentation/render/bg_compose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/game_tables.h"
#include "core/object_type.h"
#include "enhance/hd_asset_cache.h"
#include "enhance/upscale.h"
#include "tests/presentation/render/render_fixtures.h"
#include "tests/support/byte_copy.h"

namespace quorlix::presentation {
namespace {

using namespace test_render;

// A named string with static lifetime, because HdDraw keeps the address of its profile and not a
// copy.
const std::string kRetro = "retro";

// A picture of diagonal bands, three tiles and a full object sheet.
LevelRenderAssets sample_assets(std::uint8_t salt = 0) {
    // The salt recolours entry 0 of the picture's palette and entry 15 of the level's, so two
    // salts give two looks with different cache keys while the layout stays the same. Entry 0 is
    // visible: the band at x + y below 16 uses it.
    LevelRenderAssets a;
    a.background.width = 320;
    a.background.height = 200;
    a.background.palette = test_palette();
    a.background.palette[0] = {salt, 1, 2};
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x)
            a.background.pixels.push_back(static_cast<std::uint8_t>(((x + y) / 16) % 16));
    }
    a.show_background = true;
    a.palette = test_palette();
    a.palette[15] = {salt, salt, salt};
    a.tile_sprites = {solid_sprite(16, 16, 2), sprite_of({"3333", "3..3", "3333"}), solid_sprite(32, 8, 9)};
    // The sheet has 143 sprites so that index 142, the cave's exit sign, exists. Its size of 6 by
    // 5 and colour 12 set it apart from the others, and the cave test looks for exactly that
    // block.
    a.object_sprites.assign(143, solid_sprite(2, 2, 1));
    a.object_sprites[142] = solid_sprite(6, 5, 12);
    // Sprite number, x and y. The 32 pixel wide tile at x 300 runs past the right edge at 320 and
    // the last one starts at x -2, so clipping at both sides is part of every comparison made with
    // these assets.
    a.tiles = {{0, 10, 150}, {1, 100, 40}, {2, 300, 180}, {1, -2, 196}};
    return a;
}

FrameBuffer draw_native(const core::SystemsState& s, const LevelRenderAssets& a,
                        const BackgroundHook& hook = {}) {
    // The unscaled picture is the reference: the scaled paths are compared with this one after
    // upscaling.
    FrameBuffer f = make_frame(320, 200);
    RenderTarget t = target_over(f);
    draw_background(t, s, a, hook);
    return f;
}

// The backgrounds a run keeps, shared by every test here as by a session.
BgCaches& run_caches() {
    static BgCaches caches;
    return caches;
}

// A scaled frame with all that drawing into it needs. The target points at the object's own frame
// and cache, so an HdDraw must stay where it was built and not be copied. The stats come before
// the cache because the cache is given their address and members are built in order of
// declaration.
struct HdDraw {
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    FrameBuffer frame;
    RenderTarget target;

    // The profile must outlive the object, since the target stores its address. The default is
    // fine for that; a string literal would make a temporary that is gone after the constructor
    // call.
    HdDraw(int scale, const std::string& profile = kRetro) : frame(make_frame(320 * scale, 200 * scale)) {
        target = target_over(frame);
        target.scale = scale;
        target.cache = &cache;
        target.scaler = &profile;
        target.backgrounds = &run_caches();
    }
};

// Searches the list without drawing, so asking does not count as a use and leaves the order of the
// entries alone.
bool cached(std::uint64_t key) {
    const auto& c = run_caches().statics;
    return std::any_of(c.begin(), c.end(), [key](const StaticBgEntry& e) { return e.key == key; });
}

TEST(BgCompose, TheKeyFollowsWhatIsDrawnNotTheScreenNumber) {
    core::SystemsState s;
    const LevelRenderAssets a = sample_assets();
    // The base key, taken with screen 0 and outside a secret room. Each change below is made on a
    // copy or undone again, so that a differing key has one cause.
    const std::uint64_t k = static_bg_key(s, a, 2, kRetro);
    s.screen = 7;
    EXPECT_EQ(static_bg_key(s, a, 2, kRetro), k);
    LevelRenderAssets moved = a;
    moved.tiles[1].y += 1;
    EXPECT_NE(static_bg_key(s, moved, 2, kRetro), k);
    EXPECT_NE(static_bg_key(s, a, 3, kRetro), k);
    EXPECT_NE(static_bg_key(s, a, 2, "xbrz"), k);
    s.in_secret = 1;
    EXPECT_NE(static_bg_key(s, a, 2, kRetro), k);
    s.in_secret = 0;
    LevelRenderAssets filled = a;
    filled.fill_colour = 4;
    EXPECT_NE(static_bg_key(s, filled, 2, kRetro), k);

    // Two screens that look alike share one upscaled background.
    HdDraw first(2);
    s.screen = 3;
    draw_background(first.target, s, a, {});
    // Measured after the first draw, as earlier tests may have left entries. If the screen number
    // were part of the key, the second draw would store another entry in front and the key check
    // would fail too.
    const std::size_t size = run_caches().statics.size();
    HdDraw second(2);
    s.screen = 4;
    draw_background(second.target, s, a, {});
    EXPECT_EQ(run_caches().statics.size(), size);
    EXPECT_EQ(run_caches().statics.front().key, k);
    EXPECT_EQ(first.frame.pixels, second.frame.pixels);
}

TEST(BgCompose, TheCacheKeepsTheSixMostRecentlyUsedBackgrounds) {
    core::SystemsState s;
    std::vector<LevelRenderAssets> looks;
    // Salts 40 to 47 occur in no other test, so the first draw of each look is a miss.
    for (std::uint8_t i = 0; i < 8; ++i) looks.push_back(sample_assets(static_cast<std::uint8_t>(40 + i)));
    const auto draw = [&s](const LevelRenderAssets& a) {
        HdDraw hd(2);
        draw_background(hd.target, s, a, {});
    };
    const auto key = [&s](const LevelRenderAssets& a) { return static_bg_key(s, a, 2, kRetro); };
    // Six stores fill the cache whatever was in it before. From front to back it now holds looks
    // 5, 4, 3, 2, 1, 0.
    for (int i = 0; i < 6; ++i) draw(looks[static_cast<std::size_t>(i)]);
    ASSERT_EQ(run_caches().statics.size(), 6U);
    // A hit moves the oldest to the front.
    draw(looks[0]);
    EXPECT_EQ(run_caches().statics.front().key, key(looks[0]));
    EXPECT_EQ(run_caches().statics.back().key, key(looks[1]));
    // The seventh distinct background pushes out the least recently used one.
    draw(looks[6]);
    EXPECT_FALSE(cached(key(looks[1])));
    EXPECT_TRUE(cached(key(looks[0])));
    // The promoted entry lives through five more stores and goes with the sixth.
    draw(looks[7]);
    // Look 0 went to the front on its hit; looks 6 and 7 and these three stores push it to the
    // sixth and last place. The store with salt 99 then drops it.
    for (int i = 2; i < 5; ++i) draw(sample_assets(static_cast<std::uint8_t>(60 + i)));
    EXPECT_TRUE(cached(key(looks[0])));
    draw(sample_assets(99));
    EXPECT_FALSE(cached(key(looks[0])));
    EXPECT_EQ(run_caches().statics.size(), 6U);
}

// The cached path (composed natively, upscaled whole) and the direct path
// (a hook that draws nothing) agree under nearest scaling, and both equal
// the native picture upscaled.
TEST(BgCompose, CachedAndDirectBackgroundsAgree) {
    quorlix::enhance::UpscaleStats stats;
    core::SystemsState s;
    for (int variant = 0; variant < 4; ++variant) {
        LevelRenderAssets a = sample_assets(static_cast<std::uint8_t>(100 + variant));
        // The four variants cover both flags in all combinations: picture with mirrored rows off
        // and on, then flat fill with them off and on.
        a.vector_hud_tiles = variant % 2 == 1;
        a.show_background = variant < 2;
        a.fill_colour = 5;
        a.top_strip.assign(320 * 9 * 4, 0);
        // Four bytes a pixel, so this step makes every third pixel opaque red and leaves the
        // others with alpha 0. Both kinds must come out alike on the cached and the direct path.
        for (std::size_t i = 0; i < a.top_strip.size(); i += 4 * 3) {
            a.top_strip[i] = 200;
            a.top_strip[i + 3] = 255;
        }
        const FrameBuffer native = draw_native(s, a);
        for (int scale : {2, 3}) {
            HdDraw cached_draw(scale);
            draw_background(cached_draw.target, s, a, {});
            EXPECT_TRUE(cached(static_bg_key(s, a, scale, kRetro)));
            HdDraw direct(scale);
            int hook_calls = 0;
            // Giving a hook, even one that draws nothing, is what selects the direct path. The
            // count shows that it also runs once when there is a flat fill and no picture.
            draw_background(direct.target, s, a, [&hook_calls](RenderTarget&) { ++hook_calls; });
            EXPECT_EQ(hook_calls, 1);
            EXPECT_EQ(cached_draw.frame.pixels, direct.frame.pixels)
                << "variant " << variant << " scale " << scale;
            EXPECT_EQ(direct.frame.pixels, quorlix::test::byte_copy(enhance::upscale_rgba(
                                               native.pixels, 320, 200, scale, kRetro, stats)));
            // Without the run's caches the same picture is made and not kept.
            LevelRenderAssets unkept_look = a;
            // Another fill colour gives a key not stored yet, even in the variants where the
            // picture hides the fill. Otherwise the entry from the cached draw above would make
            // the check for absence fail.
            unkept_look.fill_colour = 6;
            HdDraw unkept(scale);
            unkept.target.backgrounds = nullptr;
            draw_background(unkept.target, s, unkept_look, {});
            EXPECT_FALSE(cached(static_bg_key(s, unkept_look, scale, kRetro)));
            HdDraw kept(scale);
            draw_background(kept.target, s, unkept_look, {});
            EXPECT_EQ(unkept.frame.pixels, kept.frame.pixels);
        }
    }
}

TEST(BgCompose, AHookDisablesTheCacheAndDrawsBetweenPictureAndTiles) {
    core::SystemsState s;
    const LevelRenderAssets a = sample_assets(130);
    HdDraw hd(2);
    std::vector<std::uint8_t> under_tiles;
    draw_background(hd.target, s, a, [&](RenderTarget& t) {
        // The picture is there, the tiles are not yet.
        under_tiles.assign(t.pixels, t.pixels + hd.frame.pixels.size());
    });
    // Salt 130 belongs to this test alone, so a missing key proves that the draw with the hook
    // stored nothing.
    EXPECT_FALSE(cached(static_bg_key(s, a, 2, kRetro)));
    LevelRenderAssets no_tiles = a;
    no_tiles.tiles.clear();
    HdDraw bare(2);
    // The empty hook keeps this draw on the direct path as well, so the two frames differ in their
    // tiles and not in how they were made.
    draw_background(bare.target, s, no_tiles, [](RenderTarget&) {});
    EXPECT_EQ(under_tiles, bare.frame.pixels);
    EXPECT_NE(hd.frame.pixels, bare.frame.pixels);
}

TEST(BgCompose, SecretRoomsClipSpritesAtRow169) {
    core::SystemsState s;
    const LevelRenderAssets a = sample_assets();
    for (int scale : {1, 2}) {
        HdDraw hd(scale);
        if (scale == 1) hd.target.cache = nullptr;
        // A leftover clip that the draw has to replace: with the open value outside a secret room,
        // with row 169 times the scale inside one, which is 338 at scale 2.
        hd.target.clip_bottom = 5;
        draw_background(hd.target, s, a, {});
        EXPECT_EQ(hd.target.clip_bottom, kClipOpen);
        s.in_secret = 1;
        draw_background(hd.target, s, a, {});
        EXPECT_EQ(hd.target.clip_bottom, 169 * scale);
        s.in_secret = 0;
    }
}

TEST(BgCompose, TheTopRowsMirrorTheRowsBelowThemEvenOverTiles) {
    core::SystemsState s;
    LevelRenderAssets a = sample_assets(140);
    a.vector_hud_tiles = true;
    a.tiles.push_back({0, 50, -4});  // reaches into rows 0-11
    const FrameBuffer f = draw_native(s, a);
    for (int i = 0; i < 9; ++i) {
        // Row i equals row 17 - i: row 0 copies row 17 and row 8 copies row 9. The added tile
        // covers rows 0 to 11, so its upper part is overwritten by picture rows from below it.
        EXPECT_TRUE(std::equal(pixel_at(f, 0, i), pixel_at(f, 0, i) + 320 * 4, pixel_at(f, 0, 17 - i))) << i;
    }
    // Only rows 0-8 differ from the frame drawn without the flag.
    LevelRenderAssets plain = a;
    plain.vector_hud_tiles = false;
    const FrameBuffer unmirrored = draw_native(s, plain);
    const auto row9 = static_cast<std::ptrdiff_t>(9 * 320 * 4);
    EXPECT_FALSE(std::equal(f.pixels.begin(), f.pixels.begin() + row9, unmirrored.pixels.begin()));
    EXPECT_TRUE(std::equal(f.pixels.begin() + row9, f.pixels.end(), unmirrored.pixels.begin() + row9));
    // Without the picture the rows stay as drawn.
    a.show_background = false;
    const FrameBuffer flat = draw_native(s, a);
    // Column 55 lies inside the added tile, whose colour is 2. Mirroring would have brought row 17
    // here, which is below the tile.
    EXPECT_TRUE(is_colour(flat, 55, 0, a.palette[2]));
}

TEST(BgCompose, TileNumbersOutsideTheSheetAreSkipped) {
    core::SystemsState s;
    LevelRenderAssets a = sample_assets();
    // The sheet holds sprites 0 to 2, so 3 is the first number past its end.
    a.tiles = {{-1, 0, 0}, {-31, 0, 0}, {3, 0, 0}, {1000, 0, 0}};
    LevelRenderAssets none = a;
    none.tiles.clear();
    EXPECT_EQ(draw_native(s, a).pixels, draw_native(s, none).pixels);
    HdDraw hd(2);
    draw_background(hd.target, s, a, [](RenderTarget&) {});
    HdDraw bare(2);
    draw_background(bare.target, s, none, [](RenderTarget&) {});
    EXPECT_EQ(hd.frame.pixels, bare.frame.pixels);
}

TEST(BgCompose, FlatFillTopStripAndCaveExit) {
    core::SystemsState s;
    s.tables.cave_sizes.fill(224);
    // Cave 4 gets a size unlike all the others, so the sign's place below depends on the right
    // entry being read.
    s.tables.cave_sizes[4] = 150;
    LevelRenderAssets a = sample_assets();
    a.tiles.clear();
    a.show_background = false;
    a.top_strip.assign(320 * 9 * 4, 0);
    // Only even columns of the first row are opaque: x 0 shows the strip and x 1 shows what lies
    // under it.
    for (int x = 0; x < 320; x += 2) {
        const std::size_t at = static_cast<std::size_t>(x) * 4U;
        a.top_strip[at] = 9;
        a.top_strip[at + 3] = 255;
    }
    struct Case {
        int fill;
        formats::Rgb want;
    };
    // A fill inside the palette gives its colour; -1 and 16, just outside 0 to 15, give black.
    for (const Case c : {Case{4, a.palette[4]}, Case{-1, {0, 0, 0}}, Case{16, {0, 0, 0}}}) {
        a.fill_colour = c.fill;
        const FrameBuffer f = draw_native(s, a);
        EXPECT_TRUE(is_colour(f, 100, 100, c.want)) << c.fill;
        EXPECT_TRUE(is_colour(f, 0, 0, {9, 0, 0}));
        EXPECT_TRUE(is_colour(f, 1, 0, c.want));
    }
    // Over the picture the strip is left out, but not in a cave.
    a.show_background = true;
    EXPECT_FALSE(is_colour(draw_native(s, a), 0, 0, {9, 0, 0}));
    s.in_cave = 1;
    s.cave_id = 4;
    EXPECT_TRUE(is_colour(draw_native(s, a), 0, 0, {9, 0, 0}));

    // The cave's exit sign stands at the cave's end when the cave has an exit object.
    EXPECT_FALSE(is_colour(draw_native(s, a), 127, 115, a.palette[12]));
    core::Entity exit;
    exit.type = core::ObjectType::cave_exit;
    // An inactive exit is enough: the sign depends on the object being in the list, not on its
    // being active.
    exit.active = 0;
    s.entities.push_back(exit);
    const FrameBuffer with_exit = draw_native(s, a);
    // The two points are opposite corners of the 6 by 5 sign: 127 + 5 is 132 and 115 + 4 is 119.
    EXPECT_TRUE(is_colour(with_exit, 127, 115, a.palette[12]));
    EXPECT_TRUE(is_colour(with_exit, 132, 119, a.palette[12]));
    s.cave_id = 53;  // outside the cave table
    EXPECT_FALSE(is_colour(draw_native(s, a), 127, 115, a.palette[12]));
}

TEST(BgCompose, AWarmerStoresTheBackgroundOnItsSeventhStep) {
    quorlix::enhance::UpscaleStats stats;
    core::SystemsState s;
    const LevelRenderAssets a = sample_assets(150);
    StaticBgWarmer warmer(run_caches(), s, a, 2, kRetro, stats);
    EXPECT_FALSE(warmer.done());
    std::vector<int> columns;
    while (!warmer.done()) {
        warmer.step();
        columns.push_back(warmer.column());
        // Until the last step nothing is stored, so a draw in between cannot pick up a half-made
        // background.
        if (!warmer.done()) {
            EXPECT_FALSE(cached(warmer.key()));
        }
    }
    // Each step advances 48 columns. Six steps reach 288, and the seventh would reach 336 but
    // stops at the width of 320.
    EXPECT_EQ(columns, (std::vector<int>{48, 96, 144, 192, 240, 288, 320}));
    EXPECT_EQ(run_caches().statics.front().key, warmer.key());
    const enhance::Rgba warmed = run_caches().statics.front().pixels;
    // The screen's next draw is a hit with the same picture a miss would make.
    const std::size_t size = run_caches().statics.size();
    HdDraw hd(2);
    draw_background(hd.target, s, a, {});
    EXPECT_EQ(run_caches().statics.size(), size);
    EXPECT_EQ(hd.frame.pixels, quorlix::test::byte_copy(warmed));
    EXPECT_EQ(warmed, enhance::upscale_rgba(compose_static_bg(s, a), 320, 200, 2, kRetro, stats));

    // A warmer for a cached background is done at once.
    StaticBgWarmer again(run_caches(), s, a, 2, kRetro, stats);
    EXPECT_TRUE(again.done());
    // A further step on a finished warmer must do nothing, so the column stays at 0.
    again.step();
    EXPECT_EQ(again.column(), 0);
}

TEST(BgCompose, VerificationChecksEachEntryOnItsFirstHitOnly) {
    // This style runs the test again in a fresh process, so the caches there start empty and the
    // verify switch does not reach the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            run_caches().verify = true;
            core::SystemsState s;
            s.screen = 5;
            const LevelRenderAssets a = sample_assets(160);
            for (int i = 0; i < 3; ++i) {
                // The first draw misses and stores, the second is the first hit and prints the
                // line, and the third hits again in silence. The pattern spans the whole output,
                // so a second report would fail it.
                HdDraw hd(2);
                draw_background(hd.target, s, a, {});
            }
            std::fprintf(stderr, "end\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^bg-cache-verify: 320 screen 5 ok\nend\n$");
}

// Which upscaled backgrounds survive a trim: those of the bound screen and its
// two neighbours on its level, and no 4:3 one while the wide canvas is shown.
TEST(BgCompose, TrimmingKeepsTheBoundScreenAndItsNeighboursOnly) {
    // The index gives the keys: place i is stored as 100 + i and 200 + i. The last place, -1 and
    // -1, matches none of the bound screens and goes in every case.
    const std::vector<BgPlace> places = {{3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 3}, {1, 5}, {-1, -1}};
    const auto fill = [&places] {
        BgCaches caches;
        for (std::size_t i = 0; i < places.size(); ++i) {
            // This goes through the store function and its limit of six, so key 100 is dropped
            // when the seventh arrives. The wide entries are pushed straight into the list and all
            // seven stay.
            store_static_bg(caches, 100 + i, {static_cast<std::uint8_t>(i)}, places[i]);
            caches.wides.push_front({200 + i, 8, {static_cast<std::uint8_t>(i)}, false, places[i]});
        }
        return caches;
    };
    const auto static_keys = [](const BgCaches& c) {
        std::vector<std::uint64_t> keys;
        for (const StaticBgEntry& e : c.statics) keys.push_back(e.key);
        return keys;
    };
    const auto wide_keys = [](const BgCaches& c) {
        std::vector<std::uint64_t> keys;
        for (const WideBgEntry& e : c.wides) keys.push_back(e.key);
        return keys;
    };
    struct Case {
        BgPlace bound;
        bool wide;
        std::vector<std::uint64_t> statics;  // most recent first, as stored
        std::vector<std::uint64_t> wides;
    };
    // The static cache holds only the six newest of the seven stored.
    const std::vector<Case> cases = {
        {{3, 5}, false, {102, 101}, {202, 201, 200}},
        {{3, 5}, true, {}, {202, 201, 200}},
        {{3, 7}, false, {103, 102}, {203, 202}},
        {{3, 3}, false, {104}, {204, 200}},
        {{1, 5}, false, {105}, {205}},
        {{2, 5}, false, {}, {}},
    };
    for (const Case& c : cases) {
        // Trimming changes the caches in place, so each case starts from a newly filled set.
        BgCaches caches = fill();
        trim_bg_caches(caches, c.bound, c.wide);
        EXPECT_EQ(static_keys(caches), c.statics) << c.bound.level << " " << c.bound.screen << " " << c.wide;
        EXPECT_EQ(wide_keys(caches), c.wides) << c.bound.level << " " << c.bound.screen << " " << c.wide;
    }
}

// A background made on a miss or by a warmer is filed under the level and
// screen of the state it was drawn for.
TEST(BgCompose, BackgroundsRememberTheScreenTheyWereMadeFor) {
    quorlix::enhance::UpscaleStats stats;
    BgCaches caches;
    core::SystemsState s;
    s.level = 5;
    s.screen = 9;
    const LevelRenderAssets a = sample_assets(77);
    HdDraw hd(2);
    hd.target.backgrounds = &caches;
    draw_background(hd.target, s, a, {});
    ASSERT_EQ(caches.statics.size(), 1U);
    EXPECT_EQ(caches.statics.front().place, (BgPlace{5, 9}));
    s.screen = 10;
    // The look has to change along with the screen. With salt 77 again the key would already be
    // cached, and the warmer would be done at once without filing anything under screen 10.
    StaticBgWarmer warmer(caches, s, sample_assets(78), 2, kRetro, stats);
    while (!warmer.done()) warmer.step();
    ASSERT_EQ(caches.statics.size(), 2U);
    EXPECT_EQ(caches.statics.front().place, (BgPlace{5, 10}));
}

}  // namespace
}  // namespace quorlix::presentation
