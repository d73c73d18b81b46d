// The replay of the synthetic folder's level 1 played from its start to its
// end: the scripted player decides each tick's inputs from the state while
// the level is played the way the level loop plays a tick of the classic
// look, and every change of an input is recorded as the loop records it.
//
// The checked-in replay is written by the tool built from
// tests/support/record_level1_replay_main.cpp:
//
//   build/test/make_fixture_game /tmp/game
//   build/test/record_level1_replay /tmp/game tests/presentation/level/replays/level1_walk.jsonl
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/rng.h"
#include "presentation/base/game_options.h"
#include "presentation/input/replay.h"
#include "presentation/level/loaded.h"
#include "presentation/play/platform_level.h"
#include "presentation/level/screen_binding.h"
#include "systems/level_run.h"
#include "tests/support/level_one_walker.h"

namespace quorlix::presentation::testing {

inline constexpr int kMaxWalkTicks = 4000;

// One tick as the level loop plays it in the classic look, without the
// drawing that changes nothing in the simulation: the turn's step, the new
// screen's drawing and a secret room's tiles, the tick's end as a drawing
// with the game's HUD ends it. False once the level has ended (true in
// `done` when it was completed).
inline bool play_loop_tick(Loaded& level, const core::FrameInputs& in, bool& done) {
    systems::TurnOptions options;
    options.geometry = level_geometry(level);
    const systems::TurnReport turn = level.run.step(in, options);
    if (turn.level_done) {
        done = true;
        return false;
    }
    if (turn.game_over) return false;
    if (turn.screen_changed) bind_screen_assets(level, level.state().screen);
    if (turn.secret_tiles) show_secret_tiles(level, level.run.secret_tiles());
    level.run.step_shown_counters(level.assets.object_sprites.size(), true);
    level.run.end_turn();
    return true;
}

// Plays level 1 of `game_dir` with the scripted player and returns the
// recording; `completed` tells whether the level was finished.
inline std::string record_level1_walk(const std::filesystem::path& game_dir, bool& completed) {
    completed = false;
    GameOptions options;
    options.game_dir = game_dir.string();
    Loaded level;
    if (!load_level_data(level, options, 1, CarriedState{}, std::nullopt, false, false)) return {};
    char* buffer = nullptr;
    std::size_t size = 0;
    InputRecorder recorder;
    recorder.file.reset(open_memstream(&buffer, &size));
    test::LevelOneWalker player;
    for (int frame = 0; frame < kMaxWalkTicks; ++frame) {
        const core::FrameInputs in = player.next(level.state());
        recorder.record(frame + 1, in);
        if (!play_loop_tick(level, in, completed)) break;
    }
    recorder.file.reset();
    std::string text(buffer != nullptr ? buffer : "", size);
    std::free(buffer);
    return text;
}

}  // namespace quorlix::presentation::testing
