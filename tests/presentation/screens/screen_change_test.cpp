/*
 * Checks how a change of screen picks its transition, which outgoing picture it keeps and what it
 * resets in the level state. Each test loads a fixture level, takes a PrevFrame, edits the state
 * as a finished tick would leave it and then calls change(). That order matters: the PrevFrame
 * must hold the old screen, and expected pictures must be drawn before change() binds the new
 * screen's assets. The results are read from the TransitionState, the level state and the level's
 * store key.
 */
#include "presentation/screens/screen_change.h"

#include <gtest/gtest.h>

#include "presentation/level/level_load.h"
#include "presentation/level/screen_binding.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/entity_draw.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/screens/screen_test_support.h"

namespace quorlix::presentation {
namespace {

// A failed load is recorded as a test failure, but the Loaded is still returned and the test goes
// on.
Loaded load(int level, int screen) {
    Loaded loaded;
    EXPECT_TRUE(load_level(testing::fixture_folder(), loaded, level, screen));
    return loaded;
}

// The outgoing picture as the screen change must draw it: the state as it
// is now over the old screen's assets and entities, without the player.
FrameBuffer outgoing_reference(const Loaded& level) {
    // Works on a copy, so drawing the reference cannot alter the state under test. Call it before
    // change(), while level.assets still belong to the old screen.
    core::SystemsState copy = level.state();
    FrameBuffer frame = make_frame(320, 200);
    RenderTarget target = target_over(frame);
    draw_background(target, copy, level.assets, {});
    draw_entities(target, copy, level.assets, false);
    return frame;
}

// The screen change as the level loop makes it: the turn changes the screen
// the state asks for, then the screens floor shows it.
void change(Loaded& level, const PrevFrame& prev, TransitionState& ts, LevelFrameSink& presenter,
            const FrameBuffer& shown, bool enhanced, screens_test::CountingSink* descent_frames = nullptr) {
    // Takes the descent's frames when the caller did not ask to count them.
    screens_test::CountingSink unseen;
    GameOptions options;
    options.unthrottled = true;
    LevelFx fx;
    const TrunkDescentScene descent(descent_frames != nullptr ? *descent_frames : unseen, options, fx, 55);
    systems::TurnReport turn;
    // The report is filled in by hand because no play tick runs here. The old screen number comes
    // from prev, as the state already names the new one.
    turn.screen_changed = true;
    level.run.change_screen(prev.screen, level_geometry(level), turn);
    EXPECT_TRUE(change_screen(level, prev, turn, ts, presenter, nullptr, shown, enhanced, descent));
}

// Sets fields to nonzero values so that a later zero proves the screen change cleared them.
// transition_wait is the exception: it must come through as 7.
void raise_transients(core::SystemsState& s) {
    s.fireball_dir = 1;
    s.bomb_active = 1;
    s.on_platform = 1;
    s.force_fade = 1;
    s.score_popups[3].timer = 9;
    s.score_popups[3].active = 1;
    s.transition_wait = 7;
}

TEST(ChangeScreen, WalkingOffTheRightEdgeScrollsAndBindsTheNextScreen) {
    Loaded level = load(1, 0);
    screens_test::CountingSink presenter;  // no surface: drawn at the native size
    TransitionState ts = make_transition_state(320, 200);
    auto& s = level.state();
    s.x = 296;
    // Taken while the player still stands at the right edge of screen 0. The lines after it move
    // him to the left edge of screen 1.
    const PrevFrame prev = PrevFrame::of(s);
    s.screen = 1;
    s.x = 2;
    s.screen_changed = 1;
    raise_transients(s);
    // raise_transients set this, but the test expects a scroll and not a fade.
    s.force_fade = 0;
    const FrameBuffer expected = outgoing_reference(level);
    // A plain colour that no drawn screen matches, so the frame check below shows that the scroll
    // redraws the old screen and does not reuse the shown frame.
    const FrameBuffer shown = screens_test::solid(320, 200, 1, 2, 3);

    change(level, prev, ts, presenter, shown, false);

    EXPECT_EQ(ts.kind, TransitionKind::scroll);
    EXPECT_EQ(ts.dir, 'R');
    EXPECT_TRUE(ts.panorama);
    EXPECT_FALSE(ts.use_wide);
    EXPECT_EQ(ts.frame.pixels, expected.pixels);
    EXPECT_EQ(level.store_key(), 1);
    EXPECT_EQ(s.screen_changed, 0);
    EXPECT_EQ(s.screen_entered, 1);
    EXPECT_EQ(s.fireball_dir, 0);
    EXPECT_EQ(s.bomb_active, 0);
    EXPECT_EQ(s.on_platform, 0);
    EXPECT_EQ(s.score_popups[3].timer, 0);
    EXPECT_EQ(s.score_popups[3].active, 0);
    EXPECT_EQ(s.transition_wait, 7);  // the level loop counts it down, not the screen change
}

// Case 0 raises the warp and case 1 the descent request. Either one turns a step from screen 9 to
// 10 into a fade.
TEST(ChangeScreen, TheWarpAndTheRequestFadeFromTheShownFrame) {
    for (int which = 0; which < 2; ++which) {
        Loaded level = load(3, 9);
        screens_test::CountingSink presenter;
        TransitionState ts = make_transition_state(320, 200);
        auto& s = level.state();
        const PrevFrame prev = PrevFrame::of(s);
        s.screen = 10;
        s.screen_changed = 1;
        if (which == 0) {
            s.warp = 1000;
        } else {
            s.descent_request = 1;
        }
        const FrameBuffer shown = screens_test::solid(320, 200, 40, 50, 60);
        change(level, prev, ts, presenter, shown, true);
        EXPECT_EQ(ts.kind, TransitionKind::fade) << which;
        // Unlike the scroll, the fade starts from the very frame that was on show, here the solid
        // colour.
        EXPECT_EQ(ts.frame.pixels, shown.pixels) << which;
        // Both requests are used up by the change, so neither is left standing for the next one.
        EXPECT_EQ(s.warp, 0) << which;
        EXPECT_EQ(s.descent_request, 0) << which;
        EXPECT_EQ(level.store_key(), 10) << which;
    }
}

TEST(ChangeScreen, LeavingASecretRoomDrawsTheRoomWithThePlayerWhereHeLeftIt) {
    Loaded level = load(1, 5);
    auto& s = level.state();
    s.in_secret = 1;
    s.secret_id = 0;
    s.screen = 100;
    // Binds the room's assets, so that the room is the outgoing screen when the change comes.
    bind_screen(level, 100);
    s.x = 40;
    s.y = 139;
    const PrevFrame prev = PrevFrame::of(s);
    s.secret_exit_x = 40;
    s.in_secret = 0;
    s.screen = 5;
    s.x = 100;
    s.y = 70;
    s.screen_changed = 1;
    // The state already holds the place outside, 100,70 on screen 5. The expected picture needs
    // the room again, so a copy gets the old position and the secret flag back.
    core::SystemsState room = s;
    room.x = 40;
    room.y = 138;
    room.in_secret = 1;
    FrameBuffer expected = make_frame(320, 200);
    RenderTarget target = target_over(expected);
    draw_background(target, room, level.assets, {});
    draw_entities(target, room, level.assets, false);

    screens_test::CountingSink presenter;
    TransitionState ts = make_transition_state(320, 200);
    change(level, prev, ts, presenter, make_frame(320, 200), true);

    EXPECT_EQ(ts.kind, TransitionKind::secret_exit);
    EXPECT_EQ(ts.frame.pixels, expected.pixels);
    // The slide starts at secret_exit_x, 40, and ends at the player's new position, 100,70.
    EXPECT_EQ(std::make_tuple(ts.slide_x0, ts.slide_x1, ts.slide_y1), std::make_tuple(40, 100, 70));
    // Drawing the room from its old position must not leak into the live state, which still has
    // the player outside.
    EXPECT_EQ(std::make_tuple(s.x, s.y, s.in_secret, s.screen), std::make_tuple(100, 70, 0, 5));
    EXPECT_EQ(level.store_key(), 5);

    // The Classic look fades instead.
    Loaded classic = load(1, 5);
    auto& c = classic.state();
    c.in_secret = 1;
    c.screen = 100;
    bind_screen(classic, 100);
    const PrevFrame before = PrevFrame::of(c);
    c.in_secret = 0;
    c.screen = 5;
    c.screen_changed = 1;
    // The same exit with enhanced off. ts still holds the secret exit from above, so the fade must
    // overwrite it.
    change(classic, before, ts, presenter, make_frame(320, 200), false);
    EXPECT_EQ(ts.kind, TransitionKind::fade);
}

TEST(ChangeScreen, LevelThreeSeventeenToEighteenRunsTheDescentInstead) {
    screens_test::start_sdl_events();
    Loaded level = load(3, 17);
    auto& s = level.state();
    s.x = 120;
    s.y = 68;
    const PrevFrame prev = PrevFrame::of(s);
    s.screen = 18;
    s.screen_changed = 1;
    screens_test::CountingSink descent;
    screens_test::CountingSink presenter;
    TransitionState ts = make_transition_state(320, 200);
    // Preset to a fade so that none below proves the change reset it.
    ts.kind = TransitionKind::fade;
    change(level, prev, ts, presenter, make_frame(320, 200), false, &descent);
    EXPECT_EQ(ts.kind, TransitionKind::none);
    // The descent plays to its end inside the change and shows its frames on its own sink. The
    // screen is bound afterwards like in other changes.
    EXPECT_EQ(descent.presents, 260);
    EXPECT_EQ(level.store_key(), 18);
    EXPECT_EQ(s.screen_changed, 0);
    EXPECT_EQ(s.screen_entered, 1);
}

// The outgoing picture takes memory only from the screen change to the end
// of its transition, and the change drops the upscaled backgrounds of
// screens that are no longer beside the bound one.
TEST(ChangeScreen, TheOutgoingFrameAndFarBackgroundsAreHeldOnlyWhileUseful) {
    Loaded level = load(1, 0);
    BgCaches caches;
    level.backgrounds = &caches;
    // The last argument is level and screen. Moving to screen 1 keeps its neighbours 0 and 2, keys
    // 1 and 3, and drops screen 9, key 2.
    store_static_bg(caches, 1, {1}, {1, 0});
    store_static_bg(caches, 2, {2}, {1, 9});
    store_static_bg(caches, 3, {3}, {1, 2});
    screens_test::CountingSink presenter;
    TransitionState ts = make_transition_state(320, 200);
    // A new transition state knows its size but holds no pixels until a change fills them.
    EXPECT_TRUE(ts.frame.pixels.empty());
    auto& s = level.state();
    s.x = 296;
    const PrevFrame prev = PrevFrame::of(s);
    s.screen = 1;
    s.x = 2;
    s.screen_changed = 1;
    const FrameBuffer expected = outgoing_reference(level);

    change(level, prev, ts, presenter, screens_test::solid(320, 200, 1, 2, 3), false);

    EXPECT_EQ(ts.frame.pixels, expected.pixels);
    std::vector<std::uint64_t> kept;
    for (const StaticBgEntry& e : caches.statics) kept.push_back(e.key);
    // The entries are listed newest first, so key 3 comes before key 1.
    EXPECT_EQ(kept, (std::vector<std::uint64_t>{3, 1}));
    // Filled by hand, so that the release has memory to give back in all three buffers.
    ts.wide.resize(64);
    ts.slide_wide.resize(64);
    release_transition_buffers(ts);
    // Emptied is not enough: the memory itself goes back.
    EXPECT_EQ(ts.frame.pixels.capacity(), 0U);
    EXPECT_EQ(ts.wide.capacity(), 0U);
    EXPECT_EQ(ts.slide_wide.capacity(), 0U);
    // The size outlives the pixels, so the state can be used for a later change.
    EXPECT_EQ(std::make_pair(ts.frame.width, ts.frame.height), std::make_pair(320, 200));
}

}  // namespace
}  // namespace quorlix::presentation
