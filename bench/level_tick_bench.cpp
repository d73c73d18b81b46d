// The CPU time of one game tick of the real platform level loop, headless on
// SDL's software renderer (dummy video driver, no audio device, no waits),
// over a fixed replay: the synthetic folder's level 1 walk. Classic, and the
// enhanced look with the "xbrz" and "omniscale" profiles at 2x, 4x and 6x
// with smooth sub-frames for a 60 Hz display (four per tick), on a window of
// the picture's size (4:3 aspect setting "keep") and on a 2560x1080 window
// with the aspect "widescreen" (a canvas of 474 game pixels, the
// neighbouring screens in the margins). Omniscale at 4x widescreen is the
// "hd" profile.
//
// The process's CPU time (worker threads included) of a run of N ticks less
// that of a run of one tick gives the time per tick, and a quarter of it the
// time per sub-frame; "core_pct" is the tick's time as a share of one core
// at the game's pace (one tick every 54.93 ms); "peak_rss_mb" is the
// process's peak resident memory so far (run one case alone to read its own).
// Goals: classic under 2 %; enhanced 6x at most 12 % (4:3) and 20 %
// (widescreen); the hd profile at most 10 %.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/rng.h"
#include "presentation/play/game_sequence.h"
#include "presentation/ui/pipeline.h"
#include "presentation/play/platform_level.h"
#include "presentation/render/smooth_present.h"
#include "presentation/render/window.h"
#include "presentation/base/unthrottled.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace quorlix::presentation;

constexpr double kTickMs = 65536.0 * 1000.0 / 1193182.0;
constexpr int kTicks = 400;
constexpr int kSubframes = 4;
constexpr const char* kProfiles[] = {"native", "xbrz", "omniscale"};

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
double run_level(GameOptions options, int scale, int ticks, bool wide) {
    options.dev.play.smooth_frames = ticks;
    WindowSpec spec;
    spec.width = wide ? 2560 : 320 * scale;
    spec.height = wide ? 1080 : 200 * scale;
    spec.software = true;
    spec.window_width = spec.width;
    spec.window_height = spec.height;
    ScaledWindow window = create_scaled_window(spec);
    std::unique_ptr<SdlAudio> audio;
    // The run's backgrounds, kept across the timed runs as a session keeps them.
    static BgCaches backgrounds;
    Pipeline pipe{&window, &audio, {}};
    pipe.backgrounds = &backgrounds;
    CarriedState carried;
    quorlix::core::reset_global_rng();
    const double start = cpu_ms();
    run_platform_level(options, 1, 1, carried, pipe, std::nullopt);
    const double spent = cpu_ms() - start;
    if (window.renderer != nullptr) SDL_DestroyRenderer(window.renderer);
    if (window.window != nullptr) SDL_DestroyWindow(window.window);
    return spent;
}

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Arguments: scale, widescreen (0 or 1), profile (0 classic, 1 xbrz, 2 omniscale).
void BM_LevelTick(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const bool wide = state.range(1) != 0;
    const std::string profile = kProfiles[state.range(2)];
    const bool enhanced = profile != "native";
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
    options.enhanced = enhanced;
    options.hd_profile = profile;
    options.render_scale = scale;
    options.smooth_motion = enhanced;
    if (wide) options.aspect = "widescreen";
    smooth_present_config().subframes = kSubframes;  // a 60 Hz display
    double per_tick = 0.0;
    for (auto _ : state) {
        const double one = run_level(options, scale, 1, wide);
        const double many = run_level(options, scale, kTicks, wide);
        per_tick = (many - one) / (kTicks - 1);
        state.SetIterationTime(per_tick / 1000.0);
    }
    state.counters["cpu_ms_per_tick"] = per_tick;
    if (enhanced) state.counters["cpu_ms_per_subframe"] = per_tick / kSubframes;
    state.counters["core_pct"] = per_tick / kTickMs * 100.0;
    state.counters["peak_rss_mb"] = peak_rss_mb();
    state.SetLabel(enhanced ? "enhanced " + profile + " x" + std::to_string(scale) + ", 4 sub-frames" +
                                  (wide ? ", widescreen 2560x1080" : ", 4:3")
                            : "classic");
    SDL_Quit();
}
BENCHMARK(BM_LevelTick)
    ->ArgNames({"scale", "wide", "profile"})
    ->Args({1, 0, 0})
    ->ArgsProduct({{2, 4, 6}, {0, 1}, {1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
