/*
 * Exercises the presentation helpers of a boss fight: erasing drained arena columns, interpolating
 * positions between two ticks, mapping replay and live input, debug texts, and the drawing calls
 * for levels 2, 4 and 6. Tests build a fight by level number, change a few fields and compare the
 * result. In the interpolation tests a drawn copy is first brought up to date with the fight, then
 * receives the in-between positions, while the fight itself keeps its tick values. Drawing tests
 * compare whole frames byte for byte or ask drawn_sprites which sprite landed where.
 */
#include "presentation/boss/boss_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/boss/boss_tick.h"
#include "presentation/input/input_devices.h"
#include "tests/presentation/boss/boss_sheet.h"
#include "tests/support/boss_fixtures.h"

namespace quorlix::presentation {
namespace {

using namespace test_boss;

// Looks at the top kPipRows rows of one column and wants opaque black in all of them. The byte
// offset is (y * 320 + x) * 4, so x 298 in row 1 starts at 618 * 4 = 2472.
bool column_erased(const BossAssets& a, int x) {
    for (int y = 0; y < kPipRows; ++y) {
        const std::uint8_t* px =
            &a.arena_live[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4];
        // Alpha must be 255: a pixel cleared to four zero bytes does not count as erased.
        if (px[0] != 0 || px[1] != 0 || px[2] != 0 || px[3] != 255) return false;
    }
    return true;
}

// Every byte is 200, alpha included, so an untouched column cannot pass for an erased one. The
// live picture starts as a copy of the base arena.
BossAssets grey_arena() {
    BossAssets a = empty_sheets(72);
    a.arena.assign(kArenaBytes, 200);
    a.arena_live = a.arena;
    return a;
}

// The columns the tick drained are erased at once without vector text;
// with it the HUD draws the bar and the arena keeps them.
TEST(BossArenaBar, TheDrainedColumnsAreErasedOnlyWithoutVectorText) {
    BossAssets a = grey_arena();
    systems::BossTickReport r;
    // Both ends of the range are inclusive: 298 to 300 is three columns, and the untouched
    // neighbours 297 and 301 would expose an off-by-one.
    r.drain_first = 298;
    r.drain_last = 300;
    erase_drained_columns(a, r, true);
    for (int x : {298, 299, 300}) EXPECT_TRUE(column_erased(a, x)) << x;
    EXPECT_FALSE(column_erased(a, 297));
    EXPECT_FALSE(column_erased(a, 301));

    // Fresh columns are needed here, because 298 to 300 are already black and could not show that
    // nothing was erased.
    r.drain_first = 296;
    r.drain_last = 297;
    erase_drained_columns(a, r, false);
    EXPECT_FALSE(column_erased(a, 296));
    EXPECT_FALSE(column_erased(a, 297));

    // A default report must act as an empty range. Comparing the whole arena also catches a stray
    // erased column elsewhere.
    const std::vector<std::uint8_t> before = a.arena_live;
    erase_drained_columns(a, systems::BossTickReport{}, true);  // nothing drained
    EXPECT_EQ(a.arena_live, before);
}

// Up to 16 pixels the shown position is from + fraction * distance; a 17-pixel move jumps to the
// end. The whole position rounds the step, not the sum: 100 to 99 at 0.5 gives a step of -0.5,
// rounded to -1, hence 99, where rounding 99.5 would give 100.
TEST(BossInterpolation, SixteenPixelsAreInterpolatedSeventeenAreDrawnAtTheEnd) {
    struct Case {
        int from, to;
        float fraction;
        int whole;
        float shown;
    };
    const std::vector<Case> cases{
        {100, 103, 0.5F, 102, 101.5F},  // lround(1.5) is 2
        {100, 116, 0.25F, 104, 104.0F}, {100, 117, 0.25F, 117, 117.0F}, {100, 84, 0.5F, 92, 92.0F},
        {100, 83, 0.5F, 83, 83.0F},     {100, 99, 0.5F, 99, 99.5F},  // lround(-0.5) is -1
    };
    for (const Case& c : cases) {
        BossFight f = make_boss_fight(6, 3, 0);
        f.player.prev_x = c.from;
        f.player.x = c.to;
        f.player.prev_y = 166;
        f.player.y = 166;
        SmoothPos s;
        BossFight shown;
        show_fight(f, shown);
        interpolate_fight(f, c.fraction, shown, s);
        EXPECT_TRUE(s.active);
        EXPECT_FLOAT_EQ(s.x, c.shown) << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ(s.y, 166.0F);
        EXPECT_EQ(shown.player.x, c.whole) << c.from << "->" << c.to;
        EXPECT_EQ(f.player.x, c.to);
    }
}

// The x move of 4 would give 102 by itself, but y moves 106 pixels, past the limit, so neither
// axis is interpolated. Treating them apart would draw the player at (102, 166), a place it never
// was.
TEST(BossInterpolation, ABigJumpOnOneAxisKeepsBothAtTheEnd) {
    BossFight f = make_boss_fight(6, 3, 0);
    f.player.prev_x = 100;
    f.player.x = 104;
    f.player.prev_y = 60;
    f.player.y = 166;  // a respawn
    SmoothPos s;
    BossFight shown = f;
    interpolate_fight(f, 0.5F, shown, s);
    EXPECT_EQ(shown.player.x, 104);
    EXPECT_EQ(shown.player.y, 166);
    EXPECT_FLOAT_EQ(s.x, 104.0F);
    EXPECT_FLOAT_EQ(s.y, 166.0F);
}

TEST(BossInterpolation, LevelTwoCreaturesAndLevelFourBoss) {
    BossFight two = make_boss_fight(2, 3, 0);
    // The initialisers hold state, direction, x, walk frame, previous x and shown x. Halfway from
    // 20 to 24 is 22 and from 120 to 136 is 128; going from 360 to -40 is 400 pixels, so that
    // creature stays at its end position.
    two.l2.runners[0] = {1, 0, 24, 0, 20, 0.0F};    // active, 4 px: interpolated
    two.l2.runners[1] = {2, 0, 136, 0, 120, 0.0F};  // knocked away 16 px: interpolated
    two.l2.runners[2] = {0, 0, 50, 0, 10, 0.0F};    // free: drawn where it is
    two.l2.runners[3] = {1, 1, -40, 0, 360, 0.0F};  // re-entered on the other side
    SmoothPos s;
    BossFight shown;
    show_fight(two, shown);
    interpolate_fight(two, 0.5F, shown, s);
    EXPECT_EQ(shown.l2.runners[0].x, 22);
    EXPECT_FLOAT_EQ(shown.l2.runners[0].shown_x, 22.0F);
    EXPECT_EQ(shown.l2.runners[1].x, 128);
    EXPECT_EQ(shown.l2.runners[2].x, 50);
    EXPECT_FLOAT_EQ(shown.l2.runners[2].shown_x, 50.0F);
    EXPECT_FLOAT_EQ(shown.l2.runners[3].shown_x, -40.0F);
    EXPECT_EQ(two.l2.runners[0].x, 24);  // the fight is only read
    EXPECT_EQ(two.l2.runners[1].x, 136);
    EXPECT_FLOAT_EQ(two.l2.runners[0].shown_x, 0.0F);

    BossFight four = make_boss_fight(4, 3, 0);
    four.l4.prev_boss_x = 180;
    four.l4.boss_x = 186;
    BossFight shown4 = four;
    interpolate_fight(four, 0.25F, shown4, s);
    EXPECT_EQ(shown4.l4.boss_x, 182);  // lround(1.5)
    EXPECT_FLOAT_EQ(shown4.l4.shown_boss_x, 181.5F);
    EXPECT_FLOAT_EQ(shown4.l4.shown_boss_y, 136.0F);
    EXPECT_EQ(four.l4.boss_x, 186);

    // Bringing the drawn copy up to date keeps the last sub-frame's floats,
    // which later smooth pictures of the fight still draw.
    four.l4.boss_x = 190;
    show_fight(four, shown4);
    EXPECT_EQ(shown4.l4.boss_x, 190);
    EXPECT_FLOAT_EQ(shown4.l4.shown_boss_x, 181.5F);
}

TEST(BossInputs, ReplaysGiveNothingBeforeTickOneAndDropDown) {
    // No key is released, so right stays held from time 0 on. By tick 3 the presses at 110 and 165
    // ms both count, and down changes none of the four compared values.
    InputReplay replay;
    ASSERT_TRUE(
        replay.load_text("{\"time_ms\":0,\"key\":\"right\",\"action\":\"press\"}\n"
                         "{\"time_ms\":0,\"key\":\"down\",\"action\":\"press\"}\n"
                         "{\"time_ms\":110,\"key\":\"attack\",\"action\":\"press\"}\n"
                         "{\"time_ms\":165,\"key\":\"up\",\"action\":\"press\"}\n"));
    const core::BossInputs t0 = boss_inputs_of(replay, 0);
    EXPECT_EQ((std::vector<int>{t0.left, t0.right, t0.up, t0.attack}), (std::vector<int>{0, 0, 0, 0}));
    const core::BossInputs t1 = boss_inputs_of(replay, 1);
    EXPECT_EQ((std::vector<int>{t1.left, t1.right, t1.up, t1.attack}), (std::vector<int>{0, 1, 0, 0}));
    // Default-built devices are passed in, so the presses found here must come from the replay.
    const core::BossInputs t3 = read_boss_inputs(InputDevices{}, replay, 3);
    EXPECT_EQ((std::vector<int>{t3.left, t3.right, t3.up, t3.attack}), (std::vector<int>{0, 1, 1, 1}));

    core::FrameInputs live{1, 0, 0, 1, 1, 1};
    const core::BossInputs b = boss_inputs_of(live);
    EXPECT_EQ((std::vector<int>{b.left, b.right, b.up, b.attack}), (std::vector<int>{1, 0, 0, 1}));
}

TEST(BossOps, DebugTextsAndStateWords) {
    BossFight six = make_boss_fight(6, 3, 0);
    EXPECT_EQ(boss_debug_text(six), "frame 15, punch 0, hit reaction 0, victory 0");
    BossFight two = make_boss_fight(2, 3, 0);
    two.l2.jaw = 2;
    two.l2.won = 1;
    two.l2.energy = 300;
    EXPECT_EQ(boss_debug_text(two), "jaw 2, arm 0, stomp timer 40, won");
    EXPECT_EQ(bar_edge(two), 300);
    BossFight four = make_boss_fight(4, 3, 0);
    // The number printed after "stun" comes from turn_anim here, and the one after "victory" from
    // phase.
    four.l4.turn_anim = 2;
    four.l4.spring = 1;
    four.l4.phase = 3;
    four.l4.boss_x = -5;
    EXPECT_EQ(boss_debug_text(four), "at (-5, 136), stun 2, spring 1, victory 3");
}

// Every drawing call but the victory sprites draws the scene's landing
// marker last, over its own drawing: the picture with an active marker is
// the picture without it with the marker drawn over.
TEST(BossOps, TheLandingMarkerIsDrawnLastByEachDrawingCallButTheVictorySprites) {
    BossAssets a = empty_sheets(72, 1);
    // The sheet must reach up to the marker's index, and its sprites must be solid: an empty
    // sprite would make a drawn marker indistinguishable from a missing one.
    a.player_sprites.assign(kLandingMarkerSprite + 1, test_render::solid_sprite(4, 4, 1));
    a.backdrop_palette = a.palette;
    for (const int kind : {2, 4, 6}) {
        BossFight f = make_boss_fight(kind, 3, 0);
        f.player = test::grounded_boss_player(60);
        const BossScene plain{.fight = f, .assets = a, .victory_tick = 5};
        BossScene marked{.fight = f, .assets = a, .victory_tick = 5, .marker = {true, 200, 40, 48}};
        marked.marker_fraction = 0.5F;
        struct Call {
            BossDraw draw;
            bool marker;
        };
        for (const Call& c : {Call{draw_boss_frame, true}, Call{draw_boss_sprites, true},
                              Call{draw_boss_running_frame, true}, Call{draw_boss_victory_sprites, false}}) {
            FrameBuffer with = make_frame(320, 200);
            RenderTarget t = target_over(with);
            c.draw(t, marked);
            FrameBuffer expected = make_frame(320, 200);
            RenderTarget e = target_over(expected);
            c.draw(e, plain);
            // Saved before the marker goes onto the same frame, as the last check needs the
            // picture without it.
            const std::vector<std::uint8_t> without = expected.pixels;
            if (c.marker) draw_landing_marker(e, marked.marker, a, 0.5F);
            EXPECT_EQ(with.pixels, expected.pixels) << kind;
            // Keeps the comparison above from passing trivially: where a marker is due it must
            // really change pixels, and the victory sprites must ignore it.
            EXPECT_EQ(with.pixels != without, c.marker) << kind;
        }
    }
}

// The level-2 victory sprites follow the scene's victory tick.
TEST(BossOps, LevelTwoVictorySpritesFollowTheVictoryTick) {
    BossAssets a = empty_sheets(72);
    BossFight f = make_boss_fight(2, 3, 0);
    f.player = test::grounded_boss_player(60);
    const auto drawn_at = [&](int victory_tick) {
        return drawn_sprites(a, [&](RenderTarget& t, const BossAssets& assets) {
            draw_boss_victory_sprites(t, {.fight = f, .assets = assets, .victory_tick = victory_tick});
        });
    };
    const auto odd = drawn_at(1);
    EXPECT_TRUE(std::find(odd.begin(), odd.end(), boss(39, 136, 168)) != odd.end());
    const auto even = drawn_at(2);
    EXPECT_TRUE(std::find(even.begin(), even.end(), boss(38, 136, 170)) != even.end());
}

// Level 4's running frame shows the beaten boss during the ride-off only,
// which is when the presenter builds the ride-off natively.
TEST(BossOps, LevelFourRunningFrameDuringTheRideOff) {
    BossAssets a = empty_sheets(72);
    BossFight f = make_boss_fight(4, 3, 0);
    f.player = test::grounded_boss_player(60);
    // Leaves its phase in f, so a boss_rides_off(f) call that follows tests the phase just drawn.
    // The order of the checks below matters for that reason.
    const auto with_phase = [&](int phase) {
        f.l4.phase = phase;
        const auto d = drawn_sprites(a, [&](RenderTarget& t, const BossAssets& assets) {
            draw_boss_running_frame(t, {.fight = f, .assets = assets});
        });
        return std::find(d.begin(), d.end(), boss(28, 60, 166)) != d.end();  // the lifted player's sprite
    };
    EXPECT_FALSE(with_phase(0));
    EXPECT_FALSE(boss_rides_off(f));
    EXPECT_TRUE(with_phase(1));
    EXPECT_TRUE(boss_rides_off(f));
    EXPECT_FALSE(with_phase(100));
    EXPECT_FALSE(boss_rides_off(make_boss_fight(2, 3, 0)));
}

}  // namespace
}  // namespace quorlix::presentation
