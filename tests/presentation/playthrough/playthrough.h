// The whole synthetic game in one process: the game session's level
// sequence from level 1 to the win ending, each level run with its own
// trace, lives and score carried from level to level as the sequence carries
// them. Each level either replays its checked-in input file or is played by
// the scripted players while its inputs are recorded into that file.
//
// The replays are recorded again, when the game's rules change on purpose,
// with the tool built from tests/support/record_playthrough_main.cpp:
//
//   build/test/make_fixture_game /tmp/game
//   build/test/record_playthrough record /tmp/game tests/presentation/playthrough/replays
#pragma once

#include <SDL.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/rng.h"
#include "formats/hash.h"
#include "presentation/input/input_devices.h"
#include "presentation/input/replay.h"
#include "presentation/play/boss_level.h"
#include "presentation/play/game_sequence.h"
#include "presentation/play/platform_level.h"
#include "presentation/render/window.h"
#include "presentation/ui/session_link.h"
#include "tests/presentation/play/fake_session.h"
#include "tests/presentation/playthrough/boss_player.h"
#include "tests/support/fixture_players.h"

namespace quorlix::presentation::testing {

namespace fs = std::filesystem;

inline constexpr int kGameLevels = 7;

enum class PlayMode { replay, record };

// One level run: the display level, its trace and what it carried on.
struct PlayedLevel {
    int level = 0;
    std::string trace;
    CarriedState carried;
};

struct Playthrough {
    std::vector<PlayedLevel> levels;
    bool won = false;        // the win ending was reached
    bool game_over = false;  // the game-over screen was reached
    int status = -1;         // the sequence's exit status
};

inline fs::path replay_file(const fs::path& dir, int level) {
    return dir / ("level" + std::to_string(level) + ".jsonl");
}

inline std::string slurp_text(const fs::path& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[8192];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

inline std::size_t line_count(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n' ? 1 : 0;
    return n;
}

// A replay ends its level run 18 ticks after its last line; a recording
// whose last change of an input came earlier than that before the level's
// end gets a closing line, at the tick after the level's last, that lets go
// of a key no longer held: the inputs stay as they were.
inline void close_recording(const fs::path& file, std::size_t ticks_played) {
    InputReplay replay;
    if (!replay.load(file.string())) return;
    const core::FrameInputs held = replay.at(replay.last_frame);
    const char* key = held.down == 0     ? "down"
                      : held.up == 0     ? "up"
                      : held.attack == 0 ? "attack"
                      : held.left == 0   ? "left"
                                         : "right";
    const std::int64_t frame = static_cast<std::int64_t>(ticks_played) + 1;
    if (std::FILE* f = std::fopen(file.c_str(), "ab")) {
        std::fprintf(f, "{\"time_ms\":%" PRId64 ",\"key\":\"%s\",\"action\":\"release\"}\n",
                     frame * kReplayTickMs, key);
        std::fclose(f);
    }
}

// The game window on SDL's dummy video driver with a software renderer, no
// audio device, unthrottled pacing.
class PlaythroughRig {
public:
    explicit PlaythroughRig(int scale = 1) {
        ok = init_sdl_video(0);
        if (!ok) return;
        WindowSpec spec;
        spec.width = 320 * scale;
        spec.height = 200 * scale;
        spec.software = true;
        spec.window_width = spec.width;
        spec.window_height = spec.height;
        window = create_scaled_window(spec);
        ok = window.renderer != nullptr;
    }
    ~PlaythroughRig() {
        release_sharp_filter(services.sharp, window.renderer);
        if (window.renderer != nullptr) SDL_DestroyRenderer(window.renderer);
        if (window.window != nullptr) SDL_DestroyWindow(window.window);
        input.pad.shut_down();  // as a session ends: the controller goes before SDL
        SDL_Quit();
    }
    PlaythroughRig(const PlaythroughRig&) = delete;
    PlaythroughRig& operator=(const PlaythroughRig&) = delete;

    bool ok = false;
    ScaledWindow window;
    std::unique_ptr<SdlAudio> audio;
    BgCaches backgrounds;
    RenderServices services;  // as the game session's
    FakeSession pipe{window, audio, services, &backgrounds};
    InputDevices input;
};

// The options of a headless playthrough of `game_dir`: the classic look,
// silent, unthrottled.
inline GameOptions playthrough_options(const std::string& game_dir) {
    GameOptions options;
    options.game_dir = game_dir;
    options.start_level = 1;
    options.unthrottled = true;
    options.family = "desktop";
    options.music_device = "none";
    options.sfx_backend = "none";
    // As start-up reads them: a test's switches reach the run.
    options.dev = read_dev_switches();
    return options;
}

// Plays the sequence from level 1 with the generator at its start (the
// sequence's carried state), as the program does; `replays` holds level1.jsonl to level7.jsonl, `work` gets
// each level's trace.
inline Playthrough play_through(const GameOptions& base, PlayMode mode, const fs::path& replays,
                                const fs::path& work) {
    Playthrough out;
    PlaythroughRig rig;
    if (!rig.ok) return out;

    const auto options_for = [&](int level) {
        GameOptions o = base;
        o.trace = (work / ("level" + std::to_string(level) + ".trace.jsonl")).string();
        if (mode == PlayMode::replay) {
            o.replay = replay_file(replays, level).string();
        } else {
            o.record_inputs = replay_file(replays, level).string();
        }
        return o;
    };
    const auto finish = [&](const GameOptions& o, int level, const CarriedState& carried) {
        PlayedLevel run{level, slurp_text(o.trace), carried};
        if (mode == PlayMode::record) close_recording(o.record_inputs, line_count(run.trace));
        out.levels.push_back(std::move(run));
    };

    // A replay that a rules fault breaks loses, and the game would go back to
    // its title and start again for ever: the playthrough has no title, so a
    // sequence that ends without the win ends the run, and a level lost and
    // fought again and again ends it after a bound.
    constexpr std::size_t kMaxLevelRuns = 4 * kGameLevels;
    const auto too_many = [&] { return out.levels.size() >= kMaxLevelRuns; };

    SequenceState state;
    state.level = 1;
    SequenceRunners run;
    run.title = [](SequenceState& s) { s.quit = true; };
    run.platform = [&](int level, int internal, CarriedState& carried, const std::optional<SaveState>& save) {
        if (too_many()) return PlayOutcome{.result = PlayResult::kQuit};
        GameOptions o = options_for(level);
        test::PlatformPlayer player(internal);
        LevelInputHook hook;
        if (mode == PlayMode::record) {
            hook = [&player](const systems::LevelRun& run, core::FrameInputs& in) { in = player.next(run.state()); };
        }
        PlayOutcome result = run_platform_level(o, level, internal, carried, rig.pipe, rig.input, save, hook);
        finish(o, level, carried);
        return result;
    };
    run.boss = [&](int internal, CarriedState& carried) {
        if (too_many()) return PlayOutcome{.result = PlayResult::kQuit};
        GameOptions o = options_for(internal);
        BossPlayer player(internal);
        BossInputHook hook;
        if (mode == PlayMode::record) {
            hook = [&player](const systems::BossRun& run, core::BossInputs& in) {
                const BossFight& f = run.fight();
                in = player.next(f.player, f.l2, f.l4, f.l6);
            };
        }
        PlayOutcome result = run_boss_level(o, internal, carried, rig.pipe, rig.input, hook);
        finish(o, internal, carried);
        return result;
    };
    run.game_over_screen = [&](bool&) { out.game_over = true; };
    run.win_ending = [&](bool& quit) {
        out.won = true;
        quit = true;
    };
    out.status = play_game_sequence(state, SequenceFlags{}, run);
    return out;
}

// The checked-in summary of a playthrough: per level its trace's hash,
// lines, and the lives and score carried on; then how the game ended.
inline std::string summary_of(const Playthrough& p) {
    std::string text;
    char line[160];
    for (const PlayedLevel& run : p.levels) {
        std::snprintf(line, sizeof line,
                      "level %d trace %016" PRIx64 " ticks %zu lives %d score %" PRId64 "\n", run.level,
                      formats::hash_text(run.trace), line_count(run.trace), run.carried.lives,
                      run.carried.score);
        text += line;
    }
    text += p.won ? "win ending\n" : p.game_over ? "game over\n" : "stopped\n";
    return text;
}

}  // namespace quorlix::presentation::testing
