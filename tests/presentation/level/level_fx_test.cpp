#include "presentation/level/level_fx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorlix::presentation {
namespace {

std::vector<formats::Sprite> sheet(std::size_t count) {
    std::vector<formats::Sprite> sprites(count);
    for (std::size_t i = 0; i < count; ++i) {
        sprites[i].width = static_cast<std::uint16_t>(10 + i % 7);
        sprites[i].height = static_cast<std::uint16_t>(8 + i % 5);
    }
    return sprites;
}

TEST(LevelFx, SmokeTailPuffs) {
    struct Row {
        int n;
        std::vector<FxSprite> puffs;
    };
    const std::vector<Row> rows = {
        {36, {{85, 65, 178}, {86, 49, 175}, {85, 95, 176}}},
        {35, {{86, 65, 178}, {85, 49, 175}, {86, 95, 176}}},
        {13, {{85, 65, 174}, {86, 49, 179}}},
        {12, {{85, 65, 174}}},
        {1, {{85, 65, 180}}},
        {0, {}},
    };
    for (const Row& r : rows) EXPECT_EQ(tail_puffs(r.n), r.puffs) << r.n;
    for (int n = 1; n <= 36; ++n) {
        for (const FxSprite& puff : tail_puffs(n)) {
            EXPECT_GE(puff.y, 173.0F) << n;
            EXPECT_LE(puff.y, 180.0F) << n;
        }
    }
}

TEST(LevelFx, WarpPuffFrames) {
    // Vanishing: nothing while 12 to 10, then 87 x3, 86 x3, 85 x3.
    const int vanish[] = {-1, -1, -1, 87, 87, 87, 86, 86, 86, 85, 85, 85};
    for (int v = 12; v >= 1; --v) EXPECT_EQ(warp_puff_sprite(v, 9), vanish[12 - v]) << "vanish " << v;
    // Reappearing: nothing while 15 to 13, then 85 x3, 86 x3, 87 x3, nothing at 3 and below.
    const int appear[] = {-1, -1, -1, 85, 85, 85, 86, 86, 86, 87, 87, 87, -1, -1, -1, -1};
    for (int r = 15; r >= 0; --r) EXPECT_EQ(warp_puff_sprite(0, r), appear[15 - r]) << "appear " << r;
}

TEST(LevelFx, PuffIsCentredOnTheEffectPointAndSkippedWithoutItsSprite) {
    core::SystemsState s;
    s.vanish_timer = 9;
    s.effect_x = 100;
    s.effect_y = 50;
    const LevelFx fx;
    const std::vector<formats::Sprite> full = sheet(160);
    const formats::Sprite& puff = full[87];
    const auto sprites = fx.sprites(s, full);
    ASSERT_EQ(sprites.size(), 1U);
    EXPECT_EQ(sprites[0], (FxSprite{87, static_cast<float>(100 + (32 - puff.width) / 2),
                                    static_cast<float>(50 - puff.height + 30)}));
    EXPECT_TRUE(fx.sprites(s, sheet(87)).empty());
}

TEST(LevelFx, RisingMarkerStartsWhereTheAreaWasLeftAndRisesUntilGone) {
    core::SystemsState s;
    s.level = 1;
    s.enhanced = 1;
    s.screen = 4;
    s.x = 120;
    s.y = 90;
    LevelFx fx;
    s.gliding = 1;
    fx.step_marker(s);
    EXPECT_FALSE(fx.rising);
    s.gliding = 0;
    fx.step_marker(s);
    ASSERT_TRUE(fx.rising);
    EXPECT_EQ(fx.rising_x, 120);
    EXPECT_EQ(fx.rising_y, 60);
    EXPECT_EQ(fx.rising_prev_y, 60);

    // Drawn between the two heights at fraction t.
    fx.step_marker(s);
    EXPECT_EQ(fx.rising_prev_y, 60);
    EXPECT_EQ(fx.rising_y, 52);
    fx.t = 0.25F;
    const auto sprites = fx.sprites(s, sheet(160));
    ASSERT_EQ(sprites.size(), 1U);
    EXPECT_EQ(sprites[0], (FxSprite{117, 120.0F, 58.0F}));
    EXPECT_TRUE(fx.sprites(s, sheet(117)).empty());

    // It goes in the tick after the one in which its y was already below -72.
    int ticks = 0;
    while (fx.rising && ticks < 100) {
        const int before = fx.rising_y;
        fx.step_marker(s);
        ++ticks;
        if (fx.rising) {
            EXPECT_GE(before, -72);
        }
    }
    EXPECT_FALSE(fx.rising);
    EXPECT_LT(fx.rising_y + 8, -72);

    // A screen change ends it at once; a dying player starts none.
    s.gliding = 1;
    fx.step_marker(s);
    s.gliding = 0;
    fx.step_marker(s);
    ASSERT_TRUE(fx.rising);
    s.screen = 5;
    fx.step_marker(s);
    EXPECT_FALSE(fx.rising);
    s.gliding = 1;
    fx.step_marker(s);
    s.gliding = 0;
    s.death_phase = 2;
    fx.step_marker(s);
    EXPECT_FALSE(fx.rising);
}

TEST(LevelFx, BubblesSlideUnlessTheyJumped) {
    systems::FluidBubbleSystem bubbles;
    bubbles.bubbles.resize(3);
    bubbles.bubbles[0].prev_x = 10.0F;
    bubbles.bubbles[0].prev_y = 100.0F;
    bubbles.bubbles[0].x = 12.0F;
    bubbles.bubbles[0].y = 96.0F;
    bubbles.bubbles[1].prev_y = 20.0F;  // respawned at the bottom
    bubbles.bubbles[1].y = 190.0F;
    bubbles.bubbles[2].prev_x = std::numeric_limits<float>::quiet_NaN();
    bubbles.bubbles[2].x = 5.0F;
    const auto shown = lerp_fluid_bubbles(bubbles, 0.5F);
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_FLOAT_EQ(shown[0].x, 11.0F);
    EXPECT_FLOAT_EQ(shown[0].y, 98.0F);
    EXPECT_FLOAT_EQ(shown[1].y, 190.0F);
    EXPECT_FLOAT_EQ(shown[2].x, 5.0F);
    EXPECT_FLOAT_EQ(bubbles.bubbles[0].x, 12.0F);  // the run's bubbles are only read
    EXPECT_FLOAT_EQ(bubbles.bubbles[0].y, 96.0F);
}

TEST(LevelFx, BubbleHookMirrorsOnlyBubblesAboveTheFloorIntoTheMargins) {
    Loaded level;
    // 3x1: colours 1, 1, 2; the keyed blit leaves the common colour out, so
    // only the third pixel shows.
    formats::Sprite tile;
    tile.width = 3;
    tile.height = 1;
    tile.planes = {0b11000000, 0b00100000, 0, 0, 0b11100000};
    level.assets.tile_sprites = {tile, tile};
    level.assets.palette = {{0, 0, 0}, {200, 10, 10}, {10, 200, 10}};
    std::vector<systems::FluidBubble> bubbles(4);
    bubbles[0] = {.x = 100, .y = 100, .sprite = 1};
    bubbles[1] = {.x = 250, .y = 100, .sprite = 0};
    bubbles[2] = {.x = 300, .y = 168, .sprite = 1};
    bubbles[3] = {.x = 60, .y = 100, .sprite = 2};  // no such tile
    const auto lit = [&bubbles](bool wide, Loaded& l, const std::vector<BubblePos>* shown = nullptr) {
        // A wide canvas with a margin of 160 game pixels on each side.
        FrameBuffer canvas = make_frame(640, 200);
        RenderTarget target = target_over(canvas);
        target.x_offset = 160;
        draw_fluid_bubbles(target, bubbles, l.assets, wide, shown);
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (canvas.pixels[(static_cast<std::size_t>(y) * 640 + x) * 4 + 3] != 0)
                    out.emplace_back(x, y);
            }
        }
        return out;
    };
    using Points = std::vector<std::pair<int, int>>;
    // Centres at x + 2 + 160; mirrors at -1 - x and 639 - x (those inside the canvas).
    EXPECT_EQ(lit(true, level), (Points{{61, 100}, {262, 100}, {412, 100}, {551, 100}, {462, 168}}));
    EXPECT_EQ(lit(false, level), (Points{{262, 100}, {412, 100}, {462, 168}}));
    // A sub-frame's positions: the third bubble drawn above the floor, so mirrored.
    const std::vector<BubblePos> between{{100, 100}, {250, 100}, {300, 150}, {60, 100}};
    EXPECT_EQ(lit(true, level, &between),
              (Points{{61, 100}, {262, 100}, {412, 100}, {551, 100}, {462, 150}, {501, 150}}));
    EXPECT_FLOAT_EQ(bubbles[2].y, 168.0F);
}

}  // namespace
}  // namespace quorlix::presentation
