// Object lists of the level screens and the monster parameter records, read
// from the executable's data segment (addresses as in exe_image.h).
//
// Object list: records back to back, each opening with a u16le type that fixes
// the record's whole size (`kSizes`); the rest are i16le parameter words.
//
// | type | meaning |
// |---|---|
// | 0 | ends the current screen's list (2 bytes) |
// | 1-39 | an object, `kSizes`[type] bytes |
// | 255 | ends the whole table (2 bytes) |
// | other | not a valid table |
//
// Monster record: 48 bytes, 24 u16le words; 21 of them make a MonsterTable:
//
// | value | word at byte | read as |
// |---|---|---|
// | 0-5 | 0, 2, 6, 8, 10, 12 | signed |
// | 6 | 14 | unsigned |
// | 7-10 | 16, 18, 22, 26 | unsigned minus 1 (stored counting from 1) |
// | 11, 12 | 28, 30 | unsigned |
// | 13-20 | 32, 34, ..., 46 | signed |
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/bytes.h"
#include "prepare/exe_image.h"

namespace quorlix::prepare {

struct ObjectRecord {
    std::uint16_t type = 0;            // 1 to 39
    std::vector<std::int16_t> params;  // (kSizes[type] - 2) / 2 words, in stored order

    bool operator==(const ObjectRecord&) const = default;
};

// One list per level screen, screen 0 first.
using ObjectTable = std::vector<std::vector<ObjectRecord>>;

// Record size in bytes, type word included, by object type 0 to 39.
inline constexpr std::array<std::uint8_t, 40> kSizes = {
    2,  8,  6,  8,  8,  12, 10, 10, 14, 10,  // 0-9
    26, 26, 26, 26, 14, 18, 16, 8,  8,  8,   // 10-19
    10, 8,  8,  12, 10, 8,  26, 26, 8,  8,   // 20-29
    12, 12, 14, 26, 26, 18, 14, 6,  26, 26,  // 30-39
};

inline constexpr std::uint16_t kObjectScreenEnd = 0;
inline constexpr std::uint16_t kObjectTableEnd = 255;

// Object tables the level loader reads besides each level's own.
inline constexpr std::uint32_t kSecretRoomObjectTable = 10576;
inline constexpr std::uint32_t kCaveObjectTable = 10722;

// The per-screen object lists of the table at a data-segment offset.
// A table starting at or beyond the last byte of the file is empty. Throws
// ExeTableError "read past end of executable" for a type or parameter word
// beyond the file and "unknown object type" for a type not in the list above.
ObjectTable read_object_table(formats::ByteSpan exe, std::uint32_t ds_offset);
ObjectTable read_object_table(const ExeImage& exe, std::uint32_t ds_offset);

inline constexpr std::size_t kMonsterValueCount = 21;
inline constexpr std::size_t kMonsterRecordSize = 48;

struct MonsterTable {
    std::array<std::int32_t, kMonsterValueCount> values{};

    bool operator==(const MonsterTable&) const = default;
};

struct MonsterTableRef {
    std::uint16_t type = 0;        // monster object type
    std::uint32_t offset = 0;      // data-segment offset of the primary record
    std::uint32_t alt_offset = 0;  // of the alternate record; 0 when none
};

// The monster record at a data-segment offset. Throws ExeTableError
// "executable too short for monster table" unless all 48 bytes are in the file.
MonsterTable read_monster_table(formats::ByteSpan exe, std::uint32_t ds_offset);
MonsterTable read_monster_table(const ExeImage& exe, std::uint32_t ds_offset);

// The ten monster types with a record, and where their records lie.
const std::vector<MonsterTableRef>& monster_table_refs();

}  // namespace quorlix::prepare
