/*
 * Turns the boss fight's records into sprite draws on a render target that already holds the
 * arena. Each scene renderer picks sprite indices and offsets from the record's counters, mostly
 * through the header's tables, and sends them through `draw`, which skips an index the sheet
 * lacks. Calls run from back to front, so their order decides what covers what. The fight
 * renderers finish with the shared player routine, while the victory scenes place their own player
 * sprites. Choices of sprite use the tick's whole-number state; only positions are smoothed.
 * `copy_arena_into` overwrites the picture, so it has to come before any sprites.
 */
#include "presentation/boss/boss_sprites.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "enhance/hd_asset_cache.h"
#include "presentation/render/sprite_blit.h"
#include "systems/table_index.h"

namespace quorlix::presentation {
namespace {

using formats::Rgb;
using formats::Sprite;
using Sheet = std::vector<Sprite>;

// The index is a signed long long, so a table's -1 or a sum past the end can be tested here before
// the cast to size_t. The pointer is into the sheet and lasts only as long as the sheet is
// unchanged.
const Sprite* sprite_at(const Sheet& sheet, long long index) {
    if (index < 0 || index >= static_cast<long long>(sheet.size())) return nullptr;
    return &sheet[static_cast<std::size_t>(index)];
}

// Draws sprite `index` of the sheet when it has one.
void draw(RenderTarget& t, const Sheet& sheet, long long index, std::span<const Rgb> palette, float x,
          float y, bool mirror = false) {
    if (const Sprite* s = sprite_at(sheet, index)) blit_sprite(t, *s, palette, x, y, mirror);
}

void draw_boss(RenderTarget& t, const BossAssets& a, long long index, float x, float y, bool mirror = false) {
    draw(t, a.boss_sprites, index, a.palette, x, y, mirror);
}

// The tolerance includes both ends: a centre of 97 accepts 89 to 105.
bool near(int value, int centre) {
    return std::abs(value - centre) <= 8;
}

// The player's usual colours: a green entry 13 is greyed.
std::vector<Rgb> normal_palette(std::span<const Rgb> palette) {
    std::vector<Rgb> p(palette.begin(), palette.end());
    // Entry 13 exists only from 14 colours up; a shorter palette is returned as it came.
    if (p.size() >= 14) {
        const Rgb c = p[13];
        // Red has only an upper limit, green and blue a band. For example (8, 100, 30) becomes
        // (130, 130, 130), while (9, 100, 30) is kept.
        if (c.r <= 8 && near(c.g, 97) && near(c.b, 32)) p[13] = Rgb{130, 130, 130};
    }
    return p;
}

// While hurt a skin-coloured entry 5 turns dark red.
std::vector<Rgb> hurt_palette(const std::vector<Rgb>& normal) {
    // Starts from the normal palette, so the greyed entry 13 is kept while hurt.
    std::vector<Rgb> p = normal;
    if (p.size() >= 6) {
        const Rgb c = p[5];
        // All three channels must match: (190, 135, 100) turns to (130, 0, 32), but (180, 130, 97)
        // stays, because red is 14 away from 194.
        if (near(c.r, 194) && near(c.g, 130) && near(c.b, 97)) p[5] = Rgb{130, 0, 32};
    }
    return p;
}

// A smooth target carries the player's interpolated position itself; otherwise the tick's whole
// pixel is used.
float player_draw_x(const RenderTarget& t, const core::BossPlayerState& p) {
    return t.smooth ? t.player_x : static_cast<float>(p.x);
}
float player_draw_y(const RenderTarget& t, const core::BossPlayerState& p) {
    return t.smooth ? t.player_y : static_cast<float>(p.y);
}

struct BossPos {
    float x;
    float y;
};

// Unlike the player's, the boss's smoothed position comes from the fight record, not from the
// target.
BossPos l4_position(const RenderTarget& t, const core::L4BossState& b) {
    if (t.smooth) return {b.shown_boss_x, b.shown_boss_y};
    return {static_cast<float>(b.boss_x), static_cast<float>(b.boss_y)};
}

// Both tables have five rows, which is why the cycle is wrapped by 5; the reference is to a
// constant table and stays valid.
const L4WalkRow& l4_row(const core::L4BossState& b) {
    const auto& table = b.dir_left != 0 ? kL4WalkLeft : kL4WalkRight;
    return table[static_cast<std::size_t>(systems::wrap_index(b.walk_cycle, 5))];
}

void l4_head(RenderTarget& t, const BossAssets& a, const core::L4BossState& b, BossPos pos,
             const L4WalkRow& row) {
    const bool m = b.dir_left != 0;
    // The test uses the record's boss_x, not the smoothed position, so the head's sprite can't
    // change between two sub-frames of one record. Both ends count: 101 and 169 give sprite 31,
    // 100 and 170 give sprite 32, placed 5 pixels lower. Facing left on walk row 0 the head is
    // thus 2 or 7 pixels below the boss's y.
    if (b.boss_x >= 101 && b.boss_x <= 169) {
        draw_boss(t, a, 31, pos.x + static_cast<float>(row.head_dx), pos.y + static_cast<float>(row.head_dy),
                  m);
    } else {
        draw_boss(t, a, 32, pos.x + static_cast<float>(row.head_dx),
                  pos.y + static_cast<float>(row.head_dy + 5), m);
    }
}

void l4_pieces(RenderTarget& t, const BossAssets& a, const core::L4BossState& b, BossPos pos,
               const L4WalkRow& row) {
    const bool m = b.dir_left != 0;
    // Piece B goes over piece A, and the callers draw the club and then the head over both.
    draw_boss(t, a, row.a_sprite, pos.x + static_cast<float>(row.a_dx), pos.y + static_cast<float>(row.a_dy),
              m);
    draw_boss(t, a, row.b_sprite, pos.x + static_cast<float>(row.b_dx), pos.y + static_cast<float>(row.b_dy),
              m);
}

// The club held up (the boss beaten or recoiling), on the side it faces.
void l4_raised_club(RenderTarget& t, const BossAssets& a, const core::L4BossState& b, BossPos pos) {
    if (b.dir_left != 0) {
        // The two offsets differ because the sprite is mirrored when facing left: at boss x 100
        // the club is drawn at x 186 facing left and at x 45 facing right.
        draw_boss(t, a, 30, pos.x + 86.0F, pos.y + 9.0F, true);
    } else {
        draw_boss(t, a, 30, pos.x - 55.0F, pos.y + 9.0F, false);
    }
}

// The victory player at its whole-pixel position, as the game drew it.
void victory_player(RenderTarget& t, const BossAssets& a, const core::BossPlayerState& p, long long sprite) {
    draw_boss(t, a, sprite, static_cast<float>(p.x), static_cast<float>(p.y));
}

// Level 6's landed or falling player of the victory scene.
void l6_victory_player(RenderTarget& t, const BossAssets& a, const core::BossPlayerState& p, bool smoothed) {
    // The landing test uses the tick's y even when the drawing is smoothed. From y 160 on, the
    // player is sprite 28 at a fixed y of 167, whatever the exact y; at 159 or less it is still
    // the falling sprite 3.
    if (p.y > 159) {
        draw_boss(t, a, 28, static_cast<float>(p.x), 167.0F);
    } else if (smoothed) {
        draw_boss(t, a, 3, player_draw_x(t, p), player_draw_y(t, p), p.facing_left != 0);
    } else {
        draw_boss(t, a, 3, static_cast<float>(p.x), static_cast<float>(p.y), p.facing_left != 0);
    }
}

void l6_victory_boss(RenderTarget& t, const BossAssets& a, const core::L6BossState& b) {
    // The counter runs from negative values: -51 gives sprite 0, -1 gives 50 and 0 gives 51.
    // Earlier frames draw nothing, and `draw` skips indices past the sheet's end. The cast comes
    // before the addition so that a large counter can't overflow an int.
    if (b.victory_frame >= -51) draw_boss(t, a, static_cast<long long>(b.victory_frame) + 51, 208.0F, 7.0F);
}

}  // namespace

void render_boss_player_fb(RenderTarget& target, const core::BossPlayerState& player, const Sheet& sprites,
                           std::span<const Rgb> palette) {
    if (player.lives < 0) return;
    // Both palettes are copies made for this call, so the shared asset palette is never changed.
    const std::vector<Rgb> normal = normal_palette(palette);
    const std::vector<Rgb> hurt = hurt_palette(normal);
    const float x = player_draw_x(target, player);
    const float y = player_draw_y(target, player);
    const bool facing_left = player.facing_left != 0;

    const std::vector<Rgb>& body_palette = player.hurt_timer > 0 ? hurt : normal;
    // Only the body takes the hurt colours; club and marker below keep the normal ones. With
    // soul_step above 0 the body is no longer mirrored, even if the player faces left.
    draw(target, sprites, player.sprite, body_palette, x + static_cast<float>(player.sprite_dx),
         y + static_cast<float>(player.sprite_dy), facing_left && player.soul_step <= 0);
    // A negative weapon_sprite means there is no club to draw, and any nonzero soul_step hides it
    // too.
    if (player.weapon_sprite >= 0 && player.soul_step == 0) {
        draw(target, sprites, player.weapon_sprite, normal, x + static_cast<float>(player.weapon_dx),
             y + static_cast<float>(player.weapon_dy), facing_left);
    }
    const bool blinking = player.hurt_timer >= 1 && player.hurt_timer <= 99;
    // From 99 down to 16 the marker is drawn on each call and alternates between sprites 26 and 27
    // with hurt_blink. From 15 down to 1 it is drawn only when hurt_blink is odd, so sprite 27
    // flickers on and off. At 100 or more there is no marker, though the hurt colours still apply.
    if (blinking && (player.hurt_timer >= 16 || (player.hurt_blink & 1) == 1)) {
        draw(target, sprites, 26 + (player.hurt_blink & 1), normal, x - 5.0F, y - 11.0F);
    }
}

void render_l2_sprites(RenderTarget& target, const BossAssets& assets, const core::BossPlayerState& player,
                       const core::L2BossState& boss) {
    // The element sprite lies at the back; the boss's parts, the runners and the player follow on
    // top of it.
    draw(target, assets.element_sprites, 0, assets.palette, 144.0F, 15.0F);
    draw_boss(target, assets, 29, 151.0F, 21.0F);

    if (boss.arm != 0) {
        // Phases past 5 keep the last row; a damaged negative phase the first.
        const int row = std::clamp(boss.arm, 1, 5) - 1;
        const L2JawRow& r = kL2JawTable[static_cast<std::size_t>(row)];
        draw_boss(target, assets, r.sprite, static_cast<float>(r.x), static_cast<float>(r.y));
        // The second piece takes its height from the row but a fixed x of 151, which equals x2 in
        // all five rows; a changed x2 would have no effect here.
        draw_boss(target, assets, r.sprite2, 151.0F, static_cast<float>(r.y2));
    } else {
        draw_boss(target, assets, 34, 134.0F, 50.0F);
    }

    // With jaw at 0 the energy decides: 289 or less gives sprite 38, the same as jaw 1, and 290 or
    // more gives 37. Any other jaw value gives 39. Each sprite has its own x and y, so the numbers
    // must be changed together.
    if (boss.jaw == 1 || (boss.jaw == 0 && boss.energy <= 289)) {
        draw_boss(target, assets, 38, 136.0F, 170.0F);
    } else if (boss.jaw == 0) {
        draw_boss(target, assets, 37, 137.0F, 177.0F);
    } else {
        draw_boss(target, assets, 39, 136.0F, 168.0F);
    }

    const int t = boss.stomp_timer;
    // Below 50 nothing is drawn. Sprite 32 shows at 50 and 51, sprite 33 at 52 and 53, then 32
    // again from 54 on.
    if (t == 50 || t == 51 || t >= 54) {
        draw_boss(target, assets, 32, 155.0F, 39.0F);
    } else if (t == 52 || t == 53) {
        draw_boss(target, assets, 33, 155.0F, 39.0F);
    }

    for (const core::L2Runner& r : boss.runners) {
        // Stays -1 for a runner in any other state, and `draw` then skips it.
        long long sprite = -1;
        if (r.state == 1) {
            // Uses sprites 40 to 42, or 44 to 46 with dir_left set: anim 3 with dir_left gives 2 +
            // 40 + 4 = 46.
            sprite = kL2ProjAnim[static_cast<std::size_t>(systems::wrap_index(r.anim, 4))] + 40 +
                     (r.dir_left != 0 ? 4 : 0);
        } else if (r.state == 2) {
            sprite = r.dir_left == 1 ? 41 : 45;
        }
        const float x = target.smooth ? r.shown_x : static_cast<float>(r.x);
        draw_boss(target, assets, sprite, x, 164.0F);
    }

    render_boss_player_fb(target, player, assets.boss_sprites, assets.palette);
}

void render_l4_sprites(RenderTarget& target, const BossAssets& assets, const core::BossPlayerState& player,
                       const core::L4BossState& boss) {
    const BossPos pos = l4_position(target, boss);
    // While turning, the boss is one whole sprite; walk pieces, club and head are all left out.
    if (boss.turn_anim != 0) {
        draw_boss(target, assets, 33, pos.x, pos.y);
    } else {
        const L4WalkRow& row = l4_row(boss);
        l4_pieces(target, assets, boss, pos, row);
        // A nonzero phase or stun replaces the walking club of the row with the raised one.
        if (boss.phase != 0 || boss.stun != 0) {
            l4_raised_club(target, assets, boss, pos);
        } else {
            draw_boss(target, assets, row.club_sprite, pos.x + static_cast<float>(row.club_dx),
                      pos.y + static_cast<float>(row.club_dy), boss.dir_left != 0);
        }
        l4_head(target, assets, boss, pos, row);
    }

    const SpringRow& spring = kL4Spring[static_cast<std::size_t>(systems::wrap_index(boss.spring, 4))];
    // The table counts sprites from 1, so number 60 is index 59. The test keeps out a number of 0
    // and one beyond the sheet before 1 is taken off.
    if (spring.number > 0 && static_cast<std::size_t>(spring.number) <= assets.boss_sprites.size()) {
        draw_boss(target, assets, spring.number - 1, 150.0F, static_cast<float>(spring.y));
    }

    render_boss_player_fb(target, player, assets.boss_sprites, assets.palette);
}

void render_l6_sprites(RenderTarget& target, const BossAssets& assets, const core::BossPlayerState& player,
                       const core::L6BossState& boss) {
    int part = 0;
    int h = 0;
    // Stun wins over an attack: it selects h4 sprite 3 and leaves the body at h1. Otherwise boss
    // frame 17 gives part 1, which selects the h2 body and h4 sprite 1. Frames outside 16 to 20
    // must not reach the table, as it has five entries.
    if (boss.stun > 0) {
        h = 3;
    } else if (boss.boss_frame >= 16 && boss.boss_frame <= 20) {
        part = kAttackTbl[static_cast<std::size_t>(boss.boss_frame - 16)];
        h = part;
    }
    const Sheet& body = part == 1 ? assets.h2_sprites : part == 2 ? assets.h3_sprites : assets.h1_sprites;
    draw(target, body, 0, assets.palette, 80.0F, 7.0F);
    if (!assets.h4_sprites.empty()) {
        // A short h4 sheet shows its last sprite instead of none: with two sprites, a stun's 3
        // becomes 1. The test for an empty sheet keeps `last` from being -1.
        const long long last = static_cast<long long>(assets.h4_sprites.size()) - 1;
        draw(target, assets.h4_sprites, std::min<long long>(h, last), assets.palette, 208.0F, 7.0F);
    }
    const PunchRow& punch = kPunch[static_cast<std::size_t>(systems::wrap_index(boss.spring, 4))];
    draw_boss(target, assets, punch.sprite, 110.0F, static_cast<float>(punch.y));

    render_boss_player_fb(target, player, assets.boss_sprites, assets.palette);
}

void render_l2_victory_sprites(RenderTarget& target, const BossAssets& assets,
                               const core::BossPlayerState& player, int n) {
    struct Piece {
        int sprite, x, y;
    };
    static constexpr std::array<Piece, 4> kOdd{{{50, 160, 17}, {51, 224, 17}, {52, 164, 79}, {53, 228, 79}}};
    static constexpr std::array<Piece, 4> kEven{{{54, 160, 17}, {55, 224, 17}, {56, 165, 79}, {57, 229, 79}}};

    draw(target, assets.element_sprites, 0, assets.palette, 144.0F, 15.0F);
    const bool odd = (n & 1) != 0;
    for (const Piece& p : odd ? kOdd : kEven) {
        // The indices rise through each list, so once one is past the sheet's end the later ones
        // are too, and the loop can stop.
        if (sprite_at(assets.boss_sprites, p.sprite) == nullptr) break;
        draw_boss(target, assets, p.sprite, static_cast<float>(p.x), static_cast<float>(p.y));
    }
    // The jaw alternates in step with the pieces: n = 7 draws pieces 50 to 53 with sprite 39, n =
    // 8 draws 54 to 57 with sprite 38.
    if (odd) {
        draw_boss(target, assets, 39, 136.0F, 168.0F);
    } else {
        draw_boss(target, assets, 38, 136.0F, 170.0F);
    }
    victory_player(target, assets, player, 28);
}

void render_l4_victory_sprites(RenderTarget& target, const BossAssets& assets,
                               const core::BossPlayerState& player, const core::L4BossState& boss) {
    const BossPos pos = l4_position(target, boss);
    if (boss.turn_anim != 0) {
        draw_boss(target, assets, 33, pos.x, pos.y);
    } else {
        const L4WalkRow& row = l4_row(boss);
        l4_pieces(target, assets, boss, pos, row);
        // The club is raised in each phase of this scene, with no test of phase or stun as in the
        // fight.
        l4_raised_club(target, assets, boss, pos);
        l4_head(target, assets, boss, pos, row);
    }
    // Phase 0 draws no player. From phase 3 on, sprite 58 is placed by the boss's whole x, not by
    // the player: boss_x 140 puts it at x 128.
    if (boss.phase == 1) {
        victory_player(target, assets, player, 28);
    } else if (boss.phase == 2) {
        victory_player(target, assets, player, 3);
    } else if (boss.phase >= 3) {
        draw_boss(target, assets, 58, static_cast<float>(boss.boss_x - 12), 119.0F);
    }
}

void render_l6_victory_sprites(RenderTarget& target, const BossAssets& assets,
                               const core::BossPlayerState& player, const core::L6BossState& boss) {
    // Draws the fixed body and head props itself, since the arena below it doesn't bring them; the
    // whole-frame version finds them in its background.
    draw(target, assets.h3_sprites, 0, assets.palette, 80.0F, 7.0F);
    draw_boss(target, assets, 49, 213.0F, 7.0F);
    l6_victory_player(target, assets, player, true);
    l6_victory_boss(target, assets, boss);
}

void render_l6_victory_frame(RenderTarget& target, std::span<const std::uint8_t> background,
                             const BossAssets& assets, const core::BossPlayerState& player,
                             const core::L6BossState& boss) {
    // The copy fills the frame first; done later it would wipe out the sprites.
    copy_arena_into(target, background);
    l6_victory_player(target, assets, player, false);
    l6_victory_boss(target, assets, boss);
}

void copy_arena_into(RenderTarget& target, std::span<const std::uint8_t> arena) {
    if (target.pixels == nullptr || target.width <= 0 || target.height <= 0) return;
    const std::size_t room =
        static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4U;
    // `first` needs at least kArenaBytes bytes, so a shorter arena takes the plain copy below,
    // even on an HD target. The cache and scaler pointers are used on the strength of hd().
    if (target.hd() && arena.size() >= kArenaBytes) {
        const enhance::HdAsset& big = target.cache->get(arena.first(kArenaBytes), kArenaWidth, kArenaHeight,
                                                        target.scale, *target.scaler, true);
        std::memcpy(target.pixels, big.rgba.data(), std::min(room, big.rgba.size()));
        return;
    }
    std::memcpy(target.pixels, arena.data(), std::min(room, arena.size()));
}

}  // namespace quorlix::presentation
