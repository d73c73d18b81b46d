#include "systems/save_state.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "core/rng.h"

namespace quorlix::systems {
namespace {

// A value that differs from `than`: in the row's range when it has two.
std::int64_t other_value(const SavedRange& range, std::int64_t than) {
    const std::int64_t lo = std::max<std::int64_t>(range.lo, -1000);
    const std::int64_t hi = std::min<std::int64_t>(range.hi, 1000);
    if (lo == hi) return hi + 1;
    return than != hi ? hi : lo;
}

// Every row at a value of its own: the row's index where its range allows,
// else the top of its range.
SaveHeader distinct_header() {
    SaveHeader h;
    std::int64_t n = 0;
    for (const HeaderField& f : header_fields()) {
        if (f.set == nullptr) continue;
        const std::int64_t v = 100 + n++;
        f.set(h, v >= f.range.lo && v <= f.range.hi ? v : f.range.hi);
    }
    return h;
}

// The header words the state does not hold: the record's own words and the
// gliding word, which the gliding flag restores.
const std::set<std::string_view> kNotHeld = {"magic",           "version",      "display level",
                                             "generator state", "screen extra", "gliding"};

TEST(SaveTable, EveryRowSurvivesApplyCaptureEncodeDecodeApply) {
    const SaveHeader h = distinct_header();
    core::SystemsState first;
    apply_header(h, first);
    const SaveHeader captured = capture_header(first, 6);
    const SaveHeader decoded = decode_header(formats::ByteView(encode_header(captured)));
    core::SystemsState second;
    apply_header(decoded, second);
    const SaveHeader again = capture_header(second, 6);
    EXPECT_EQ(encode_header(again), encode_header(captured));
    for (const HeaderField& f : header_fields()) {
        if (f.get == nullptr || kNotHeld.contains(f.name)) continue;
        EXPECT_EQ(f.get(again), f.get(h)) << f.name << " at " << f.offset;
    }
    EXPECT_EQ(again.display_level, 6);
    EXPECT_EQ(again.rng_state, 0U);
    EXPECT_EQ(again.screen_extra, 0);
    EXPECT_EQ(again.gliding, static_cast<std::int32_t>(h.gliding_flag));
}

// A row whose capture and apply went to different state words, or one
// missing either, shows here: changed alone, every held word comes back in
// its own place and moves no other word.
TEST(SaveTable, EachHeldWordAloneComesBackInItsOwnPlace) {
    const core::SystemsState fresh;
    const SaveHeader base = capture_header(fresh, 1);
    const auto rows = header_fields();
    std::set<std::string_view> not_back;
    for (const HeaderField& f : rows) {
        if (f.set == nullptr) continue;
        SaveHeader h = base;
        f.set(h, other_value(f.range, f.get(base)));
        core::SystemsState s;
        apply_header(h, s);
        const SaveHeader back = capture_header(s, 1);
        if (f.get(back) != f.get(h)) {
            not_back.insert(f.name);
            continue;
        }
        for (const HeaderField& g : rows) {
            if (g.get == nullptr || &g == &f || kNotHeld.contains(g.name)) continue;
            EXPECT_EQ(g.get(back), g.get(base)) << "changing " << f.name << " moved " << g.name;
        }
    }
    EXPECT_EQ(not_back, kNotHeld);
}

TEST(SaveTable, EachEntityWordAloneComesBackInItsOwnPlace) {
    core::Entity fresh;
    fresh.type = core::object_type(12);
    const EntitySnapshot base = snapshot_entity(fresh);
    std::set<std::string_view> not_back;
    for (const SnapshotField& f : snapshot_fields()) {
        EntitySnapshot changed = base;
        f.set(changed, other_value(f.range, f.get(base)));
        core::Entity e = fresh;
        overlay_entity(changed, e);
        const EntitySnapshot back = snapshot_entity(e);
        if (f.get(back) != f.get(changed)) {
            not_back.insert(f.name);
            continue;
        }
        for (const SnapshotField& g : snapshot_fields()) {
            if (&g == &f) continue;
            EXPECT_EQ(g.get(back), g.get(base)) << "changing " << f.name << " moved " << g.name;
        }
        formats::Bytes bytes;
        encode_snapshot(changed, bytes);
        ASSERT_EQ(bytes.size(), kSnapshotSize);
        EXPECT_EQ(decode_snapshot(formats::ByteView(bytes)), changed) << f.name;
    }
    EXPECT_EQ(not_back, (std::set<std::string_view>{"type"}));  // the match key is never written
}

// The byte form: each row's bytes at its offset, little-endian, and nothing
// else; the rows cover the record without gaps.
TEST(SaveTable, RowsCoverTheRecordAndEncodeAtTheirOffsets) {
    const SaveHeader h = distinct_header();
    const auto bytes = encode_header(h);
    std::size_t covered = 0;
    for (const HeaderField& f : header_fields()) {
        if (f.get == nullptr) continue;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < f.width; ++i) v |= std::uint64_t{bytes[f.offset + i]} << (8 * i);
        const auto want = static_cast<std::uint64_t>(f.get(h)) &
                          (f.width == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * f.width)) - 1);
        EXPECT_EQ(v, want) << f.name;
        covered += f.width;
    }
    EXPECT_EQ(covered, kSaveHeaderSize);
    EXPECT_EQ(decode_header(formats::ByteView(bytes)), h);
}

core::Entity entity(int type, int x) {
    core::Entity e;
    e.type = core::object_type(static_cast<std::uint32_t>(type));
    e.x = x;
    return e;
}

// Three screens, screen 1 bound.
LevelRun small_run() {
    ScreenStore store;
    store[0] = {entity(10, 1), entity(6, 2)};
    store[1] = {entity(11, 3), entity(12, 4), entity(6, 5)};
    store[2] = {entity(13, 6)};
    core::SystemsState s;
    s.level = 5;
    LevelRun run(s, std::move(store), false);
    run.bind_entities(1);
    return run;
}

TEST(SaveTable, LoadingAroundTheBindingRestoresEveryList) {
    LevelRun played = small_run();
    played.bind_entities(0);  // a list moved while bound, then stored again
    played.state().entities[0].x = 50;
    played.bind_entities(1);
    played.state().entities[1].x = 40;
    played.state().entities[2].active = 0;
    played.bind_entities(2);  // screen 1 goes back to the store as it was left
    played.state().entities[0].sprite = 77;
    played.state().score = 1234;
    played.rng().state = 99;
    const SaveState save = capture_save(played, 3);
    EXPECT_EQ(save.store_key, 2);
    EXPECT_EQ(save.header.rng_state, 99U);

    LevelRun fresh = small_run();
    load_saved_fields(save, fresh);
    fresh.bind_entities(save.header.screen);
    load_bound_entities(save, fresh);
    EXPECT_EQ(fresh.rng().state, 99U);
    EXPECT_EQ(capture_save(fresh, 3), save);
    EXPECT_EQ(fresh.state().entities[0].sprite, 77);
    EXPECT_EQ(fresh.store().at(1)[1].x, 40);
    EXPECT_EQ(fresh.store().at(1)[2].active, 0);
    EXPECT_EQ(fresh.store().at(0)[0].x, 50);
}

}  // namespace
}  // namespace quorlix::systems
