// Composing a busy level screen of the synthetic game folder (background,
// tiles, a dozen monsters, popups, the flying hazard, the swinging player):
// natively, and at HD scales 2, 4 and 6 with the "xbrz" profile once the
// sprite and background caches are warm. Next to the whole HD composition,
// the dirty-frame composer's incremental path with one sprite moved.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "enhance/hd_asset_cache.h"
#include "presentation/render/bg_compose.h"
#include "presentation/render/dirty_frame.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/sprite_warm.h"
#include "tests/presentation/render/fixture_screen.h"

namespace {

using namespace quorlix::presentation;

const std::string kProfile = "xbrz";

test_render::FixtureScreen busy_screen() {
    test_render::FixtureScreen screen = test_render::fixture_screen();
    quorlix::core::SystemsState& s = screen.state;
    const std::vector<quorlix::core::Entity> spawned = s.entities;
    for (int i = 0; i < 12; ++i) {
        for (quorlix::core::Entity e : spawned) {
            e.x = 10 + 25 * i;
            e.y -= 12 * (i % 4);
            e.active = 1;
            e.visible = 1;
            e.mirror = static_cast<std::uint8_t>(i % 2);
            s.entities.push_back(e);
        }
    }
    for (std::size_t p = 0; p < s.score_popups.size(); ++p) {
        s.score_popups[p] = {10, 20 + 28 * static_cast<int>(p), 30, 33 + static_cast<int>(p % 5), 0, 0, {},
                             1};
    }
    s.hazard_dir = 1;
    s.hazard_x = 200;
    s.hazard_y = 60;
    s.attack_phase = 2;
    return screen;
}

// The backgrounds a run keeps, shared by every benchmark here as by a session.
BgCaches& run_caches() {
    static BgCaches caches;
    return caches;
}

RenderTarget hd_target(std::uint8_t* pixels, int scale, quorlix::enhance::HdAssetCache& cache) {
    RenderTarget t;
    t.pixels = pixels;
    t.width = 320 * scale;
    t.height = 200 * scale;
    t.scale = scale;
    t.cache = &cache;
    t.scaler = &kProfile;
    t.backgrounds = &run_caches();
    return t;
}

void warm(test_render::FixtureScreen& screen, quorlix::enhance::HdAssetCache& cache, int scale) {
    warm_hd_sprite_cache(cache, screen.assets.tile_sprites, screen.assets.palette, scale, kProfile);
    warm_hd_sprite_cache(cache, screen.assets.object_sprites, screen.assets.palette, scale, kProfile);
    FrameBuffer frame = make_frame(320 * scale, 200 * scale);
    RenderTarget t = hd_target(frame.pixels.data(), scale, cache);
    draw_background(t, screen.state, screen.assets, {});
    draw_entities(t, screen.state, screen.assets, true);
}

void BM_ComposeNative(benchmark::State& state) {
    test_render::FixtureScreen screen = busy_screen();
    FrameBuffer frame = make_frame(320, 200);
    for (auto _ : state) {
        RenderTarget t = target_over(frame);
        draw_background(t, screen.state, screen.assets, {});
        draw_entities(t, screen.state, screen.assets, true);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_ComposeNative)->Unit(benchmark::kMillisecond);

// The whole HD frame: the cached static background copied, every sprite blitted.
void BM_ComposeHd(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    test_render::FixtureScreen screen = busy_screen();
    quorlix::enhance::UpscaleStats stats;
    quorlix::enhance::HdAssetCache cache;
    cache.stats = &stats;
    warm(screen, cache, scale);
    FrameBuffer frame = make_frame(320 * scale, 200 * scale);
    for (auto _ : state) {
        RenderTarget t = hd_target(frame.pixels.data(), scale, cache);
        draw_background(t, screen.state, screen.assets, {});
        draw_entities(t, screen.state, screen.assets, true);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_ComposeHd)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

// The dirty-frame composer over the static background: one monster moves a
// pixel each frame; incremental (range 1 = 1) or forced whole (0).
void BM_DirtyFrameOneSpriteMoved(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const bool incremental = state.range(1) != 0;
    test_render::FixtureScreen screen = busy_screen();
    quorlix::enhance::UpscaleStats stats;
    quorlix::enhance::HdAssetCache cache;
    cache.stats = &stats;
    warm(screen, cache, scale);
    const std::uint64_t key = static_bg_key(screen.state, screen.assets, scale, kProfile);
    const quorlix::enhance::Rgba background = run_caches().statics.front().pixels;
    quorlix::core::SystemsState& s = screen.state;
    const auto make = [&](std::uint8_t* pixels) { return hd_target(pixels, scale, cache); };
    const auto draw = [&](RenderTarget& t) { draw_entities(t, s, screen.assets, true); };
    DirtyFrame frame;
    frame.compose({background, key, 320 * scale, 200 * scale}, make, draw, {}, true, nullptr);
    int step = 0;
    for (auto _ : state) {
        s.entities.back().x = 100 + (step++ % 2);
        const auto* region =
            frame.compose({background, key, 320 * scale, 200 * scale}, make, draw, {}, incremental, nullptr);
        benchmark::DoNotOptimize(region);
    }
    state.SetLabel(incremental ? "incremental" : "whole");
}
BENCHMARK(BM_DirtyFrameOneSpriteMoved)
    ->Args({2, 1})
    ->Args({2, 0})
    ->Args({4, 1})
    ->Args({4, 0})
    ->Args({6, 1})
    ->Args({6, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
