// The synthetic game folder for the level-runtime tests, and a small driver
// that plays a loaded level turn by turn the way the level loop does.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "presentation/level/level_load.h"
#include "presentation/level/screen_binding.h"
#include "systems/level_run.h"
#include "systems/level_steps.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation::testing {

// The fixture game's members, made once per test program.
inline const test::FixtureGame& base_game() {
    static const test::FixtureGame game = test::build_fixture_game();
    return game;
}

// The fixture folder, written once per build (tests/CMakeLists.txt).
inline std::filesystem::path fixture_folder() {
    return QUORLIX_FIXTURE_GAME_DIR;
}

// Writes the fixture game into `dir` after `change` has edited it (removed or
// replaced archive members). Only the archives that changed are packed again.
inline void write_changed_game(const std::filesystem::path& dir,
                               const std::function<void(test::FixtureGame&)>& change) {
    test::FixtureGame game = base_game();
    change(game);
    const auto same = [](const test::FixtureArchive& a, const test::FixtureArchive& b) {
        if (a.members.size() != b.members.size()) return false;
        for (std::size_t i = 0; i < a.members.size(); ++i) {
            if (a.members[i].name != b.members[i].name || a.members[i].plain != b.members[i].plain)
                return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < game.archives.size(); ++i) {
        const auto& archive = game.archives[i];
        if (same(archive, base_game().archives[i])) {
            std::filesystem::copy_file(fixture_folder() / archive.name, dir / archive.name,
                                       std::filesystem::copy_options::overwrite_existing);
        } else {
            test::FixtureGame one;
            one.archives = {archive};
            test::write_file(dir / archive.name, one.files().front().second);
        }
    }
    test::write_file(dir / "TUSKARIO.EXE", game.exe);
}

inline void remove_member(test::FixtureGame& game, const std::string& name) {
    for (auto& archive : game.archives) {
        std::erase_if(archive.members, [&](const test::FixtureMember& m) { return m.name == name; });
    }
}

// One loop turn as the level loop plays it: the turn's step (screen changes
// and a secret room's tiles included), the new screen's drawing bound, the
// room's tiles shown, the tick's end. Returns false once the level ended.
inline bool play_turn(Loaded& level, const core::FrameInputs& in, bool margin_monsters = false) {
    systems::TurnOptions options;
    options.geometry = level_geometry(level);
    options.margin_monsters = margin_monsters;
    const systems::TurnReport turn = level.run.step(in, options);
    if (turn.level_done || turn.game_over) return false;
    if (turn.screen_changed) bind_screen_assets(level, level.state().screen);
    if (turn.secret_tiles) show_secret_tiles(level, level.run.secret_tiles());
    level.run.step_shown_counters(level.assets.object_sprites.size(), false);
    level.run.end_turn();
    return true;
}

// The level with `key`'s stored list replaced by `list`: the presentation
// cannot write the run's store, so the run starts anew over the changed
// store, the bound screen bound again and the generator where it was.
inline void replace_stored(Loaded& level, std::int32_t key, std::vector<core::Entity> list) {
    systems::ScreenStore store = level.screen_store();
    const core::SystemsState& state = level.state();
    const std::int32_t bound = level.store_key();
    if (bound >= 0) store[bound] = state.entities;
    store[key] = std::move(list);
    systems::LevelRun run(state, std::move(store), level.run.god(), level.run.switches(), level.run.rng());
    if (bound >= 0) run.bind_entities(state.screen);
    level.run = std::move(run);
}

// What a tick shows: the player, the counters and every entity of the bound screen.
inline std::string turn_line(const Loaded& level) {
    const auto& s = level.state();
    char head[200];
    std::snprintf(head, sizeof head,
                  "scr=%d pos=%d,%d spr=%d en=%d li=%d sc=%" PRId64
                  " fo=%d ph=%d ju=%d at=%d t=%d hu=%d jp=%d bo=%d",
                  s.screen, s.x, s.y, s.sprite, s.energy, s.lives, s.score, s.food, s.death_phase,
                  s.jump_step, s.attack_phase, s.timer, s.hurt_timer, s.jump_profile, s.bomb_flash);
    std::string out = head;
    for (std::size_t i = 0; i < s.entities.size(); ++i) {
        const auto& e = s.entities[i];
        char ent[96];
        std::snprintf(ent, sizeof ent, " %zu:t%d@%d,%d s%d p%d a%d v%d f%d", i, core::type_number(e.type),
                      e.x, e.y, e.state, e.sprite, e.active, e.visible, e.flags);
        out += ent;
    }
    return out;
}

}  // namespace quorlix::presentation::testing
