// The CPU time of one game tick of the real platform level loop, headless on
// SDL's software renderer (dummy video driver, no audio device, no waits),
// over a fixed replay: the synthetic folder's level 1 walk. Classic, and the
// enhanced look with "xbrz" at 2x, 4x and 6x with smooth sub-frames for a
// 60 Hz display (four per tick).
//
// The process's CPU time (worker threads included) of a run of N ticks less
// that of a run of one tick gives the time per tick; "core_pct" is that time
// as a share of one core at the game's pace (one tick every 54.93 ms).
// Goals: classic under 2 %; enhanced 6x under 25 %.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/rng.h"
#include "presentation/level/game_sequence.h"
#include "presentation/level/pipeline.h"
#include "presentation/level/platform_level.h"
#include "presentation/level/smooth_present.h"
#include "presentation/render/window.h"
#include "presentation/unthrottled.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace quorlix::presentation;

constexpr double kTickMs = 65536.0 * 1000.0 / 1193182.0;
constexpr int kTicks = 400;

const std::filesystem::path& game_folder() {
    static const quorlix::test::TempDir dir;
    static const bool written = [] {
        quorlix::test::write_fixture_game(dir.path());
        return true;
    }();
    (void)written;
    return dir.path();
}

double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// CPU milliseconds of one level run that stops after `ticks` game ticks.
double run_level(GameOptions options, int scale, int ticks) {
    setenv("QUORLIX_SMOOTH_FRAMES", std::to_string(ticks).c_str(), 1);
    WindowSpec spec;
    spec.width = 320 * scale;
    spec.height = 200 * scale;
    spec.software = true;
    spec.window_width = spec.width;
    spec.window_height = spec.height;
    ScaledWindow window = create_scaled_window(spec);
    std::unique_ptr<SdlAudio> audio;
    Pipeline pipe{&window, &audio, {}};
    CarriedState carried;
    std::optional<SaveState> loaded;
    int warp = 0;
    quorlix::core::reset_global_rng();
    const double start = cpu_ms();
    run_platform_level(options, 1, 1, carried, pipe, std::nullopt, loaded, warp);
    const double spent = cpu_ms() - start;
    if (window.renderer != nullptr) SDL_DestroyRenderer(window.renderer);
    if (window.window != nullptr) SDL_DestroyWindow(window.window);
    unsetenv("QUORLIX_SMOOTH_FRAMES");
    return spent;
}

void BM_LevelTick(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_unthrottled = true;
    if (!init_sdl_video(0)) {
        state.SkipWithError("no video");
        return;
    }
    GameOptions options;
    options.game_dir = game_folder().string();
    options.replay = std::string(QUORLIX_SOURCE_DIR) + "/tests/presentation/level/replays/level1_walk.jsonl";
    options.enhanced = scale > 1;
    options.hd_profile = scale > 1 ? "xbrz" : "native";
    options.render_scale = scale;
    options.smooth_motion = scale > 1;
    smooth_present_config().subframes = 4;  // a 60 Hz display
    double per_tick = 0.0;
    for (auto _ : state) {
        const double one = run_level(options, scale, 1);
        const double many = run_level(options, scale, kTicks);
        per_tick = (many - one) / (kTicks - 1);
        state.SetIterationTime(per_tick / 1000.0);
    }
    state.counters["cpu_ms_per_tick"] = per_tick;
    state.counters["core_pct"] = per_tick / kTickMs * 100.0;
    state.SetLabel(scale > 1 ? "enhanced xbrz x" + std::to_string(scale) + ", 4 sub-frames" : "classic");
    SDL_Quit();
}
BENCHMARK(BM_LevelTick)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
