// A save state of a running surface level, captured from and laid over a
// `Loaded`. The state's fields, their byte forms and their checks belong to
// the simulation (systems/save_state.h); loading a save writes the game
// state only through those functions, around the binding of the saved
// screen.
#pragma once

#include "systems/save_state.h"

namespace quorlix::presentation {

struct Loaded;

using systems::capture_header;
using systems::decode_header;
using systems::decode_snapshot;
using systems::encode_header;
using systems::encode_snapshot;
using systems::EntitySnapshot;
using systems::kMaxStoredScreens;
using systems::kSaveHeaderSize;
using systems::kSaveMagic;
using systems::kSaveVersion;
using systems::kSnapshotSize;
using systems::SaveHeader;
using systems::SaveState;
using systems::ScreenEntities;
using systems::snapshot_entity;

SaveState capture_save(const Loaded& level, int display_level);
// Overlays the state onto a freshly loaded level of the same internal level
// and binds the saved screen; also restores the game's random generator.
void apply_save(const SaveState& save, Loaded& level);

}  // namespace quorlix::presentation
