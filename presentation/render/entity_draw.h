// Everything of a platform screen that moves or changes over the static
// background: the bound screen's entities, the screen-wide extras kept in the
// game state (secret-room sign, classic food sign, flying hazard, fireball,
// score popups, lost and released glider) and, when asked, the player with
// its hurt overlay and its swing. Drawn into a render target after the
// background, so the classic and the HD look share it.
#pragma once

#include "core/state.h"
#include "presentation/render/frame.h"
#include "presentation/render/level_render_assets.h"

namespace quorlix::presentation {

// Draws in the game's order. With the player, the target's clip pair becomes
// its player clip pair and stays so. The pass ends before the player's sprite
// exactly when systems::drawing_reaches_weapon_step says so; the turn counts
// the swing down by the same question.
void draw_entities(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets,
                   bool with_player);

// Copies of the lava bubbles (type 35) 128 pixels to the left and/or right,
// for widescreen margins that show no neighbouring screen.
void draw_mirrored_lava_bubbles(RenderTarget& target, const core::SystemsState& state,
                                const LevelRenderAssets& assets, bool left, bool right);

}  // namespace quorlix::presentation
