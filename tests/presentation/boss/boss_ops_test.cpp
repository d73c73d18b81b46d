#include "presentation/boss/boss_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/input/input_devices.h"
#include "tests/presentation/boss/boss_sheet.h"
#include "tests/support/boss_fixtures.h"

namespace quorlix::presentation {
namespace {

using namespace test_boss;

bool column_erased(const BossAssets& a, int x) {
    for (int y = 0; y < kPipRows; ++y) {
        const std::uint8_t* px =
            &a.arena_live[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4];
        if (px[0] != 0 || px[1] != 0 || px[2] != 0 || px[3] != 255) return false;
    }
    return true;
}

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
    r.drain_first = 298;
    r.drain_last = 300;
    erase_drained_columns(a, r, true);
    for (int x : {298, 299, 300}) EXPECT_TRUE(column_erased(a, x)) << x;
    EXPECT_FALSE(column_erased(a, 297));
    EXPECT_FALSE(column_erased(a, 301));

    r.drain_first = 296;
    r.drain_last = 297;
    erase_drained_columns(a, r, false);
    EXPECT_FALSE(column_erased(a, 296));
    EXPECT_FALSE(column_erased(a, 297));

    const std::vector<std::uint8_t> before = a.arena_live;
    erase_drained_columns(a, systems::BossTickReport{}, true);  // nothing drained
    EXPECT_EQ(a.arena_live, before);
}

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
    const core::BossInputs t3 = read_boss_inputs(InputDevices{}, replay, 3);
    EXPECT_EQ((std::vector<int>{t3.left, t3.right, t3.up, t3.attack}), (std::vector<int>{0, 1, 1, 1}));

    core::FrameInputs live{1, 0, 0, 1, 1, 1};
    const core::BossInputs b = boss_inputs_of(live);
    EXPECT_EQ((std::vector<int>{b.left, b.right, b.up, b.attack}), (std::vector<int>{1, 0, 0, 1}));
}

TEST(BossOps, DebugTextsAndStateWords) {
    const int victory_tick = 0;
    BossAssets a = empty_sheets(72);
    BossFight six = make_boss_fight(6, 3, 0);
    EXPECT_EQ(make_boss_ops(six, a, victory_tick).debug_text(),
              "frame 15, punch 0, hit reaction 0, victory 0");
    BossFight two = make_boss_fight(2, 3, 0);
    two.l2.jaw = 2;
    two.l2.won = 1;
    two.l2.energy = 300;
    BossOps ops2 = make_boss_ops(two, a, victory_tick);
    EXPECT_EQ(ops2.debug_text(), "jaw 2, arm 0, stomp timer 40, won");
    EXPECT_EQ(ops2.state_word(), 300);
    BossFight four = make_boss_fight(4, 3, 0);
    four.l4.turn_anim = 2;
    four.l4.spring = 1;
    four.l4.phase = 3;
    four.l4.boss_x = -5;
    EXPECT_EQ(make_boss_ops(four, a, victory_tick).debug_text(), "at (-5, 136), stun 2, spring 1, victory 3");
}

// Every drawing operation runs the extra drawer last, on the same target;
// the other operations are handed over unchanged.
TEST(BossOps, DrawAfterRunsTheExtraDrawerBehindEachDrawingOperation) {
    int victory_tick = 5;
    BossAssets a = empty_sheets(72, 1);
    BossFight f = make_boss_fight(2, 3, 0);
    f.player = test::grounded_boss_player(60);
    int extra_calls = 0;
    const BossOps ops = draw_after(make_boss_ops(f, a, victory_tick), [&](RenderTarget& t) {
        ++extra_calls;
        t.pixels[0] = 99;  // over the arena the operation copied first
    });
    FrameBuffer frame = make_frame(320, 200);
    RenderTarget t = target_over(frame);
    ops.draw_frame(t);
    ops.draw_sprites(t);
    ops.draw_victory_frame(t);
    EXPECT_EQ(extra_calls, 3);
    EXPECT_EQ(frame.pixels[0], 99);
    ops.draw_victory_sprites(t);
    EXPECT_EQ(extra_calls, 3);
    EXPECT_EQ(ops.state_word(), 317);
}

// The level-2 victory sprites read the victory tick when they draw.
TEST(BossOps, LevelTwoVictorySpritesFollowTheVictoryTick) {
    int victory_tick = 1;
    BossAssets a = empty_sheets(72);
    BossFight f = make_boss_fight(2, 3, 0);
    f.player = test::grounded_boss_player(60);
    const BossOps ops = make_boss_ops(f, a, victory_tick);
    const auto odd =
        drawn_sprites(a, [&](RenderTarget& t, const BossAssets&) { ops.draw_victory_sprites(t); });
    EXPECT_TRUE(std::find(odd.begin(), odd.end(), boss(39, 136, 168)) != odd.end());
    victory_tick = 2;
    const auto even =
        drawn_sprites(a, [&](RenderTarget& t, const BossAssets&) { ops.draw_victory_sprites(t); });
    EXPECT_TRUE(std::find(even.begin(), even.end(), boss(38, 136, 170)) != even.end());
}

// Level 4's running frame shows the beaten boss during the ride-off only.
TEST(BossOps, LevelFourVictoryFrameDuringTheRideOff) {
    const int victory_tick = 0;
    BossAssets a = empty_sheets(72);
    BossFight f = make_boss_fight(4, 3, 0);
    f.player = test::grounded_boss_player(60);
    const BossOps ops = make_boss_ops(f, a, victory_tick);
    const auto with_phase = [&](int phase) {
        f.l4.phase = phase;
        const auto d =
            drawn_sprites(a, [&](RenderTarget& t, const BossAssets&) { ops.draw_victory_frame(t); });
        return std::find(d.begin(), d.end(), boss(28, 60, 166)) != d.end();  // the lifted player's sprite
    };
    EXPECT_FALSE(with_phase(0));
    EXPECT_TRUE(with_phase(1));
    EXPECT_FALSE(with_phase(100));
}

}  // namespace
}  // namespace quorlix::presentation
