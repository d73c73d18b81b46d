/*
 * Pins the starting values of the boss fights, namely the player built by start_boss_player from a
 * level, lives and score, the default-constructed state of each boss, and the constant animation
 * and club tables, so that a changed number fails here directly.
 */
#include "core/boss_state.h"

#include <gtest/gtest.h>

namespace quorlix::core {
namespace {

TEST(BossState, PlayerStartsAboveTheArenaWithCarriedLivesAndScore) {
    // The score is above 4294967295, so it comes back intact only if no step narrows it to 32
    // bits.
    const BossPlayerState p = start_boss_player(2, 3, 123456789012LL);
    EXPECT_EQ(p.x, 60);
    EXPECT_EQ(p.y, -40);
    EXPECT_EQ(p.prev_x, 60);
    EXPECT_EQ(p.prev_y, -40);
    EXPECT_EQ(p.jump_length, 17);
    EXPECT_EQ(p.safe_x, 150);
    EXPECT_EQ(p.safe_y, 166);
    EXPECT_EQ(p.descent, 42);
    EXPECT_EQ(p.hurt_timer, 39);
    EXPECT_EQ(p.weapon_sprite, -1);
    EXPECT_EQ(p.lives, 3);
    EXPECT_EQ(p.score, 123456789012LL);
    EXPECT_EQ(p.death_phase, 0);
    EXPECT_EQ(p.sfx_jump, 0);
}

TEST(BossState, LevelFourPlayerStartsFurtherRightButKeepsTheCommonPreviousX) {
    const BossPlayerState p = start_boss_player(4, 0, 0);
    EXPECT_EQ(p.x, 210);
    // Only x depends on the level here: prev_x stays 60, so on level 4 the two differ by 150
    // before the first move.
    EXPECT_EQ(p.prev_x, 60);
    EXPECT_EQ(start_boss_player(6, 0, 0).x, 60);
}

TEST(BossState, BossesStartWithAFullEnergyBar) {
    // No setup call follows, so these values must come from default construction alone.
    const L2BossState l2;
    EXPECT_EQ(l2.energy, 317);
    EXPECT_EQ(l2.stomp_timer, 40);
    EXPECT_EQ(l2.jaw, 0);
    EXPECT_EQ(l2.spawn_cooldown, 0);
    for (const auto& r : l2.runners) {
        EXPECT_EQ(r.state, 0);
        EXPECT_EQ(r.x, 0);
    }
    const L4BossState l4;
    EXPECT_EQ(l4.energy, 317);
    EXPECT_EQ(l4.boss_x, 180);
    EXPECT_EQ(l4.boss_y, 136);
    EXPECT_EQ(l4.prev_boss_x, 180);
    EXPECT_EQ(l4.prev_boss_y, 136);
    // The shown position is a float copy of the integer one and has to start equal to it.
    EXPECT_FLOAT_EQ(l4.shown_boss_x, 180.0F);
    EXPECT_FLOAT_EQ(l4.shown_boss_y, 136.0F);
    EXPECT_EQ(l4.phase, 0);
    const L6BossState l6;
    EXPECT_EQ(l6.energy, 317);
    EXPECT_EQ(l6.boss_frame, 15);
    EXPECT_EQ(l6.won, 0);
    EXPECT_EQ(l6.stun, 0);
}

TEST(BossState, TablesHoldTheGameValues) {
    // Comparing whole arrays also fixes their length, since a std::array of another size would not
    // compile here.
    EXPECT_EQ(kBossWalkSpr, (std::array<std::int32_t, 6>{0, 1, 18, 0, 2, 19}));
    EXPECT_EQ(kBossWalkXVel, (std::array<std::int32_t, 6>{4, 6, 6, 4, 6, 6}));
    EXPECT_EQ(kBossWalkDx, (std::array<std::int32_t, 6>{0, -6, -5, 0, -6, -5}));
    EXPECT_EQ(kBossDeathSpr, (std::array<std::int32_t, 8>{7, 7, 22, 23, 24, 25, 25, 25}));
    EXPECT_EQ(kClubBody[1].sprite, 4);
    EXPECT_EQ(kClubBody[1].dy, -7);
    EXPECT_EQ(kClubBody[2].sprite, 3);
    EXPECT_EQ(kClubWeapon[0].dx, 14);
    EXPECT_EQ(kClubWeapon[0].dy, -15);
    EXPECT_EQ(kClubWeapon[0].sprite, 13);
    EXPECT_EQ(kClubWeapon[1].dx, 20);
    EXPECT_EQ(kClubWeapon[1].dy, 3);
    EXPECT_EQ(kClubWeapon[1].sprite, 6);
}

}  // namespace
}  // namespace quorlix::core
