/*
 * Checks the background bubbles by their random stream as well as their positions. Each test
 * replays the expected number of draws from kSeed, or none, and compares the generator state, so a
 * draw added or dropped in init or tick shows up.
 */
#include "systems/bubbles.h"

#include <gtest/gtest.h>

#include "core/rng.h"

namespace quorlix::systems {
namespace {

TEST(FluidBubbles, InitMakesSixtyFromFourHundredTwentyDraws) {
    FluidBubbleSystem bubbles;
    bubbles.init();
    ASSERT_EQ(bubbles.bubbles.size(), 60U);
    std::uint32_t expected = FluidBubbleSystem::kSeed;
    // Seven draws for each of the 60 bubbles make 420.
    for (int i = 0; i < 420; ++i) core::rng_draw(expected);
    EXPECT_EQ(bubbles.rng, expected);
    for (const auto& b : bubbles.bubbles) {
        EXPECT_GE(b.y, 0.0F);
        EXPECT_LT(b.y, 200.0F);
        EXPECT_TRUE(b.sprite == 17 || b.sprite == 18);
        EXPECT_GE(b.speed, 1.0F);
        EXPECT_LE(b.speed, 3.0F);
        EXPECT_EQ(b.prev_x, b.x);
    }

    const auto first = bubbles.bubbles;
    // A second init clears the list but carries on from the current rng, so the new set differs.
    bubbles.init();
    ASSERT_EQ(bubbles.bubbles.size(), 60U);
    EXPECT_NE(bubbles.bubbles[0].base_x, first[0].base_x);
}

TEST(FluidBubbles, LeavingTheTopIsReplacedInTheSameTick) {
    FluidBubbleSystem bubbles;
    FluidBubble b;
    b.y = -7.0F;
    b.speed = 1.5F;
    bubbles.bubbles.push_back(b);
    FluidBubble stays;
    stays.y = 50.0F;
    stays.speed = 2.0F;
    stays.phase_step = 0.1F;
    stays.base_x = 30.0F;
    bubbles.bubbles.push_back(stays);
    bubbles.tick();
    const auto& replaced = bubbles.bubbles[0];
    // -7 - 1.5 = -8.5 is past the top, so the bubble starts again low down, with previous equal to
    // current so that it has no motion yet.
    EXPECT_GE(replaced.y, 175.0F);
    EXPECT_LT(replaced.y, 220.0F);
    EXPECT_EQ(replaced.prev_x, replaced.x);
    EXPECT_EQ(replaced.prev_y, replaced.y);
    EXPECT_EQ(bubbles.bubbles[1].prev_y, 50.0F);
    EXPECT_EQ(bubbles.bubbles[1].y, 48.0F);
    std::uint32_t expected = FluidBubbleSystem::kSeed;
    for (int i = 0; i < 7; ++i) core::rng_draw(expected);
    EXPECT_EQ(bubbles.rng, expected);
}

TEST(FluidBubbles, TickOnEmptyListDrawsNothing) {
    FluidBubbleSystem bubbles;
    bubbles.tick();
    EXPECT_EQ(bubbles.rng, FluidBubbleSystem::kSeed);
    EXPECT_TRUE(bubbles.bubbles.empty());
}

}  // namespace
}  // namespace quorlix::systems
