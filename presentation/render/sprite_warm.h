// Warming the HD asset cache with a level's sprites before the first frame,
// so no sprite's first HD blit stalls play with an upscale. Every sprite is
// converted and upscaled plain and mirrored on short-lived worker threads;
// identical pictures are built once.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "enhance/hd_asset_cache.h"
#include "formats/mat.h"
#include "presentation/render/sprite_blit.h"

namespace quorlix::presentation {

// Upscales every non-empty sprite, plain and mirrored, by `scale` with the
// profile and puts each new picture into `cache.assets` under the content key
// the blitter computes (the source keys are left to the first blits).
// Returns the number of entries added; 0 below scale 2. The row-worker pool
// is switched off meanwhile and back to its previous state afterwards. An
// exception from a conversion or an upscale reaches the caller after every
// worker has stopped, and the cache is then left as it was.
std::size_t warm_hd_sprite_cache(enhance::HdAssetCache& cache, const std::vector<formats::Sprite>& sprites,
                                 Palette palette, int scale, const std::string& profile);

// Calls fn once for every index 0 to n - 1, spread over `workers` threads
// (the caller included, in no fixed order), and returns when all calls have
// finished. The first exception thrown by fn is rethrown here once every
// thread has stopped; indices not yet started are then skipped. A worker
// thread that cannot be started leaves its share to the others.
void parallel_indices(std::size_t n, int workers, const std::function<void(std::size_t)>& fn);

}  // namespace quorlix::presentation
