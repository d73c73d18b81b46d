#include "presentation/render/sprite_warm.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "enhance/row_pool.h"

namespace quorlix::presentation {

namespace {

struct Job {
    std::size_t sprite = 0;
    bool mirror = false;
};

struct Source {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    std::uint64_t key = 0;
};

// The row-worker pool has one job slot for all callers, so the warm's own
// upscales run single-threaded, each on its warm worker.
class RowPoolOff {
public:
    RowPoolOff() : previous_(enhance::parallel_rows_enabled()) { enhance::set_parallel_rows_enabled(false); }
    ~RowPoolOff() { enhance::set_parallel_rows_enabled(previous_); }
    RowPoolOff(const RowPoolOff&) = delete;
    RowPoolOff& operator=(const RowPoolOff&) = delete;

private:
    bool previous_;
};

}  // namespace

void parallel_indices(std::size_t n, int workers, const std::function<void(std::size_t)>& fn) {
    if (n == 0) return;
    if (workers < 2 || n == 1) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex error_mutex;
    std::exception_ptr error;
    const auto share = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= n || failed.load()) return;
            try {
                fn(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(error_mutex);
                if (!error) error = std::current_exception();
                failed.store(true);
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers - 1));
    for (int t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(share);
        } catch (const std::system_error&) {
            break;  // the threads already running and the caller share the rest
        }
    }
    share();
    for (std::thread& t : threads) t.join();
    if (error) std::rethrow_exception(error);
}

std::size_t warm_hd_sprite_cache(enhance::HdAssetCache& cache, const std::vector<formats::Sprite>& sprites,
                                 Palette palette, int scale, const std::string& profile) {
    if (scale < 2) return 0;
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].width == 0 || sprites[i].height == 0) continue;
        jobs.push_back({i, false});
        jobs.push_back({i, true});
    }
    if (jobs.empty()) return 0;

    const int workers = enhance::parallel_rows_enabled() ? enhance::upscale_thread_count() : 1;
    const RowPoolOff pool_off;
    const std::size_t before = cache.assets.size();

    std::vector<Source> sources(jobs.size());
    parallel_indices(jobs.size(), workers, [&](std::size_t k) {
        const formats::Sprite& sprite = sprites[jobs[k].sprite];
        Source& s = sources[k];
        s.rgba = sprite_to_rgba(sprite, palette, jobs[k].mirror);
        s.width = sprite.width;
        s.height = sprite.height;
        s.key = enhance::hd_asset_key(s.rgba, s.width, s.height, scale, profile, true);
    });

    // The first job with a given picture wins; a symmetric sprite's mirrored
    // job and repeated sprites add no build.
    std::vector<std::size_t> selected;
    std::unordered_set<std::uint64_t> chosen;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (cache.assets.contains(sources[k].key) || !chosen.insert(sources[k].key).second) continue;
        selected.push_back(k);
    }

    std::vector<enhance::HdAsset> built(selected.size());
    parallel_indices(selected.size(), workers, [&](std::size_t j) {
        const Source& s = sources[selected[j]];
        built[j] = cache.build_with_key(s.key, s.rgba, s.width, s.height, scale, profile, true);
    });
    for (std::size_t j = 0; j < selected.size(); ++j) {
        cache.assets.try_emplace(sources[selected[j]].key, std::move(built[j]));
    }
    return cache.assets.size() - before;
}

}  // namespace quorlix::presentation
