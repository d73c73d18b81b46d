#include "systems/level_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/rng.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

using testing::kIdle;

LevelRun standing_run(bool god = false) {
    core::SystemsState s = testing::standing_state(100, 140);
    s.level = 1;
    s.screen = 3;
    return LevelRun(s, {}, god);
}

TEST(LevelRun, SoundsAreTakenOnlyWhenExactlyOne) {
    struct Case {
        std::uint8_t before;
        bool taken;
        std::uint8_t after;
    };
    const Case cases[] = {{0, false, 0}, {1, true, 0}, {2, false, 2}, {255, false, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        LevelRun run = standing_run();
        auto& s = run.state();
        s.sfx_hit = s.sfx_generic = s.sfx_jump_apex = s.sfx_jump = c.before;
        const TurnReport report = run.step(kIdle);
        EXPECT_EQ(report.sounds.hit, c.taken);
        EXPECT_EQ(report.sounds.generic, c.taken);
        EXPECT_EQ(report.sounds.jump_apex, c.taken);
        EXPECT_EQ(report.sounds.long_jump_apex, c.taken);
        EXPECT_EQ(s.sfx_hit, c.after);
        EXPECT_EQ(s.sfx_jump, c.after);
    }
}

TEST(LevelRun, SoundNamesPlayInTheLoopsOrder) {
    TurnSounds all{true, true, true, true};
    EXPECT_EQ(all.names(),
              (std::vector<std::string_view>{"SFX_HIT", "SFX_GENERIC", "SFX_JUMP_APEX", "SFX_JUMP_APEX"}));
    EXPECT_EQ((TurnSounds{false, true, false, true}.names()),
              (std::vector<std::string_view>{"SFX_GENERIC", "SFX_JUMP_APEX"}));
    EXPECT_TRUE(TurnSounds{}.names().empty());
}

// The trace line of a tick shows the wait the tick left; the count down
// comes after it, at the end of the turn, and stops at zero.
TEST(LevelRun, TheTransitionWaitCountsDownAtTheEndOfTheTurnOnly) {
    LevelRun run = standing_run();
    auto& s = run.state();
    s.transition_wait = 2;
    std::vector<std::int32_t> seen;
    for (int turn = 0; turn < 3; ++turn) {
        run.step(core::FrameInputs{});
        seen.push_back(s.transition_wait);
        run.end_turn();
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(s.transition_wait, 0);
}

TEST(LevelRun, FrozenTurnsKeepTheTimerAndTheFrame) {
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen);
        LevelRun run = standing_run();
        auto& s = run.state();
        s.frame_counter = 62;
        s.timer = 50;
        s.x = 100;
        TurnOptions options;
        options.frozen = frozen;
        run.step(testing::press(false, true, false, false, false), options);
        EXPECT_EQ(s.timer, frozen ? 50 : 49);
        EXPECT_EQ(s.x > 100, !frozen);  // a frozen tick does not move the player
    }
}

TEST(LevelRun, HookRunsBetweenTheTickAndTheGodModeTopUp) {
    LevelRun run = standing_run(true);
    auto& s = run.state();
    s.frame_counter = 10;
    std::int32_t seen_frame = -1;
    TurnOptions options;
    options.after_tick = [&](core::SystemsState& state) {
        seen_frame = state.frame_counter;
        state.energy = 3;
        state.game_over = 1;
    };
    const TurnReport report = run.step(kIdle, options);
    EXPECT_EQ(seen_frame, 11);  // after the tick counted itself
    EXPECT_EQ(s.energy, 999);   // topped up afterwards
    EXPECT_FALSE(report.game_over);
}

// The end of a tick steps the counters the drawing used to step and hands
// back what the tick's picture shows; the food bound only with a HUD shown.
TEST(LevelRun, TheTicksEndStepsTheCountersAndReturnsThemAsTheyStood) {
    for (const bool hud : {false, true}) {
        SCOPED_TRACE(hud);
        LevelRun run = standing_run();
        auto& s = run.state();
        s.sprite = 40;
        s.attack_phase = 2;
        s.appear_timer = 3;  // the last appear ticks show the player
        s.intro_countdown = 17;
        s.frame_counter = 4;
        s.food = 50;
        const ShownCounters shown = run.step_shown_counters(41, hud);
        EXPECT_EQ(shown, (ShownCounters{2, 0, 3, 17, 50}));
        EXPECT_EQ(ShownCounters::of(s), (ShownCounters{1, 0, 2, 16, hud ? 46 : 50}));
        core::SystemsState scratch;
        EXPECT_EQ(&shown.over(s, scratch), &scratch);
        EXPECT_EQ(ShownCounters::of(scratch), shown);
        EXPECT_EQ(scratch.x, s.x);
        EXPECT_EQ(&ShownCounters::of(s).over(s, scratch), &s) << "no copy when nothing differs";
    }
    // A sprite the sheet lacks ends the drawing before the swing: it stays.
    LevelRun run = standing_run();
    run.state().sprite = 40;
    run.state().attack_phase = 2;
    run.step_shown_counters(40, false);
    EXPECT_EQ(run.state().attack_phase, 2);
}

// A monster of a screen's stored list, at its post (80, 120) and away from it.
core::Entity posted_walker() {
    core::Entity walker;
    walker.type = core::ObjectType::walker;
    walker.active = 1;
    walker.state = core::state_value(core::MonsterState::walking);
    walker.base_sprite = 10;
    walker.walk_frames = {0, 1, 2};
    walker.home_x = 80;
    walker.home_y = 120;
    walker.x = 150;
    walker.y = 60;
    walker.anim = 5;
    return walker;
}

// Level 1, bound on screen 3 of five, with a walker on each neighbour.
LevelRun run_between_walkers() {
    ScreenStore store;
    store[2] = {posted_walker()};
    store[4] = {posted_walker()};
    core::SystemsState s = testing::standing_state(100, 140);
    s.level = 1;
    LevelRun run(s, store, false);
    run.bind_entities(3);
    return run;
}

TEST(LevelRun, MarginMonstersWalkInTheTurnUnlessFrozenOrHeld) {
    const std::vector<prepare::TileScreen> screens(5);
    LevelGeometry geometry;
    geometry.level = 1;
    geometry.screens = screens;
    struct Case {
        bool on;
        bool frozen;
        std::int32_t anim;
    };
    for (const Case c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 0}}) {
        LevelRun run = run_between_walkers();
        run.place_margin_monsters(true, geometry);
        TurnOptions options;
        options.margin_monsters = c.on;
        options.frozen = c.frozen;
        run.step(kIdle, options);
        const MarginMonsters& m = run.margin_monsters();
        ASSERT_EQ(m.left.size(), 1U);
        ASSERT_EQ(m.right.size(), 1U);
        EXPECT_EQ(m.left[0].anim, c.anim);
        EXPECT_EQ(m.right[0].anim, c.anim);
        if (c.anim == 1) {
            EXPECT_EQ(m.left[0].sprite, 11);
            EXPECT_EQ(m.left[0].mirror, 0);
            EXPECT_EQ(m.right[0].mirror, 1);
        }
    }
    // A held frame (the tick decides it) keeps them still.
    MarginMonsters held{{posted_walker()}, {}};
    core::SystemsState s;
    s.frame_held = 1;
    held.step(s);
    EXPECT_EQ(held.left[0].anim, 5);
}

// The run places its margin monsters itself: at the posts of the new
// screen's neighbours when its screen change ends with the wide canvas on
// (a closed seam or the level's last screen gives none), nothing with it off.
TEST(LevelRun, TheScreenChangePlacesTheMarginMonstersAtTheNeighboursPosts) {
    const std::vector<prepare::TileScreen> screens(5);
    LevelGeometry geometry;
    geometry.level = 1;
    geometry.screens = screens;
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        ScreenStore store;
        store[1] = {posted_walker()};
        store[3] = {posted_walker(), posted_walker()};
        store[3][1].state = core::state_value(core::MonsterState::dead);  // gone for good without respawns
        core::SystemsState start = testing::standing_state(100, 140);
        start.level = 1;
        LevelRun run(start, store, false);
        run.bind_screen(0, geometry);
        run.state().screen = 2;
        run.state().screen_changed = 1;
        TurnReport report;
        run.change_screen(0, geometry, report, wide);
        const MarginMonsters& m = run.margin_monsters();
        if (!wide) {
            EXPECT_TRUE(m.left.empty());
            EXPECT_TRUE(m.right.empty());
            continue;
        }
        ASSERT_EQ(m.left.size(), 1U);
        ASSERT_EQ(m.right.size(), 1U);
        for (const core::Entity& e : {m.left[0], m.right[0]}) {
            EXPECT_EQ(std::make_pair(e.x, e.y), std::make_pair(80, 120));
            EXPECT_EQ(e.anim, 0);
            EXPECT_EQ(e.sprite, 10);
            EXPECT_EQ(e.visible, 1);
        }
        // The stored lists themselves stay as they were.
        EXPECT_EQ(run.store().at(1)[0].x, 150);
    }
    // Level 3's seam between screens 9 and 10 is closed; screen 4 is the last of five.
    ScreenStore store;
    store[9] = {posted_walker()};
    store[3] = {posted_walker()};
    core::SystemsState s;
    s.level = 3;
    s.screen = 10;
    EXPECT_TRUE(MarginMonsters::placed(store, s, 20).left.empty());
    s.level = 1;
    s.screen = 4;
    const MarginMonsters last = MarginMonsters::placed(store, s, 5);
    EXPECT_EQ(last.left.size(), 1U);
    EXPECT_TRUE(last.right.empty());
}

TEST(LevelRun, LevelEndClearsTheChangeAndReportsNothingElse) {
    LevelRun run = standing_run();
    auto& s = run.state();
    s.sfx_hit = 1;
    s.x = 2;  // the left edge: a screen change this tick
    TurnOptions options;
    options.complete_level = true;
    const TurnReport report = run.step(testing::press(true, false, false, false, false), options);
    EXPECT_TRUE(report.level_done);
    EXPECT_FALSE(report.screen_changed);
    EXPECT_EQ(s.screen_changed, 0);
    EXPECT_EQ(report.sounds, TurnSounds{});
    EXPECT_EQ(s.sfx_hit, 1);
}

TEST(LevelRun, ReportsAScreenChangeAndGameOver) {
    LevelRun run = standing_run();
    auto& s = run.state();
    s.x = 2;
    TurnReport report = run.step(testing::press(true, false, false, false, false));
    EXPECT_TRUE(report.screen_changed);
    EXPECT_EQ(s.screen, 2);

    LevelRun last_life = standing_run();
    auto& t = last_life.state();
    t.lives = 0;
    t.death_phase = 9;  // the soul has risen: respawn finds no life left
    t.soul_step = 0;
    report = last_life.step(kIdle);
    EXPECT_TRUE(report.game_over);
}

TEST(LevelRun, BirdsMayFlyThroughTheMargin) {
    core::SystemsState s = testing::standing_state();
    core::Entity bird;
    bird.type = ObjectType::bird;
    s.entities = {bird};
    LevelRun run(s, {}, false);
    TurnOptions options;
    options.margin = 64;
    run.step(kIdle, options);
    EXPECT_EQ(run.state().entities[0].min_x, -114);
    EXPECT_EQ(run.state().entities[0].max_x, 419);
}

TEST(LevelRun, BindingSwapsListsThroughTheStore) {
    core::Entity marker;
    marker.type = ObjectType::inert;
    ScreenStore store;
    store[0] = {marker};
    store[1006] = {marker, marker};
    store[2006] = {marker, marker, marker};
    core::SystemsState s;
    LevelRun run(s, store, false);
    EXPECT_EQ(run.bind_entities(0), 0);
    ASSERT_EQ(run.state().entities.size(), 1U);
    run.state().entities[0].x = 77;

    EXPECT_EQ(run.bind_entities(106), 1006);  // a cave while the secret mode is clear
    EXPECT_EQ(run.state().entities.size(), 2U);
    EXPECT_EQ(run.state().screen, 106);
    EXPECT_FALSE(run.bubbles_ready());

    run.state().in_secret = 1;
    EXPECT_EQ(run.bind_entities(106), 2006);  // the same number is a secret room now
    EXPECT_EQ(run.state().entities.size(), 3U);
    EXPECT_TRUE(run.bubbles_ready());
    EXPECT_EQ(run.bubbles().bubbles.size(), FluidBubbleSystem::kCount);

    run.state().in_secret = 0;
    EXPECT_EQ(run.bind_entities(0), 0);
    ASSERT_EQ(run.state().entities.size(), 1U);
    EXPECT_EQ(run.state().entities[0].x, 77);  // kept while the screen was away
    EXPECT_EQ(run.store().at(1006).size(), 2U);

    EXPECT_EQ(run.bind_entities(5), 5);  // never stored: an empty screen
    EXPECT_TRUE(run.state().entities.empty());
}

TEST(LevelRun, BubblesAreSeededOnceAndMoveOnlyInTheEnhancedLook) {
    for (const bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced);
        core::SystemsState s;
        s.in_secret = 1;
        s.enhanced = enhanced ? 1 : 0;
        LevelRun run(s, {}, false);
        run.bind_entities(100);
        const auto seeded = run.bubbles().bubbles;
        run.bind_entities(101);
        EXPECT_EQ(run.bubbles().bubbles[0].y, seeded[0].y);  // not seeded again
        run.step_bubbles();
        EXPECT_EQ(run.bubbles().bubbles[0].y != seeded[0].y, enhanced);
    }
}

TEST(LevelRun, StartStateOfALevel) {
    LevelStart start;
    start.level = 3;
    start.start_screen = 0;
    start.start_x = 30;
    start.start_y = 120;
    start.lives = 4;
    start.score = 1200;
    core::SystemsState s = level_start_state(start);
    EXPECT_EQ(s.level, 3);
    EXPECT_EQ(s.x, 30);
    EXPECT_EQ(s.safe_x, 30);
    EXPECT_EQ(s.prev_y, 100);  // the first tick copies the position
    EXPECT_EQ(s.hurt_timer, 40);
    EXPECT_EQ(s.frame_counter, 1);
    EXPECT_EQ(s.intro_countdown, 17);
    EXPECT_EQ(s.lives, 4);
    EXPECT_EQ(s.score, 1200);
    EXPECT_EQ(s.appear_timer, 0);

    start.start_screen = 4;
    start.enhanced = true;
    start.god = true;
    s = level_start_state(start);
    EXPECT_EQ(s.intro_countdown, 0);
    EXPECT_EQ(s.appear_timer, 15);
    EXPECT_EQ(s.effect_x, 30);
    EXPECT_EQ(s.energy, 999);
    EXPECT_EQ(s.lives, 99);
    EXPECT_EQ(s.food, 45);
    EXPECT_EQ(s.safe_screen, 0);

    // A developer's start position moves the player, and the appearing
    // effect with him, but not the safe position; a forced food count wins
    // over god mode's; a save to be applied next shows no appearing effect.
    start.placed = std::pair{200, 50};
    start.food = 7;
    s = level_start_state(start);
    EXPECT_EQ(std::make_tuple(s.x, s.y, s.safe_x, s.safe_y), std::make_tuple(200, 50, 30, 120));
    EXPECT_EQ(std::make_pair(s.effect_x, s.effect_y), std::make_pair(200, 50));
    EXPECT_EQ(s.food, 7);
    start.from_save = true;
    EXPECT_EQ(level_start_state(start).appear_timer, 0);
}

// The turn makes a screen change whole: the state it began with (the new
// screen's number, the old screen's entities and collision, the transients
// not yet cleared) stays for the outgoing picture; the state now has the new
// screen bound with its collision.
TEST(LevelRun, TheTurnChangesTheScreenAndKeepsTheStateItBeganWith) {
    std::map<std::int32_t, core::CollisionBitmap> fixed;
    core::set_solid(fixed[3], 10, 10);
    core::set_solid(fixed[4], 20, 20);
    LevelGeometry geometry;
    geometry.fixed = &fixed;
    ScreenStore store;
    store[3] = {core::Entity{}};
    store[3][0].type = core::ObjectType::inert;
    store[4] = {core::Entity{}, core::Entity{}};
    core::SystemsState start = testing::standing_state(100, 140);
    start.level = 1;
    LevelRun run(start, store, false);
    run.bind_screen(3, geometry);
    ASSERT_EQ(run.state().collision, fixed[3]);

    auto& s = run.state();
    s.screen = 4;
    s.screen_changed = 1;
    s.force_fade = 1;
    s.fireball_dir = 1;
    TurnReport report;
    run.change_screen(3, geometry, report);
    EXPECT_TRUE(report.change.force_fade);
    EXPECT_FALSE(report.descent);
    const core::SystemsState& before = run.before_change();
    EXPECT_EQ(before.screen, 4);
    EXPECT_EQ(before.entities.size(), 1U);
    EXPECT_EQ(before.collision, fixed[3]);
    EXPECT_EQ(before.fireball_dir, 1);
    EXPECT_EQ(before.force_fade, 0);  // taken when the change began
    EXPECT_EQ(s.entities.size(), 2U);
    EXPECT_EQ(s.collision, fixed[4]);
    EXPECT_EQ(s.fireball_dir, 0);
    EXPECT_EQ(std::make_pair(s.screen_changed, s.screen_entered),
              std::make_pair(std::uint8_t{0}, std::uint8_t{1}));
    EXPECT_EQ(run.store().at(3).size(), 1U);
}

// Level 3's ride down the trunk: the turn draws the landing's forty digits
// from the game's generator and lays the trunk into screen 18's collision.
TEST(LevelRun, TheTrunkDescentRollsItsDigitsAndLaysTheTrunk) {
    std::vector<formats::TileCollision> shapes(40);
    shapes[1].runs = {{0, 0, 8}};
    std::vector<prepare::TileScreen> screens(19);
    for (int i = 0; i < 16; ++i) screens[17].tiles.push_back({1, 0, 40 + 4 * i, 0});
    LevelGeometry geometry;
    geometry.level = 3;
    geometry.shapes = shapes;
    geometry.screens = screens;
    core::SystemsState start = testing::standing_state(100, 140);
    start.level = 3;
    LevelRun run(start, {}, false);
    run.bind_screen(17, geometry);
    run.state().screen = 18;
    run.state().screen_changed = 1;
    run.rng().state = 9;
    std::uint32_t rng = 9;
    TurnReport report;
    run.change_screen(17, geometry, report);
    EXPECT_TRUE(report.descent);
    for (const std::int32_t d : run.state().descent_digits) EXPECT_EQ(d, core::rng_draw(rng) % 10);
    EXPECT_EQ(run.rng().state, rng);
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(core::solid_at(run.state(), 7, 40 + 4 * i)) << i;
    EXPECT_FALSE(core::solid_at(run.state(), 8, 40));
}

// Every turn in a secret room draws its tile list anew: the floor, and the
// sparkles unless the room's bubbles show instead.
TEST(LevelRun, ASecretRoomsTilesAreDrawnEveryTurn) {
    for (const bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced);
        core::SystemsState start = testing::standing_state(100, 140);
        start.level = 1;
        start.in_secret = 1;
        start.enhanced = enhanced ? 1 : 0;
        LevelRun run(start, {}, false);
        run.bind_entities(100);  // the first secret room seeds the bubbles
        const TurnReport report = run.step(kIdle);
        EXPECT_TRUE(report.secret_tiles);
        const auto& tiles = run.secret_tiles();
        EXPECT_EQ(tiles.size(), enhanced ? 7U : 216U);
        EXPECT_EQ(std::count(tiles.begin(), tiles.end(), TilePlace{1, 288, 168}), 1);
    }
    LevelRun outside = standing_run();
    EXPECT_FALSE(outside.step(kIdle).secret_tiles);
}

// The room's list: per step of 48 a draw of three (a sparkle's tile, row and
// column) and, along the first 320 pixels, a floor tile; 627 draws whether
// the sparkles are kept or not.
TEST(LevelRun, ASecretRoomsTilesDrawSixHundredTwentySevenTimes) {
    for (const bool sparkles : {false, true}) {
        SCOPED_TRACE(sparkles);
        std::uint32_t expected_rng = 12345;
        std::vector<TilePlace> expected;
        for (int i = 0; i <= 9984; i += 48) {
            const int v1 = core::rng_draw(expected_rng);
            const int v2 = core::rng_draw(expected_rng);
            const int v3 = core::rng_draw(expected_rng);
            if (sparkles) expected.push_back({17 + (v1 & 1), v3 % 320, v2 % 134 + 10});
            if (i <= 319) expected.push_back({1, i, 168});
        }
        std::uint32_t rng = 12345;
        const std::vector<TilePlace> tiles = secret_room_tiles(rng, sparkles);
        EXPECT_EQ(tiles, expected);
        EXPECT_EQ(tiles.size(), sparkles ? 209U + 7U : 7U);
        std::uint32_t stepped = 12345;
        for (int k = 0; k < 627; ++k) core::rng_draw(stepped);
        EXPECT_EQ(rng, stepped);
        EXPECT_EQ(expected_rng, stepped);
    }
}

}  // namespace
}  // namespace quorlix::systems
