// A save state: the fields of a running surface level that a save keeps, the
// game's random-generator state and a snapshot of every entity of the bound
// screen and of every stored screen.
//
// A save never creates entities: the level is loaded fresh, which spawns
// every screen, and the snapshots are laid over the spawned entities of the
// same list position and object type. The moving score numbers, the collision
// bitmap, the latched inputs, god mode, the enhanced look and every other
// simulation field are rebuilt by the loader.
//
// Every saved word is one row of a table (`header_fields`,
// `snapshot_fields`): its byte offset, its width, the range a load accepts
// and where the state keeps it. Capture, apply, the byte forms and the load
// checks all walk the same rows, so a word cannot be saved without being
// restored, encoded, decoded and checked.
//
// Header layout (328 bytes, little-endian; one-byte flags widened to a
// 32-bit 0 or 1):
//
//   0 magic "QRSV"       4 version 3            8 display level 1-7
//  12 generator state   16 player block (152 bytes, field by field)
// 168 screen           172 screen_extra (0)    176 frame_counter
// 180 timer            184 timer_flash         188 in_cave          192 cave_id
// 196 cave_return_screen, _x, _y               208 in_secret
// 212 secret_id, secret_return_screen, _x, _y  228 gliding (word)
// 232 gliding (flag)   236 glider_x, glider_y  244 has_axe
// 248 score (i64)      256 next_life_score (i64)
// 264 food             268 bomb_active         272 light_cycle
// 276 fireball_dir, _x, _y                     288 hazard_dir, _x, _y
// 300 lost_glider      304 lost_glider_x, _y   312 intro_countdown
// 316 monsters_cleared 320 level_done          324 level (internal)
//
// Entity snapshot (100 bytes, 25 little-endian 32-bit words):
//
//   0 type       4 x          8 y         12 state     16 sprite
//  20 mirror    24 active    28 visible   32 start_state
//  36 respawns  40 dir       44 anim      48 hits      52 speed
//  56 carry_y   60 counter   64 flags     68 carrying  72 throw_request
//  76 track_y   80 extra[4]  84 extra[5]  88 depth     92 carry_x
//  96 lift
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "core/entity.h"
#include "core/state.h"
#include "formats/bytes.h"
#include "systems/level_run.h"

namespace quorlix::systems {

inline constexpr std::array<std::uint8_t, 4> kSaveMagic = {'Q', 'R', 'S', 'V'};
inline constexpr std::uint32_t kSaveVersion = 3;
inline constexpr std::size_t kSaveHeaderSize = 328;
inline constexpr std::size_t kSnapshotSize = 100;
inline constexpr std::size_t kMaxStoredScreens = 4096;

struct SaveHeader {
    std::array<std::uint8_t, 4> magic = kSaveMagic;
    std::uint32_t version = kSaveVersion;
    std::int32_t display_level = 1;
    std::uint32_t rng_state = 0;
    core::PlayerState player;
    std::int32_t screen = 0;
    std::int32_t screen_extra = 0;  // kept for the layout; the state has no such word
    std::int32_t frame_counter = 0;
    std::int32_t timer = 0;
    std::int32_t timer_flash = 0;
    std::int32_t in_cave = 0;
    std::int32_t cave_id = -1;
    std::int32_t cave_return_screen = 0;
    std::int32_t cave_return_x = 0;
    std::int32_t cave_return_y = 0;
    std::int32_t in_secret = 0;
    std::int32_t secret_id = -1;
    std::int32_t secret_return_screen = 0;
    std::int32_t secret_return_x = 0;
    std::int32_t secret_return_y = 0;
    std::int32_t gliding = 0;        // the word at 228
    std::uint32_t gliding_flag = 0;  // the same state as a flag at 232
    std::int32_t glider_x = 0;
    std::int32_t glider_y = 0;
    std::int32_t has_axe = 0;
    std::int64_t score = 0;
    std::int64_t next_life_score = 0;
    std::int32_t food = 0;
    std::int32_t bomb_active = 0;
    std::int32_t light_cycle = 0;
    std::int32_t fireball_dir = 0;
    std::int32_t fireball_x = 0;
    std::int32_t fireball_y = 0;
    std::int32_t hazard_dir = 0;
    std::int32_t hazard_x = 0;
    std::int32_t hazard_y = 0;
    std::uint32_t lost_glider = 0;
    std::int32_t lost_glider_x = 0;
    std::int32_t lost_glider_y = 0;
    std::int32_t intro_countdown = 0;
    std::uint32_t monsters_cleared = 0;
    std::uint32_t level_done = 0;
    std::int32_t level = 1;  // internal level
};

// Headers compare by their 328 bytes.
bool operator==(const SaveHeader& a, const SaveHeader& b);

struct EntitySnapshot {
    std::uint32_t type = 0;  // the match key
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t state = 0;
    std::int32_t sprite = 0;
    std::uint32_t mirror = 0;   // 0 or 1
    std::uint32_t active = 0;   // 0 or 1
    std::uint32_t visible = 0;  // the byte's value
    std::int32_t start_state = 0;
    std::int32_t respawns = 0;
    std::int32_t dir = 0;
    std::int32_t anim = 0;
    std::int32_t hits = 0;
    std::int32_t speed = 0;
    std::int32_t carry_y = 0;
    std::int32_t counter = 0;
    std::int32_t flags = 0;
    std::int32_t carrying = 0;
    std::int32_t throw_request = 0;
    std::int32_t track_y = 0;
    std::int32_t extra4 = 0;
    std::int32_t extra5 = 0;
    std::int32_t depth = 0;
    std::int32_t carry_x = 0;
    std::int32_t lift = 0;

    bool operator==(const EntitySnapshot&) const = default;
};

// One stored screen: its store key and its list's entities in order.
struct ScreenEntities {
    std::int32_t key = 0;
    std::vector<EntitySnapshot> snapshots;

    bool operator==(const ScreenEntities&) const = default;
};

struct SaveState {
    SaveHeader header;
    std::vector<EntitySnapshot> current;  // the bound screen's entities in list order
    std::vector<ScreenEntities> stored;   // every store entry, ascending key order
    std::int32_t store_key = -1;          // the level's store key at capture time

    bool operator==(const SaveState&) const = default;
};

// The values a load accepts for a word; `any` checks nothing.
struct SavedRange {
    std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    std::int64_t hi = std::numeric_limits<std::int64_t>::max();
};

// One row of a save table: a word of `Record` (the header or a snapshot)
// and where `Source` (the state or an entity) keeps it. `capture` and
// `apply` are null for a word the state does not hold (or, for `apply`,
// does not take back); `get` and `set` are null for a row of width 0, which
// carries a whole block across (the player block) whose words are rows of
// their own.
template <class Record, class Source>
struct SavedField {
    std::string_view name;  // as a refused load names it
    std::size_t offset = 0;
    std::size_t width = 0;  // bytes in the file: 1, 4 or 8
    SavedRange range;
    std::int64_t (*get)(const Record&) = nullptr;
    void (*set)(Record&, std::int64_t) = nullptr;
    void (*capture)(const Source&, Record&) = nullptr;
    void (*apply)(const Record&, Source&) = nullptr;
};

using HeaderField = SavedField<SaveHeader, core::SystemsState>;
using SnapshotField = SavedField<EntitySnapshot, core::Entity>;

// The rows in file order; each starts where the one before ends.
std::span<const HeaderField> header_fields();
std::span<const SnapshotField> snapshot_fields();

SaveHeader capture_header(const core::SystemsState& state, int display_level);
// Writes the header's fields back (flags become word != 0); the display
// level, magic, version and generator state are not applied.
void apply_header(const SaveHeader& header, core::SystemsState& state);

EntitySnapshot snapshot_entity(const core::Entity& e);
// Writes every snapshot field back except `type`.
void overlay_entity(const EntitySnapshot& snapshot, core::Entity& e);

// The header with the game's generator state, the bound list and every
// stored list of the run.
SaveState capture_save(const LevelRun& run, int display_level);

// Loading a save onto a freshly loaded run of the same internal level runs
// in two steps around the binding of the saved screen, which the level
// runtime does: first the header's fields, the game's generator and the
// stored lists (the bound list too: it goes back to the store when the saved
// screen is bound); then, with the saved screen bound, its list. Entities
// whose type differs from their snapshot's keep their spawned state.
void load_saved_fields(const SaveState& save, LevelRun& run);
void load_bound_entities(const SaveState& save, LevelRun& run);

// The byte forms, as the quicksave file stores them.
std::array<std::uint8_t, kSaveHeaderSize> encode_header(const SaveHeader& header);
SaveHeader decode_header(formats::ByteView bytes);  // reads the first 328 bytes
void encode_snapshot(const EntitySnapshot& snapshot, formats::Bytes& out);
EntitySnapshot decode_snapshot(formats::ByteView bytes);  // reads the first 100 bytes

}  // namespace quorlix::systems
