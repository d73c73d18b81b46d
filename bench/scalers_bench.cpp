// Upscale speed on a whole 320x200 frame for every HD profile at the factors
// 2 to 6, on one thread and on a two-thread pool, and the incremental upscaler
// when one 16x16 sprite moved. Goals on a 2-core machine: nearest and the
// two-pass Scale2x, Eagle and MMPX under 4 ms at factor 4; OmniScale within 8
// times nearest at factor 2 and within 4 times at factor 6 on two threads;
// the incremental frame under a tenth of the whole upscale (its "share_pct"
// counter) for every profile on one thread and on two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "enhance/partial_upscale.h"
#include "enhance/row_pool.h"
#include "enhance/upscale.h"

namespace {

using quorlix::enhance::Rgba;

constexpr int kW = 320;
constexpr int kH = 200;
const char* const kProfiles[] = {"native", "retro", "smooth", "eagle", "xbrz", "mmpx", "omniscale"};

// A game-like frame: flat runs of a few colours with edges and diagonals, and
// a 16x16 sprite at (sx, sy).
Rgba frame(int sx, int sy) {
    Rgba pic(static_cast<std::size_t>(kW) * kH * 4U);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int c = ((x / 16) + (y / 10) + ((x + 2 * y) % 23 == 0 ? 1 : 0)) % 5;
            std::uint8_t* p = &pic[(static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4U];
            p[0] = static_cast<std::uint8_t>(40 * c);
            p[1] = static_cast<std::uint8_t>(200 - 30 * c);
            p[2] = static_cast<std::uint8_t>(c == 3 ? 220 : 60);
            p[3] = 255;
        }
    }
    for (int y = sy; y < sy + 16; ++y) {
        for (int x = sx; x < sx + 16; ++x) {
            std::uint8_t* p = &pic[(static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)) * 4U];
            const bool edge = x == sx || y == sy || x == sx + 15 || y == sy + 15 || x - sx == y - sy;
            p[0] = edge ? 255 : 10;
            p[1] = edge ? 240 : 10;
            p[2] = 0;
        }
    }
    return pic;
}

void BM_UpscaleFrame(benchmark::State& state) {
    const char* profile = kProfiles[state.range(0)];
    const int factor = static_cast<int>(state.range(1));
    quorlix::enhance::ScopedRowPool pool(static_cast<int>(state.range(2)));
    const Rgba src = frame(100, 80);
    quorlix::enhance::UpscaleStats stats;
    for (auto _ : state) {
        Rgba out = quorlix::enhance::upscale_rgba(src, kW, kH, factor, profile, stats);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(profile);
}
BENCHMARK(BM_UpscaleFrame)
    ->ArgNames({"profile", "factor", "threads"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {2, 3, 4, 5, 6}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Each iteration moves the sprite by one pixel and upscales the new frame.
// Afterwards the whole frame is upscaled a few times on the same pool, so the
// share of the incremental frame in a whole upscale comes from timings taken
// under the same conditions.
void BM_IncrementalSpriteMoved(benchmark::State& state) {
    const char* profile = kProfiles[state.range(0)];
    const int factor = static_cast<int>(state.range(1));
    quorlix::enhance::ScopedRowPool pool(static_cast<int>(state.range(2)));
    const Rgba frames[2] = {frame(100, 80), frame(101, 80)};
    quorlix::enhance::UpscaleStats stats;
    quorlix::enhance::IncrementalUpscaler up;
    up.upscale(frames[0], kW, kH, factor, profile, stats);
    std::size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Rgba& out = up.upscale(frames[++i % 2], kW, kH, factor, profile, stats);
        benchmark::DoNotOptimize(out.data());
    }
    const double incremental_ms =
        elapsed_ms(start) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    std::vector<double> full;
    for (int k = 0; k < 5; ++k) {
        const auto t = std::chrono::steady_clock::now();
        Rgba out = quorlix::enhance::upscale_rgba(frames[0], kW, kH, factor, profile, stats);
        benchmark::DoNotOptimize(out.data());
        full.push_back(elapsed_ms(t));
    }
    std::nth_element(full.begin(), full.begin() + 2, full.end());
    state.counters["full_ms"] = full[2];
    state.counters["share_pct"] = 100.0 * incremental_ms / full[2];
    state.SetLabel(profile);
}
BENCHMARK(BM_IncrementalSpriteMoved)
    ->ArgNames({"profile", "factor", "threads"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {2, 4}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
