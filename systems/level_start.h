// The start of a platform level, for the game and the headless harness
// alike: every screen's objects spawned from the run's generator, in the one
// order of draws both rely on, and the run built over them.
//
// The level load reads the files and keeps the drawing's share; whatever it
// starts, it starts through here, so a harness given the same files and the
// same generator starts the very same run.
#pragma once

#include <cstdint>

#include "core/game_tables.h"
#include "core/rng.h"
#include "core/state.h"
#include "formats/bytes.h"
#include "prepare/exe_objects.h"
#include "systems/level_run.h"
#include "systems/sim_switches.h"
#include "systems/spawn.h"

namespace quorlix::systems {

// What a level spawns from, as the executable lists it.
struct LevelObjects {
    prepare::ObjectTable screens;  // the level's own: screen i
    prepare::ObjectTable caves;    // cave i is screen 100 + i
    prepare::ObjectTable secrets;  // secret room i is screen 100 + i
    MonsterTables monsters;

    // The level's object table at `object_table` (a data-segment offset),
    // the cave and secret-room tables and the monster records. Throws
    // prepare::ExeTableError when a table cannot be read.
    static LevelObjects from_exe(formats::ByteSpan exe, std::uint32_t object_table);
};

// Every screen's entities by store key: screen i, then cave i (with its cave
// number, which with the cave sizes of `tables` bounds the objects that
// depend on the cave's width), then secret room i. The spawn draws from
// `rng` in exactly this order and leaves it where the run goes on.
ScreenStore spawn_level_screens(const LevelObjects& objects, const core::GameTables& tables, core::Rng& rng);

// The run of a level as it starts, over screens already spawned: `base` as
// `level_start_state` leaves it, with the executable's `tables`; `rng` is the
// generator as the spawn left it. Binds nothing: the caller binds the start
// screen.
LevelRun start_level_run(const LevelStart& start, core::SystemsState base, const core::GameTables& tables,
                         ScreenStore store, bool god, SimSwitches switches, core::Rng rng);

// Both: the files in, the run out. `rng` is the generator as the level
// starts (the previous run's, or a fresh one).
LevelRun start_level(const LevelStart& start, core::SystemsState base, const core::GameTables& tables,
                     const LevelObjects& objects, bool god, SimSwitches switches, core::Rng rng);

}  // namespace quorlix::systems
