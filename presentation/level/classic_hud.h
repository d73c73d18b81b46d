// The game's own heads-up display along the top of a 320x200 picture: score,
// food bar, lives, level timer, the ENERGY: label with its bar, and the two
// level-start sprites, drawn with the level's bitmap font, object sheet and
// the bound screen's palette.
#pragma once

#include <vector>

#include "core/state.h"
#include "formats/mat.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// With `enhanced` (the vector HUD draws the figures) only the food value is
// kept in range and the level-start sprites are drawn. Nothing at all without
// a font. The turn keeps the food count in the bar's range (see
// systems::clamp_food_to_hud).
void draw_hud(FrameBuffer& frame, const core::SystemsState& state, const std::vector<formats::Sprite>& font,
              const std::vector<formats::Sprite>& object_sprites, const std::vector<formats::Rgb>& palette,
              bool enhanced);

}  // namespace quorlix::presentation
