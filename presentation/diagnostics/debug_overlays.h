// The developer overlays drawn over a level frame: the collision map
// (`--debug-collision`), entity boxes (`--debug-entities`) and the
// performance figures (`--debug-perf`).
#pragma once

#include <vector>

#include "core/state.h"
#include "formats/mat.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

void draw_debug_collision(FrameBuffer& frame, const core::SystemsState& state, int scale);
void draw_debug_entities(FrameBuffer& frame, const core::SystemsState& state,
                         const std::vector<formats::Sprite>& object_sprites, int scale);
// The figures line in palette colour 15 at the game picture's bottom left,
// laid out in game pixels and drawn with each glyph pixel as a scale-sized
// block; the game picture starts `x_offset` output pixels from the frame's
// left (a wide canvas's margin).
void draw_debug_perf(FrameBuffer& frame, const std::vector<formats::Sprite>& font,
                     const std::vector<formats::Rgb>& palette, double fps, double work_ms, int scale,
                     int x_offset = 0);
// The first game row the figures line may cover (it stands on row 197).
int debug_perf_top(const std::vector<formats::Sprite>& font);

}  // namespace quorlix::presentation
