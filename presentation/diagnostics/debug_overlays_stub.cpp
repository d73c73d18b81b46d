// Stand-in until the debug overlays are built: nothing is drawn.
#include "presentation/diagnostics/debug_overlays.h"

namespace quorlix::presentation {

void draw_debug_collision(FrameBuffer&, const core::SystemsState&, int) {}

void draw_debug_entities(FrameBuffer&, const core::SystemsState&, const std::vector<formats::Sprite>&, int) {}

void draw_debug_perf(FrameBuffer&, const std::vector<formats::Sprite>&, const std::vector<formats::Rgb>&,
                     double, double, int) {}

}  // namespace quorlix::presentation
