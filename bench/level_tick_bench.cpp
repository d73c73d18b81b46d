// The CPU time of one game tick of the real platform level loop, headless on
// SDL's software renderer (dummy video driver, no audio device, no waits),
// over a fixed replay: the synthetic folder's level 1 walk. Classic, and the
// enhanced look with the "xbrz" and "omniscale" profiles at 2x, 4x and 6x
// with smooth sub-frames for a 60 Hz display (four per tick), on a 4:3
// window as a player has it (320x240 times the scale, aspect "4:3": the
// 200-row picture stretched to 240 rows at every present) and on a 2560x1080
// window with the aspect "widescreen" (a canvas of 474 game pixels, the
// neighbouring screens in the margins). Omniscale at 4x widescreen is the
// "hd" profile.
//
// Every measured run is a process of its own (the benchmark runs itself
// with "--run-case"), so no cache and no memory is carried from one run into
// the next. The CPU time (worker threads included) of a run of N ticks less
// that of a run of one tick gives the time per tick, and a quarter of it the
// time per sub-frame; "core_pct" is the tick's time as a share of one core
// at the game's pace (one tick every 54.93 ms); "peak_rss_mb" is the peak
// resident memory of the N-tick run's process (no audio device is opened, so
// no SoundFont is loaded). Goals: classic under 2 %; enhanced 6x at most 12 %
// (4:3) and 20 % (widescreen); the hd profile at most 10 %.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/base/picture_memory.h"
#include "presentation/input/input_devices.h"
#include "presentation/play/game_sequence.h"
#include "presentation/play/platform_level.h"
#include "presentation/render/smooth_present.h"
#include "presentation/render/window.h"
#include "tests/presentation/play/fake_session.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_dir.h"

extern char** environ;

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

struct Case {
    int scale = 1;
    bool wide = false;
    std::string profile = "native";
};

// CPU milliseconds of one level run that stops after `ticks` game ticks, in
// this process.
double run_level(const Case& c, const std::string& game_dir, int ticks) {
    const bool enhanced = c.profile != "native";
    GameOptions options;
    options.game_dir = game_dir;
    options.replay = std::string(QUORLIX_SOURCE_DIR) + "/tests/presentation/level/replays/level1_walk.jsonl";
    options.enhanced = enhanced;
    options.hd_profile = c.profile;
    options.render_scale = c.scale;
    options.smooth_motion = enhanced;
    options.aspect = c.wide ? "widescreen" : (enhanced ? "4:3" : "keep");
    options.dev.play.smooth_frames = ticks;
    options.unthrottled = true;
    WindowSpec spec;
    spec.width = 320 * c.scale;
    spec.height = 200 * c.scale;
    spec.software = true;
    spec.aspect = options.aspect;
    spec.window_width = c.wide ? 2560 : 320 * c.scale;
    spec.window_height = c.wide ? 1080 : (enhanced ? 240 : 200) * c.scale;
    ScaledWindow window = create_scaled_window(spec);
    std::unique_ptr<SdlAudio> audio;
    BgCaches backgrounds;
    RenderServices services;
    services.smooth.subframes = kSubframes;  // a 60 Hz display
    FakeSession pipe{window, audio, services, &backgrounds};
    CarriedState carried;
    InputDevices input;
    const double start = cpu_ms();
    run_platform_level(options, 1, 1, carried, pipe, input, std::nullopt);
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

// The child's side: "--run-case SCALE WIDE PROFILE TICKS GAME_DIR" plays one
// run and prints "run-case: " with its CPU milliseconds and its process's
// peak memory in MB.
int run_case(char** argv) {
    const Case c{std::atoi(argv[2]), std::atoi(argv[3]) != 0, argv[4]};
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // As the game sets it at its start.
    keep_picture_memory_in_heap();
    if (!init_sdl_video(0)) return 1;
    const double spent = run_level(c, argv[6], std::atoi(argv[5]));
    SDL_Quit();
    std::fflush(stdout);
    std::printf("run-case: %.6f %.3f\n", spent, peak_rss_mb());
    return 0;
}

struct RunFigures {
    double cpu_ms = 0.0;
    double peak_mb = 0.0;
};

// Runs one level run in a fresh process of this program.
std::optional<RunFigures> run_in_child(const Case& c, int ticks) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const std::string scale = std::to_string(c.scale);
    const std::string wide = c.wide ? "1" : "0";
    const std::string count = std::to_string(ticks);
    const std::string folder = game_folder().string();
    std::vector<char*> args{const_cast<char*>("/proc/self/exe"),  const_cast<char*>("--run-case"),
                            const_cast<char*>(scale.c_str()),     const_cast<char*>(wide.c_str()),
                            const_cast<char*>(c.profile.c_str()), const_cast<char*>(count.c_str()),
                            const_cast<char*>(folder.c_str()),    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n = 0;
    while (spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    RunFigures figures;
    // The level prints lines of its own on the same output.
    const std::size_t at = out.find("run-case: ");
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "run-case: %lf %lf", &figures.cpu_ms, &figures.peak_mb) != 2) {
        return std::nullopt;
    }
    return figures;
}

// Arguments: scale, widescreen (0 or 1), profile (0 classic, 1 xbrz, 2 omniscale).
void BM_LevelTick(benchmark::State& state) {
    const Case c{static_cast<int>(state.range(0)), state.range(1) != 0, kProfiles[state.range(2)]};
    const bool enhanced = c.profile != "native";
    double per_tick = 0.0;
    double peak = 0.0;
    for (auto _ : state) {
        const std::optional<RunFigures> one = run_in_child(c, 1);
        const std::optional<RunFigures> many = run_in_child(c, kTicks);
        if (!one || !many) {
            state.SkipWithError("a run failed");
            return;
        }
        per_tick = (many->cpu_ms - one->cpu_ms) / (kTicks - 1);
        peak = many->peak_mb;
        state.SetIterationTime(per_tick / 1000.0);
    }
    state.counters["cpu_ms_per_tick"] = per_tick;
    if (enhanced) state.counters["cpu_ms_per_subframe"] = per_tick / kSubframes;
    state.counters["core_pct"] = per_tick / kTickMs * 100.0;
    state.counters["peak_rss_mb"] = peak;
    const std::string window =
        c.wide ? ", widescreen 2560x1080"
               : ", 4:3 " + std::to_string(320 * c.scale) + "x" + std::to_string(240 * c.scale);
    state.SetLabel(enhanced
                       ? "enhanced " + c.profile + " x" + std::to_string(c.scale) + ", 4 sub-frames" + window
                       : "classic 320x200");
}
BENCHMARK(BM_LevelTick)
    ->ArgNames({"scale", "wide", "profile"})
    ->Args({1, 0, 0})
    ->ArgsProduct({{2, 4, 6}, {0, 1}, {1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::string_view(argv[1]) == "--run-case") return run_case(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
