// A headless driver that plays a platform level the way the level loop does,
// from a list of per-tick inputs, and describes each tick in one text line.
// Tests, replays and traces use it without any window or sound.
//
// One turn: level timer; previous positions; the tick; god mode; the
// post-frame steps; the level end or game over; a screen change that stores
// the old screen's entities and binds the new screen's entities and
// collision bitmap; the drawn tick's countdowns; the transition wait.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/state.h"
#include "prepare/exe_objects.h"
#include "systems/bubbles.h"
#include "systems/spawn.h"

namespace quorlix::systems {

struct HarnessScreen {
    core::CollisionBitmap collision{};
    std::vector<core::Entity> entities;
};

// Store keys as the level runtime uses them: level screen s is s; a screen
// of 100 and above is secret room s + 1900 while the secret mode is set,
// else cave s + 900 (the secret mode alone decides).
std::int32_t screen_store_key(std::int32_t screen, bool in_secret);

struct HarnessLevel {
    std::int32_t level = 1;
    std::int32_t start_screen = 0;
    std::int32_t start_x = 40;
    std::int32_t start_y = 100;
    std::int32_t lives = 3;
    std::int64_t score = 0;
    bool enhanced = false;
    bool god = false;
    std::uint32_t rng_seed = 1;  // global generator state at level start
    // Sprites in the level's object sheet, which decide whether a tick's
    // drawing would count the swing down; by default every sprite draws.
    std::size_t object_sprites = std::numeric_limits<std::size_t>::max();
    std::map<std::int32_t, HarnessScreen> screens;  // by store key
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
// sizes and secret-room scores into `core::g_tables`. Throws
// prepare::ExeTableError when a table cannot be read.
HarnessLevel level_from_exe(formats::ByteSpan exe, std::uint32_t object_table, HarnessLevel level,
                            const std::function<core::CollisionBitmap(std::int32_t)>& collision_for);

class LevelHarness {
public:
    explicit LevelHarness(HarnessLevel level);

    // One loop turn with the tick's inputs. Returns false once the level
    // ended (level done or game over); further steps do nothing.
    bool step(const core::FrameInputs& in);

    // The description of the state after the last turn.
    std::string line() const;

    const core::SystemsState& state() const { return state_; }
    core::SystemsState& state() { return state_; }
    std::int32_t ticks() const { return ticks_; }
    bool finished() const { return finished_; }

private:
    void bind(std::int32_t key);
    void change_screen();

    HarnessLevel level_;
    core::SystemsState state_;
    FluidBubbleSystem bubbles_;
    bool bubbles_ready_ = false;
    std::int32_t bound_key_ = 0;
    std::int32_t ticks_ = 0;
    bool finished_ = false;
};

// Plays the inputs in order and writes one line per tick; stops early when
// the level ends. Returns the number of ticks played.
std::int32_t run_harness(HarnessLevel level, std::span<const core::FrameInputs> inputs, std::ostream& out);

}  // namespace quorlix::systems
