/*
 * Checks the readers of the level 3 cave layouts, the cave sizes, the secret scores and the Adlib
 * sound voices. A test writes a table with ExeBuilder, builds the bytes and compares what the
 * reader returns; words() puts down raw values where the stored form itself matters. The readers
 * part ways on a file that ends too early: the cave layouts come back empty, while the other three
 * throw. The damage tests hold each reader to its own way.
 */
#include "prepare/exe_caves.h"

#include <gtest/gtest.h>

#include <functional>

#include "prepare/exe_image.h"
#include "tests/support/exe_builder.h"

namespace quorlix::prepare {
namespace {

using test::Bytes;
using test::ExeBuilder;

// Builds two layouts of 32 records. The first field stays a multiple of 16, on both sides of zero,
// because it shares a stored word with the 0 to 15 field. The second layout steps its tiles by 7
// modulo 34, so it also reaches 32 and 33.
L3CaveLayouts sample_caves() {
    L3CaveLayouts caves;
    // 5 and 20 are never read back: the reader turns them into 29 and 32.
    const auto tile = [](std::int32_t t) { return t == 5 || t == 20 ? t + 1 : t; };
    for (std::int32_t i = 0; i < 32; ++i) {
        caves.first.push_back({i * 16 - 48, 180 - i, i % 16, tile(i % 34)});
        caves.second.push_back({304 - i * 16, -i, 15 - i % 16, tile((i * 7) % 34)});
    }
    return caves;
}

TEST(CaveLayouts, ReadBackExactly) {
    const L3CaveLayouts caves = sample_caves();
    EXPECT_EQ(read_l3_cave_tables(ExeBuilder().l3_caves(caves).build()), caves);
}

TEST(CaveLayouts, StoredIdsAreRemappedWithoutSubtracting) {
    // Paired lists: a stored id and the tile it reads as. 5 becomes 29, 20 becomes 32, 29 becomes
    // 30 and 30 becomes 31; the rest pass through, and 0xFFFF gives 65535, not -1.
    const std::uint16_t stored[] = {0, 1, 4, 5, 6, 19, 20, 21, 28, 29, 30, 31, 32, 33, 0xFFFF};
    const std::int32_t tiles[] = {0, 1, 4, 29, 6, 19, 32, 21, 28, 30, 31, 31, 32, 33, 65535};
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i < 64; ++i) {
        // The first word packs two fields: the low four bits are the third field, the rest is the
        // signed first field. 0xFFFD is -3 and splits into -16 and 13; for i = 17 the word 273
        // splits into 272 and 1.
        const std::uint16_t a = i == 0 ? 0xFFFD : static_cast<std::uint16_t>(i * 16 + i % 16);
        words.insert(words.end(), {a, static_cast<std::uint16_t>(0xFFFF - i), stored[i % std::size(stored)]});
    }
    const L3CaveLayouts read = read_l3_cave_tables(ExeBuilder().words(kL3CaveLayoutsOffset, words).build());
    ASSERT_EQ(read.first.size(), 32u);
    ASSERT_EQ(read.second.size(), 32u);
    EXPECT_EQ(read.first[0], (CaveTileRecord{-16, -1, 13, 0}));
    for (std::size_t i = 1; i < 64; ++i) {
        const CaveTileRecord& r = i < 32 ? read.first[i] : read.second[i - 32];
        const auto n = static_cast<std::int32_t>(i);
        EXPECT_EQ(r, (CaveTileRecord{n * 16, -1 - n, n % 16, tiles[i % std::size(tiles)]})) << i;
    }
}

TEST(CaveLayouts, ShortFileGivesBothLayoutsEmpty) {
    ExeBuilder b;
    const Bytes exe = b.l3_caves(sample_caves()).build();
    const std::uint64_t at = b.file_offset(kL3CaveLayoutsOffset);
    // A record takes 6 bytes and a layout 192. The cuts leave the second layout a byte short, one
    // record of it, the first layout a byte short, and nothing. A whole first layout is still
    // dropped when the second is not whole.
    for (std::uint64_t keep : {at + 383, at + 192 + 6, at + 191, at}) {
        const Bytes cut(exe.begin(), exe.begin() + static_cast<std::ptrdiff_t>(keep));
        const L3CaveLayouts read = read_l3_cave_tables(cut);
        EXPECT_TRUE(read.first.empty()) << keep;
        EXPECT_TRUE(read.second.empty()) << keep;
    }
    EXPECT_EQ(read_l3_cave_tables({}), L3CaveLayouts{});
}

TEST(CaveSizes, StoredWordsSkipEntries22To25) {
    std::vector<std::uint16_t> words;
    for (std::uint16_t k = 0; k < 49; ++k) words.push_back(static_cast<std::uint16_t>(1000 + k));
    words[48] = 0xFFFF;
    const CaveSizeTable sizes = read_cave_size_table(ExeBuilder().words(kCaveSizesOffset, words).build());
    // 49 stored words fill 53 entries: 22 to 25 are a fixed 224, so entry 26 comes from word 22
    // and reads 1022. Entry 52 is word 48, whose 0xFFFF must read as 65535, not -1.
    for (std::size_t e = 0; e < 53; ++e) {
        const std::int32_t expected = e < 22   ? 1000 + static_cast<std::int32_t>(e)
                                      : e < 26 ? 224
                                               : 1000 + static_cast<std::int32_t>(e) - 4;
        EXPECT_EQ(sizes[e], e == 52 ? 65535 : expected) << e;
    }
}

TEST(CaveSizes, ReadBackExactly) {
    CaveSizeTable sizes;
    // The builder refuses a table without 224 in entries 22 to 25, as it has no words to store
    // them in.
    sizes.fill(224);
    for (std::size_t e = 0; e < 53; ++e) {
        if (e < 22 || e > 25) sizes[e] = static_cast<std::int32_t>(e * 100);
    }
    EXPECT_EQ(read_cave_size_table(ExeBuilder().cave_sizes(sizes).build()), sizes);
}

TEST(SecretScores, ReadBackExactly) {
    const SecretScoreTable scores = {100, 200, 500, 1000, 0, 65535, 7, 8, 9, 10};
    EXPECT_EQ(read_secret_score_table(ExeBuilder().secret_scores(scores).build()), scores);
}

TEST(AdlibVoices, ReadBackExactlyAndZeroExtended) {
    AdlibSfxVoices voices;
    for (std::size_t v = 0; v < 3; ++v) {
        for (std::size_t w = 0; w < 28; ++w) voices.voices[v][w] = static_cast<std::int32_t>(v * 100 + w);
    }
    voices.voices[1][27] = 65535;
    voices.voices[2][0] = 0x8000;
    EXPECT_EQ(read_adlib_sfx_voices(ExeBuilder().adlib_voices(voices).build()), voices);

    // Voices lie 62 bytes apart: the six bytes between two records are not read.
    ExeBuilder b;
    b.adlib_voices(voices).words(kAdlibVoiceOffsets[0] + 56, std::vector<std::uint16_t>{9, 9, 9});
    EXPECT_EQ(read_adlib_sfx_voices(b.build()), voices);
}

TEST(ExeSmallTables, ShortFileReadsPastTheEnd) {
    ExeBuilder b;
    b.tables(test::minimal_exe_tables());
    const Bytes exe = b.build();
    // Keeps the file up to extra bytes into the table. The sizes take 98 bytes, the scores 20 and
    // a voice 56, so 97, 19 and 55 each leave half of the last word.
    const auto cut_before = [&](std::uint32_t ds_offset, std::uint64_t extra) {
        return Bytes(exe.begin(),
                     exe.begin() + static_cast<std::ptrdiff_t>(b.file_offset(ds_offset) + extra));
    };
    struct Case {
        const char* name;
        Bytes exe;
        std::function<void(const Bytes&)> read;
    };
    const Case cases[] = {
        {"cave sizes, last word cut", cut_before(kCaveSizesOffset, 97),
         [](const Bytes& e) { read_cave_size_table(e); }},
        {"scores, last word cut", cut_before(kSecretScoresOffset, 19),
         [](const Bytes& e) { read_secret_score_table(e); }},
        {"voice 3, last word cut", cut_before(kAdlibVoiceOffsets[2], 55),
         [](const Bytes& e) { read_adlib_sfx_voices(e); }},
        {"voice 2 missing", cut_before(kAdlibVoiceOffsets[1], 0),
         [](const Bytes& e) { read_adlib_sfx_voices(e); }},
        {"cave sizes, empty", {}, [](const Bytes& e) { read_cave_size_table(e); }},
        {"scores, empty", {}, [](const Bytes& e) { read_secret_score_table(e); }},
        {"voices, empty", {}, [](const Bytes& e) { read_adlib_sfx_voices(e); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::exe_table_error([&] { c.read(c.exe); }), "read past end of executable") << c.name;
    }
    // The file may end right after the third voice's 56 bytes; no six-byte gap is needed behind
    // it.
    EXPECT_NO_THROW(read_adlib_sfx_voices(cut_before(kAdlibVoiceOffsets[2], 56)));
}

TEST(ExeSmallTables, DamagedTablesReturnOrThrowTheirError) {
    const test::ExeTables tables = test::minimal_exe_tables();
    struct Case {
        const char* name;
        std::uint32_t ds_offset;
        std::function<void(ExeBuilder&)> write;
        std::function<void(const Bytes&)> read;
    };
    const Case cases[] = {
        {"cave sizes", kCaveSizesOffset, [&](ExeBuilder& b) { b.cave_sizes(tables.cave_sizes); },
         [](const Bytes& e) { read_cave_size_table(e); }},
        {"scores", kSecretScoresOffset, [&](ExeBuilder& b) { b.secret_scores(tables.secret_scores); },
         [](const Bytes& e) { read_secret_score_table(e); }},
        {"voices", kAdlibVoiceOffsets[0], [&](ExeBuilder& b) { b.adlib_voices(tables.adlib_voices); },
         [](const Bytes& e) { read_adlib_sfx_voices(e); }},
    };
    for (const Case& c : cases) {
        ExeBuilder b;
        c.write(b);
        const Bytes exe = b.build();
        test::for_each_damaged_from(exe, b.file_offset(c.ds_offset), [&](const Bytes& damaged) {
            // The table ends the file, so a shorter copy has lost part of it and must throw. At
            // full length any word is a valid value, and exe_table_error gives an empty string
            // when nothing is thrown.
            EXPECT_EQ(test::exe_table_error([&] { c.read(damaged); }),
                      damaged.size() < exe.size() ? "read past end of executable" : "")
                << c.name;
        });
    }

    ExeBuilder b;
    b.l3_caves(sample_caves());
    test::for_each_damaged_from(b.build(), b.file_offset(kL3CaveLayoutsOffset), [](const Bytes& damaged) {
        const L3CaveLayouts caves = read_l3_cave_tables(damaged);
        // Damage must not make this reader throw, and it gives both layouts or neither, so the
        // sizes agree.
        EXPECT_EQ(caves.first.size(), caves.second.size());
    });
}

}  // namespace
}  // namespace quorlix::prepare
