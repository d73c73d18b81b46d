/*
 * Upscales sprites, plain and mirrored, before they are first drawn. build_sprite_pictures does
 * the work for one set: a parallel pass converts the sprites and computes content keys, a
 * single-threaded step picks the keys still to be built, and a second parallel pass builds them.
 * insert_built then moves the results into the cache from one thread. warm_hd_sprite_cache runs
 * both in one call; BackgroundSpriteWarm builds on its own thread when it can get one, and changes
 * the cache only in `finish`.
 */
#include "presentation/render/sprite_warm.h"

#include <atomic>
#include <chrono>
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
    // The old state is read before the switch goes off, and the destructor restores it even when
    // an upscale throws.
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
    // Zero or negative worker counts also end up here; an exception then leaves at once from the
    // failing index.
    if (workers < 2 || n == 1) {
        for (std::size_t i = 0; i < n; ++i) fn(i);
        return;
    }
    // Each fetch_add hands an index to exactly one thread. With n = 3 and two threads the counter
    // can end at 5, because each thread stops on a fetch past the end.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex error_mutex;
    std::exception_ptr error;
    const auto share = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= n || failed.load()) return;
            // An exception leaving a thread's function would end the program, so it is stored and
            // carried to the caller.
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
    // The caller is one of the workers, hence one thread less. The reserved room means no
    // reallocation can fail while joinable threads exist.
    threads.reserve(static_cast<std::size_t>(workers - 1));
    for (int t = 1; t < workers; ++t) {
        try {
            threads.emplace_back(share);
        } catch (const std::system_error&) {
            break;  // the threads already running and the caller share the rest
        }
    }
    share();
    // Joining comes before the rethrow because the threads use this function's locals by
    // reference.
    for (std::thread& t : threads) t.join();
    if (error) std::rethrow_exception(error);
}

namespace {

using Built = std::vector<std::pair<std::uint64_t, enhance::HdAsset>>;

// The pictures of `sprites` not in `skip` and not chosen before, built by
// `builder` over `workers` threads in job order; `chosen` gains their keys.
Built build_sprite_pictures(const enhance::HdAssetCache& builder, const std::vector<formats::Sprite>& sprites,
                            Palette palette, int scale, const std::string& profile, int workers,
                            const std::function<bool(std::uint64_t)>& skip,
                            std::unordered_set<std::uint64_t>& chosen) {
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        if (sprites[i].width == 0 || sprites[i].height == 0) continue;
        jobs.push_back({i, false});
        jobs.push_back({i, true});
    }
    if (jobs.empty()) return {};

    std::vector<Source> sources(jobs.size());
    // Each call writes only its own slot of a vector already at full size, so no lock is needed.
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
    // This loop stays on one thread because `chosen` has no lock, and going in job order makes the
    // choice independent of thread timing. For keys A, A, B, B with B skipped, only job 0 is
    // selected.
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (skip(sources[k].key) || !chosen.insert(sources[k].key).second) continue;
        selected.push_back(k);
    }

    Built built(selected.size());
    // Size, scale, profile and flag must match those given to hd_asset_key above, or a picture
    // would be stored under the wrong key.
    parallel_indices(selected.size(), workers, [&](std::size_t j) {
        const Source& s = sources[selected[j]];
        built[j] = {s.key, builder.build_with_key(s.key, s.rgba, s.width, s.height, scale, profile, true)};
    });
    return built;
}

// try_emplace keeps an entry that already exists, so only new keys count. The assets are moved out
// of `built`.
std::size_t insert_built(enhance::HdAssetCache& cache, Built& built) {
    const std::size_t before = cache.assets.size();
    for (auto& [key, asset] : built) cache.assets.try_emplace(key, std::move(asset));
    return cache.assets.size() - before;
}

}  // namespace

std::size_t warm_hd_sprite_cache(enhance::HdAssetCache& cache, const std::vector<formats::Sprite>& sprites,
                                 Palette palette, int scale, const std::string& profile) {
    if (scale < 2) return 0;
    // The count must be read before the guard below switches the pool off, otherwise it would
    // always be 1.
    const int workers = enhance::parallel_rows_enabled() ? enhance::upscale_thread_count() : 1;
    const RowPoolOff pool_off;
    std::unordered_set<std::uint64_t> chosen;
    Built built = build_sprite_pictures(
        cache, sprites, palette, scale, profile, workers,
        [&cache](std::uint64_t key) { return cache.assets.contains(key); }, chosen);
    return insert_built(cache, built);
}

BackgroundSpriteWarm::BackgroundSpriteWarm(std::vector<std::vector<formats::Sprite>> sets,
                                           std::vector<formats::Rgb> palette, int scale, std::string profile,
                                           const enhance::HdAssetCache& cache)
    : sets_(std::move(sets)), palette_(std::move(palette)), scale_(scale), profile_(std::move(profile)) {
    // Keys and settings are copied before the thread starts, so the thread never looks into
    // `cache` itself.
    for (const auto& entry : cache.assets) present_.insert(entry.first);
    builder_.disk_dir = cache.disk_dir;
    builder_.disk_on = cache.disk_on;
    builder_.stats = cache.stats;
    const auto run = [this] {
        if (scale_ < 2) return;
        const auto started = std::chrono::steady_clock::now();
        // The pool stays as it is: its owner may upscale meanwhile, and the
        // pool runs a second caller's rows inline.
        const int workers = enhance::parallel_rows_enabled() ? enhance::upscale_thread_count() : 1;
        // One `chosen` serves all sets, so a picture found in two sets is built only for the
        // first.
        std::unordered_set<std::uint64_t> chosen;
        const auto skip = [this](std::uint64_t key) { return present_.contains(key); };
        for (const std::vector<formats::Sprite>& sprites : sets_) {
            Built set =
                build_sprite_pictures(builder_, sprites, palette_, scale_, profile_, workers, skip, chosen);
            for (auto& entry : set) built_.push_back(std::move(entry));
        }
        ms_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    };
    try {
        pending_ = std::async(std::launch::async, run);
    } catch (const std::system_error&) {
        run();  // no thread: warmed here and now
    }
}

// `wait`, unlike `get`, does not rethrow a stored exception, which must not leave a destructor.
// The thread works on the members through `this`, so they have to outlive it.
BackgroundSpriteWarm::~BackgroundSpriteWarm() {
    // Waits for the thread, whose work is then dropped.
    if (pending_.valid()) pending_.wait();
}

std::size_t BackgroundSpriteWarm::finish(enhance::HdAssetCache& cache) {
    // `get` rethrows a failed warm before the cache is touched and makes the thread's results
    // visible here. It also leaves `pending_` invalid, so the destructor has nothing to wait for.
    if (pending_.valid()) pending_.get();
    return insert_built(cache, built_);
}

}  // namespace quorlix::presentation
