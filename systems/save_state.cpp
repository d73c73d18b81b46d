/*
 * Moves a running level into a save record and back, and turns the records into bytes and back, by
 * walking two compile-time tables of rows. Capturing runs the rows' capture functions over the
 * state and entities, and encoding writes the resulting words at their offsets. Decoding refills a
 * record, and applying writes it over a level that is already spawned. Loading has two steps with
 * the binding of the saved screen between them, because the bound screen's entities live in the
 * state and the others in the store. Decoding does not test the ranges; the rows carry them for
 * the load checks.
 */
#include "systems/save_state.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "core/game_tables.h"
#include "core/object_type.h"

namespace quorlix::systems {
namespace {

using core::Entity;
using core::PlayerState;
using core::SystemsState;

// How a saved word stands to the state's.
enum class Conv {
    none,      // the record's own word (magic, version, ...): neither captured nor applied
    copy,      // the same word both ways
    flag,      // a one-byte flag widened to 0 or 1; applied as word != 0
    value,     // a byte widened with its value; applied as that byte
    captured,  // captured with its value, never applied (another word restores it)
    key,       // the entity's object type: captured as its number, the match key, never applied
};

// Where a word lives in its record or state.
template <auto M>
struct Member {
    // The accessors take the object by deduced reference, so one function serves both reading from
    // a const record and writing to a mutable one.
    static constexpr auto& ref(auto& o) { return o.*M; }
};
template <auto M, std::size_t I>
struct Element {
    static constexpr auto& ref(auto& o) { return (o.*M)[I]; }
};
template <auto M>
struct PlayerWord {
    // Takes the header rather than the player, because the rows of the player block belong to the
    // header's table and use offsets from the start of the header.
    static constexpr auto& ref(auto& header) { return header.player.*M; }
};
template <auto M, std::size_t I>
struct PlayerByte {
    static constexpr auto& ref(auto& header) { return (header.player.*M)[I]; }
};
// Stands in as the source of words the state does not hold. It needs no accessor, since a row with
// no conversion never asks its source for one.
struct NoSource {};

template <class Word, Conv conv, class From>
constexpr Word to_record(const From& v) {
    // A flag is normalised here, so any nonzero state value is saved as 1, and records of equal
    // meaning get equal bytes.
    if constexpr (conv == Conv::flag) {
        return v != 0 ? 1 : 0;
    } else if constexpr (conv == Conv::key) {
        return static_cast<Word>(core::type_number(v));
    } else {
        return static_cast<Word>(v);
    }
}

// Builds a row from accessors known at compile time. The lambdas capture nothing, so they convert
// to the plain function pointers the row stores. The width follows from the record's own member: a
// byte gives 1, a 32-bit word 4 and a score 8, so changing a member's type shifts the layout.
template <class Rec, class Src, class R, class S, Conv conv>
constexpr SavedField<Rec, Src> row(std::string_view name, std::size_t offset, SavedRange range) {
    using Word = std::remove_cvref_t<decltype(R::ref(std::declval<Rec&>()))>;
    SavedField<Rec, Src> f;
    f.name = name;
    f.offset = offset;
    f.width = sizeof(Word);
    f.range = range;
    f.get = [](const Rec& r) { return static_cast<std::int64_t>(R::ref(r)); };
    // The cast back to the word's own type restores the sign: the four bytes of -1 arrive as
    // 4294967295 and become -1 in a signed 32-bit word.
    f.set = [](Rec& r, std::int64_t v) { R::ref(r) = static_cast<Word>(v); };
    if constexpr (conv != Conv::none) {
        f.capture = [](const Src& s, Rec& r) { R::ref(r) = to_record<Word, conv>(S::ref(s)); };
    }
    // The conversions left out here keep a null apply, which is how a captured-only word or the
    // entity type stays untouched on load.
    if constexpr (conv == Conv::copy || conv == Conv::flag || conv == Conv::value) {
        f.apply = [](const Rec& r, Src& s) {
            using Held = std::remove_cvref_t<decltype(S::ref(s))>;
            if constexpr (conv == Conv::flag) {
                // Any nonzero word becomes 1, so a record holding 2 still sets a proper flag.
                S::ref(s) = static_cast<Held>(R::ref(r) != 0 ? 1 : 0);
            } else {
                S::ref(s) = static_cast<Held>(R::ref(r));
            }
        };
    }
    return f;
}

// The ranges a load accepts. The game keeps positions and entity words in
// 16 bits; every other word stays within +-2^30 so no rule's arithmetic can
// overflow.
constexpr SavedRange kAny{};
constexpr SavedRange kPosition{-32768, 32767};
constexpr SavedRange kWord16 = kPosition;
constexpr SavedRange kWord{-(std::int64_t{1} << 30), std::int64_t{1} << 30};
constexpr SavedRange kFlag{0, 1};
constexpr SavedRange kScreen{0, 2999};
// Scores are 64-bit words in the file, but the accepted range ends at the largest signed 32-bit
// value.
constexpr SavedRange kScore{0, (std::int64_t{1} << 31) - 1};
// The lower bound of -1 stands for being in no cave, as the respawn also reads it; the secret room
// range below does the same and ends at 2899.
constexpr SavedRange kCave{-1, core::kCaveCount - 1};
constexpr SavedRange kSecretRoom{-1, 2999 - 100};

// Header rows.
template <auto H, auto S, Conv conv = Conv::copy>
constexpr HeaderField state_word(std::string_view name, std::size_t offset, SavedRange range) {
    return row<SaveHeader, SystemsState, Member<H>, Member<S>, conv>(name, offset, range);
}
template <auto H>
constexpr HeaderField own_word(std::string_view name, std::size_t offset, SavedRange range) {
    // Such a word only has bytes and a range. It keeps its default in the record unless the
    // capture functions set it by hand, as they do for the display level and the generator state.
    return row<SaveHeader, SystemsState, Member<H>, NoSource, Conv::none>(name, offset, range);
}
template <std::size_t I>
constexpr HeaderField magic_byte(std::size_t offset) {
    return row<SaveHeader, SystemsState, Element<&SaveHeader::magic, I>, NoSource, Conv::none>("magic",
                                                                                               offset, kAny);
}
// The player block goes across whole; its words are rows for the byte form
// and the checks.
template <auto P>
constexpr HeaderField player_word(std::string_view name, std::size_t offset, SavedRange range) {
    // These rows have no capture or apply, because the block row already carries the whole player;
    // adding them would copy each word twice.
    return row<SaveHeader, SystemsState, PlayerWord<P>, NoSource, Conv::none>(name, offset, range);
}
template <auto P, std::size_t I>
constexpr HeaderField player_filler(std::size_t offset) {
    return row<SaveHeader, SystemsState, PlayerByte<P, I>, NoSource, Conv::none>("filler", offset, kAny);
}
// The block has width 0 and no get or set, so it takes no bytes and shares offset 16 with the
// first player word. A player member without a row of its own would still be copied between state
// and header, but would be lost in the byte form.
constexpr HeaderField player_block() {
    HeaderField f;
    f.name = "player block";
    f.offset = 16;
    f.capture = [](const SystemsState& s, SaveHeader& h) { h.player = s.player(); };
    f.apply = [](const SaveHeader& h, SystemsState& s) { s.player() = h.player; };
    return f;
}

using P = PlayerState;
using H = SaveHeader;
using S = SystemsState;

// The rows must stay in file order without gaps. Inserting a word means moving the offsets of all
// later rows and raising the header size, or the layout check below stops the build. The version
// row accepts the current version alone, so a layout change needs a new number for older saves to
// be told apart.
constexpr auto kHeaderRows = std::to_array<HeaderField>({
    magic_byte<0>(0),
    magic_byte<1>(1),
    magic_byte<2>(2),
    magic_byte<3>(3),
    own_word<&H::version>("version", 4, {kSaveVersion, kSaveVersion}),
    own_word<&H::display_level>("display level", 8, {1, 7}),
    own_word<&H::rng_state>("generator state", 12, kAny),
    player_block(),
    player_word<&P::x>("player x", 16, kPosition),
    player_word<&P::y>("player y", 20, kPosition),
    player_word<&P::prev_x>("previous x", 24, kPosition),
    player_word<&P::prev_y>("previous y", 28, kPosition),
    player_word<&P::prev_sprite_dx>("previous sprite dx", 32, kPosition),
    player_word<&P::prev_sprite_dy>("previous sprite dy", 36, kPosition),
    player_word<&P::jump_profile>("jump profile", 40, kWord),
    player_word<&P::jump_step>("jump step", 44, kWord),
    player_word<&P::facing_left>("facing left", 48, kWord),
    player_word<&P::walk_frame>("walk frame", 52, {0, 5}),
    player_word<&P::sprite_dx>("sprite dx", 56, kPosition),
    player_word<&P::sprite_dy>("sprite dy", 60, kPosition),
    player_word<&P::attack_phase>("attack phase", 64, kWord),
    player_word<&P::attack_latch>("attack latch", 68, kWord),
    player_word<&P::axe_flag>("axe flag", 72, kWord),
    player_word<&P::climbing>("climbing", 76, kWord),
    player_word<&P::climb_top>("climb top", 80, kPosition),
    player_word<&P::climb_bottom>("climb bottom", 84, kPosition),
    player_word<&P::warp>("warp", 88, kWord),
    player_word<&P::descent_request>("descent request", 92, kFlag),
    player_filler<&P::filler_77, 0>(93),
    player_filler<&P::filler_77, 1>(94),
    player_filler<&P::filler_77, 2>(95),
    player_word<&P::warp_blink>("warp blink", 96, kWord),
    player_word<&P::hurt_timer>("hurt timer", 100, kWord),
    player_word<&P::hurt_blink>("hurt blink", 104, kWord),
    player_word<&P::energy>("energy", 108, kWord),
    player_word<&P::on_platform>("on platform", 112, kWord),
    player_word<&P::death_phase>("death phase", 116, kWord),
    player_word<&P::soul_step>("soul step", 120, kWord),
    player_word<&P::soul_x>("soul x", 124, kPosition),
    player_word<&P::soul_y>("soul y", 128, kPosition),
    player_word<&P::lives>("lives", 132, kWord),
    player_word<&P::safe_x>("safe x", 136, kPosition),
    player_word<&P::safe_y>("safe y", 140, kPosition),
    player_word<&P::safe_screen>("safe screen", 144, kScreen),
    player_word<&P::safe_cave>("safe cave", 148, kCave),
    player_word<&P::safe_secret>("safe secret room", 152, kSecretRoom),
    player_word<&P::safe_gliding>("safe gliding", 156, kFlag),
    player_filler<&P::filler_141, 0>(157),
    player_filler<&P::filler_141, 1>(158),
    player_filler<&P::filler_141, 2>(159),
    player_word<&P::saved_jump_profile>("saved jump profile", 160, kWord),
    player_word<&P::sprite>("player sprite", 164, kWord16),
    state_word<&H::screen, &S::screen>("screen", 168, kScreen),
    own_word<&H::screen_extra>("screen extra", 172, kAny),
    state_word<&H::frame_counter, &S::frame_counter>("frame counter", 176, kWord),
    state_word<&H::timer, &S::timer>("timer", 180, kWord),
    state_word<&H::timer_flash, &S::timer_flash>("timer flash", 184, kWord),
    state_word<&H::in_cave, &S::in_cave>("cave flag", 188, kFlag),
    state_word<&H::cave_id, &S::cave_id>("cave number", 192, kCave),
    state_word<&H::cave_return_screen, &S::cave_return_screen>("cave return screen", 196, kScreen),
    state_word<&H::cave_return_x, &S::cave_return_x>("cave return x", 200, kPosition),
    state_word<&H::cave_return_y, &S::cave_return_y>("cave return y", 204, kPosition),
    state_word<&H::in_secret, &S::in_secret>("secret mode", 208, kFlag),
    state_word<&H::secret_id, &S::secret_id>("secret room", 212, kSecretRoom),
    state_word<&H::secret_return_screen, &S::secret_return_screen>("secret return screen", 216, kScreen),
    state_word<&H::secret_return_x, &S::secret_return_x>("secret return x", 220, kPosition),
    state_word<&H::secret_return_y, &S::secret_return_y>("secret return y", 224, kPosition),
    // The gliding state is saved twice, as its byte's value and as a flag;
    // only the flag is read back.
    state_word<&H::gliding, &S::gliding, Conv::captured>("gliding", 228, kFlag),
    state_word<&H::gliding_flag, &S::gliding, Conv::flag>("gliding flag", 232, kFlag),
    state_word<&H::glider_x, &S::glider_x>("glider x", 236, kPosition),
    state_word<&H::glider_y, &S::glider_y>("glider y", 240, kPosition),
    state_word<&H::has_axe, &S::has_axe>("axe", 244, kFlag),
    state_word<&H::score, &S::score>("score", 248, kScore),
    state_word<&H::next_life_score, &S::next_life_score>("next life score", 256, kScore),
    state_word<&H::food, &S::food>("food", 264, kWord),
    state_word<&H::bomb_active, &S::bomb_active>("bomb", 268, kWord),
    state_word<&H::light_cycle, &S::light_cycle>("light cycle", 272, {0, 31}),
    state_word<&H::fireball_dir, &S::fireball_dir>("fireball direction", 276, {0, 2}),
    state_word<&H::fireball_x, &S::fireball_x>("fireball x", 280, kPosition),
    state_word<&H::fireball_y, &S::fireball_y>("fireball y", 284, kPosition),
    state_word<&H::hazard_dir, &S::hazard_dir>("hazard direction", 288, kWord),
    state_word<&H::hazard_x, &S::hazard_x>("hazard x", 292, kPosition),
    state_word<&H::hazard_y, &S::hazard_y>("hazard y", 296, kPosition),
    state_word<&H::lost_glider, &S::lost_glider, Conv::flag>("lost glider", 300, kFlag),
    state_word<&H::lost_glider_x, &S::lost_glider_x>("lost glider x", 304, kPosition),
    state_word<&H::lost_glider_y, &S::lost_glider_y>("lost glider y", 308, kPosition),
    state_word<&H::intro_countdown, &S::intro_countdown>("level-start countdown", 312, kWord),
    state_word<&H::monsters_cleared, &S::monsters_cleared, Conv::flag>("monsters cleared", 316, kFlag),
    state_word<&H::level_done, &S::level_done, Conv::flag>("level done", 320, kFlag),
    state_word<&H::level, &S::level>("internal level", 324, {1, 7}),
});

// Snapshot rows.
template <auto N, auto E, Conv conv = Conv::copy>
constexpr SnapshotField entity_word(std::string_view name, std::size_t offset, SavedRange range) {
    return row<EntitySnapshot, Entity, Member<N>, Member<E>, conv>(name, offset, range);
}
template <auto N, std::size_t I>
constexpr SnapshotField extra_word(std::string_view name, std::size_t offset) {
    // Saves one element of the entity's extra words under a snapshot member of its own. The table
    // uses it for elements 4 and 5; any other element has no row.
    return row<EntitySnapshot, Entity, Member<N>, Element<&Entity::extra, I>, Conv::copy>(name, offset,
                                                                                          kWord16);
}

using N = EntitySnapshot;
using E = Entity;

// Twenty-five words of 4 bytes make the 100 bytes of a snapshot. The type comes first and is the
// match key: it is captured but not applied, so laying a snapshot over an entity cannot change
// what the entity is.
constexpr auto kSnapshotRows = std::to_array<SnapshotField>({
    entity_word<&N::type, &E::type, Conv::key>("type", 0, {1, 39}),
    entity_word<&N::x, &E::x>("x", 4, kPosition),
    entity_word<&N::y, &E::y>("y", 8, kPosition),
    entity_word<&N::state, &E::state>("state", 12, kWord16),
    entity_word<&N::sprite, &E::sprite>("sprite", 16, kWord16),
    entity_word<&N::mirror, &E::mirror, Conv::flag>("mirror", 20, kFlag),
    entity_word<&N::active, &E::active, Conv::flag>("active", 24, kFlag),
    entity_word<&N::visible, &E::visible, Conv::value>("visible", 28, {0, 255}),
    entity_word<&N::start_state, &E::start_state>("start state", 32, kWord16),
    entity_word<&N::respawns, &E::respawns>("respawns", 36, kWord16),
    entity_word<&N::dir, &E::dir>("direction", 40, kWord16),
    entity_word<&N::anim, &E::anim>("animation step", 44, kWord16),
    entity_word<&N::hits, &E::hits>("hits", 48, kWord16),
    entity_word<&N::speed, &E::speed>("speed", 52, kWord16),
    entity_word<&N::carry_y, &E::carry_y>("carry y", 56, kWord16),
    entity_word<&N::counter, &E::counter>("counter", 60, kWord16),
    entity_word<&N::flags, &E::flags>("flags", 64, kWord16),
    entity_word<&N::carrying, &E::carrying>("carrying", 68, kWord16),
    entity_word<&N::throw_request, &E::throw_request>("throw request", 72, kWord16),
    entity_word<&N::track_y, &E::track_y>("track y", 76, kWord16),
    extra_word<&N::extra4, 4>("extra word 4", 80),
    extra_word<&N::extra5, 5>("extra word 5", 84),
    entity_word<&N::depth, &E::depth>("depth", 88, kWord16),
    entity_word<&N::carry_x, &E::carry_x>("carry x", 92, kWord16),
    entity_word<&N::lift, &E::lift>("lift", 96, kWord16),
});

// Every row starts where the one before ended and the last ends at `size`.
template <class Rows>
constexpr bool lays_out(const Rows& rows, std::size_t size) {
    std::size_t at = 0;
    for (const auto& f : rows) {
        // The score at 248 is 8 bytes wide, so the next row has to start at 256. The second test
        // ties width 0 to a missing get, so a block row cannot claim bytes and a word row cannot
        // lack its accessor.
        if (f.offset != at || (f.width == 0) != (f.get == nullptr)) return false;
        at += f.width;
    }
    return at == size;
}
// Checked at compile time, so a wrong offset, a missing row or a stale size constant fails the
// build instead of producing a shifted file.
static_assert(lays_out(kHeaderRows, kSaveHeaderSize));
static_assert(lays_out(kSnapshotRows, kSnapshotSize));

// Writes each word lowest byte first by shifting, so the result does not depend on the machine's
// byte order: 300 in a 4-byte word becomes 2C 01 00 00. The buffer must already have room for the
// whole record.
template <class Rows>
void put_rows(const Rows& rows, const auto& record, std::uint8_t* out) {
    for (const auto& f : rows) {
        // Skips the player block, whose words are written by the rows after it.
        if (f.get == nullptr) continue;
        const auto v = static_cast<std::uint64_t>(f.get(record));
        for (std::size_t i = 0; i < f.width; ++i) out[f.offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

template <class Rows>
void read_rows(const Rows& rows, const formats::ByteView& in, auto& record) {
    for (const auto& f : rows) {
        if (f.set == nullptr) continue;
        std::uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift, because the upper bytes of a score
        // move by 32 bits or more. The sum is not sign-extended here; the row's set does that by
        // narrowing.
        for (std::size_t i = 0; i < f.width; ++i) v |= std::uint64_t{in.u8(f.offset + i)} << (8 * i);
        f.set(record, static_cast<std::int64_t>(v));
    }
}

// Keeps the list order, which matters because a load pairs snapshots with entities by position.
std::vector<EntitySnapshot> snapshots_of(const std::vector<Entity>& list) {
    std::vector<EntitySnapshot> out;
    out.reserve(list.size());
    for (const auto& e : list) out.push_back(snapshot_entity(e));
    return out;
}

// Pairs by position and stops at the shorter list: with 5 spawned entities and 3 snapshots, the
// last 2 keep their spawned state. A pair whose types differ is skipped alone, and the pairs after
// it are still tried.
void overlay_list(const std::vector<EntitySnapshot>& snapshots, std::vector<Entity>& list) {
    const std::size_t n = std::min(list.size(), snapshots.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto type = static_cast<std::uint32_t>(core::type_number(list[i].type));
        if (snapshots[i].type == type) overlay_entity(snapshots[i], list[i]);
    }
}

}  // namespace

// The span looks into a table of static lifetime, so callers may keep it.
std::span<const HeaderField> header_fields() {
    return kHeaderRows;
}

std::span<const SnapshotField> snapshot_fields() {
    return kSnapshotRows;
}

std::array<std::uint8_t, kSaveHeaderSize> encode_header(const SaveHeader& h) {
    std::array<std::uint8_t, kSaveHeaderSize> out{};
    put_rows(kHeaderRows, h, out.data());
    return out;
}

// Every word of the record is overwritten, the magic and version included, so the caller can check
// what the bytes really held rather than the defaults.
SaveHeader decode_header(formats::ByteView bytes) {
    SaveHeader h;
    read_rows(kHeaderRows, bytes.sub(0, kSaveHeaderSize), h);
    return h;
}

bool operator==(const SaveHeader& a, const SaveHeader& b) {
    // Comparing the encoded bytes includes the filler bytes and the magic, but not any padding
    // inside the structs or a player member without a row.
    return encode_header(a) == encode_header(b);
}

void encode_snapshot(const EntitySnapshot& s, formats::Bytes& out) {
    // The old size is taken before the resize and the data pointer after it, since growing the
    // buffer may move it. Snapshots can therefore be appended one after another.
    const std::size_t at = out.size();
    out.resize(at + kSnapshotSize);
    put_rows(kSnapshotRows, s, out.data() + at);
}

EntitySnapshot decode_snapshot(formats::ByteView bytes) {
    EntitySnapshot s;
    read_rows(kSnapshotRows, bytes.sub(0, kSnapshotSize), s);
    return s;
}

// The state does not hold the generator, so its word stays 0 here and the full capture fills it
// in.
SaveHeader capture_header(const SystemsState& state, int display_level) {
    SaveHeader h;
    h.display_level = display_level;
    for (const HeaderField& f : kHeaderRows) {
        if (f.capture != nullptr) f.capture(state, h);
    }
    return h;
}

void apply_header(const SaveHeader& h, SystemsState& state) {
    // Rows with a null apply are passed over. The internal level is among the applied words, which
    // is why the run must already have that same level loaded.
    for (const HeaderField& f : kHeaderRows) {
        if (f.apply != nullptr) f.apply(h, state);
    }
}

EntitySnapshot snapshot_entity(const Entity& e) {
    EntitySnapshot s;
    // Calls capture without a null test, which holds because every row of this table has a
    // conversion that captures. A row without one would need the test the header's loop has.
    for (const SnapshotField& f : kSnapshotRows) f.capture(e, s);
    return s;
}

void overlay_entity(const EntitySnapshot& s, Entity& e) {
    for (const SnapshotField& f : kSnapshotRows) {
        if (f.apply != nullptr) f.apply(s, e);
    }
}

// The generator state is added after the header because it belongs to the run. The store is a
// sorted map, so the stored screens come out in ascending key order, and two captures of the same
// run compare equal.
SaveState capture_save(const LevelRun& run, int display_level) {
    SaveState save;
    save.header = capture_header(run.state(), display_level);
    save.header.rng_state = run.rng().state;
    save.current = snapshots_of(run.state().entities);
    save.stored.reserve(run.store().size());
    for (const auto& [key, list] : run.store()) save.stored.push_back({key, snapshots_of(list)});
    save.store_key = run.bound_key();
    return save;
}

void load_saved_fields(const SaveState& save, LevelRun& run) {
    apply_header(save.header, run.state());
    run.rng().state = save.header.rng_state;
    // This is the screen the fresh run has bound, which need not be the one the save was made on.
    const std::int32_t bound = run.bound_key();
    ScreenStore& store = run.store_;
    for (const auto& screen : save.stored) {
        // The bound screen's entities are in the state, so a saved list with its key goes there.
        // The test for a key of 0 or more keeps a run with nothing bound out of this branch.
        if (bound >= 0 && screen.key == bound) {
            // A saved key that the store does not have is passed over, because a load never
            // creates a screen or an entity.
            overlay_list(screen.snapshots, run.state().entities);
        } else if (auto it = store.find(screen.key); it != store.end()) {
            overlay_list(screen.snapshots, it->second);
        }
    }
}

// Must run after the saved screen is bound. Before that, the state holds another screen's list,
// and entities that happened to match by position and type would take over the wrong positions and
// states.
void load_bound_entities(const SaveState& save, LevelRun& run) {
    overlay_list(save.current, run.state().entities);
}

}  // namespace quorlix::systems
