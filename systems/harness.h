// A headless driver that plays a platform level through `LevelRun` the way
// the level loop does, from a list of per-tick inputs, without any window or
// sound. Each tick leaves a record (the player and the active entities),
// which tests read, and one text line made from it, which the golden files
// keep.
//
// One turn: `LevelRun::step`; the level end or game over; a screen change
// that stores the old screen's entities and binds the new screen's entities
// and collision bitmap; the bubbles; what the tick's drawing would have
// counted down; the transition wait.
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
#include "prepare/exe_objects.h"
#include "systems/level_run.h"
#include "systems/spawn.h"

namespace quorlix::systems {

struct HarnessScreen {
    core::CollisionBitmap collision{};
    std::vector<core::Entity> entities;
};

struct HarnessLevel : LevelStart {
    std::uint32_t rng_seed = 1;  // global generator state at level start
    // Sprites in the level's object sheet, which decide whether a tick's
    // drawing would count the swing down; by default every sprite draws.
    std::size_t object_sprites = std::numeric_limits<std::size_t>::max();
    std::map<std::int32_t, HarnessScreen> screens;  // by store key
    SimSwitches switches;
};

// A level's screens spawned from the executable's object tables: screen i,
// cave i (with its cave number) and secret room i, each with the collision
// bitmap `collision_for` returns for its store key. Draws from the global
// generator, which it first sets to `level.rng_seed`.
HarnessLevel level_from_object_tables(
    HarnessLevel level, const prepare::ObjectTable& screens, const prepare::ObjectTable& caves,
    const prepare::ObjectTable& secrets, const MonsterTables& monsters,
    const std::function<core::CollisionBitmap(std::int32_t)>& collision_for);

// The same from the game executable itself, as the level load reads it: the
// level's object table at `object_table` (a data-segment offset), the cave
// and secret-room tables, the monster records; it also installs the cave
// sizes and secret-room scores as the executable values. Throws
// prepare::ExeTableError when a table cannot be read.
HarnessLevel level_from_exe(formats::ByteSpan exe, std::uint32_t object_table, HarnessLevel level,
                            const std::function<core::CollisionBitmap(std::int32_t)>& collision_for);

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

private:
    void change_screen();

    std::map<std::int32_t, core::CollisionBitmap> collisions_;  // by store key
    std::size_t object_sprites_;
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
