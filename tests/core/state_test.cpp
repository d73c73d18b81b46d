/*
 * Pins the starting values and lookup rules of the core game state: the random generator's first
 * step, an entity's spawn values, the one-bit-per-pixel collision bitmap, the player block, and
 * the cave and score tables. Several tests build a default object and compare its fields with
 * fixed numbers. The player tests also look at raw bytes and addresses, so adding or moving a
 * field in that block can fail them although the named values are unchanged.
 */
#include "core/state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/rng.h"

namespace quorlix::core {
namespace {

TEST(Rng, FirstDrawFromStateOneIs346) {
    Rng rng;
    // The draw is the upper half of the new state: 22695478 / 65536 is 346.3, which gives 346.
    EXPECT_EQ(rng.draw(), 346);
    EXPECT_EQ(rng.state, 22695478U);
}

TEST(Entity, FreshEntityHasSpawnDefaults) {
    Entity e;
    EXPECT_EQ(e.active, 1);
    EXPECT_EQ(e.visible, 1);
    EXPECT_EQ(e.hit_points, 1);
    EXPECT_EQ(e.effect_dx, 16);
    EXPECT_EQ(e.probe_dx, 20);
    EXPECT_EQ(e.probe_dy, 30);
    EXPECT_EQ(e.reach_right, 30);
    EXPECT_EQ(e.reach_left, 28);
    EXPECT_EQ(e.min_x, -50);
    EXPECT_EQ(e.max_x, 355);
    EXPECT_EQ(e.overlay_sprite, -1);
    EXPECT_EQ(e.part_sprite, -1);
    EXPECT_EQ(e.alt_base_sprite, -1);
    EXPECT_EQ(e.alt_hurt_sprite, -1);
    EXPECT_EQ(e.step, 1);
    EXPECT_EQ(e.part_frame, 77);
    EXPECT_EQ(e.main_frame, 56);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.state, 0);
    EXPECT_EQ(e.sprite, 0);
    EXPECT_TRUE(e.walk_frames.empty());
}

TEST(Entity, CopyOwnsItsFrameLists) {
    Entity a;
    a.walk_frames = {1, 2, 3};
    Entity b = a;
    // Both writes go to the copy, one into an existing element and one growing an empty list, so
    // shared storage would show up in a.
    b.walk_frames[0] = 9;
    b.alt_walk_frames.push_back(4);
    EXPECT_EQ(a.walk_frames, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_TRUE(a.alt_walk_frames.empty());
}

TEST(SolidAt, ClampsColumnsAndSendsOutsideRowsToRow199) {
    CollisionBitmap bitmap{};
    // Row 10 is solid at its two end columns alone, so x = -5 must land on 0 and x = 400 on 319.
    // Row 0 stays empty at column 10, which tells y = -3 being sent to row 199 apart from a clamp
    // to row 0.
    set_solid(bitmap, 0, 10);
    set_solid(bitmap, 319, 10);
    set_solid(bitmap, 10, 199);
    struct Case {
        int x, y;
        bool solid;
    };
    const Case cases[] = {
        {-5, 10, true}, {400, 10, true}, {319, 10, true}, {1, 10, false},   {318, 10, false},
        {10, -3, true}, {10, 250, true}, {10, 199, true}, {10, 198, false}, {10, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(solid_at(bitmap, c.x, c.y), c.solid) << c.x << "," << c.y;
}

TEST(SolidAt, BitSevenIsTheLeftmostPixel) {
    CollisionBitmap bitmap{};
    // A row is 40 bytes of 8 pixels, so byte 2 of a row covers columns 16 to 23.
    bitmap[5 * 40 + 2] = 0x80;  // pixel (16, 5)
    EXPECT_TRUE(solid_at(bitmap, 16, 5));
    EXPECT_FALSE(solid_at(bitmap, 17, 5));
    EXPECT_FALSE(solid_at(bitmap, 23, 5));
}

TEST(PlayerBlock, DefaultsAndZeroedFiller) {
    SystemsState s;
    const PlayerState& p = s.player();
    unsigned char bytes[sizeof(PlayerState)];
    // Filler bytes have no member name, so the object is copied out whole and read by offset.
    std::memcpy(bytes, &p, sizeof bytes);
    EXPECT_EQ(bytes[77], 0);
    EXPECT_EQ(bytes[78], 0);
    EXPECT_EQ(bytes[79], 0);
    EXPECT_EQ(bytes[141], 0);
    EXPECT_EQ(bytes[143], 0);
    std::int32_t x = 0, lives = 0, safe_cave = 0;
    std::memcpy(&x, bytes + 0, 4);
    std::memcpy(&lives, bytes + 116, 4);
    std::memcpy(&safe_cave, bytes + 132, 4);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(lives, 3);
    EXPECT_EQ(safe_cave, -1);
    EXPECT_EQ(s.climb_bottom, 200);
    EXPECT_EQ(s.timer, 99);
    EXPECT_EQ(s.cave_id, -1);
    EXPECT_EQ(s.glider_y, -100);
    EXPECT_EQ(s.intro_countdown, 17);
    EXPECT_EQ(s.monsters_cleared, 1);
    EXPECT_EQ(s.next_life_score, 10000);
}

TEST(PlayerBlock, SmoothMotionRecordsStayOutsideTheBlock) {
    SystemsState s;
    const auto block = reinterpret_cast<std::uintptr_t>(&s.player());
    const auto smooth = reinterpret_cast<std::uintptr_t>(&s.smooth);
    // The float records have to start at or after the block's end, so that they don't shift the
    // offsets tested above.
    EXPECT_GE(smooth, block + sizeof(PlayerState));
    EXPECT_EQ(s.smooth.glider_y, -100.0F);
    EXPECT_EQ(s.smooth.hazard_x, 0.0F);
    EXPECT_EQ(s.score_popups[9].smooth.y, 0.0F);
    Entity e;
    EXPECT_EQ(e.smooth.lift, 0.0F);
    e.smooth.x = 12.5F;
    const Entity copy = e;
    EXPECT_EQ(copy.smooth.x, 12.5F);
}

TEST(GameTables, ZeroUntilReadAndBoundsChecked) {
    const GameTables none;
    EXPECT_EQ(none.cave_size(0), 0);
    EXPECT_EQ(none.secret_score(9), 0);
    EXPECT_EQ(SystemsState{}.tables, none);
    const std::vector<std::int32_t> caves(60, 224);     // longer than the table: cut
    const std::vector<std::int32_t> scores{500, 1000};  // shorter: the rest stay 0
    const GameTables read = GameTables::from(caves, scores);
    EXPECT_EQ(read.cave_size(52), 224);
    EXPECT_EQ(read.secret_score(1), 1000);
    EXPECT_EQ(read.secret_score(2), 0);
    EXPECT_FALSE(read.cave_size(-1).has_value());
    EXPECT_FALSE(read.cave_size(53).has_value());
    EXPECT_FALSE(read.secret_score(10).has_value());
}

}  // namespace
}  // namespace quorlix::core
