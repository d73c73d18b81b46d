// The boss fights' sprite drawing: the player, the three bosses with their
// props and creatures, and the defeated bosses of the victory scenes, put on
// top of an arena already in the render target. The renderers read the
// fight's records and never change them.
//
// Positions are game pixels of the 320x200 arena (HD targets scale them).
// Every sprite index is tested against its list: a missing sprite is skipped
// and the rest of the picture is still drawn. "Smoothed" positions are the
// interpolated ones (the target's player position, the records' shown
// positions) while the target's smooth flag is set.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/boss_state.h"
#include "formats/mat.h"
#include "presentation/boss/boss_assets.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// Level 2's arm: the raised arm and the shoulder piece (drawn at x 151) by
// arm phase 1-5.
struct L2JawRow {
    int x, y, sprite, x2, y2, sprite2;
};
inline constexpr std::array<L2JawRow, 5> kL2JawTable{{{133, 50, 35, 151, 21, 30},
                                                      {133, 48, 36, 151, 20, 31},
                                                      {133, 48, 36, 151, 20, 31},
                                                      {133, 50, 35, 151, 21, 30},
                                                      {134, 50, 34, 151, 21, 29}}};

// Sprite offsets of the level-2 creatures' walk cycle by walk frame 0-3.
inline constexpr std::array<int, 4> kL2ProjAnim{0, 1, 0, 2};

// Level 4's boss by walk frame mod 5: head offset, pieces A and B, the club.
struct L4WalkRow {
    int head_dx, head_dy;
    int a_dx, a_dy, a_sprite;
    int b_dx, b_dy, b_sprite;
    int club_dx, club_dy, club_sprite;
};
inline constexpr std::array<L4WalkRow, 5> kL4WalkLeft{{{0, 2, 50, 0, 34, 36, 13, 35, 107, 10, 29},
                                                       {0, 1, 50, -1, 36, 23, 10, 37, 107, 9, 29},
                                                       {0, 2, 50, 0, 38, 20, 14, 39, 107, 10, 29},
                                                       {0, 1, 50, -1, 40, 36, 10, 41, 107, 9, 29},
                                                       {0, 2, 50, 0, 42, 34, 13, 43, 107, 10, 29}}};
inline constexpr std::array<L4WalkRow, 5> kL4WalkRight{{{2, 2, -50, 0, 34, 13, 13, 35, -74, 10, 29},
                                                        {2, 1, -50, -1, 36, 9, 10, 37, -74, 9, 29},
                                                        {2, 2, -50, 0, 38, 13, 14, 39, -74, 10, 29},
                                                        {2, 1, -50, -1, 40, 13, 10, 41, -74, 9, 29},
                                                        {2, 2, -50, 0, 42, 14, 13, 43, -74, 10, 29}}};

// The springboard by spring counter mod 4: y and sprite number counted from 1.
struct SpringRow {
    int y, number;
};
inline constexpr std::array<SpringRow, 4> kL4Spring{{{170, 60}, {169, 61}, {168, 62}, {169, 61}}};

// Level 6's springboard by punch counter mod 4: y and sprite index, at x 110.
struct PunchRow {
    int y, sprite;
};
inline constexpr std::array<PunchRow, 4> kPunch{{{170, 59}, {169, 60}, {168, 61}, {169, 60}}};

// Level 6's attacking part by boss frame 16-20.
inline constexpr std::array<int, 5> kAttackTbl{0, 1, 2, 1, 0};

// The player: body, club and respawn marker; nothing while lives are negative.
void render_boss_player_fb(RenderTarget& target, const core::BossPlayerState& player,
                           const std::vector<formats::Sprite>& sprites,
                           std::span<const formats::Rgb> palette);

void render_l2_sprites(RenderTarget& target, const BossAssets& assets, const core::BossPlayerState& player,
                       const core::L2BossState& boss);
void render_l4_sprites(RenderTarget& target, const BossAssets& assets, const core::BossPlayerState& player,
                       const core::L4BossState& boss);
void render_l6_sprites(RenderTarget& target, const BossAssets& assets, const core::BossPlayerState& player,
                       const core::L6BossState& boss);

// The level-2 boss falling apart; `n` is the victory tick counter (odd and
// even pictures alternate).
void render_l2_victory_sprites(RenderTarget& target, const BossAssets& assets,
                               const core::BossPlayerState& player, int n);
void render_l4_victory_sprites(RenderTarget& target, const BossAssets& assets,
                               const core::BossPlayerState& player, const core::L4BossState& boss);
void render_l6_victory_sprites(RenderTarget& target, const BossAssets& assets,
                               const core::BossPlayerState& player, const core::L6BossState& boss);

// The whole level-6 victory picture over `background` (320x200 RGBA, which
// already holds the props its callers put there), the player never smoothed.
void render_l6_victory_frame(RenderTarget& target, std::span<const std::uint8_t> background,
                             const BossAssets& assets, const core::BossPlayerState& player,
                             const core::L6BossState& boss);

// Copies a 320x200 RGBA picture into the target: the HD asset cache's
// upscaled copy (bleed on) on an HD target, else the bytes as they are. At
// most the target's own size is written.
void copy_arena_into(RenderTarget& target, std::span<const std::uint8_t> arena);

}  // namespace quorlix::presentation
