// The synthetic game folder for the level-runtime tests, and a small driver
// that plays a loaded level turn by turn the way the level loop does.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "presentation/level/level_load.h"
#include "presentation/level/screen_binding.h"
#include "systems/level_steps.h"
#include "systems/tick.h"
#include "systems/weapon_step.h"
#include "tests/support/fixture_game.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation::testing {

// The fixture folder, written once per test program.
inline const std::filesystem::path& fixture_folder() {
    static const std::unique_ptr<test::TempDir> dir = [] {
        auto d = std::make_unique<test::TempDir>();
        test::write_fixture_game(d->path());
        return d;
    }();
    return dir->path();
}

// Writes the fixture game into `dir` after `change` has edited it (remove or
// replace archive members).
inline void write_changed_game(const std::filesystem::path& dir,
                               const std::function<void(test::FixtureGame&)>& change,
                               const test::WorldPlan& world = test::fixture_world()) {
    test::FixtureGame game = test::build_fixture_game(world);
    change(game);
    for (const auto& [name, bytes] : game.files()) test::write_file(dir / name, bytes);
}

inline void remove_member(test::FixtureGame& game, const std::string& name) {
    for (auto& archive : game.archives) {
        std::erase_if(archive.members, [&](const test::FixtureMember& m) { return m.name == name; });
    }
}

// One loop turn as the level loop plays it, with screen changes bound
// through `bind_screen`. Returns false once the level ended.
inline bool play_turn(Loaded& level, const core::FrameInputs& in) {
    auto& s = level.state;
    systems::step_level_timer(s, false);
    systems::copy_previous_positions(s);
    systems::widen_roaming_bounds(s, 0);
    systems::run_tick(s, in, false);
    systems::run_post_frame_steps(s);
    if (s.level_done != 0 || s.game_over != 0) return false;
    if (s.screen_changed != 0) {
        systems::begin_screen_change(s);
        systems::clear_screen_transients(s);
        bind_screen(level, s.screen);
        systems::finish_screen_change(s);
    }
    if (s.in_secret != 0) refresh_secret_tiles(level, true);
    s.sfx_hit = s.sfx_generic = s.sfx_jump_apex = s.sfx_jump = 0;
    if (systems::drawing_reaches_weapon_step(s, level.assets.object_sprites.size())) {
        systems::advance_attack_phase(s);
    }
    systems::advance_effect_timers(s);
    systems::advance_intro_countdown(s);
    systems::count_down_transition_wait(s);
    return true;
}

// What a tick shows: the player, the counters and every entity of the bound screen.
inline std::string turn_line(const Loaded& level) {
    const auto& s = level.state;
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
