/*
 * Checks that read_tile_table turns the count words and tile records of an executable into one
 * level's screens, and that it throws a fixed message when it can't. Most tests write a known
 * level into a built executable, then read it back whole, cut short or damaged. A count word holds
 * a screen's number of tiles minus one, and the 6-byte records of the screens follow each other
 * without gaps. A screen's position therefore depends on the counts of the screens before it.
 */
#include "prepare/exe_tiles.h"

#include <gtest/gtest.h>

#include "prepare/exe_image.h"
#include "tests/support/byte_writer.h"
#include "tests/support/exe_builder.h"

namespace quorlix::prepare {
namespace {

using test::Bytes;
using test::ExeBuilder;

// 19 screens of 1 to 3 tiles, with a negative x, tile 0 (stored 0) and every sub-offset somewhere.
LevelTiles sample_level(std::int32_t level) {
    LevelTiles tiles{level, {}};
    for (std::int32_t s = 0; s < 19; ++s) {
        TileScreen screen{s, {}};
        for (std::int32_t t = 0; t <= s % 3; ++t) {
            // The third of a record's words holds the tile plus one, so -1 is stored as 0. The x
            // stays a multiple of 16 because its word keeps the sub-offset in the low four bits.
            screen.tiles.push_back({(s + t) % 40 - 1, (s * 16 - 64) + t * 32, 200 - s * 7 - t, (s + t) % 16});
        }
        tiles.screens.push_back(screen);
    }
    // The ends of the ranges: x -32768 with sub-offset 15 shares the word 0x800F, and tile 65534
    // is stored as 0xFFFF.
    tiles.screens[4].tiles[0] = {-1, -32768, -5, 15};
    tiles.screens[5].tiles[1] = {65534, 32752, 32767, 0};
    return tiles;
}

std::uint64_t records_at(const ExeBuilder& b, std::int32_t level) {
    for (const TileTableLocation& row : kTileTables) {
        if (row.level == level) return b.file_offset(row.records);
    }
    // A level without a row gives 0, so callers must pass one that has a table.
    return 0;
}

TEST(TileTable, ReadsEverySurfaceLevelBackExactly) {
    ExeBuilder b(1024);
    for (std::int32_t level : {1, 3, 5, 7}) b.tiles(sample_level(level));
    const Bytes exe = b.build();
    for (std::int32_t level : {1, 3, 5, 7}) {
        const LevelTiles read = read_tile_table(exe, level);
        EXPECT_EQ(read, sample_level(level)) << "level " << level;
        EXPECT_EQ(read.screens.size(), 19u);
    }
}

TEST(TileTable, DecodesTheStoredWords) {
    ExeBuilder b;
    // Screen 0: count 1 (two tiles); screen 1: count 0 (one tile); the rest one blank tile each.
    std::vector<std::uint16_t> counts(19, 0);
    counts[0] = 1;
    b.words(8310, counts);
    // 0xFFFD splits into x 0xFFF0, which is -16, and sub-offset 13; 0xFFF6 is y -10, and the
    // stored 0 gives tile -1.
    b.words(8350, std::vector<std::uint16_t>{0xFFFD, 0xFFF6, 0, 0x0123, 7, 1, 0x8000, 0x7FFF, 0xFFFF});
    // Three records of 6 bytes come first, hence 18; the other 17 screens take three words each.
    b.words(8350 + 18, std::vector<std::uint16_t>(3 * 17, 0));
    const LevelTiles read = read_tile_table(b.build(), 1);
    ASSERT_EQ(read.screens.size(), 19u);
    EXPECT_EQ(read.level, 1);
    ASSERT_EQ(read.screens[0].tiles.size(), 2u);
    EXPECT_EQ(read.screens[0].tiles[0], (TilePlacement{-1, -16, -10, 13}));
    EXPECT_EQ(read.screens[0].tiles[1], (TilePlacement{0, 0x120, 7, 3}));
    EXPECT_EQ(read.screens[1].screen, 1);
    ASSERT_EQ(read.screens[1].tiles.size(), 1u);
    EXPECT_EQ(read.screens[1].tiles[0], (TilePlacement{65534, -32768, 32767, 0}));
    EXPECT_EQ(read.screens[18].tiles, (std::vector<TilePlacement>{{-1, 0, 0, 0}}));
}

TEST(TileTable, OnlySurfaceLevelsHaveATable) {
    const Bytes exe = ExeBuilder().tiles(sample_level(1)).build();
    for (std::int32_t level : {0, 2, 4, 6, 8, -1}) {
        EXPECT_EQ(test::exe_table_error([&] { read_tile_table(exe, level); }), "no tile table for this level")
            << level;
        // The level is refused before a byte is read, so even an empty executable gives this
        // error.
        EXPECT_EQ(test::exe_table_error([&] { read_tile_table({}, level); }), "no tile table for this level")
            << level;
    }
}

TEST(TileTable, EmptyExecutableReadsPastTheEnd) {
    for (std::int32_t level : {1, 3, 5, 7}) {
        EXPECT_EQ(test::exe_table_error([&] { read_tile_table({}, level); }), "read past end of executable");
    }
}

TEST(TileTable, FileCutInsideScreen12ReturnsNothing) {
    ExeBuilder b;
    const LevelTiles level = sample_level(3);
    const Bytes exe = b.tiles(level).build();
    std::uint64_t screen12 = records_at(b, 3);
    // Screens 0 to 11 hold 24 tiles, so screen 12 starts 144 bytes into the records.
    for (std::size_t s = 0; s < 12; ++s) screen12 += 6 * level.screens[s].tiles.size();
    ASSERT_EQ(level.screens[12].tiles.size(), 1u);
    for (std::uint64_t cut : {screen12, screen12 + 1, screen12 + 5}) {
        const Bytes cut_exe(exe.begin(), exe.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(test::exe_table_error([&] { read_tile_table(cut_exe, 3); }), "read past end of executable")
            << cut;
    }
    // Screen 12 is complete here, but screen 13 is missing, and the screens already read are not
    // returned.
    const Bytes whole_screen12(exe.begin(), exe.begin() + static_cast<std::ptrdiff_t>(screen12 + 6));
    EXPECT_EQ(test::exe_table_error([&] { read_tile_table(whole_screen12, 3); }),
              "read past end of executable");
}

TEST(TileTable, FileCutInsideTheCountWordsReadsPastTheEnd) {
    ExeBuilder b;
    const Bytes whole = b.tiles(sample_level(5)).build();
    const std::uint64_t last_count = b.file_offset(20010) + 2 * 18;
    // Keeps one byte of the nineteenth count word.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(last_count + 1));
    EXPECT_EQ(test::exe_table_error([&] { read_tile_table(cut, 5); }), "read past end of executable");
}

TEST(TileTable, DamagedTableReturnsAWholeTableOrItsError) {
    ExeBuilder b;
    const Bytes exe = b.tiles(sample_level(7)).build();
    test::for_each_damaged_from(exe, b.file_offset(24118), [](const Bytes& damaged) {
        try {
            const LevelTiles read = read_tile_table(damaged, 7);
            // Damaged counts or records can still decode to other tiles, so only the number of
            // screens, which is not read from the file, is certain.
            EXPECT_EQ(read.screens.size(), 19u);
        } catch (const ExeTableError& e) {
            EXPECT_STREQ(e.what(), "read past end of executable");
        }
    });
}

}  // namespace
}  // namespace quorlix::prepare
