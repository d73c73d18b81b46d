/*
 * Checks the readers of the object tables and of the monster records. An object table is a run of
 * 16-bit words: a type from 1 to 39 is followed by as many parameters as kSizes gives it, 0 closes
 * a screen, and 255 closes the last screen and the table. A monster record is a fixed 48 bytes
 * that decode into 21 values. Both readers take the table's data-segment offset from the caller,
 * so the tests write and read at the same constant.
 */
#include "prepare/exe_objects.h"

#include <gtest/gtest.h>

#include "prepare/exe_image.h"
#include "tests/support/exe_builder.h"

namespace quorlix::prepare {
namespace {

using test::Bytes;
using test::ExeBuilder;

constexpr std::uint32_t kTable = 13250;

// Makes a record with the parameter count its type requires: the size in bytes less the type word,
// halved, so type 37 with 6 bytes gets 2. The values fall by 1000 per parameter from seed * 37,
// which makes a swapped or shifted parameter show and stays within 16 bits for the seeds used
// here.
ObjectRecord full_record(std::uint16_t type, std::int16_t seed) {
    ObjectRecord r{type, {}};
    for (std::size_t k = 0; k < (kSizes[type] - 2u) / 2u; ++k) {
        r.params.push_back(static_cast<std::int16_t>(seed * 37 - static_cast<std::int16_t>(k) * 1000));
    }
    return r;
}

// Every object type once, spread over screens, with empty screens at the
// start, in the middle and at the end.
ObjectTable sample_table() {
    ObjectTable table(1);
    for (std::uint16_t type = 1; type < kSizes.size(); ++type) {
        table.back().push_back(full_record(type, static_cast<std::int16_t>(type - 20)));
        if (type % 7 == 0) table.emplace_back();
        // Types 7, 14, 21, 28 and 35 each end a screen; the second new screen after 14 leaves
        // screen 2 empty.
        if (type == 14) table.emplace_back();
    }
    table.back().push_back({10, {-32768, 32767, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8}});
    table.emplace_back();
    return table;
}

Bytes table_exe(const std::vector<std::uint16_t>& words) {
    return ExeBuilder().words(kTable, words).build();
}

TEST(ObjectTable, ReadsTheTableBackExactly) {
    const ObjectTable table = sample_table();
    const ObjectTable read = read_object_table(ExeBuilder().objects(kTable, table).build(), kTable);
    EXPECT_EQ(read, table);
    ASSERT_GE(read.size(), 4u);
    EXPECT_TRUE(read[2].empty());
    EXPECT_TRUE(read.back().empty());
}

TEST(ObjectTable, RecordSizesFollowTheType) {
    EXPECT_EQ(full_record(37, 1).params.size(), 2u);
    EXPECT_EQ(full_record(16, 1).params.size(), 7u);
    for (std::uint16_t type : {10, 11, 12, 13, 26, 27, 33, 34, 38, 39}) EXPECT_EQ(kSizes[type], 26u) << type;
    // Type 37 then type 16: 6 + 16 bytes, then the end.
    const ObjectTable read =
        read_object_table(table_exe({37, 1, 2, 16, 1, 2, 3, 4, 5, 6, 0xFFFF, 255}), kTable);
    // The 0xFFFF is the last parameter of type 16, so it reads as -1; it is not looked at as a
    // type.
    const ObjectTable expected = {{{37, {1, 2}}, {16, {1, 2, 3, 4, 5, 6, -1}}}};
    EXPECT_EQ(read, expected);
}

TEST(ObjectTable, EachTypeTakesItsRecordSize) {
    // Record sizes in bytes, type word included, for types 0 to 39.
    const std::size_t sizes[40] = {2,  8,  6,  8,  8,  12, 10, 10, 14, 10, 26, 26, 26, 26,
                                   14, 18, 16, 8,  8,  8,  10, 8,  8,  12, 10, 8,  26, 26,
                                   8,  8,  12, 12, 14, 26, 26, 18, 14, 6,  26, 26};
    // The sizes are written out here because full_record and the builder's round trip lean on
    // kSizes and could not show a wrong entry in it. Type 0 is left out, as it closes a screen.
    // Were a record read too short, a leftover 7 would be taken for a type; too long, and it would
    // swallow the 2 that follows.
    for (std::uint16_t type = 1; type < 40; ++type) {
        // The record, then a type-2 record that is read only if the first took its exact size.
        std::vector<std::uint16_t> words(sizes[type] / 2, 7);
        words[0] = type;
        words.insert(words.end(), {2, 9, 9, 255});
        const ObjectTable read = read_object_table(table_exe(words), kTable);
        ASSERT_EQ(read.size(), 1u) << type;
        ASSERT_EQ(read[0].size(), 2u) << type;
        EXPECT_EQ(read[0][0].params, std::vector<std::int16_t>((sizes[type] - 2) / 2, 7)) << type;
        EXPECT_EQ(read[0][1], (ObjectRecord{2, {9, 9}})) << type;
    }
}

struct ListCase {
    const char* name;
    std::vector<std::uint16_t> words;
    std::size_t screens;
    std::vector<std::size_t> sizes;
};

TEST(ObjectTable, ScreenEndsAndTableEnd) {
    // 0 closes the current screen and opens the next, and 255 closes the one still open. So a lone
    // 255 gives one empty screen, and 255 straight after 0 gives an empty last one.
    const ListCase cases[] = {
        {"lone 255", {255}, 1, {0}},
        {"two zeros", {2, 1, 2, 0, 0, 2, 3, 4, 255}, 3, {1, 0, 1}},
        {"255 after 0", {2, 1, 2, 0, 255}, 2, {1, 0}},
        {"words after 255 are ignored", {255, 40, 40}, 1, {0}},
    };
    for (const ListCase& c : cases) {
        const ObjectTable read = read_object_table(table_exe(c.words), kTable);
        ASSERT_EQ(read.size(), c.screens) << c.name;
        for (std::size_t s = 0; s < c.screens; ++s) EXPECT_EQ(read[s].size(), c.sizes[s]) << c.name;
    }
}

TEST(ObjectTable, TypesOutsideTheListAreUnknown) {
    // The whole word counts: 256 has a low byte of 0 but must not pass for a screen end.
    for (std::uint16_t type : {40, 41, 100, 254, 256, 0xFFFF}) {
        EXPECT_EQ(test::exe_table_error([&] {
                      read_object_table(table_exe({2, 1, 2, type, 0, 0, 255}), kTable);
                  }),
                  "unknown object type")
            << type;
    }
    for (std::uint16_t type = 1; type <= 39; ++type) {
        // Zero parameters inside a record must not be taken for screen ends.
        std::vector<std::uint16_t> words(kSizes[type] / 2, 0);
        words[0] = type;
        words.push_back(255);
        const ObjectTable expected = {{{type, std::vector<std::int16_t>((kSizes[type] - 2u) / 2u, 0)}}};
        EXPECT_EQ(read_object_table(table_exe(words), kTable), expected) << type;
    }
}

TEST(ObjectTable, TableAtOrPastTheLastByteIsEmpty) {
    ExeBuilder b;
    const Bytes exe = b.words(kTable, std::vector<std::uint16_t>{2, 1, 2, 255}).build();
    const std::uint64_t at = b.file_offset(kTable);
    // A type needs two bytes, so with one or none the result has no screens at all and nothing is
    // thrown. That differs from a lone 255, which gives one empty screen.
    const Bytes one_byte(exe.begin(), exe.begin() + static_cast<std::ptrdiff_t>(at + 1));
    const Bytes none(exe.begin(), exe.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_TRUE(read_object_table(one_byte, kTable).empty());
    EXPECT_TRUE(read_object_table(none, kTable).empty());
    EXPECT_TRUE(read_object_table({}, kTable).empty());
}

TEST(ObjectTable, FileEndingBetweenRecordsKeepsOnlyClosedScreens) {
    // Quirk kept: the pending screen (the type-3 record) is dropped.
    const ObjectTable read = read_object_table(table_exe({2, 1, 2, 0, 3, 1, 2, 3}), kTable);
    const ObjectTable expected = {{{2, {1, 2}}}};
    EXPECT_EQ(read, expected);
    // One stray byte after the last record is not a type word.
    Bytes exe = table_exe({2, 1, 2, 0});
    exe.push_back(0);
    EXPECT_EQ(read_object_table(exe, kTable).size(), 1u);
}

TEST(ObjectTable, ParameterPastTheEndReadsPastTheEnd) {
    Bytes exe = table_exe({2, 0, 0, 5, 1, 2, 3, 4, 5});
    // Type 5 has five parameters, 10 bytes. Cutting 1 to 9 bytes keeps its type word and always
    // loses part of a parameter, so the reader must throw instead of ending the table quietly.
    for (std::size_t cut = 1; cut <= 9; ++cut) {
        const Bytes cut_exe(exe.begin(), exe.end() - static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(test::exe_table_error([&] { read_object_table(cut_exe, kTable); }),
                  "read past end of executable")
            << cut;
    }
}

TEST(ObjectTable, DamagedTableReturnsOrThrowsItsErrors) {
    ExeBuilder b;
    const Bytes exe = b.objects(kTable, sample_table()).build();
    test::for_each_damaged_from(
        exe, b.file_offset(kTable),
        [](const Bytes& damaged) {
            try {
                for (const auto& screen : read_object_table(damaged, kTable)) {
                    for (const ObjectRecord& r : screen) {
                        // Must come first and stop the check, since the type indexes kSizes on the
                        // next line.
                        ASSERT_TRUE(r.type >= 1 && r.type <= 39);
                        EXPECT_EQ(r.params.size(), (kSizes[r.type] - 2u) / 2u);
                    }
                }
            } catch (const ExeTableError& e) {
                const std::string what = e.what();
                EXPECT_TRUE(what == "read past end of executable" || what == "unknown object type") << what;
            }
        },
        1024);
}

constexpr std::uint32_t kMonster = 10384;

TEST(MonsterTable, ReadsTheRecordBackExactly) {
    MonsterTable table;
    for (std::size_t k = 0; k < table.values.size(); ++k)
        table.values[k] = static_cast<std::int32_t>(k * 11) - 50;
    // Limits of each kind of value: 6 and 12 are unsigned, 13 and 20 signed. 7 and 8 are stored
    // one higher, so -1 is stored as 0 and 65534 as 0xFFFF, the largest that fits.
    table.values[6] = 65535;
    table.values[7] = -1;
    table.values[8] = 65534;
    table.values[11] = 0;
    table.values[12] = 40000;
    table.values[13] = -32768;
    table.values[20] = 32767;
    EXPECT_EQ(read_monster_table(ExeBuilder().monster(kMonster, table).build(), kMonster), table);
}

TEST(MonsterTable, TakesTheWordsAtTheirPlaces) {
    // Each word holds 100 plus its index, so the expected list shows which word feeds which value.
    // Words 2, 11 and 13 feed none, which is how 24 words give 21 values: value 2 is 103, value 10
    // is 112 and value 11 is 114.
    std::vector<std::uint16_t> words(24);
    for (std::size_t w = 0; w < words.size(); ++w) words[w] = static_cast<std::uint16_t>(100 + w);
    words[0] = 0xFFFF;  // value 0, signed
    words[7] = 0xFFFF;  // byte 14, value 6, unsigned
    words[8] = 0;       // byte 16, value 7, counted from 1
    words[9] = 0xFFFF;  // byte 18, value 8
    words[23] = 0x8000;
    const MonsterTable read = read_monster_table(ExeBuilder().words(kMonster, words).build(), kMonster);
    const std::array<std::int32_t, 21> expected = {-1,  101,   103, 104, 105, 106, 65535,
                                                   -1,  65534, 110, 112, 114, 115, 116,
                                                   117, 118,   119, 120, 121, 122, -32768};
    EXPECT_EQ(read.values, expected);
}

TEST(MonsterTable, RecordMustLieWhollyInTheFile) {
    ExeBuilder b;
    const Bytes exe = b.monster(kMonster, {}).build();
    ASSERT_EQ(exe.size(), b.file_offset(kMonster) + 48);
    EXPECT_EQ(read_monster_table(exe, kMonster), MonsterTable{});
    const Bytes short_exe(exe.begin(), exe.end() - 1);
    EXPECT_EQ(test::exe_table_error([&] { read_monster_table(short_exe, kMonster); }),
              "executable too short for monster table");
    EXPECT_EQ(test::exe_table_error([&] { read_monster_table({}, kMonster); }),
              "executable too short for monster table");
    // An offset this large would wrap to a small one if the sum were done in 32 bits; it must
    // count as past the end.
    EXPECT_EQ(test::exe_table_error([&] { read_monster_table(exe, 0xFFFFFFFFu); }),
              "executable too short for monster table");
}

TEST(MonsterTable, DamagedRecordReturnsOrThrowsItsError) {
    ExeBuilder b;
    const Bytes exe = b.monster(kMonster, {}).build();
    test::for_each_damaged_from(exe, b.file_offset(kMonster), [](const Bytes& damaged) {
        try {
            read_monster_table(damaged, kMonster);
        } catch (const ExeTableError& e) {
            // Any 48 bytes decode to some values, so a file that is too short is the only way to
            // fail.
            EXPECT_STREQ(e.what(), "executable too short for monster table");
        }
    });
}

TEST(MonsterTable, ReferencesListTheTenMonsterTypes) {
    const std::vector<MonsterTableRef>& refs = monster_table_refs();
    ASSERT_EQ(refs.size(), 10u);
    const std::uint16_t types[] = {10, 11, 12, 13, 26, 27, 33, 34, 38, 39};
    const std::uint32_t offsets[] = {10384, 10432, 10480, 10528, 18270, 18366, 22496, 22544, 29852, 29900};
    for (std::size_t i = 0; i < refs.size(); ++i) {
        EXPECT_EQ(refs[i].type, types[i]);
        EXPECT_EQ(refs[i].offset, offsets[i]);
        // Only type 26 has a second record. It lies 48 bytes after the first, right before the
        // record of type 27 at 18366; 0 stands for none.
        EXPECT_EQ(refs[i].alt_offset, types[i] == 26 ? 18318u : 0u);
    }
    // Each call must hand out the same list, not a fresh copy.
    EXPECT_EQ(&refs, &monster_table_refs());
}

}  // namespace
}  // namespace quorlix::prepare
