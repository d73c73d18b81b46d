#include "presentation/screens/trunk_descent.h"

#include <gtest/gtest.h>

#include "core/rng.h"
#include "presentation/level/level_load.h"
#include "presentation/level/screen_binding.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/screens/screen_test_support.h"
#include "tests/support/fixture_tiles.h"

namespace quorlix::presentation {
namespace {

TEST(TrunkDescentRules, TileRemapRideLengthAndDigits) {
    const std::pair<int, int> remap[] = {{4, 28}, {19, 31}, {28, 29}, {29, 30}, {0, 0}, {30, 30}, {-1, -1}};
    for (const auto& [from, to] : remap) EXPECT_EQ(trunk_tile(from), to) << from;

    EXPECT_EQ(ride_length(false, 68), 172);
    EXPECT_EQ(ride_length(true, 68), 132);
    EXPECT_EQ(ride_length(true, 10), 172);
    int classic = 0;
    while (ride_continues(172, classic)) ++classic;
    EXPECT_EQ(classic, 176);
    int enhanced = 0;
    while (ride_continues(132, enhanced)) ++enhanced;
    EXPECT_EQ(enhanced, 132);

    core::Rng rng{77};
    std::uint32_t state = 77;
    const auto digits = roll_descent_digits(rng);
    for (int d : digits) EXPECT_EQ(d, core::rng_draw(state) % 10);
    EXPECT_EQ(rng.state, state);
}

TEST(TrunkDescentRules, LandingPuffs) {
    std::array<std::int32_t, 40> d{};
    for (int i = 0; i < 40; ++i) d[static_cast<std::size_t>(i)] = i % 10;
    // Frame 4: q 1, b 1, h = (489905 >> 16) % 8 = 7.
    EXPECT_EQ(landing_puffs(4, d, false),
              (std::vector<SceneSprite>{{86, 49, 177}, {87, 65, 173}, {86, 79, 178}}));
    EXPECT_EQ(landing_puffs(4, d, true), (std::vector<SceneSprite>{{86, 49, 177},
                                                                   {87, 65, 173},
                                                                   {86, 79, 178},
                                                                   {85, 33, 182 ^ 7},
                                                                   {86, 95, 173 + (7 ^ 5)},
                                                                   {85, 111, 177 + (7 ^ 5)}}));
    EXPECT_TRUE(landing_puffs(80, d, false).empty());
    // Frame 80: q 20, b 0, h = ((20 * 489905) >> 16) % 8 = 149 % 8 = 5.
    EXPECT_EQ(landing_puffs(83, d, true), (std::vector<SceneSprite>{{85, 33, 180},
                                                                    {86, 49, 174},
                                                                    {85, 65, 182 ^ 5},
                                                                    {86, 79, 173 + (5 ^ 6)},
                                                                    {85, 95, 175},
                                                                    {86, 111, 177}}));
}

// The solid pixels of placements worked out from the fixture tile set.
core::CollisionBitmap fixture_bits(const std::vector<prepare::TilePlacement>& tiles, bool trunk_remap) {
    core::CollisionBitmap bits{};
    for (const auto& p : tiles) {
        const auto spec = test::fixture_tile(trunk_remap ? trunk_tile(p.tile) : p.tile);
        for (int row = 0; row < spec.solid_rows; ++row) {
            for (int dx = 0; dx < spec.width; ++dx) core::set_solid(bits, p.x + dx, p.y + row);
        }
    }
    return bits;
}

struct DescentRig final : LevelFrameSink {
    Loaded level;
    bool running = true;
    bool quit = false;
    LevelFx fx;
    GameOptions options;
    std::vector<FrameBuffer> frames;
    std::vector<bool> huds;
    std::function<void(int)> before;

    explicit DescentRig(bool enhanced) {
        screens_test::start_sdl_events();
        EXPECT_TRUE(load_level(testing::fixture_folder(), level, 3, 17));
        options.enhanced = enhanced;
        options.unthrottled = true;
        auto& s = level.state();
        s.x = 120;
        s.y = 68;
        s.screen = 18;
        s.screen_changed = 1;
    }

    // The descent as the level loop makes it: the turn changes the screen
    // (its digits, screen 18 bound with the trunk), then the scene plays.
    void play() {
        systems::TurnReport turn;
        turn.screen_changed = true;
        level.run.change_screen(17, level_geometry(level), turn);
        EXPECT_TRUE(turn.descent);
        // As the level loop does with a window closed during the scene.
        if (!TrunkDescentScene(*this, options, fx, 55).play(level, 17)) {
            running = false;
            quit = true;
        }
    }

    void present(FrameBuffer& f, bool hud, bool now) override {
        EXPECT_TRUE(now);
        if (before) before(static_cast<int>(frames.size()));
        frames.push_back(f);
        huds.push_back(hud);
    }
};

TEST(TrunkDescent, ClassicRidesAndLandsInTwoHundredSixtyFramesThenInstallsTheTrunk) {
    DescentRig rig(false);
    const auto screen17 = rig.level.tiles.screens[17].tiles;
    const auto screen18 = rig.level.tiles.screens[18].tiles;
    ASSERT_GE(screen17.size(), kTrunkTiles);
    rig.level.run.rng().state = 5;
    std::uint32_t rng = 5;
    rig.play();

    ASSERT_EQ(rig.frames.size(), 260U);
    for (bool hud : rig.huds) EXPECT_FALSE(hud);
    auto& s = rig.level.state();
    EXPECT_EQ(rig.level.store_key(), 18);
    EXPECT_EQ(s.screen_entered, 1);
    EXPECT_EQ(s.screen_changed, 0);
    for (int d : s.descent_digits) EXPECT_EQ(d, core::rng_draw(rng) % 10);
    // The trunk's cave-floor top now holds the player on screen 18.
    core::CollisionBitmap expected = fixture_bits(screen18, false);
    const core::CollisionBitmap trunk =
        fixture_bits({screen17.begin(), screen17.begin() + static_cast<std::ptrdiff_t>(kTrunkTiles)}, true);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] |= trunk[i];
    EXPECT_EQ(s.collision, expected);
    EXPECT_TRUE(core::solid_at(s, 112, 97));
    EXPECT_TRUE(core::solid_at(s, 143, 100));
    EXPECT_FALSE(core::solid_at(s, 144, 97));
    const auto& tiles = rig.level.assets.tiles;
    const auto at = static_cast<std::size_t>(rig.level.assets.base_tile_count);
    ASSERT_GE(tiles.size(), at + kTrunkTiles);
    for (std::size_t k = 0; k < kTrunkTiles; ++k) {
        EXPECT_EQ(tiles[at + k],
                  (LevelRenderAssets::TileDraw{trunk_tile(screen17[k].tile), screen17[k].x, screen17[k].y}))
            << k;
    }
    EXPECT_EQ(rig.fx.tail, 0);  // the smoke tail is the Enhanced look's
    EXPECT_TRUE(rig.running);
    // The ride's last four frames stand still; the landing's last four too.
    EXPECT_NE(rig.frames[0].pixels, rig.frames[1].pixels);
    EXPECT_EQ(rig.frames[172].pixels, rig.frames[175].pixels);
    EXPECT_EQ(rig.frames[256].pixels, rig.frames[259].pixels);
}

TEST(TrunkDescent, EnhancedEndsTheRideEarlyPansThenLandsAndLeavesTheSmokeTail) {
    DescentRig rig(true);
    rig.play();
    // The ride ends when the player at y 68 reaches the bottom: 132 frames.
    ASSERT_EQ(rig.frames.size(), 132U + 36U + 84U);
    for (std::size_t i = 0; i < rig.huds.size(); ++i) EXPECT_EQ(rig.huds[i], i >= 132 && i < 168) << i;
    EXPECT_EQ(rig.fx.tail, 36);
    // The pan's last frame is the arrival with the trunk 80 pixels up; the
    // landing's first frame is the same picture with the first puffs.
    EXPECT_NE(rig.frames[167].pixels, rig.frames[131].pixels);
    EXPECT_TRUE(core::solid_at(rig.level.state(), 112, 97));
}

// The turn lays the trunk into screen 18's collision before the scene is
// shown; a scene cut short by a closed window never draws the trunk's tiles.
TEST(TrunkDescent, ClosingTheWindowDuringThePanQuitsWithScreenEighteenBoundAndNoTrunkDrawn) {
    DescentRig rig(true);
    const auto screen17 = rig.level.tiles.screens[17].tiles;
    const auto screen18 = rig.level.tiles.screens[18].tiles;
    rig.before = [](int n) {
        if (n == 140) screens_test::push_quit();
    };
    rig.play();
    EXPECT_EQ(rig.frames.size(), 141U);
    EXPECT_FALSE(rig.running);
    EXPECT_TRUE(rig.quit);
    EXPECT_EQ(rig.level.state().game_over, 0);  // a closed window quits; it is no game over
    EXPECT_EQ(rig.level.store_key(), 18);
    core::CollisionBitmap expected = fixture_bits(screen18, false);
    const core::CollisionBitmap trunk =
        fixture_bits({screen17.begin(), screen17.begin() + static_cast<std::ptrdiff_t>(kTrunkTiles)}, true);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] |= trunk[i];
    EXPECT_EQ(rig.level.state().collision, expected);
    Loaded plain;
    ASSERT_TRUE(load_level(testing::fixture_folder(), plain, 3, 18));
    EXPECT_EQ(rig.level.assets.tiles, plain.assets.tiles);
    EXPECT_EQ(rig.fx.tail, 0);
}

TEST(TrunkDescent, ALevelWithoutTheScreensBindsWithoutPlaying) {
    DescentRig rig(false);
    rig.level.tiles.screens.resize(17);
    rig.play();
    EXPECT_TRUE(rig.frames.empty());
    EXPECT_EQ(rig.level.store_key(), 18);
    EXPECT_TRUE(rig.running);
}

}  // namespace
}  // namespace quorlix::presentation
