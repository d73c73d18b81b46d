// Loading a surface level into a `Loaded` record: the executable's tables,
// the archives' sheets and pictures, every screen's entities spawned into the
// store, the player at the level's start point and the start screen bound.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "presentation/base/failure.h"
#include "presentation/level/loaded.h"
#include "systems/level_run.h"

namespace quorlix::presentation {

// Loads internal level `level` (1, 3, 5 or 7) from the game folder and binds
// screen `start_screen` (0 = first; past the last screen binds the last).
// Fails without a word for a level without a row in `kLevels` (the record
// is left untouched), an unusable executable or a missing required sheet or
// shape table. A decoder or table reader that throws fails as "game: failed
// to parse game files in DIR" with the exception's text as the reason.
// `start_xy` is the QUORLIX_START_XY switch (null when unset). The state
// starts as `systems::level_start_state` makes it from `start`'s lives,
// score, god mode, look, forced food and save, with the level's own start
// point and the screen bound.
Result<> load_level(const std::filesystem::path& game_dir, Loaded& out, int level, int start_screen,
                    const char* start_xy = nullptr, const systems::LevelStart& start = {});
// The same without the catch: decoder and table-reader exceptions pass through.
bool load_level_impl(const std::filesystem::path& game_dir, Loaded& out, int level, int start_screen,
                     const char* start_xy = nullptr, systems::LevelStart start = {});

// The player position of "QUORLIX_START_XY": "x,y", each part a base-10 int
// with optional leading white space and sign and nothing after it but spaces,
// tabs, carriage returns or line feeds. None for anything else.
std::optional<std::pair<int, int>> parse_start_xy(const std::string& text);

}  // namespace quorlix::presentation
