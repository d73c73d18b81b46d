/*
 * Checks how object records become the entities of a screen, and how the monster tables behind
 * them are read from an executable. The helpers build records with any parameters and spawn them
 * from a generator in a known state. That generator is passed by reference and shared by the whole
 * list, so the number of draws one record makes shifts the values of every later record that
 * draws. The last test builds executables in memory, damages them and compares what the reader
 * still returns.
 */
#include "systems/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/game_tables.h"
#include "core/rng.h"
#include "prepare/exe_image.h"
#include "tests/support/exe_builder.h"
#include "tests/support/mutate.h"
#include "tests/systems/sim_fixtures.h"

namespace quorlix::systems {
namespace {

using prepare::ObjectRecord;

// A record as the executable stores it: any type word, known or not.
ObjectRecord rec(std::uint16_t type, std::vector<std::int16_t> params) {
    // The type stays a raw 16-bit word, which lets a test pass numbers that no object type uses,
    // such as 77 below.
    return {type, std::move(params)};
}

ObjectRecord rec(ObjectType type, std::vector<std::int16_t> params) {
    return rec(static_cast<std::uint16_t>(core::type_number(type)), std::move(params));
}

// A list spawned from a generator at its first state.
std::vector<core::Entity> spawn(const std::vector<ObjectRecord>& records, const MonsterTables& tables,
                                int cave) {
    // A cave of -1 stands for a screen outside any cave, and the default tables passed here hold
    // no sizes set by the test.
    core::Rng rng;
    return spawn_screen_entities(records, tables, cave, {}, rng);
}

// Draws made by spawning one record.
int draws_for(const ObjectRecord& r) {
    core::Rng rng{12345};
    // A second copy of the seed is stepped by hand until it equals the state that spawning left
    // behind; the steps needed are the draws made. The limit of 10 ends the loop if the states
    // never meet, so a result of 10 can also mean that no match was found.
    std::uint32_t counter = 12345;
    spawn_screen_entities({r}, MonsterTables{}, -1, {}, rng);
    int n = 0;
    while (counter != rng.state && n < 10) {
        core::rng_draw(counter);
        ++n;
    }
    return n;
}

TEST(Spawn, RandomDrawsPerObjectType) {
    struct Case {
        ObjectType type;
        int draws;
    };
    const Case cases[] = {
        {ObjectType::leaping_hazard, 1},   {ObjectType::pulsing_hazard, 1},
        {ObjectType::snapping_hazard, 1},  {ObjectType::ranged_leaping_hazard, 1},
        {ObjectType::leaping_fish, 2},     {ObjectType::roaming_scenery, 4},
        {ObjectType::ladder, 0},           {ObjectType::walker, 0},
        {ObjectType::jittering_hazard, 0}, {ObjectType::bonus_box, 0},
    };
    for (const auto& c : cases) {
        // Eight parameters are given to every type, so a short record can't influence the count.
        EXPECT_EQ(draws_for(rec(c.type, {10, 20, 30, 40, 50, 60, 70, 80})), c.draws)
            << "type " << core::type_number(c.type);
    }
}

TEST(Spawn, SameGeneratorStateGivesSameList) {
    // Every record here is of a type that draws, 1, 4 and 2 times by the counts above, so a
    // difference early in the list would show in the later entries.
    const std::vector<ObjectRecord> list = {rec(ObjectType::leaping_hazard, {50}),
                                            rec(ObjectType::roaming_scenery, {200, 100}),
                                            rec(ObjectType::leaping_fish, {0, 0, 0, 0, 0, 1})};
    core::Rng first{77};
    core::Rng second{77};
    const auto a = spawn_screen_entities(list, {}, -1, {}, first);
    const auto b = spawn_screen_entities(list, {}, -1, {}, second);
    // Equal lists are not enough: the generators must also end in the same state, or whatever
    // draws next would drift apart.
    EXPECT_EQ(first, second);
    // The loop indexes both lists, so a size mismatch has to stop the test here.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].speed, b[i].speed);
        EXPECT_EQ(a[i].part_home_x, b[i].part_home_x);
    }
    // The leaping hazard draws its speed, and both ends of the range, 16 and 20, are allowed.
    EXPECT_GE(a[0].speed, 16);
    EXPECT_LE(a[0].speed, 20);
}

TEST(Spawn, ScenerySecondEntityAndBonusSprites) {
    const auto list =
        spawn({rec(ObjectType::scenery_pair, {1, 2, 3, 4, 5, 6}), rec(ObjectType::power_up, {0, 0, 3, 1}),
               rec(ObjectType::power_up, {0, 0, 7, 1}), rec(ObjectType::animated_object, {0, 0, -1})},
              {}, -1);
    // Four records give five entities, because the scenery pair makes two. Everything after it
    // therefore sits one index further than its record.
    ASSERT_EQ(list.size(), 5U);
    EXPECT_EQ(list[0].type, ObjectType::scenery_pair);
    // The sprite is one less than the stored number: 3 gives 2 here, and 6 gives 5 for the second
    // half, whose position comes from parameters 4 and 5.
    EXPECT_EQ(list[0].sprite, 2);
    EXPECT_EQ(list[1].type, ObjectType::scenery_pair);
    EXPECT_EQ(list[1].x, 4);
    EXPECT_EQ(list[1].y, 5);
    EXPECT_EQ(list[1].sprite, 5);
    EXPECT_EQ(list[1].hit_w, 24);
    EXPECT_EQ(list[2].sprite, 130);
    EXPECT_EQ(list[3].sprite, 68);
    // A negative phase from the executable still picks a sprite inside the table.
    EXPECT_EQ(list[4].sprite, kAnimFoodL3Sprites[3]);
}

TEST(Spawn, ShortRecordsAndUnknownTypes) {
    const auto list =
        spawn({rec(ObjectType::breakable_block, {}), rec(77, {12, 34}), rec(ObjectType::bonus_box, {7, 8})},
              {}, -1);
    // The unknown type keeps its place in the list instead of being dropped, and still gets its
    // position and is visible.
    ASSERT_EQ(list.size(), 3U);
    // With no parameters at all the position falls back to 0, while the counter and sprite still
    // get their values from the type.
    EXPECT_EQ(list[0].x, 0);
    EXPECT_EQ(list[0].counter, 2);
    EXPECT_EQ(list[0].sprite, 125);
    EXPECT_EQ(list[1].type, core::object_type(77));
    EXPECT_EQ(list[1].x, 12);
    EXPECT_EQ(list[1].y, 34);
    EXPECT_EQ(list[1].visible, 1);
    EXPECT_EQ(list[2].counter, 0);
    EXPECT_EQ(list[2].visible, 0);
    EXPECT_EQ(list[2].hit_w, 40);
}

TEST(Spawn, MonstersTakeTheirTableValues) {
    MonsterTables tables;
    prepare::MonsterTable t;
    // Each value is 100 plus its index, so an expectation below names the slot it was read from:
    // 108 is value 8, 111 is value 11.
    for (std::size_t i = 0; i < t.values.size(); ++i) t.values[i] = static_cast<std::int32_t>(100 + i);
    tables.primary[12] = t;
    prepare::MonsterTable alt = t;
    // The alternate table differs in two slots, which shows that the alt_ fields read from it and
    // the ordinary ones do not.
    alt.values[9] = 900;
    alt.values[10] = 901;
    tables.alternate[12] = alt;
    const auto list =
        spawn({rec(ObjectType::short_reach_walker, {3, 2, 60, 70, 0, 0, 0, 0, 1, 5, 6, 0}),
               rec(ObjectType::short_reach_walker, {0}), rec(ObjectType::long_reach_walker, {0, 0, 5, 6})},
              tables, -1);
    const auto& m = list[0];
    // State, respawns, home and y come from the first four parameters, then dir, anim and hits
    // from parameters 8 to 10 counted from zero. None of these use the table.
    EXPECT_EQ(m.state, 3);
    EXPECT_EQ(m.visible, 1);
    EXPECT_EQ(m.respawns, 2);
    EXPECT_EQ(m.home_x, 60);
    EXPECT_EQ(m.y, 70);
    EXPECT_EQ(m.dir, 1);
    EXPECT_EQ(m.anim, 5);
    EXPECT_EQ(m.hits, 6);
    EXPECT_EQ(m.sprite, 108);
    EXPECT_EQ(m.appear_sprite, 108);
    EXPECT_EQ(m.base_sprite, 109);
    EXPECT_EQ(m.hurt_sprite, 110);
    EXPECT_EQ(m.dying_sprite, 107);
    EXPECT_EQ(m.hit_points, 111);
    EXPECT_EQ(m.effect_dx, 100);
    EXPECT_EQ(m.reach_right, 101);
    EXPECT_EQ(m.probe_dx, 102);
    EXPECT_EQ(m.probe_dy, 103);
    EXPECT_EQ(m.reach_left, 105);
    EXPECT_EQ(m.turn_on_hit, 112);
    // The walk frames are eight consecutive values, 13 to 20.
    EXPECT_EQ(m.walk_frames, (std::vector<std::int32_t>{113, 114, 115, 116, 117, 118, 119, 120}));
    EXPECT_EQ(m.alt_base_sprite, 900);
    EXPECT_EQ(m.alt_hurt_sprite, 901);
    EXPECT_EQ(m.alt_walk_frames.size(), 8U);
    EXPECT_EQ(list[1].state, 0);
    // Visibility follows the state: the first monster has state 3 and is shown, this one has 0 and
    // is hidden.
    EXPECT_EQ(list[1].visible, 0);
    // Without a table a monster keeps the defaults.
    EXPECT_EQ(list[2].sprite, 0);
    EXPECT_EQ(list[2].effect_dx, 16);
    EXPECT_TRUE(list[2].walk_frames.empty());
}

TEST(Spawn, RoamingSceneryWithEqualBoundsDrawsRangeOne) {
    core::Rng rng{5};
    // Both bounds are 120, so one position is left and x is certain whatever the generator
    // returns. The draw still has to work with a range that small.
    const auto list = spawn_screen_entities({rec(ObjectType::roaming_scenery, {120, 120})}, {}, -1, {}, rng);
    EXPECT_EQ(list[0].x, 120);
    EXPECT_EQ(list[0].part_home_x, 120);
    EXPECT_EQ(list[0].y, 159);
    EXPECT_EQ(list[0].sprite, 56);
    EXPECT_EQ(list[0].part_sprite, 77);
    EXPECT_EQ(list[0].part_y, 165);
}

TEST(Spawn, JitterBoundFromTheCaveSize) {
    core::GameTables tables;
    tables.cave_sizes[4] = 224;
    core::Rng rng;
    // This type makes no draws, so the three spawns can share one generator without affecting each
    // other.
    const std::vector<ObjectRecord> jitter = {rec(ObjectType::jittering_hazard, {50, 60, 1})};
    const auto in_cave = spawn_screen_entities(jitter, {}, 4, tables, rng);
    const auto outside = spawn_screen_entities(jitter, {}, -1, tables, rng);
    const auto bad_cave = spawn_screen_entities(jitter, {}, 99, tables, rng);
    // The bound is 8 less than the cave size, 224 - 8 = 216. Outside a cave it is 312, and cave
    // number 99, which has no usable size, falls back to the same value instead of being looked
    // up.
    EXPECT_EQ(in_cave[0].range_hi, 216);
    EXPECT_EQ(outside[0].range_hi, 312);
    EXPECT_EQ(bad_cave[0].range_hi, 312);
    EXPECT_EQ(in_cave[0].range_lo, 40);
}

TEST(MonsterTables, ReadsEveryReferenceAndOnlyTheDocumentedError) {
    auto tables = test::minimal_exe_tables();
    prepare::MonsterTable t;
    // One recognisable value proves that the alternate record itself was read, not just that an
    // entry for it exists.
    t.values[9] = 41;
    tables.monsters[18318] = t;  // the alternate record of type 26
    test::ExeBuilder builder;
    builder.tables(tables);
    const auto exe = builder.build();
    const auto read = MonsterTables::from_exe(exe);
    EXPECT_EQ(read.primary.size(), 10U);
    ASSERT_EQ(read.alternate.size(), 1U);
    EXPECT_EQ(read.alternate.at(26).values[9], 41);

    test::ExeBuilder last_records;
    // The two addresses are 48 apart, and the checks below treat the records as lying back to
    // back, the first for type 38 and the second for type 39.
    last_records.monster(29852, t).monster(29900, t);
    const auto short_exe = last_records.build();
    const MonsterTables valid = MonsterTables::from_exe(short_exe);
    // Damage the last two records, at the very end of the file: a cut-off
    // file is refused with the documented message, and a flipped bit changes
    // the one record it lies in unless the reader skips that word.
    const std::uint64_t first = last_records.file_offset(29852);
    test::for_each_damaged_from(
        short_exe, first,
        [&](const test::Bytes& bytes) {
            // A shorter file means this round tested a cut. There is no table to compare then,
            // just the message, so the callback ends early.
            if (bytes.size() < short_exe.size()) {
                EXPECT_EQ(test::exe_table_error([&] { MonsterTables::from_exe(bytes); }),
                          "executable too short for monster table");
                return;
            }
            const auto from = static_cast<std::ptrdiff_t>(first);
            // The callback isn't told which byte was changed, so it looks for the first difference
            // from the intact file, starting at the records.
            const auto flipped = static_cast<std::uint64_t>(
                std::mismatch(bytes.begin() + from, bytes.end(), short_exe.begin() + from).first -
                bytes.begin());
            const std::uint64_t in_record = (flipped - first) % prepare::kMonsterRecordSize;
            const int type = flipped - first < prepare::kMonsterRecordSize ? 38 : 39;
            // Values are stored as 16-bit words, so halving the byte offset gives the word. A flip
            // at byte 21 falls in word 10, which the reader skips, and the record must then read
            // as if nothing had happened.
            const bool skipped = in_record / 2 == 2 || in_record / 2 == 10 || in_record / 2 == 12;
            auto expected = valid.primary;
            const MonsterTables read = MonsterTables::from_exe(bytes);
            // This works in both directions: a flip in a skipped word must leave the record equal,
            // and a flip in any other word must change it.
            EXPECT_EQ(read.primary.at(type) == valid.primary.at(type), skipped) << "byte " << in_record;
            // With the damaged type taken out of both maps, the rest has to match exactly, so
            // damage can't spread to a neighbouring record.
            expected.erase(type);
            auto others = read.primary;
            others.erase(type);
            EXPECT_EQ(others, expected);
            EXPECT_EQ(read.alternate, valid.alternate);
        },
        2 * prepare::kMonsterRecordSize);  // one flip a byte
}

}  // namespace
}  // namespace quorlix::systems
