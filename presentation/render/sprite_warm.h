// Warming the HD asset cache with a level's sprites before the first frame,
// so no sprite's first HD blit stalls play with an upscale. Every sprite is
// converted and upscaled plain and mirrored on short-lived worker threads;
// identical pictures are built once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <unordered_set>
#include <utility>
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

// The same warm for several sprite sets, run on a thread of its own from
// construction so that the caller can go on (a loading screen, say) while the
// pictures are built. It reads only its own copies of the sprites and palette
// and the keys the cache held at construction; the cache is changed only by
// `finish`, which waits for the thread and puts in what the warm of each set
// in turn would have added. Until then the cache's owner may use it freely.
// The row-worker pool's switch is left alone: the pool runs the rows of a
// second caller inline, with the same result.
class BackgroundSpriteWarm {
public:
    BackgroundSpriteWarm(std::vector<std::vector<formats::Sprite>> sets, std::vector<formats::Rgb> palette,
                         int scale, std::string profile, const enhance::HdAssetCache& cache);
    ~BackgroundSpriteWarm();
    BackgroundSpriteWarm(const BackgroundSpriteWarm&) = delete;
    BackgroundSpriteWarm& operator=(const BackgroundSpriteWarm&) = delete;

    // The number of entries added; an exception of a conversion or an
    // upscale is rethrown here, and the cache is then left as it was.
    std::size_t finish(enhance::HdAssetCache& cache);
    // Milliseconds the warm's thread took; read after `finish`.
    double thread_ms() const { return ms_; }

private:
    std::vector<std::vector<formats::Sprite>> sets_;
    std::vector<formats::Rgb> palette_;
    int scale_ = 1;
    std::string profile_;
    enhance::HdAssetCache builder_;  // the cache's settings, for the builds
    std::unordered_set<std::uint64_t> present_;
    std::vector<std::pair<std::uint64_t, enhance::HdAsset>> built_;
    double ms_ = 0.0;
    std::future<void> pending_;
};

// Calls fn once for every index 0 to n - 1, spread over `workers` threads
// (the caller included, in no fixed order), and returns when all calls have
// finished. The first exception thrown by fn is rethrown here once every
// thread has stopped; indices not yet started are then skipped. A worker
// thread that cannot be started leaves its share to the others.
void parallel_indices(std::size_t n, int workers, const std::function<void(std::size_t)>& fn);

}  // namespace quorlix::presentation
