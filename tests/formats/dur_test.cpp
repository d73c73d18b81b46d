/*
 * Checks how parse_dur turns a fixed 960-byte table into 40 tiles of up to four runs each. The
 * tables come from the test writer and are then patched slot by slot, so each slot's position and
 * three values decide what is kept. The damage test accepts two outcomes: 40 bounded tiles or a
 * DurError caused by the size.
 */
#include "formats/dur.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dur_writer.h"
#include "tests/support/mutate.h"

namespace quorlix::formats {
namespace {

using test::put_dur_slot;

std::string dur_error_of(const Bytes& data) {
    try {
        parse_dur(data);
    } catch (const DurError& e) {
        return e.what();
    }
    return "";
}

TEST(Dur, OnlyExactly960BytesAreATable) {
    // 24 bytes is one tile's share, 960 / 40: four slots of three 16-bit values.
    for (std::size_t size : {0, 959, 961, 24}) {
        EXPECT_EQ(dur_error_of(Bytes(size, 0)), "DUR table must be exactly 960 bytes") << size;
    }
    const std::vector<TileCollision> tiles = parse_dur(Bytes(960, 0));
    ASSERT_EQ(tiles.size(), 40U);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].tile, static_cast<std::int32_t>(i));
        EXPECT_TRUE(tiles[i].runs.empty());
    }
}

TEST(Dur, RunsArePrefixesEndedByMinusOneOrAllZero) {
    test::DurTable table;
    // None of these slots ends the list: -5 in first place and -1 in third are ordinary data, and
    // {0, 0, 5} is not all zero.
    table[0] = {{2, 3, 4}, {-5, 7, -1}, {0, 0, 5}, {1, 1, 1}};
    Bytes file = test::dur_file(table);
    put_dur_slot(file, 1, 0, {-1, 0, 0});  // ends at once
    put_dur_slot(file, 1, 1, {3, 3, 3});
    put_dur_slot(file, 2, 0, {8, 0, 16});
    put_dur_slot(file, 2, 1, {0, 0, 0});  // slot 3 is never read
    put_dur_slot(file, 2, 2, {9, 9, 9});
    put_dur_slot(file, 3, 0, {1, 2, 3});
    put_dur_slot(file, 3, 1, {-1, 4, 4});
    put_dur_slot(file, 39, 3, {5, 6, 7});  // after an all-zero slot 0
    put_dur_slot(file, 39, 0, {0, 12, 0});

    const std::vector<TileCollision> tiles = parse_dur(file);
    EXPECT_EQ(tiles[0].runs, (std::vector<DurRun>{{2, 3, 4}, {-5, 7, -1}, {0, 0, 5}, {1, 1, 1}}));
    EXPECT_TRUE(tiles[1].runs.empty());
    EXPECT_EQ(tiles[2].runs, (std::vector<DurRun>{{8, 0, 16}}));
    EXPECT_EQ(tiles[3].runs, (std::vector<DurRun>{{1, 2, 3}}));
    EXPECT_EQ(tiles[39].runs, (std::vector<DurRun>{{0, 12, 0}}));
    EXPECT_EQ(tiles[39].tile, 39);
}

TEST(DurDamage, TablesSurviveTruncationAndBitFlips) {
    test::DurTable table;
    for (std::size_t i = 0; i < 40; ++i) {
        table[i] = {{static_cast<std::int16_t>(i), 8, 16}, {0, 15, static_cast<std::int16_t>(i + 1)}};
    }
    test::for_each_damaged(test::dur_file(table), [](const Bytes& bytes) {
        try {
            const std::vector<TileCollision> tiles = parse_dur(bytes);
            ASSERT_EQ(tiles.size(), 40U);
            for (const TileCollision& t : tiles) EXPECT_LE(t.runs.size(), 4U);
        } catch (const DurError&) {
            // A flipped bit leaves the size at 960, where any content must parse, so a throw is
            // right only after truncation.
            EXPECT_NE(bytes.size(), 960U);
        }
    });
}

}  // namespace
}  // namespace quorlix::formats
