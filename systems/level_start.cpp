/*
 * Turns a level's object lists into a run ready to play. The tables read from the executable are
 * spawned into a store keyed by screen, and the run is built over that store and a prepared start
 * state. One generator serves both stages, so the spawn has to finish before the run takes it
 * over.
 */
#include "systems/level_start.h"

#include <utility>

namespace quorlix::systems {

LevelObjects LevelObjects::from_exe(formats::ByteSpan exe, std::uint32_t object_table) {
    LevelObjects out;
    out.screens = prepare::read_object_table(exe, object_table);
    out.caves = prepare::read_object_table(exe, prepare::kCaveObjectTable);
    out.secrets = prepare::read_object_table(exe, prepare::kSecretRoomObjectTable);
    out.monsters = MonsterTables::from_exe(exe);
    return out;
}

ScreenStore spawn_level_screens(const LevelObjects& objects, const core::GameTables& tables, core::Rng& rng) {
    ScreenStore store;
    auto put = [&](std::int32_t key, const std::vector<prepare::ObjectRecord>& list, int cave) {
        store[key] = spawn_screen_entities(list, objects.monsters, cave, tables, rng);
    };
    for (std::size_t i = 0; i < objects.screens.size(); ++i) {
        put(static_cast<std::int32_t>(i), objects.screens[i], -1);
    }
    for (std::size_t i = 0; i < objects.caves.size(); ++i) {
        const auto cave = static_cast<std::int32_t>(i);
        // Cave 3 goes in as screen 103 and is stored under 1003, while secret room 3 gets 2003, so
        // neither meets the level's own small keys.
        put(screen_store_key(100 + cave, false), objects.caves[i], cave);
    }
    for (std::size_t i = 0; i < objects.secrets.size(); ++i) {
        put(screen_store_key(100 + static_cast<std::int32_t>(i), true), objects.secrets[i], -1);
    }
    return store;
}

LevelRun start_level_run(const LevelStart& start, core::SystemsState base, const core::GameTables& tables,
                         ScreenStore store, bool god, SimSwitches switches, core::Rng rng) {
    base.tables = tables;
    return LevelRun(level_start_state(start, std::move(base)), std::move(store), god, switches, rng);
}

LevelRun start_level(const LevelStart& start, core::SystemsState base, const core::GameTables& tables,
                     const LevelObjects& objects, bool god, SimSwitches switches, core::Rng rng) {
    // `rng` is this function's own copy, advanced here by reference; handing it to the run before
    // the spawn would make the run repeat the spawn's draws.
    ScreenStore store = spawn_level_screens(objects, tables, rng);
    return start_level_run(start, std::move(base), tables, std::move(store), god, switches, rng);
}

}  // namespace quorlix::systems
