// A whole synthetic executable holding every table, each read back exactly.
#include "prepare/exe_tables.h"

#include <gtest/gtest.h>

#include "formats/hash.h"
#include "tests/support/exe_builder.h"

namespace quorlix::prepare {
namespace {

using test::Bytes;
using test::ExeBuilder;
using test::ExeTables;

// Starts from the minimal tables, which the builder accepts, and changes each kind of table so
// that a reader going to the wrong place gets wrong values. Signed and unsigned limits are mixed
// in.
ExeTables rich_tables() {
    ExeTables t = test::minimal_exe_tables();
    for (LevelTiles& level : t.tiles) {
        for (TileScreen& screen : level.screens) {
            screen.tiles.push_back(
                {screen.screen, -32 + 16 * screen.screen, level.level * 10, screen.screen % 16});
        }
        // A tile of -1 checks that the tile word is read as signed.
        level.screens[3].tiles[0].tile = -1;
    }
    t.objects[test::kLevel1Objects][0] = {{10, {50, 120, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {37, {-5, 7}}};
    t.objects[test::kLevel3Objects][18] = {{26, std::vector<std::int16_t>(12, -1)}};
    t.objects[test::kLevel7Objects] = {{}, {{16, {1, 2, 3, 4, 5, 6, 7}}}, {}};
    t.objects[kCaveObjectTable] = {{{2, {3, 4}}}, {{23, {1, 2, 3, 4, 5}}}};
    for (const MonsterTableRef& ref : monster_table_refs()) {
        MonsterTable& m = t.monsters[ref.offset];
        for (std::size_t k = 0; k < m.values.size(); ++k)
            m.values[k] = static_cast<std::int32_t>(ref.type + k);
        m.values[7] = -1;
        m.values[6] = 65535;
        m.values[0] = -1;
    }
    // Type 26's second record gets its own mark: value 9 is 77 here but 35 in the main record, so
    // reading one for the other fails.
    t.monsters[18318].values[9] = 77;
    // 29 and 32 are what the stored ids 5 and 20 turn into when read.
    t.l3_caves.first[0] = {-16, 10, 13, 29};
    t.l3_caves.second[31] = {304, 190, 0, 32};
    for (std::size_t e = 0; e < kCaveSizeCount; ++e) {
        // Entries 22 to 25 are not stored and must keep their 224.
        if (e < 22 || e > 25) t.cave_sizes[e] = static_cast<std::int32_t>(100 + e);
    }
    t.secret_scores = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 65535};
    for (std::size_t v = 0; v < kAdlibVoiceCount; ++v) {
        // Numbers run on from 0 to 83 across the voices, so a word taken from the wrong voice or
        // position differs.
        for (std::size_t w = 0; w < kAdlibVoiceWords; ++w)
            t.adlib_voices.voices[v][w] = static_cast<std::int32_t>(v * 28 + w);
    }
    t.adlib_voices.voices[2][27] = 0xFFFF;
    return t;
}

// Every table of `t` read from `exe`, the bare bytes or an image of them.
template <typename Exe>
void expect_reads_back(const ExeTables& t, const Exe& exe) {
    for (const LevelTiles& level : t.tiles)
        EXPECT_EQ(read_tile_table(exe, level.level), level) << level.level;
    // The map's key is the table's data-segment offset, which is also what the reader is given.
    for (const auto& [at, table] : t.objects) EXPECT_EQ(read_object_table(exe, at), table) << at;
    for (const MonsterTableRef& ref : monster_table_refs()) {
        // at() throws if the tables lack a listed record, so a missing one cannot pass as a
        // default.
        EXPECT_EQ(read_monster_table(exe, ref.offset), t.monsters.at(ref.offset)) << ref.type;
        if (ref.alt_offset != 0) {
            EXPECT_EQ(read_monster_table(exe, ref.alt_offset), t.monsters.at(ref.alt_offset));
        }
    }
    EXPECT_EQ(read_l3_cave_tables(exe), t.l3_caves);
    const CaveSizeTable sizes = read_cave_size_table(exe);
    EXPECT_EQ(sizes, t.cave_sizes);
    for (std::size_t e = 22; e <= 25; ++e) EXPECT_EQ(sizes[e], 224) << e;
    EXPECT_EQ(read_secret_score_table(exe), t.secret_scores);
    EXPECT_EQ(read_adlib_sfx_voices(exe), t.adlib_voices);
}

TEST(ExeTables, WholeSyntheticExecutableReadsBackExactly) {
    const ExeTables t = rich_tables();
    // Given bare bytes, each reader has to find the header size and build by itself.
    expect_reads_back(t, ExeBuilder(256).tables(t).build());
}

// An image works out the build once, and every reader given it reads at the
// places of that build: here the CD release's, 30 bytes further in.
TEST(ExeTables, EveryTableReadsAtThePlacesOfTheImagesBuild) {
    const ExeTables t = rich_tables();
    Bytes exe = ExeBuilder(256).tables(t).build();
    // Pushes the whole data segment 30 bytes further in, behind filler. The header stays as it
    // was, so only the delta can lead the readers to the tables; without it each would start 30
    // bytes early.
    exe.insert(exe.begin() + static_cast<std::ptrdiff_t>(256 + kDataSegmentStart), 30, 0xEE);
    // Hash only after the insertion, as the fingerprint must match the bytes the image is given.
    const KnownBuild as_cd[] = {{formats::hash_bytes(exe), 30}};
    const ExeImage image(exe, as_cd);
    EXPECT_EQ(image.header_size, 256U);
    EXPECT_EQ(image.delta, 30);
    expect_reads_back(t, image);
}

TEST(ExeTables, MinimalTablesReadBackExactly) {
    const ExeTables t = test::minimal_exe_tables();
    const Bytes exe = ExeBuilder().tables(t).build();
    for (const LevelTiles& level : t.tiles) EXPECT_EQ(read_tile_table(exe, level.level), level);
    for (const auto& [at, table] : t.objects) EXPECT_EQ(read_object_table(exe, at), table);
    EXPECT_EQ(read_l3_cave_tables(exe), t.l3_caves);
    EXPECT_EQ(read_cave_size_table(exe), t.cave_sizes);
}

TEST(ExeTables, BuilderRejectsWhatATableCannotStore) {
    ExeBuilder b;
    // The header size is stored as a count of 16-byte units, and 500 is not a multiple of 16.
    EXPECT_THROW(ExeBuilder(500), std::invalid_argument);
    EXPECT_THROW(b.tiles({2, {}}), std::invalid_argument);
    EXPECT_THROW(b.tiles({1, {{0, {}}}}), std::invalid_argument);
    EXPECT_THROW(b.tiles({1, {{0, {{0, 8, 0, 0}}}}}), std::invalid_argument);
    // 40 is one past the last type, and type 37 below takes two parameters, not three.
    EXPECT_THROW(b.objects(13250, {{{40, {}}}}), std::invalid_argument);
    EXPECT_THROW(b.objects(13250, {{{37, {1, 2, 3}}}}), std::invalid_argument);
    CaveSizeTable sizes{};
    // All entries are 0, but 22 to 25 can only read back as 224.
    EXPECT_THROW(b.cave_sizes(sizes), std::invalid_argument);
    L3CaveLayouts caves = test::minimal_exe_tables().l3_caves;
    // No stored id reads as 20, since 20 itself turns into 32.
    caves.first[0].tile = 20;
    EXPECT_THROW(b.l3_caves(caves), std::invalid_argument);
    b.secret_scores({});
    // Offset 18 is the tenth score, already written by the line above; the builder refuses to
    // write the same bytes twice.
    EXPECT_THROW(b.words(kSecretScoresOffset + 18, std::vector<std::uint16_t>{1}), std::logic_error);
}

}  // namespace
}  // namespace quorlix::prepare
