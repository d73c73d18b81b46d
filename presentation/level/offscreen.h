// Work on screens other than the one shown: warming the upscaled static
// backgrounds of the neighbouring screens ahead of need, and filling the HD
// sprite cache of a level before its first frame.
#pragma once

#include <memory>
#include <string>

#include "presentation/level/loaded.h"
#include "presentation/render/bg_compose.h"

namespace quorlix::presentation {

// A warmer for the next neighbouring screen whose upscaled static background
// is not cached yet, or none.
std::unique_ptr<StaticBgWarmer> start_neighbour_bg_warm(const Loaded& level, int scale,
                                                        const std::string& profile);

// Upscales the level's sprites into its HD cache.
void warm_level_sprites(Loaded& level, int scale, const std::string& profile);

}  // namespace quorlix::presentation
