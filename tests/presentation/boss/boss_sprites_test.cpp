/*
 * Pins down which sprites the boss renderers draw, and where, for the player, the bosses of levels
 * 2, 4 and 6 and their victory scenes. Most tests set up a state, let drawn_sprites run the
 * renderer once per sheet entry with that entry made visible, and compare the sorted result with
 * the full expected list, so an extra sprite fails like a missing one. A mirrored sprite is still
 * listed by its left edge. The palette and arena tests compare pixel values instead. A player with
 * lives -1 draws nothing, which several tests use to keep it out of the list.
 */
#include "presentation/boss/boss_sprites.h"

#include <gtest/gtest.h>

#include <string>

#include "enhance/hd_asset_cache.h"
#include "tests/presentation/boss/boss_sheet.h"
#include "tests/support/boss_fixtures.h"
#include "tests/support/byte_copy.h"

namespace quorlix::presentation {
namespace {

using namespace test_boss;
using core::BossPlayerState;
using formats::Rgb;

// A player on the floor at x 100 in its plain standing pose, no longer blinking.
BossPlayerState standing(int x = 100) {
    // The expected lists below rely on the fixture's y of 166: pose 0 without offsets appears at
    // (100, 166).
    BossPlayerState p = test::grounded_boss_player(x);
    p.sprite = 0;
    return p;
}

// The probe sprite uses palette entries 1 and 2, which the player's changes to entries 13 and 5
// leave alone, so a hurt player is found as well as a healthy one.
std::vector<Drawn> player_draws(BossAssets& a, const BossPlayerState& p) {
    return drawn_sprites(a, [&p](RenderTarget& t, const BossAssets& as) {
        render_boss_player_fb(t, p, as.boss_sprites, as.palette);
    });
}

TEST(BossPlayerSprite, BodyWeaponAndRespawnMarker) {
    BossAssets a = empty_sheets(30);
    struct Case {
        std::string name;
        BossPlayerState p;
        std::vector<Drawn> want;
    };
    std::vector<Case> cases;
    {
        BossPlayerState p = standing();
        // The body lands at 100 - 6 = 94 and 166 - 1 = 165. The club's offsets count from the
        // player's position, not from the shifted body: 100 - 14 = 86 and 166 - 15 = 151. Facing
        // left mirrors both sprites but does not negate the offsets.
        p.sprite = 4;
        p.sprite_dx = -6;
        p.sprite_dy = -1;
        p.facing_left = 1;
        p.weapon_sprite = 13;
        p.weapon_dx = -14;
        p.weapon_dy = -15;
        cases.push_back({"swing facing left", p, {boss(4, 94, 165, true), boss(13, 86, 151, true)}});
    }
    {
        BossPlayerState p = standing();
        p.sprite = 22;
        p.facing_left = 1;
        // A running soul step overrides the facing and the club, which are both set here so that
        // there is something to override.
        p.soul_step = 1;
        p.weapon_sprite = 13;
        cases.push_back({"dying: not mirrored, no club", p, {boss(22, 100, 166)}});
    }
    {
        BossPlayerState p = standing();
        // The marker sits 5 pixels left of and 11 above the player: (95, 155). At timer 20 it
        // shows even with the toggle at 0; at timer 10, in the cases below, the toggle decides
        // between marker 27 and none.
        p.hurt_timer = 20;
        p.hurt_blink = 0;
        cases.push_back({"blinking: marker 26 above", p, {boss(0, 100, 166), boss(26, 95, 155)}});
    }
    {
        BossPlayerState p = standing();
        p.hurt_timer = 10;
        p.hurt_blink = 1;
        cases.push_back({"last ticks, toggle 1: marker 27", p, {boss(0, 100, 166), boss(27, 95, 155)}});
    }
    {
        BossPlayerState p = standing();
        p.hurt_timer = 10;
        p.hurt_blink = 0;
        cases.push_back({"last ticks, toggle 0: no marker", p, {boss(0, 100, 166)}});
    }
    {
        BossPlayerState p = standing();
        // The hurt timer and the club are set as well, so an empty result shows that the lives
        // value suppresses body, club and marker together.
        p.lives = -1;
        p.hurt_timer = 20;
        p.weapon_sprite = 13;
        cases.push_back({"lives -1: nothing at all", p, {}});
    }
    {
        BossPlayerState p = standing();
        // The sheet has 30 entries, so 29 is the last index. The body is skipped without ending
        // the rest of the drawing.
        p.sprite = 30;  // past the sheet
        p.hurt_timer = 20;
        cases.push_back({"a missing body still leaves the marker", p, {boss(26, 95, 155)}});
    }
    for (const Case& c : cases) EXPECT_EQ(player_draws(a, c.p), c.want) << c.name;
}

TEST(BossPlayerSprite, SmoothTargetsDrawThePlayerAtTheInterpolatedPosition) {
    BossAssets a = empty_sheets(30);
    BossPlayerState p = standing();
    const auto drawn = drawn_sprites(
        a,
        [&p](RenderTarget& t, const BossAssets& as) {
            render_boss_player_fb(t, p, as.boss_sprites, as.palette);
        },
        [](RenderTarget& t) {
            // The player's own (100, 166) is ignored on a smooth target. At scale 1 the floats go
            // to the nearest pixel: 40.4 becomes 40 and 120.6 becomes 121.
            t.smooth = true;
            t.player_x = 40.4F;
            t.player_y = 120.6F;
        });
    EXPECT_EQ(drawn, std::vector<Drawn>{boss(0, 40, 121)});
}

// The palette's green entry 13 is greyed for the player, and a skin-coloured
// entry 5 turns dark red while hurt; shorter palettes stay as they are.
TEST(BossPlayerSprite, NormalAndHurtPalettes) {
    std::vector<Rgb> pal = test_render::test_palette();
    pal[13] = {8, 105, 24};
    pal[5] = {200, 124, 103};
    // Two pixels side by side, using palette entries 13 and 5. As the sheet has a single sprite,
    // the hurt marker 26 is past its end and cannot paint over them.
    const std::vector<formats::Sprite> sheet{test_render::sprite_of({"d5"})};
    BossPlayerState p = standing(10);
    p.y = 10;

    // Returns the RGB of both pixels. The player stands at (10, 10) to fit the small frame, so
    // they are at x 10 and 11. Each call overwrites the hurt timer in the shared player, so no
    // call depends on the one before.
    const auto colours = [&](const std::vector<Rgb>& palette, int hurt_timer) {
        p.hurt_timer = hurt_timer;
        FrameBuffer f = make_frame(32, 16);
        RenderTarget t = target_over(f);
        render_boss_player_fb(t, p, sheet, palette);
        const std::uint8_t* a = test_render::pixel_at(f, 10, 10);
        const std::uint8_t* b = test_render::pixel_at(f, 11, 10);
        return std::vector<int>{a[0], a[1], a[2], b[0], b[1], b[2]};
    };
    EXPECT_EQ(colours(pal, 0), (std::vector<int>{130, 130, 130, 200, 124, 103}));
    EXPECT_EQ(colours(pal, 150), (std::vector<int>{130, 130, 130, 130, 0, 32}));  // hurt, past the blink
    EXPECT_EQ(colours(pal, 30), (std::vector<int>{130, 130, 130, 130, 0, 32}));

    std::vector<Rgb> short_pal(pal.begin(), pal.begin() + 14);  // entry 13 kept, so still greyed
    EXPECT_EQ(colours(short_pal, 30), (std::vector<int>{130, 130, 130, 130, 0, 32}));
    // With entries 0 to 4 neither recoloured entry exists. The two results are compared with each
    // other, so the test does not fix what colour an index past the palette gets.
    std::vector<Rgb> five(pal.begin(), pal.begin() + 5);  // no entry 5: hurt looks like normal
    EXPECT_EQ(colours(five, 30), colours(five, 0));
}

TEST(BossL2Sprites, BossPropsArmJawStompAndCreatures) {
    BossAssets a = empty_sheets(60, 2);
    core::L2BossState b;
    BossPlayerState p = standing(60);
    // Captures the boss state and the player by reference, so changes made to b between the checks
    // show up in the next call.
    const auto draws = [&] {
        return drawn_sprites(a,
                             [&](RenderTarget& t, const BossAssets& as) { render_l2_sprites(t, as, p, b); });
    };
    const Drawn element{SheetId::element, 0, 144, 15, false};
    const Drawn player = boss(0, 60, 166);

    // The start: resting arm 34, closed jaw 37 (energy above 289), stomp 40 draws nothing.
    EXPECT_EQ(draws(), sorted({element, boss(29, 151, 21), boss(34, 134, 50), boss(37, 137, 177), player}));

    b.arm = 9;  // past 5: the fifth row, whose shoulder piece 29 covers the fixed one exactly
    b.jaw = 1;
    // Timer 53 shows stomp sprite 33 and timer 60 below shows 32, both at (155, 39), while 40 and
    // 49 draw none.
    b.stomp_timer = 53;
    EXPECT_EQ(draws(), sorted({element, boss(29, 151, 21), boss(34, 134, 50), boss(38, 136, 170),
                               boss(33, 155, 39), player}));

    // Arm 2 draws its own arm sprite 36 plus shoulder piece 31. The fixed piece 29 is still drawn,
    // so both shoulder pieces are in the list.
    b.arm = 2;
    b.jaw = 3;
    b.stomp_timer = 60;
    EXPECT_EQ(draws(), sorted({element, boss(29, 151, 21), boss(36, 133, 48), boss(31, 151, 20),
                               boss(39, 136, 168), boss(32, 155, 39), player}));

    b.arm = 0;
    b.jaw = 0;
    // At 289 the resting jaw no longer uses 37 at (137, 177) but 38 at (136, 170), the same
    // picture as jaw 1 above.
    b.energy = 289;
    b.stomp_timer = 49;
    // Walking left adds 4 to the sprite index. Knocked-away creatures face against their flight:
    // one thrown left uses 41 from the right-facing set, one thrown right uses 41 + 4 = 45. The
    // one at x -40 is outside the arena but still found, because drawn_sprites leaves 64 spare
    // pixels on either side.
    b.runners[0] = {1, 1, 200, 3, 0, 0.0F};  // walking left, frame 3: 40 + 2 + 4
    b.runners[1] = {1, 0, 20, 1, 0, 0.0F};   // walking right, frame 1: 41
    b.runners[2] = {2, 1, 250, 0, 0, 0.0F};  // knocked away to the left: 41
    b.runners[3] = {2, 0, -40, 0, 0, 0.0F};  // knocked away to the right: 45
    EXPECT_EQ(draws(),
              sorted({element, boss(29, 151, 21), boss(34, 134, 50), boss(38, 136, 170), boss(46, 200, 164),
                      boss(41, 20, 164), boss(41, 250, 164), boss(45, -40, 164), player}));
}

TEST(BossL2Sprites, SmoothTargetsDrawCreaturesAtTheirShownX) {
    BossAssets a = empty_sheets(60);
    core::L2BossState b;
    b.stomp_timer = 0;
    // The whole x is 20 and the previous x 16, so a result of 19 can come from neither: it is the
    // shown 18.6, rounded.
    b.runners[0] = {1, 0, 20, 0, 16, 18.6F};
    BossPlayerState p = standing(60);
    p.lives = -1;
    const auto drawn = drawn_sprites(
        a, [&](RenderTarget& t, const BossAssets& as) { render_l2_sprites(t, as, p, b); },
        [](RenderTarget& t) { t.smooth = true; });
    EXPECT_TRUE(std::find(drawn.begin(), drawn.end(), boss(40, 19, 164)) != drawn.end());
}

TEST(BossL4Sprites, HeadSwitchesAtTheBoundsOfItsRange) {
    BossAssets a = empty_sheets(62);
    BossPlayerState p = standing(60);
    p.lives = -1;
    // Head 31 belongs to x 101 through 169 and head 32 to the positions just outside. Both sit 2
    // pixels right of the boss, but 31 is drawn at y 138 and 32 at 143, so both sides of each
    // bound are tried.
    for (const auto& [x, head] : std::vector<std::pair<int, Drawn>>{{100, boss(32, 102, 143, false)},
                                                                    {101, boss(31, 103, 138, false)},
                                                                    {169, boss(31, 171, 138, false)},
                                                                    {170, boss(32, 172, 143, false)}}) {
        core::L4BossState b;
        b.boss_x = x;
        const auto drawn =
            drawn_sprites(a, [&](RenderTarget& t, const BossAssets& as) { render_l4_sprites(t, as, p, b); });
        // Walking right, frame 0: pieces A (34) and B (35), the club (29), the spring (60 -> index 59).
        EXPECT_EQ(drawn, sorted({boss(34, x - 50, 136), boss(35, x + 13, 149), boss(29, x - 74, 146), head,
                                 boss(59, 150, 170)}))
            << x;
    }
}

TEST(BossL4Sprites, FacingStunRecoilAndSpring) {
    BossPlayerState p = standing(60);
    {
        BossAssets a = empty_sheets(62);
        core::L4BossState b;
        b.boss_x = 60;
        b.dir_left = 1;
        // Each row of the walk has two body pieces, so row 2 gives 34 + 4 = 38 and 35 + 4 = 39.
        // Facing left also has offsets of its own: piece A is at x + 50 here, against x - 50 when
        // facing right.
        b.walk_cycle = 7;  // row 2
        // A spring sprite's number is one above its sheet index, and its y falls by one per row:
        // number 60 at 170, 61 at 169 and 62 at 168.
        b.spring = 5;      // row 1: sprite number 61 at y 169
        const auto drawn =
            drawn_sprites(a, [&](RenderTarget& t, const BossAssets& as) { render_l4_sprites(t, as, p, b); });
        EXPECT_EQ(drawn, sorted({boss(38, 110, 136, true), boss(39, 80, 150, true), boss(29, 167, 146, true),
                                 boss(32, 60, 143, true), boss(60, 150, 169), boss(0, 60, 166)}));
    }
    {
        BossAssets a = empty_sheets(62);
        core::L4BossState b;
        // This single sprite stands in for both body pieces, the club and the head. The spring is
        // drawn independently of the boss's pose.
        b.turn_anim = 2;  // standing in its turn: sprite 33 only
        b.spring = 2;     // sprite number 62: the sheet's last sprite
        const auto drawn =
            drawn_sprites(a, [&](RenderTarget& t, const BossAssets& as) { render_l4_sprites(t, as, p, b); });
        EXPECT_EQ(drawn, sorted({boss(33, 180, 136), boss(61, 150, 168), boss(0, 60, 166)}));
    }
    {
        // The last index here is 60, while number 62 needs index 61. The spring is left out and
        // the boss and player are still drawn.
        BossAssets a = empty_sheets(61);  // sprite number 62 is past the sheet
        core::L4BossState b;
        b.stun = 3;  // recoiling: the raised club 30 on the side it faces
        b.spring = 2;
        const auto drawn =
            drawn_sprites(a, [&](RenderTarget& t, const BossAssets& as) { render_l4_sprites(t, as, p, b); });
        EXPECT_EQ(drawn, sorted({boss(34, 130, 136), boss(35, 193, 149), boss(30, 125, 145),
                                 boss(32, 182, 143), boss(0, 60, 166)}));
    }
}

TEST(BossL6Sprites, PartsByFrameAndHitReaction) {
    BossPlayerState p = standing(60);
    p.lives = -1;
    struct Case {
        int frame;
        int stun;
        std::size_t h4_size;
        std::vector<Drawn> want;
    };
    const Drawn punch0 = boss(59, 110, 170);
    // Frames 15, 17 and 18 take their left part from h1, h2 and h3 and their right part from h4
    // entries 0, 1 and 2. A hit reaction overrides frame 18: the left part goes back to h1 and the
    // right part is the last h4 sprite, index 3 of four or index 1 of two.
    const std::vector<Case> cases{
        {15, 0, 4, {{SheetId::h1, 0, 80, 7, false}, {SheetId::h4, 0, 208, 7, false}, punch0}},
        {17, 0, 4, {{SheetId::h2, 0, 80, 7, false}, {SheetId::h4, 1, 208, 7, false}, punch0}},
        {18, 0, 4, {{SheetId::h3, 0, 80, 7, false}, {SheetId::h4, 2, 208, 7, false}, punch0}},
        {18, 2, 4, {{SheetId::h1, 0, 80, 7, false}, {SheetId::h4, 3, 208, 7, false}, punch0}},
        {18, 2, 2, {{SheetId::h1, 0, 80, 7, false}, {SheetId::h4, 1, 208, 7, false}, punch0}},
    };
    for (const Case& c : cases) {
        BossAssets a = empty_sheets(62, 0, 1, 1, 1, c.h4_size);
        core::L6BossState b;
        b.boss_frame = c.frame;
        b.stun = c.stun;
        const auto drawn =
            drawn_sprites(a, [&](RenderTarget& t, const BossAssets& as) { render_l6_sprites(t, as, p, b); });
        EXPECT_EQ(drawn, sorted(c.want)) << c.frame << " " << c.stun << " " << c.h4_size;
    }
}

TEST(BossVictorySprites, LevelTwoAlternatesAndStopsAtTheFirstMissingPiece) {
    BossPlayerState p = standing(80);
    const Drawn element{SheetId::element, 0, 144, 15, false};
    {
        // 58 entries is just enough for the even ticks, whose last piece has index 57. Odd ticks
        // use pieces 50 to 53 with jaw 39, even ones 54 to 57 with jaw 38.
        BossAssets a = empty_sheets(58, 1);
        const auto odd = drawn_sprites(
            a, [&](RenderTarget& t, const BossAssets& as) { render_l2_victory_sprites(t, as, p, 3); });
        EXPECT_EQ(odd, sorted({element, boss(50, 160, 17), boss(51, 224, 17), boss(52, 164, 79),
                               boss(53, 228, 79), boss(39, 136, 168), boss(28, 80, 166)}));
        const auto even = drawn_sprites(
            a, [&](RenderTarget& t, const BossAssets& as) { render_l2_victory_sprites(t, as, p, 8); });
        EXPECT_EQ(even, sorted({element, boss(54, 160, 17), boss(55, 224, 17), boss(56, 165, 79),
                                boss(57, 229, 79), boss(38, 136, 170), boss(28, 80, 166)}));
    }
    {
        // With 52 entries, odd ticks still draw 50 and 51 and stop at 52. The even set starts at
        // 54, so none of its pieces appear. The jaw and the lifted player do not depend on the
        // pieces and are drawn either way.
        BossAssets a = empty_sheets(52, 1);
        const auto odd = drawn_sprites(
            a, [&](RenderTarget& t, const BossAssets& as) { render_l2_victory_sprites(t, as, p, 1); });
        EXPECT_EQ(odd, sorted({element, boss(50, 160, 17), boss(51, 224, 17), boss(39, 136, 168),
                               boss(28, 80, 166)}));
        const auto even = drawn_sprites(
            a, [&](RenderTarget& t, const BossAssets& as) { render_l2_victory_sprites(t, as, p, 0); });
        EXPECT_EQ(even, sorted({element, boss(38, 136, 170), boss(28, 80, 166)}));
    }
}

TEST(BossVictorySprites, LevelFourByVictoryPhase) {
    BossAssets a = empty_sheets(62);
    BossPlayerState p = standing(90);
    core::L4BossState b;
    b.boss_x = 200;
    // With boss_x 200 the pieces are at 200 - 50, 200 + 13, 200 - 55 and 200 + 2. That is the
    // raised-club pose of the recoil test, though no stun is set here, and the spring is not part
    // of it.
    const std::vector<Drawn> boss_parts{boss(34, 150, 136), boss(35, 213, 149), boss(30, 145, 145),
                                        boss(32, 202, 143)};
    // Phase 0 draws no player. Phase 1 shows it lifted as 28 and phase 2 as sprite 3, both at its
    // own position; in phases 3 and 100 sprite 58 at a place tied to the boss replaces it.
    for (const auto& [phase, extra] :
         std::vector<std::pair<int, std::vector<Drawn>>>{{0, {}},
                                                         {1, {boss(28, 90, 166)}},
                                                         {2, {boss(3, 90, 166)}},
                                                         {3, {boss(58, 188, 119)}},
                                                         {100, {boss(58, 188, 119)}}}) {
        b.phase = phase;
        std::vector<Drawn> want = boss_parts;
        want.insert(want.end(), extra.begin(), extra.end());
        const auto drawn = drawn_sprites(
            a, [&](RenderTarget& t, const BossAssets& as) { render_l4_victory_sprites(t, as, p, b); });
        EXPECT_EQ(drawn, sorted(want)) << phase;
    }
}

TEST(BossVictorySprites, LevelSixFallingAndLanded) {
    BossAssets a = empty_sheets(56, 0, 0, 0, 1);
    core::L6BossState b;
    b.victory_frame = 2;
    BossPlayerState p = standing(120);
    p.facing_left = 1;
    p.y = 100;
    const Drawn h3{SheetId::h3, 0, 80, 7, false};
    const auto falling = drawn_sprites(
        a, [&](RenderTarget& t, const BossAssets& as) { render_l6_victory_sprites(t, as, p, b); },
        [](RenderTarget& t) {
            t.smooth = true;
            t.player_x = 120.0F;
            // Differs from the player's own y of 100, so finding sprite 3 at 102 proves that the
            // fall follows the interpolated position.
            t.player_y = 102.0F;
        });
    EXPECT_EQ(falling, sorted({h3, boss(49, 213, 7), boss(3, 120, 102, true), boss(53, 208, 7)}));

    // At y 160 the player counts as landed: sprite 28 replaces 3, is not mirrored although
    // facing_left is still set, and is drawn at y 167 rather than 160.
    p.y = 160;
    const auto landed = drawn_sprites(
        a, [&](RenderTarget& t, const BossAssets& as) { render_l6_victory_sprites(t, as, p, b); });
    EXPECT_EQ(landed, sorted({h3, boss(49, 213, 7), boss(28, 120, 167), boss(53, 208, 7)}));

    // The whole frame never smooths and leaves the props to its background.
    p.y = 100;
    const auto frame = drawn_sprites(
        a,
        [&](RenderTarget& t, const BossAssets& as) { render_l6_victory_frame(t, as.arena_live, as, p, b); },
        [](RenderTarget& t) {
            t.smooth = true;
            // Set away from the player's y of 100, so a frame that followed the smooth position
            // would put the player at 130 and fail.
            t.player_y = 130.0F;
        });
    EXPECT_EQ(frame, sorted({boss(3, 120, 100, true), boss(53, 208, 7)}));
}

TEST(BossArenaCopy, NativeCopiesTheBytesAndHdTargetsTheUpscaledPicture) {
    std::vector<std::uint8_t> arena(kArenaBytes);
    // Neighbouring bytes differ by 7, so a copy that is off by a channel or a pixel cannot match.
    // The alpha bytes vary too and must arrive unchanged.
    for (std::size_t i = 0; i < arena.size(); ++i) arena[i] = static_cast<std::uint8_t>(i * 7 + 1);
    FrameBuffer native = make_frame(320, 200);
    RenderTarget t = target_over(native);
    copy_arena_into(t, arena);
    EXPECT_EQ(native.pixels, arena);

    const std::string retro = "retro";
    // Declared before the cache, which is given its address, so that it is destroyed after it.
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    FrameBuffer big = make_frame(640, 400);
    RenderTarget hd = target_over(big);
    hd.scale = 2;
    hd.cache = &cache;
    hd.scaler = &retro;
    copy_arena_into(hd, arena);
    // Asking the cache with the same arguments must find the picture that the copy has just made.
    // A different key would add a second entry and break the size check below.
    EXPECT_EQ(big.pixels, quorlix::test::byte_copy(cache.get(arena, 320, 200, 2, retro, true).rgba));
    EXPECT_EQ(cache.assets.size(), 1U);
}

}  // namespace
}  // namespace quorlix::presentation
