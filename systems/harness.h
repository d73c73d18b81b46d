// A headless driver that plays a platform level through `LevelRun` the way
// the level loop does, from a list of per-tick inputs, without any window or
// sound. Each tick leaves a record (the player and the active entities),
// which tests read, and one text line made from it, which the golden files
// keep.
//
// One turn makes exactly the calls of the level loop's turn: `LevelRun::step`
// (every rule, screen changes and secret rooms included); the level end or
// game over; what the tick's drawing would have counted down (`step_shown_counters`);
// the transition wait (`end_turn`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/state.h"
#include "formats/dur.h"
#include "prepare/exe_caves.h"
#include "prepare/exe_objects.h"
#include "prepare/exe_tiles.h"
#include "systems/level_run.h"
#include "systems/level_start.h"
#include "systems/spawn.h"

namespace quorlix::systems {

struct HarnessScreen {
    core::CollisionBitmap collision{};  // a synthetic level's; unused when the level has files
    std::vector<core::Entity> entities;
};

// The level's files its screens collide with, as the level load reads them.
struct LevelFiles {
    std::vector<formats::TileCollision> shapes;
    prepare::LevelTiles tiles;
    prepare::L3CaveLayouts l3_caves;  // level 3 only
};

struct HarnessLevel : LevelStart {
    std::uint32_t rng_seed = 1;  // the run's generator state at level start
    core::GameTables tables;     // the executable's cave sizes and secret-room scores
    // Sprites in the level's object sheet, which decide whether a tick's
    // drawing would count the swing down; by default every sprite draws.
    std::size_t object_sprites = std::numeric_limits<std::size_t>::max();
    // Whether the tick's drawing shows the game's HUD, which keeps the food
    // count in its range (`LevelRun::step_shown_counters`).
    bool hud_shown = false;
    std::map<std::int32_t, HarnessScreen> screens;  // by store key
    // With files, every screen collides as binding builds it from them;
    // without, a synthetic level collides with its screens' bitmaps.
    std::optional<LevelFiles> files;
    SimSwitches switches;
};

// A level's screens spawned as the level start spawns them
// (`spawn_level_screens`), each with the collision bitmap `collision_for`
// returns for its store key; caves take their sizes from `level.tables`.
// Spawning draws from a generator at `level.rng_seed` and leaves its state
// there for the run, which the harness starts as the game does
// (`start_level_run`).
HarnessLevel level_from_objects(HarnessLevel level, const LevelObjects& objects,
                                const std::function<core::CollisionBitmap(std::int32_t)>& collision_for);

// The same from the tables one by one.
HarnessLevel level_from_object_tables(
    HarnessLevel level, const prepare::ObjectTable& screens, const prepare::ObjectTable& caves,
    const prepare::ObjectTable& secrets, const MonsterTables& monsters,
    const std::function<core::CollisionBitmap(std::int32_t)>& collision_for);

// The same from the game executable itself, as the level load reads it: the
// level's object table at `object_table` (a data-segment offset), the cave
// and secret-room tables, the monster records; it also keeps the cave sizes
// and secret-room scores in `tables`. Throws
// prepare::ExeTableError when a table cannot be read.
HarnessLevel level_from_exe(formats::ByteSpan exe, std::uint32_t object_table, HarnessLevel level,
                            const std::function<core::CollisionBitmap(std::int32_t)>& collision_for);

// The same with the level's files: the tile table and level 3's cave layouts
// from the executable, the tile shapes as given (they come from the level's
// archive); screens collide as the game binds them.
HarnessLevel level_from_files(formats::ByteSpan exe, std::uint32_t object_table, HarnessLevel level,
                              std::vector<formats::TileCollision> shapes);

// One tick as the harness records it: the player and every active entity.
struct HarnessTick {
    struct Shown {
        std::size_t index = 0;  // in the screen's list
        core::ObjectType type{};
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t state = 0;
        std::int32_t sprite = 0;
        bool visible = false;

        bool operator==(const Shown&) const = default;
    };

    std::int32_t tick = 0;  // ticks played, this one included
    std::int32_t screen = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t sprite = 0;
    std::int32_t energy = 0;
    std::int32_t lives = 0;
    std::int64_t score = 0;
    std::int32_t food = 0;
    std::int32_t death_phase = 0;
    std::int32_t jump_step = 0;
    std::int32_t attack_phase = 0;
    std::vector<Shown> entities;
    TurnReport turn;  // what the turn reported

    // The active entity at `index` of the screen's list, if there is one.
    std::optional<Shown> entity(std::size_t index) const;

    bool operator==(const HarnessTick&) const = default;
};

// The tick's text line: "0001 scr=0 pos=x,y spr=s en=e li=l sc=s fo=f ph=p
// ju=j at=a |" and " i:tT@x,y sS pP" per active entity ("h" when hidden).
std::string harness_line(const HarnessTick& tick);

class LevelHarness {
public:
    explicit LevelHarness(HarnessLevel level);

    // One loop turn with the tick's inputs. Returns false once the level
    // ended (level done or game over); further steps do nothing.
    bool step(const core::FrameInputs& in);

    // The record and the line of the state after the last turn.
    HarnessTick record() const;
    std::string line() const { return harness_line(record()); }

    const core::SystemsState& state() const { return run_.state(); }
    core::SystemsState& state() { return run_.state(); }
    const LevelRun& run() const { return run_; }
    std::int32_t ticks() const { return ticks_; }
    bool finished() const { return finished_; }

    // What the level's screens collide with, as each turn binds them.
    LevelGeometry geometry() const;

private:
    std::map<std::int32_t, core::CollisionBitmap> collisions_;  // a synthetic level's, by store key
    std::optional<LevelFiles> files_;
    std::size_t object_sprites_;
    bool hud_shown_;
    LevelRun run_;
    TurnReport last_turn_;
    std::int32_t ticks_ = 0;
    bool finished_ = false;
};

// Plays the inputs in order and returns one record per tick played; stops
// early when the level ends.
std::vector<HarnessTick> play_harness(HarnessLevel level, std::span<const core::FrameInputs> inputs);

// The same, writing one line per tick. Returns the number of ticks played.
std::int32_t run_harness(HarnessLevel level, std::span<const core::FrameInputs> inputs, std::ostream& out);

}  // namespace quorlix::systems
