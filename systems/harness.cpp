#include "systems/harness.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "core/game_tables.h"
#include "core/rng.h"
#include "prepare/exe_caves.h"
#include "systems/level_steps.h"
#include "systems/tick.h"
#include "systems/weapon_step.h"

namespace quorlix::systems {

std::int32_t screen_store_key(std::int32_t screen, bool in_secret) {
    if (screen < 100) return screen;
    return in_secret ? screen + 1900 : screen + 900;
}

HarnessLevel level_from_object_tables(
    HarnessLevel level, const prepare::ObjectTable& screens, const prepare::ObjectTable& caves,
    const prepare::ObjectTable& secrets, const MonsterTables& monsters,
    const std::function<core::CollisionBitmap(std::int32_t)>& collision_for) {
    core::global_rng() = level.rng_seed;
    auto add = [&](std::int32_t key, const std::vector<prepare::ObjectRecord>& list, int cave) {
        HarnessScreen screen;
        screen.entities = spawn_screen_entities(list, monsters, cave);
        if (collision_for) screen.collision = collision_for(key);
        level.screens[key] = std::move(screen);
    };
    for (std::size_t i = 0; i < screens.size(); ++i) add(static_cast<std::int32_t>(i), screens[i], -1);
    for (std::size_t i = 0; i < caves.size(); ++i) {
        add(static_cast<std::int32_t>(1000 + i), caves[i], static_cast<int>(i));
    }
    for (std::size_t i = 0; i < secrets.size(); ++i) add(static_cast<std::int32_t>(2000 + i), secrets[i], -1);
    level.rng_seed = core::global_rng();
    return level;
}

HarnessLevel level_from_exe(formats::ByteSpan exe, std::uint32_t object_table, HarnessLevel level,
                            const std::function<core::CollisionBitmap(std::int32_t)>& collision_for) {
    const auto cave_sizes = prepare::read_cave_size_table(exe);
    const auto secret_scores = prepare::read_secret_score_table(exe);
    core::install_game_tables(cave_sizes, secret_scores);
    const auto screens = prepare::read_object_table(exe, object_table);
    const auto caves = prepare::read_object_table(exe, prepare::kCaveObjectTable);
    const auto secrets = prepare::read_object_table(exe, prepare::kSecretRoomObjectTable);
    const auto monsters = MonsterTables::from_exe(exe);
    return level_from_object_tables(std::move(level), screens, caves, secrets, monsters, collision_for);
}

LevelHarness::LevelHarness(HarnessLevel level) : level_(std::move(level)) {
    core::global_rng() = level_.rng_seed;
    auto& s = state_;
    s.level = level_.level;
    s.screen = level_.start_screen;
    s.x = s.prev_x = s.safe_x = level_.start_x;
    s.y = s.prev_y = s.safe_y = level_.start_y;
    s.safe_screen = level_.start_screen;
    s.jump_profile = 20;
    s.energy = 10;
    s.hurt_timer = 40;
    s.frame_counter = 1;
    s.intro_countdown = level_.start_screen == 0 ? 17 : 0;
    s.lives = level_.lives;
    s.score = level_.score;
    s.enhanced = level_.enhanced ? 1 : 0;
    s.god = level_.god ? 1 : 0;
    if (level_.god) {
        s.energy = 999;
        s.lives = 99;
        s.food = 45;
    }
    if (level_.enhanced) {
        // The enhanced look opens a level with the appearing effect.
        s.appear_timer = 15;
        s.effect_x = s.x;
        s.effect_y = s.y;
    }
    bound_key_ = screen_store_key(s.screen, false);
    bind(bound_key_);
}

void LevelHarness::bind(std::int32_t key) {
    auto& screen = level_.screens[key];
    state_.collision = screen.collision;
    state_.entities = screen.entities;
    bound_key_ = key;
    if (state_.in_secret != 0 && state_.screen >= 100 && !bubbles_ready_) {
        bubbles_.rng = FluidBubbleSystem::kSeed;
        bubbles_.init();
        bubbles_ready_ = true;
    }
}

void LevelHarness::change_screen() {
    auto& s = state_;
    begin_screen_change(s);
    clear_screen_transients(s);
    level_.screens[bound_key_].entities = std::move(s.entities);
    bind(screen_store_key(s.screen, s.in_secret != 0));
    finish_screen_change(s);
}

bool LevelHarness::step(const core::FrameInputs& in) {
    if (finished_) return false;
    auto& s = state_;
    step_level_timer(s, level_.god);
    copy_previous_positions(s);
    widen_roaming_bounds(s, 0);
    run_tick(s, in, false);
    if (level_.god) apply_god_mode(s);
    run_post_frame_steps(s);
    ++ticks_;
    if (s.level_done != 0) {
        s.screen_changed = 0;
        finished_ = true;
        return false;
    }
    if (s.game_over != 0) finished_ = true;
    if (s.screen_changed != 0) change_screen();
    s.sfx_hit = s.sfx_generic = s.sfx_jump_apex = s.sfx_jump = 0;
    if (s.in_secret != 0 && bubbles_ready_ && s.enhanced != 0) bubbles_.tick();
    if (drawing_reaches_weapon_step(s, level_.object_sprites)) advance_attack_phase(s);
    advance_effect_timers(s);
    advance_intro_countdown(s);
    count_down_transition_wait(s);
    return !finished_;
}

std::string LevelHarness::line() const {
    const auto& s = state_;
    char head[192];
    std::snprintf(head, sizeof head,
                  "%04d scr=%d pos=%d,%d spr=%d en=%d li=%d sc=%" PRId64 " fo=%d ph=%d ju=%d at=%d", ticks_,
                  s.screen, s.x, s.y, s.sprite, s.energy, s.lives, s.score, s.food, s.death_phase,
                  s.jump_step, s.attack_phase);
    std::string out = head;
    out += " |";
    for (std::size_t i = 0; i < s.entities.size(); ++i) {
        const auto& e = s.entities[i];
        if (e.active == 0) continue;
        char ent[96];
        std::snprintf(ent, sizeof ent, " %zu:t%d@%d,%d s%d p%d%s", i, core::type_number(e.type), e.x, e.y,
                      e.state, e.sprite, e.visible != 0 ? "" : "h");
        out += ent;
    }
    return out;
}

std::int32_t run_harness(HarnessLevel level, std::span<const core::FrameInputs> inputs, std::ostream& out) {
    LevelHarness harness(std::move(level));
    for (const auto& in : inputs) {
        const bool going = harness.step(in);
        out << harness.line() << '\n';
        if (!going) break;
    }
    return harness.ticks();
}

}  // namespace quorlix::systems
