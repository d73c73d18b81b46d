/*
 * Checks that a level in play can be captured into a save, turned into bytes and laid over a fresh
 * load so that play carries on unchanged. A save holds a header, the entities of the bound screen
 * and the stored entities of the level's screens by key. Restoring takes two steps in order:
 * load_level spawns the level anew, then apply_save writes the saved values over what was spawned.
 * The last test resumes a run from disk and compares it tick by tick with one that never stopped.
 */
#include "presentation/level/save_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rng.h"
#include "presentation/level/quicksave.h"
#include "presentation/level/save_check.h"
#include "tests/presentation/level/level_fixture.h"

namespace quorlix::presentation {
namespace {

using testing::fixture_folder;
using testing::play_turn;
using testing::turn_line;

// A level loaded with the game's generator at `rng` before its spawning.
Loaded load(int level, std::uint32_t rng = 1) {
    Loaded loaded;
    loaded.run.rng().state = rng;
    // ASSERT cannot be used in a function that returns a value, so a failed load is reported and
    // the test goes on.
    EXPECT_TRUE(load_level(fixture_folder(), loaded, level, 0));
    return loaded;
}

core::FrameInputs walk_right() {
    core::FrameInputs in;
    in.right = 1;
    return in;
}

TEST(SaveState, CaptureRightAfterLoading) {
    Loaded level = load(1, 77);
    const SaveState save = capture_save(level, 1);
    EXPECT_EQ(save.header.display_level, 1);
    EXPECT_EQ(save.header.level, 1);
    // Compared with the generator as it stands after loading, not with the seed 77, because
    // spawning may have drawn from it.
    EXPECT_EQ(save.header.rng_state, level.run.rng().state);
    ASSERT_EQ(save.current.size(), level.state().entities.size());
    for (std::size_t i = 0; i < save.current.size(); ++i) {
        EXPECT_EQ(save.current[i], snapshot_entity(level.state().entities[i]));
    }
    ASSERT_EQ(save.stored.size(), level.screen_store().size());
    // The bound screen's entities sit in state().entities, which the save keeps as current, so
    // their place in the store is present but empty.
    EXPECT_EQ(save.stored.front().key, 0);
    EXPECT_TRUE(save.stored.front().snapshots.empty());  // the bound screen's entry
    for (std::size_t i = 1; i < save.stored.size(); ++i)
        EXPECT_LT(save.stored[i - 1].key, save.stored[i].key);
    EXPECT_EQ(save.store_key, 0);
    EXPECT_FALSE(save_state_problem(save).has_value());
}

TEST(SaveState, EntitySnapshotRoundTripsEveryField) {
    core::Entity e;
    e.type = core::ObjectType::long_reach_walker;
    e.x = -20;
    e.y = 300;
    e.state = 5;
    e.sprite = -1000;
    e.mirror = 1;
    e.active = 0;
    e.visible = 3;
    e.start_state = 2;
    e.respawns = 4;
    e.dir = 1;
    e.anim = 6;
    e.hits = 40;
    e.speed = -7;
    e.carry_y = 155;
    e.counter = 65;
    e.flags = 0x83;
    e.carrying = 1;
    e.throw_request = 2;
    e.track_y = 120;
    e.extra = {1, 2, 3, 4, 5, 6};
    e.depth = 64;
    e.carry_x = 99;
    e.lift = 16;
    const EntitySnapshot s = snapshot_entity(e);
    formats::Bytes bytes;
    encode_snapshot(s, bytes);
    ASSERT_EQ(bytes.size(), kSnapshotSize);
    EXPECT_EQ(decode_snapshot(formats::ByteView(bytes)), s);
    EXPECT_EQ(bytes[28], 3);  // visible keeps the byte's value

    core::Entity target;
    target.type = core::object_type(99);  // the type is the match key, never written
    target.walk_frames = {4, 5};
    overlay_entity(s, target);
    EXPECT_EQ(core::type_number(target.type), 99);
    EXPECT_EQ(snapshot_entity(target), EntitySnapshot{[&] {
                  EntitySnapshot t = s;
                  t.type = 99;
                  return t;
              }()});
    // Of the six extra values slot 4 is carried over, while slot 0 keeps the target's 0 although
    // the source held 1, so a snapshot does not hold the whole array.
    EXPECT_EQ(target.extra[4], 5);
    EXPECT_EQ(target.extra[0], 0);
    EXPECT_EQ(target.walk_frames, (std::vector<std::int32_t>{4, 5}));
}

TEST(SaveState, HeaderRoundTripsThroughTheState) {
    Loaded level = load(5);
    auto& s = level.state();
    s.x = 201;
    s.gliding = 1;
    s.lost_glider = 1;
    s.score = 123456;
    s.light_cycle = 30;
    s.in_cave = 1;
    s.cave_id = 2;
    s.hazard_dir = 2;
    const SaveHeader h = capture_header(s, 3);
    // The generator lives in the run, out of reach of capture_header, so this field stays 0 here;
    // capture_save is what fills it.
    EXPECT_EQ(h.rng_state, 0U);
    EXPECT_EQ(h.gliding, 1);
    EXPECT_EQ(h.gliding_flag, 1U);
    core::SystemsState other;
    apply_header(h, other);
    EXPECT_EQ(capture_header(other, 3), h);
    EXPECT_EQ(decode_header(formats::ByteView(encode_header(h))), h);
}

// Plays level 1 for a while: past the walker on screen 0 and the thrower on
// screen 1, then up to the bonus box of screen 2, which draws its bonus from
// the game's generator, and swings at it.
std::vector<core::FrameInputs> opening_inputs() {
    std::vector<core::FrameInputs> inputs(200, walk_right());
    // Standing still for ticks 20 to 29 leaves the swing at tick 24 without a direction held.
    for (std::size_t i = 20; i < 30; ++i) inputs[i] = core::FrameInputs{};
    inputs[24].attack = 1;
    // This input already holds right, so both are pressed on tick 60.
    inputs[60].up = 1;
    // Clearing from tick 118 has to come before the four swings are set, or it would wipe them
    // out.
    for (std::size_t i = 118; i < inputs.size(); ++i) inputs[i] = core::FrameInputs{};
    for (std::size_t i : {135U, 140U, 145U, 150U}) inputs[i].attack = 1;
    return inputs;
}

TEST(SaveState, ApplyingToAFreshLoadReproducesEverySavedField) {
    Loaded played = load(1, 5);
    const auto inputs = opening_inputs();
    for (const auto& in : inputs) ASSERT_TRUE(play_turn(played, in));
    // Something stored, something killed, something moved.
    ASSERT_GT(played.state().screen, 0);
    // The edit is made on a copy of screen 0's list, which is in the store because the player has
    // left that screen.
    std::vector<core::Entity> killed = played.screen_store().at(0);
    killed.at(0).active = 0;
    testing::replace_stored(played, 0, std::move(killed));
    const SaveState save = capture_save(played, 1);
    const std::uint32_t rng_at_save = played.run.rng().state;

    // Another seed makes sure the generator state checked below comes from the save and not from
    // the load.
    Loaded fresh = load(1, 999);
    apply_save(save, fresh);
    EXPECT_EQ(fresh.run.rng().state, rng_at_save);
    EXPECT_EQ(capture_save(fresh, 1), save);
    EXPECT_EQ(fresh.state().screen, played.state().screen);
    EXPECT_EQ(fresh.store_key(), played.store_key());
    EXPECT_EQ(fresh.state().collision, played.state().collision);
    EXPECT_EQ(fresh.assets.tiles, played.assets.tiles);
    EXPECT_EQ(fresh.screen_store().at(0).at(0).active, 0);  // the killed monster stays dead
    EXPECT_EQ(fresh.screen_store().at(0).at(0).x, played.screen_store().at(0).at(0).x);
    EXPECT_EQ(fresh.screen_store().at(0).at(0).sprite, played.screen_store().at(0).at(0).sprite);
}

TEST(SaveState, ASnapshotOfAnotherTypeLeavesTheSpawnedEntity) {
    Loaded level = load(1);
    SaveState save = capture_save(level, 1);
    ASSERT_GE(save.current.size(), 2U);
    // Snapshots are matched to entities by position and type, so after this change entity 0 must
    // keep its spawned x and not take the 5.
    save.current[0].type += 1;
    save.current[0].x = 5;
    save.current[1].x = 6;
    save.current.push_back(save.current[1]);  // an extra snapshot is ignored
    for (auto& screen : save.stored) {
        if (screen.key == 1) {
            ASSERT_FALSE(screen.snapshots.empty());
            screen.snapshots[0].x = 33;
        }
    }
    save.stored.push_back({4000, {save.current[1]}});  // a key the store does not hold
    Loaded fresh = load(1);
    const std::int32_t spawned_x = fresh.state().entities[0].x;
    apply_save(save, fresh);
    EXPECT_EQ(fresh.state().entities[0].x, spawned_x);
    EXPECT_EQ(fresh.state().entities[1].x, 6);
    EXPECT_EQ(fresh.screen_store().at(1).at(0).x, 33);
    EXPECT_FALSE(fresh.screen_store().count(4000));
}

TEST(SaveState, CaveAndSecretRoomSnapshotsGoUnderTheirOwnKeys) {
    Loaded level = load(3);
    level.state().in_cave = 1;
    level.state().cave_id = 1;
    // Screen 101 stands for cave 1 or secret room 1 depending on the flags, with keys 1000 + 1 and
    // 2000 + 1.
    bind_screen(level, 101);
    ASSERT_EQ(level.store_key(), 1001);
    level.state().entities[0].x = 111;
    level.state().entities[1].active = 0;
    level.state().in_cave = 0;
    level.state().in_secret = 1;
    level.state().secret_id = 1;
    // The flags already say secret room when this bind puts the cave's entities back, yet they are
    // found under 1001 below, so the key must be remembered from the previous bind.
    bind_screen(level, 101);
    ASSERT_EQ(level.store_key(), 2001);
    level.state().entities[0].x = 222;
    const SaveState save = capture_save(level, 5);

    Loaded fresh = load(3);
    apply_save(save, fresh);
    EXPECT_EQ(fresh.store_key(), 2001);
    EXPECT_EQ(fresh.state().in_secret, 1);
    EXPECT_EQ(fresh.state().entities[0].x, 222);
    EXPECT_EQ(fresh.screen_store().at(1001).at(0).x, 111);
    EXPECT_EQ(fresh.screen_store().at(1001).at(1).active, 0);
    EXPECT_TRUE(fresh.run.bubbles_ready());
}

// The oracle: a run saved and loaded part-way shows, tick for tick, what the
// uninterrupted run shows. At the save point no score number is moving and
// no input is latched.
TEST(SaveState, RunningOnFromALoadedSaveMatchesTheUninterruptedRun) {
    const auto inputs = opening_inputs();
    // By tick 120 the walking is over but the swings at 135 to 150 are still to come, so a bonus
    // drawn then depends on the restored generator.
    const std::size_t save_at = 120;
    test::TempDir dir;
    const std::string path = (dir / "quicksave.sav").string();

    Loaded straight = load(1);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        ASSERT_TRUE(play_turn(straight, inputs[i]));
        // The save follows inputs[119] and the resumed run starts at inputs[120], so both lists
        // end up with 80 lines.
        if (i + 1 == save_at) {
            for (const auto& p : straight.state().score_popups)
                ASSERT_EQ(p.timer, 0) << "a score number is moving";
            ASSERT_TRUE(save_to_file(capture_save(straight, 1), path));
        }
        if (i + 1 > save_at) expected.push_back(turn_line(straight));
    }

    const auto save = load_from_file(path);
    ASSERT_TRUE(save.has_value());
    Loaded resumed = load(1, 4242);  // whatever ran in between
    apply_save(*save, resumed);
    std::vector<std::string> got;
    for (std::size_t i = save_at; i < inputs.size(); ++i) {
        ASSERT_TRUE(play_turn(resumed, inputs[i]));
        got.push_back(turn_line(resumed));
    }
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << "tick " << save_at + i;
}

}  // namespace
}  // namespace quorlix::presentation
