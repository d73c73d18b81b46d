#include "presentation/render/entity_draw.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/object_type.h"
#include "presentation/render/sprite_blit.h"
#include "systems/weapon_step.h"

namespace quorlix::presentation {

namespace {

using core::Entity;
using core::ObjectType;
using core::SystemsState;

// Fixed object sprites; each is drawn only when the sheet reaches it.
constexpr int kDyingEffect = 104;
constexpr int kCarriedItem = 95;
constexpr int kSecretSign = 146;
constexpr int kFoodSignLeft = 82;
constexpr int kFoodSignRight = 91;
constexpr int kHazard = 108;  // the flying hazard and the fireball
constexpr int kGlider = 117;
constexpr int kGliderWing = 124;
constexpr int kPlayerGlider = 116;
constexpr int kWaitingFigure = 134;
constexpr int kHurtBase = 127;
constexpr int kGliderHurt = 140;

// Hidden food in this phase is drawn 40 pixels right of its position.
constexpr std::int32_t kFoodShiftedPhase = 1;

struct WeaponRow {
    int dx = 0;
    int dy = 0;
    int sprite = 0;
};

// Indexed by attack phase: [0] for phase 2, [1] for phase 1.
constexpr WeaponRow kClubTbl[2] = {{14, -15, 13}, {20, 3, 6}};
constexpr WeaponRow kAxeTbl[2] = {{14, -15, 138}, {20, 3, 136}};

// Player sprites that face one way whatever the player faces.
bool never_mirrored(std::int32_t sprite) {
    return sprite == 38 || sprite == 39 || sprite == 44 || sprite == 45 || sprite == 46;
}

class Drawer {
public:
    Drawer(RenderTarget& target, const LevelRenderAssets& assets)
        : target_(target), assets_(assets), count_(assets.object_sprites.size()) {}

    bool valid(std::int64_t sprite) const { return sprite >= 0 && static_cast<std::size_t>(sprite) < count_; }
    // The sheet holds at least this many sprites.
    bool holds(std::size_t n) const { return count_ >= n; }

    const formats::Sprite& sprite(std::int64_t s) const {
        return assets_.object_sprites[static_cast<std::size_t>(s)];
    }

    // Draws an object sprite when it is in the sheet.
    void draw(std::int64_t s, float x, float y, bool mirror = false, Palette palette = {}) const {
        if (!valid(s)) return;
        blit_sprite(target_, sprite(s), palette.empty() ? Palette(assets_.palette) : palette, x, y, mirror);
    }

    void draw_tile(std::size_t t, float x, float y) const {
        blit_sprite(target_, assets_.tile_sprites[t], assets_.palette, x, y, false);
    }

private:
    RenderTarget& target_;
    const LevelRenderAssets& assets_;
    std::size_t count_;
};

float f(std::int64_t v) {
    return static_cast<float>(v);
}

void draw_entity(const Drawer& d, const Entity& e, bool smooth, const LevelRenderAssets& assets, int level) {
    const float x = smooth ? e.smooth.x : f(e.x);
    const float y = smooth ? e.smooth.y : f(e.y);
    if (e.type == ObjectType::lift) {
        // Quirk: level 3's sheet keeps the lift's two tiles at 12 and 14, the other levels' at 0 and 2.
        const std::size_t first = level == 3 ? 12 : 0;
        const std::size_t second = level == 3 ? 14 : 2;
        if (assets.tile_sprites.size() <= second) return;
        const float ty = smooth ? e.smooth.track_y : f(e.track_y);
        d.draw_tile(first, x, ty);
        d.draw_tile(second, x + 16.0F, ty);
        return;
    }
    const std::int32_t s = e.sprite;
    if (!d.valid(s)) return;
    const float h = d.sprite(s).height;
    const bool dying = e.probe_dy > 0 && e.dying_sprite > 0 &&
                       (s == e.dying_sprite || std::int64_t{s} == std::int64_t{e.dying_sprite} + 1);
    float yy = y;
    if (e.lift != 0) {
        yy = y + (smooth ? e.smooth.lift : f(e.lift));
    } else if (dying) {
        // The dying sprite stands on the entity's ground line.
        yy = y + f(e.probe_dy) - h;
        if (e.state == core::MonsterState::stunned && e.hits <= 19 &&
            std::int64_t{s} == std::int64_t{e.dying_sprite} + 1 && d.holds(kDyingEffect + 1)) {
            d.draw(kDyingEffect, x + f(std::int64_t{e.effect_dx} - 3), yy - 8.0F);
        }
    }
    if (e.type == ObjectType::snapping_hazard && e.part_sprite >= 0) {
        if (d.valid(e.part_sprite)) {
            d.draw(e.part_sprite, f(e.part_x), f(e.part_y));
            d.draw(s, f(e.main_x), f(e.main_y));
        }
    } else {
        const bool stands_on_y = e.type == ObjectType::secret_item || e.type == ObjectType::power_up;
        const float dy = stands_on_y ? y - h : yy;
        const float dx = (e.type == ObjectType::hidden_food && e.state == kFoodShiftedPhase) ? x + 40.0F : x;
        d.draw(s, dx, dy, e.mirror != 0 && !dying);
        if (e.type == ObjectType::roaming_scenery) d.draw(e.part_sprite, f(e.part_x), f(e.part_y));
    }
    d.draw(e.overlay_sprite, f(e.home_x), f(e.home_y));
    if ((e.type == ObjectType::bobbing_thrower || e.type == ObjectType::item_thrower) && e.carrying != 0 &&
        d.holds(kCarriedItem + 1)) {
        d.draw(kCarriedItem, smooth ? e.smooth.carry_x : f(e.carry_x),
               smooth ? e.smooth.carry_y : f(e.carry_y));
    }
}

void draw_extras(const Drawer& d, const SystemsState& s, const LevelRenderAssets& assets, bool smooth) {
    if (s.in_secret != 0 && d.holds(kSecretSign + 1))
        d.draw(kSecretSign, 6.0F, s.secret_sign_high != 0 ? 148.0F : 164.0F);
    // Quirk: the warning stands on the screen of each level's way out (18), which on level 3 is the
    // trunk descent from screen 17.
    const bool surface_level = s.level == 1 || s.level == 3 || s.level == 5 || s.level == 7;
    const int food_screen = s.level == 3 ? 17 : 18;
    if (!assets.vector_hud && surface_level && s.screen == food_screen && s.food <= 44 &&
        d.holds(kFoodSignRight + 1)) {
        d.draw(kFoodSignLeft, 110.0F, 100.0F);
        d.draw(kFoodSignRight, 173.0F, 100.0F);
    }
    if (s.hazard_dir != 0 && d.holds(kHazard + 1)) {
        d.draw(kHazard, smooth ? s.smooth.hazard_x : f(s.hazard_x),
               smooth ? s.smooth.hazard_y : f(s.hazard_y));
    }
    if (s.fireball_dir != 0 && d.holds(kHazard + 1)) {
        d.draw(kHazard, smooth ? s.smooth.fireball_x : f(s.fireball_x),
               smooth ? s.smooth.fireball_y : f(s.fireball_y), s.fireball_dir == 2);
    }
    for (const core::ScorePopup& p : s.score_popups) {
        if (p.active == 1) d.draw(p.sprite, smooth ? p.smooth.x : f(p.x), smooth ? p.smooth.y : f(p.y));
    }
    if (s.lost_glider == 1) {
        const float gx = smooth ? s.smooth.lost_glider_x : f(s.lost_glider_x);
        const float gy = smooth ? s.smooth.lost_glider_y : f(s.lost_glider_y);
        if (d.holds(kGlider + 1)) d.draw(kGlider, gx, gy);
        // Quirk: level 5's glider is two sprites wide, level 1's one.
        if (s.level == 5 && d.holds(kGliderWing + 1)) d.draw(kGliderWing, gx + 21.0F, gy);
    }
    // Quirk: the glider left behind exists only on level 5's screen 12, where the player lets go of it,
    // and is drawn until it has flown above y -29.
    if (s.level == 5 && s.screen == 12 && s.glider_y >= -29 && d.holds(kGlider + 1)) {
        const float gx = smooth ? s.smooth.glider_x : f(s.glider_x);
        const float gy = smooth ? s.smooth.glider_y : f(s.glider_y);
        d.draw(kGlider, gx, gy);
        if (d.holds(kGliderWing + 1)) d.draw(kGliderWing, gx + 21.0F, gy);
    }
}

void draw_hurt_overlay(const Drawer& d, const SystemsState& s, float px, float py) {
    if (s.hurt_timer <= 0 || (s.hurt_timer < 16 && s.hurt_blink == 0)) return;
    // Quirk: hurt while riding level 5's glider, the glider shows the hurt, not the player.
    if (s.level == 5 && s.gliding == 1) {
        d.draw(kGliderHurt, px + 6.0F, py + 10.0F);
    } else if (s.hurt_blink >= -127) {
        d.draw(std::int64_t{kHurtBase} + s.hurt_blink, s.climbing != 0 ? px - 9.0F : px - 5.0F, py - 11.0F);
    }
}

// The glider drawn in place of the player; false when the player is drawn as usual.
bool draw_player_glider(const Drawer& d, const SystemsState& s, float px, float py) {
    if (s.death_phase != 0 || s.gliding == 0) return false;
    // Quirk: on level 1 the player hangs 30 pixels below the glider; on level 5 the player rides a
    // two-sprite glider at its own position.
    if (s.level == 1 && d.holds(kPlayerGlider + 1)) {
        d.draw(kPlayerGlider, px, py - 30.0F);
        return true;
    }
    if (s.level == 5) {
        if (d.holds(kPlayerGlider + 1)) d.draw(kPlayerGlider, px, py);
        if (d.holds(kGliderWing + 1)) d.draw(kGliderWing, px + 21.0F, py);
        return true;
    }
    return false;
}

void draw_player_sprite(const Drawer& d, const SystemsState& s, const LevelRenderAssets& assets, float px,
                        float py) {
    const float x = px + f(s.sprite_dx);
    const float y = py + f(s.sprite_dy);
    if (s.death_phase > 0) {
        d.draw(s.sprite, x, y);
        return;
    }
    const bool waiting = s.death_phase == 0 && (s.vanish_timer > 0 || s.appear_timer > 0);
    const std::int32_t t = s.transition_wait;
    if (waiting || (s.death_phase == 0 && t > 0)) {
        if (t >= 4 && s.enhanced != 0) {
            // The waiting figure darkens as the wait runs out. The wait comes
            // back from a quicksave byte for byte, so the factor is held to
            // 0-3 and a damaged value cannot push channels out of range.
            const std::int64_t m = std::clamp<std::int64_t>((9 - std::int64_t{t}) / 3 + 1, 0, 3);
            std::vector<formats::Rgb> dark(assets.palette);
            for (formats::Rgb& c : dark) {
                c.r = static_cast<std::uint8_t>(c.r * m / 3);
                c.g = static_cast<std::uint8_t>(c.g * m / 3);
                c.b = static_cast<std::uint8_t>(c.b * m / 3);
            }
            d.draw(kWaitingFigure, x + 2.0F, y, false, dark);
        } else {
            d.draw(kWaitingFigure, x + 2.0F, y);
        }
        return;
    }
    d.draw(s.sprite, x, y, s.facing_left != 0 && !never_mirrored(s.sprite));
}

void draw_weapon(const Drawer& d, const SystemsState& s, float px, float py) {
    if (s.warp != 0 || s.death_phase != 0 || (s.attack_phase != 1 && s.attack_phase != 2)) return;
    const WeaponRow& row = (s.has_axe != 0 ? kAxeTbl : kClubTbl)[s.attack_phase == 2 ? 0 : 1];
    if (s.facing_left != 0) {
        d.draw(row.sprite, px - f(row.dx), py + f(row.dy), true);
    } else {
        d.draw(row.sprite, px + f(row.dx), py + f(row.dy));
    }
}

}  // namespace

void draw_entities(RenderTarget& target, const SystemsState& state, const LevelRenderAssets& assets,
                   bool with_player) {
    const Drawer d(target, assets);
    const bool smooth = target.smooth;
    for (const Entity& e : state.entities) {
        if (e.active == 1 && e.visible == 1) draw_entity(d, e, smooth, assets, state.level);
    }
    draw_extras(d, state, assets, smooth);
    if (!with_player) return;

    target.clip_left = target.player_clip_left;
    target.clip_right = target.player_clip_right;
    const float px = smooth ? target.player_x : f(state.x);
    const float py = smooth ? target.player_y : f(state.y);
    if (draw_player_glider(d, state, px, py)) {
        draw_hurt_overlay(d, state, px, py);
        return;
    }
    // The same question the turn asks before it counts the swing down: hidden
    // by the cave-exit effects, or a sprite the sheet lacks, ends the pass.
    if (!systems::drawing_reaches_weapon_step(state, assets.object_sprites.size())) return;
    draw_player_sprite(d, state, assets, px, py);
    draw_hurt_overlay(d, state, px, py);
    draw_weapon(d, state, px, py);
}

void draw_mirrored_lava_bubbles(RenderTarget& target, const SystemsState& state,
                                const LevelRenderAssets& assets, bool left, bool right) {
    if (!left && !right) return;
    const Drawer d(target, assets);
    for (const Entity& e : state.entities) {
        if (e.type != ObjectType::roaming_scenery || e.active != 1 || e.visible != 1) continue;
        const float x = target.smooth ? e.smooth.x : f(e.x);
        const float y = target.smooth ? e.smooth.y : f(e.y);
        const bool mirror = e.mirror != 0;
        if (left) d.draw(e.sprite, x - 128.0F, y, mirror);
        if (right) d.draw(e.sprite, x + 128.0F, y, mirror);
        if (left) d.draw(e.part_sprite, f(std::int64_t{e.part_x} - 128), f(e.part_y));
        if (right) d.draw(e.part_sprite, f(std::int64_t{e.part_x} + 128), f(e.part_y));
    }
}

}  // namespace quorlix::presentation
