// The level's own sprite effects that the simulation does not draw: the smoke
// tail after the level-3 trunk descent, the puff in which the player vanishes
// and reappears at a warp, and the rising marker of the enhanced look; and
// the secret rooms' fluid bubbles with their motion between ticks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/state.h"
#include "formats/mat.h"
#include "presentation/level/loaded.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/frame.h"
#include "presentation/render/level_render_assets.h"
#include "systems/bubbles.h"

namespace quorlix::presentation {

// One effect sprite to draw (object sheet index, game pixels).
struct FxSprite {
    int sprite = 0;
    float x = 0.0F;
    float y = 0.0F;

    bool operator==(const FxSprite&) const = default;
};

inline constexpr std::array<int, 3> kTailX = {65, 49, 95};
inline constexpr int kPuffSprite = 85;  // 85, 86, 87: small to large
inline constexpr int kMarkerSprite = 117;

// One bubble's drawn position.
struct BubblePos {
    float x = 0.0F;
    float y = 0.0F;
};

struct LevelFx {
    int tail = 0;  // smoke-tail countdown in ticks, 36 at most
    bool rising = false;
    bool rising_cond = false;
    int rising_x = 0;
    int rising_y = 0;
    int rising_prev_y = 0;
    int rising_screen = 0;
    float t = 1.0F;  // fraction of the tick being drawn
    // The secret room's bubbles as the current smooth sub-frame draws them;
    // empty between sub-frames.
    std::vector<BubblePos> shown_bubbles;

    // The sprites of the three effects in drawing order; sprites the sheet
    // does not hold are left out.
    std::vector<FxSprite> sprites(const core::SystemsState& state,
                                  std::span<const formats::Sprite> sheet) const;

    void draw(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets) const;
    void draw(RenderTarget& target, const Loaded& level) const;

    // Once per tick, after the simulation's tick: the marker rises 8 pixels,
    // and starts where the player left the special area.
    void step_marker(const core::SystemsState& state);
};

// The smoke puffs of tail countdown n (1 to 36).
std::vector<FxSprite> tail_puffs(int n);

// The warp puff's sprite for the vanish and appear counters, or -1 for none.
int warp_puff_sprite(std::int32_t vanish, std::int32_t appear);

// Every bubble's drawn position at previous + (current - previous) * t, or
// at its current one when it jumped more than 16 pixels on an axis.
std::vector<BubblePos> lerp_fluid_bubbles(const systems::FluidBubbleSystem& bubbles, float t);

// Draws `bubbles` with the tile set of `assets`; with `wide`, bubbles above
// row 168 are mirrored into the widescreen margins. While `shown` holds a
// position for every bubble (a smooth sub-frame's), they are drawn there
// instead of where the run keeps them.
void draw_fluid_bubbles(RenderTarget& target, const std::vector<systems::FluidBubble>& bubbles,
                        const LevelRenderAssets& assets, bool wide, const std::vector<BubblePos>* shown);

// The same as a background hook over the run's bubbles.
BackgroundHook make_bubble_hook(const Loaded& level, bool wide,
                                const std::vector<BubblePos>* shown = nullptr);

}  // namespace quorlix::presentation
