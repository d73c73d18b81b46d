/*
 * Builds a playable level in layers and runs it without a window. The builder from files rests on
 * the one from the executable, which rests on the one from objects, where the entities are spawned
 * and the generator's state is carried forward in `rng_seed`. LevelHarness then splits the level
 * up: bitmaps or files become the geometry handed to each turn, and the entity lists move into the
 * run's store. Each step changes the run, and `record` copies what `harness_line` prints.
 */
#include "systems/harness.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "core/game_tables.h"
#include "prepare/exe_caves.h"
#include "prepare/exe_tiles.h"
#include "systems/level_start.h"
#include "systems/level_steps.h"

namespace quorlix::systems {

namespace {

// A level with files gets an empty map, because its geometry is built from the files instead. The
// bitmaps are copied, so `level` stays whole for the initialisers that follow.
std::map<std::int32_t, core::CollisionBitmap> collisions_of(const HarnessLevel& level) {
    std::map<std::int32_t, core::CollisionBitmap> out;
    if (level.files) return out;
    for (const auto& [key, screen] : level.screens) out[key] = screen.collision;
    return out;
}

// Moves the entity lists out, so `level.screens` must not be read for entities afterwards.
ScreenStore store_of(HarnessLevel& level) {
    ScreenStore store;
    for (auto& [key, screen] : level.screens) store[key] = std::move(screen.entities);
    return store;
}

// The generator starts from `rng_seed`, which by now holds the state spawning left behind, so the
// run's draws continue that sequence.
LevelRun start_run(HarnessLevel& level) {
    return start_level_run(level, {}, level.tables, store_of(level), level.god, level.switches,
                           core::Rng{level.rng_seed});
}

}  // namespace

HarnessLevel level_from_object_tables(
    HarnessLevel level, const prepare::ObjectTable& screens, const prepare::ObjectTable& caves,
    const prepare::ObjectTable& secrets, const MonsterTables& monsters,
    const std::function<core::CollisionBitmap(std::int32_t)>& collision_for) {
    return level_from_objects(std::move(level), LevelObjects{screens, caves, secrets, monsters},
                              collision_for);
}

// Screens already in `level` under a spawned key are replaced; others stay. With an empty
// `collision_for` the screens keep a default bitmap, which is what the builder from files relies
// on.
HarnessLevel level_from_objects(HarnessLevel level, const LevelObjects& objects,
                                const std::function<core::CollisionBitmap(std::int32_t)>& collision_for) {
    core::Rng rng{level.rng_seed};
    for (auto& [key, entities] : spawn_level_screens(objects, level.tables, rng)) {
        HarnessScreen screen;
        screen.entities = std::move(entities);
        if (collision_for) screen.collision = collision_for(key);
        level.screens[key] = std::move(screen);
    }
    // Without this the run would start again from the seed and repeat the draws spawning has made.
    level.rng_seed = rng.state;
    return level;
}

// The tile table is chosen by `level.level`, so it is read before `level` is moved into the next
// builder. The files are attached last, and from then on they decide the collisions.
HarnessLevel level_from_files(formats::ByteSpan exe, std::uint32_t object_table, HarnessLevel level,
                              std::vector<formats::TileCollision> shapes) {
    LevelFiles files;
    files.shapes = std::move(shapes);
    files.tiles = prepare::read_tile_table(exe, level.level);
    // Quirk: level 3's caves are laid out by two tables in the executable, not by the cave sizes.
    if (level.level == 3) files.l3_caves = prepare::read_l3_cave_tables(exe);
    level = level_from_exe(exe, object_table, std::move(level), {});
    level.files = std::move(files);
    return level;
}

HarnessLevel level_from_exe(formats::ByteSpan exe, std::uint32_t object_table, HarnessLevel level,
                            const std::function<core::CollisionBitmap(std::int32_t)>& collision_for) {
    // Must come before the spawning below, which reads the cave sizes from `level.tables`.
    level.tables =
        core::GameTables::from(prepare::read_cave_size_table(exe), prepare::read_secret_score_table(exe));
    return level_from_objects(std::move(level), LevelObjects::from_exe(exe, object_table), collision_for);
}

// Searches by the stored index, since inactive entities are left out of the record: if only
// entities 0 and 3 are active, entity 3 is at position 1 here, and asking for 1 gives nothing.
std::optional<HarnessTick::Shown> HarnessTick::entity(std::size_t index) const {
    for (const auto& e : entities) {
        if (e.index == index) return e;
    }
    return std::nullopt;
}

std::string harness_line(const HarnessTick& t) {
    // The longest head fits: 44 characters of labels, eleven 32-bit numbers of up to 11 and one
    // 64-bit number of up to 20 make 185, plus the terminator. A longer format needs a larger
    // buffer.
    char head[192];
    std::snprintf(head, sizeof head,
                  "%04d scr=%d pos=%d,%d spr=%d en=%d li=%d sc=%" PRId64 " fo=%d ph=%d ju=%d at=%d", t.tick,
                  t.screen, t.x, t.y, t.sprite, t.energy, t.lives, t.score, t.food, t.death_phase,
                  t.jump_step, t.attack_phase);
    std::string out = head;
    out += " |";
    for (const auto& e : t.entities) {
        char ent[96];
        // A hidden entity 3 of type 5 at 10,20 in state 1 with sprite 7 gives " 3:t5@10,20 s1
        // p7h".
        std::snprintf(ent, sizeof ent, " %zu:t%d@%d,%d s%d p%d%s", e.index, core::type_number(e.type), e.x,
                      e.y, e.state, e.sprite, e.visible ? "" : "h");
        out += ent;
    }
    return out;
}

// Members are initialised in the order the class declares them. `run_` comes last of those taken
// from `level` because it empties the entity lists.
LevelHarness::LevelHarness(HarnessLevel level)
    : collisions_(collisions_of(level)),
      files_(std::move(level.files)),
      object_sprites_(level.object_sprites),
      hud_shown_(level.hud_shown),
      run_(start_run(level)) {
    // A turn binds a screen only when the screen changes, so the first one has to be bound here.
    run_.bind_screen(run_.state().screen, geometry());
}

// The pointers lead into this harness, so the result must not outlive it; `step` asks for a new
// one each turn.
LevelGeometry LevelHarness::geometry() const {
    LevelGeometry g;
    g.level = run_.state().level;
    if (!files_) {
        g.fixed = &collisions_;
        return g;
    }
    g.shapes = files_->shapes;
    g.screens = files_->tiles.screens;
    g.l3_caves = &files_->l3_caves;
    return g;
}

// A finished level returns at once and counts no tick. The turn that ends it is counted.
bool LevelHarness::step(const core::FrameInputs& in) {
    if (finished_) return false;
    TurnOptions options;
    options.geometry = geometry();
    last_turn_ = run_.step(in, options);
    ++ticks_;
    // A completed level skips the drawing countdowns and the transition wait; a game over still
    // goes through both before returning false.
    if (last_turn_.level_done) {
        finished_ = true;
        return false;
    }
    if (last_turn_.game_over) finished_ = true;
    run_.step_shown_counters(object_sprites_, hud_shown_);
    run_.end_turn();
    return !finished_;
}

HarnessTick LevelHarness::record() const {
    const auto& s = run_.state();
    HarnessTick t;
    t.tick = ticks_;
    t.screen = s.screen;
    t.x = s.x;
    t.y = s.y;
    t.sprite = s.sprite;
    t.energy = s.energy;
    t.lives = s.lives;
    t.score = s.score;
    t.food = s.food;
    t.death_phase = s.death_phase;
    t.jump_step = s.jump_step;
    t.attack_phase = s.attack_phase;
    // The index kept is the place in the screen's full list, so an entity keeps its number when
    // others go inactive.
    for (std::size_t i = 0; i < s.entities.size(); ++i) {
        const auto& e = s.entities[i];
        if (e.active == 0) continue;
        t.entities.push_back({i, e.type, e.x, e.y, e.state, e.sprite, e.visible != 0});
    }
    t.turn = last_turn_;
    return t;
}

std::vector<HarnessTick> play_harness(HarnessLevel level, std::span<const core::FrameInputs> inputs) {
    LevelHarness harness(std::move(level));
    std::vector<HarnessTick> ticks;
    for (const auto& in : inputs) {
        const bool going = harness.step(in);
        // Recorded before the check, so the tick that ended the level is in the result too.
        ticks.push_back(harness.record());
        if (!going) break;
    }
    return ticks;
}

// Lines are written after the whole run is played; the count is below the number of inputs when
// the level ended early.
std::int32_t run_harness(HarnessLevel level, std::span<const core::FrameInputs> inputs, std::ostream& out) {
    const auto ticks = play_harness(std::move(level), inputs);
    for (const auto& t : ticks) out << harness_line(t) << '\n';
    return static_cast<std::int32_t>(ticks.size());
}

}  // namespace quorlix::systems
