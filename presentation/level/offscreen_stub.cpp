// Stand-in until the off-screen composition of neighbouring screens is
// built: nothing is warmed ahead, so backgrounds and sprites are upscaled
// when they are first drawn.
#include "presentation/level/offscreen.h"

namespace quorlix::presentation {

std::unique_ptr<StaticBgWarmer> start_neighbour_bg_warm(const Loaded&, int, const std::string&) {
    return nullptr;
}

void warm_level_sprites(Loaded&, int, const std::string&) {}

}  // namespace quorlix::presentation
