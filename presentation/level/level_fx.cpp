/*
 * Works out which effect sprites a level shows and where, then blits them with the level's
 * palette. LevelFx::sprites gathers the smoke puffs, warp puff and marker into one list, which the
 * draw overloads blit in order. step_marker moves the marker between draws. Bubbles take their own
 * path: lerp_fluid_bubbles blends their positions, and the drawing code pairs those with the
 * bubbles by index.
 */
#include "presentation/level/level_fx.h"

#include <cmath>

#include "presentation/render/sprite_blit.h"

namespace quorlix::presentation {

std::vector<FxSprite> tail_puffs(int n) {
    std::vector<FxSprite> puffs;
    if (n <= 0) return puffs;
    // The puff count grows with n: 1 to 12 gives one, 13 to 24 two and 25 to 36 three, as 3 * 25 /
    // 37 + 1 = 3.
    const int count = 3 * n / 37 + 1;
    for (int j = 0; j < count && j < static_cast<int>(kTailX.size()); ++j) {
        // Mixing j and n gives a row from 173 to 180 that looks random, yet stays the same when
        // the same count is redrawn.
        const std::uint32_t mix =
            (static_cast<std::uint32_t>(j) * 489913U) ^ (static_cast<std::uint32_t>(n) * 489905U);
        const int y = 173 + static_cast<int>((mix >> 16) & 7U);
        puffs.push_back({kPuffSprite + ((n / 2 + j) % 2),
                         static_cast<float>(kTailX[static_cast<std::size_t>(j)]), static_cast<float>(y)});
    }
    return puffs;
}

int warp_puff_sprite(std::int32_t vanish, std::int32_t appear) {
    int frame = -1;
    // Vanish 1 to 9 steps through 85, 86 and 87, three counts each; appear is reversed, 12 giving
    // 85 and 4 giving 87. A vanish of 10 or more shows nothing, whatever appear holds.
    if (vanish >= 1) {
        if (vanish <= 9) frame = vanish - 1;
    } else if (appear >= 4 && appear <= 12) {
        frame = 12 - appear;
    }
    return frame < 0 ? -1 : kPuffSprite + frame / 3;
}

std::vector<FxSprite> LevelFx::sprites(const core::SystemsState& state,
                                       std::span<const formats::Sprite> sheet) const {
    const auto holds = [&](int sprite) {
        return sprite >= 0 && static_cast<std::size_t>(sprite) < sheet.size();
    };
    std::vector<FxSprite> out;
    for (const FxSprite& puff : tail_puffs(tail)) {
        if (holds(puff.sprite)) out.push_back(puff);
    }
    if (const int puff = warp_puff_sprite(state.vanish_timer, state.appear_timer); holds(puff)) {
        const formats::Sprite& sprite = sheet[static_cast<std::size_t>(puff)];
        // Centres the puff in a 32-pixel width and puts its bottom edge at effect_y + 30, so puffs
        // of different heights share one base line.
        const int x = state.effect_x + (32 - static_cast<int>(sprite.width)) / 2;
        const int y = state.effect_y - static_cast<int>(sprite.height) + 30;
        out.push_back({puff, static_cast<float>(x), static_cast<float>(y)});
    }
    if (rising && holds(kMarkerSprite)) {
        const float y = static_cast<float>(rising_prev_y) + static_cast<float>(rising_y - rising_prev_y) * t;
        out.push_back({kMarkerSprite, static_cast<float>(rising_x), y});
    }
    return out;
}

void LevelFx::draw(RenderTarget& target, const core::SystemsState& state,
                   const LevelRenderAssets& assets) const {
    for (const FxSprite& fx : sprites(state, assets.object_sprites)) {
        blit_sprite(target, assets.object_sprites[static_cast<std::size_t>(fx.sprite)], assets.palette, fx.x,
                    fx.y, false);
    }
}

void LevelFx::draw(RenderTarget& target, const Loaded& level) const {
    draw(target, level.state(), level.assets);
}

void LevelFx::step_marker(const core::SystemsState& state) {
    if (rising) {
        // The test uses the height before this step, so a marker at -72 still moves to -80 and
        // ends on the next call.
        const int before = rising_y;
        rising_prev_y = rising_y;
        rising_y -= 8;
        if (before < -72 || state.screen != rising_screen) rising = false;
    }
    // Quirk: the marker is the glider sprite; on level 1 the player still hangs under its glider.
    const bool cond = state.level == 1 && state.gliding != 0;
    // Starts only on the tick the condition turns false. Setting both heights alike keeps the
    // first blend from sliding in from an older marker.
    if (state.enhanced != 0 && state.death_phase == 0 && rising_cond && !cond) {
        rising = true;
        rising_x = state.x;
        rising_y = rising_prev_y = state.y - 30;
        rising_screen = state.screen;
    }
    // Stored even when no marker may start, so an exit during a death phase does not raise one
    // later.
    rising_cond = cond;
}

std::vector<BubblePos> lerp_fluid_bubbles(const systems::FluidBubbleSystem& bubbles, float t) {
    std::vector<BubblePos> shown;
    shown.reserve(bubbles.bubbles.size());
    for (const systems::FluidBubble& b : bubbles.bubbles) {
        const float dx = b.x - b.prev_x;
        const float dy = b.y - b.prev_y;
        // A not-a-number difference fails both tests and stays where it is.
        if (std::fabs(dx) <= 16.0F && std::fabs(dy) <= 16.0F) {
            shown.push_back({b.prev_x + dx * t, b.prev_y + dy * t});
        } else {
            shown.push_back({b.x, b.y});
        }
    }
    return shown;
}

void draw_fluid_bubbles(RenderTarget& target, const std::vector<systems::FluidBubble>& bubbles,
                        const LevelRenderAssets& assets, bool wide, const std::vector<BubblePos>* shown) {
    const std::vector<formats::Sprite>& tiles = assets.tile_sprites;
    const bool between = shown != nullptr && shown->size() == bubbles.size();
    for (std::size_t i = 0; i < bubbles.size(); ++i) {
        const systems::FluidBubble& b = bubbles[i];
        if (b.sprite < 0 || static_cast<std::size_t>(b.sprite) >= tiles.size()) continue;
        const float x = between ? (*shown)[i].x : b.x;
        const float y = between ? (*shown)[i].y : b.y;
        const formats::Sprite& sprite = tiles[static_cast<std::size_t>(b.sprite)];
        blit_sprite_keyed(target, sprite, assets.palette, x, y);
        if (wide && y < 168.0F) {
            // Reflects x at the picture's side edges: column 0 goes to -1, column 319 to 320.
            blit_sprite_keyed(target, sprite, assets.palette, -1.0F - x, y);
            blit_sprite_keyed(target, sprite, assets.palette, 639.0F - x, y);
        }
    }
}

BackgroundHook make_bubble_hook(const Loaded& level, bool wide, const std::vector<BubblePos>* shown) {
    // The hook keeps a reference to level and the bare shown pointer, so both must outlive it; the
    // bubbles are looked up at each call.
    return [&level, wide, shown](RenderTarget& target) {
        draw_fluid_bubbles(target, level.run.bubbles().bubbles, level.assets, wide, shown);
    };
}

}  // namespace quorlix::presentation
