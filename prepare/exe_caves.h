// The small fixed tables of the executable's data segment: the level-3 cave
// layouts, cave sizes, secret-room scores and the AdLib sound-effect voices
// (addresses as in exe_image.h). All words are little-endian.
//
// | table | data-segment offset | stored as |
// |---|---|---|
// | level-3 cave layouts | 0x7E6A | 2 x 32 records of 6 bytes, the second at +192 |
// | cave sizes | 0x7CE8 | 49 u16 |
// | secret-room scores | 0x8094 | 10 u16 |
// | AdLib voices 1-3 | 0x80CC, 0x810A, 0x8148 | 28 u16 each (62 bytes apart) |
//
// Cave tile record, 6 bytes: i16 a (x in the high bits, a 4-bit sub-offset in
// the low 4 bits), i16 y, u16 tile id.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/bytes.h"
#include "prepare/exe_image.h"

namespace quorlix::prepare {

inline constexpr std::uint32_t kL3CaveLayoutsOffset = 0x7E6A;
inline constexpr std::uint32_t kCaveSizesOffset = 0x7CE8;
inline constexpr std::uint32_t kSecretScoresOffset = 0x8094;
inline constexpr std::array<std::uint32_t, 3> kAdlibVoiceOffsets = {0x80CC, 0x810A, 0x8148};

inline constexpr std::size_t kCaveLayoutRecords = 32;
inline constexpr std::size_t kCaveSizeCount = 53;
inline constexpr std::size_t kStoredCaveSizeCount = 49;
inline constexpr std::int32_t kDefaultCaveSize = 224;
inline constexpr std::size_t kSecretScoreCount = 10;
inline constexpr std::size_t kAdlibVoiceCount = 3;
inline constexpr std::size_t kAdlibVoiceWords = 28;

struct CaveTileRecord {
    std::int32_t x = 0;  // a with its low 4 bits cleared
    std::int32_t y = 0;
    std::int32_t sub = 0;   // a AND 15
    std::int32_t tile = 0;  // stored id, remapped by `remap_cave_tile`

    bool operator==(const CaveTileRecord&) const = default;
};

struct L3CaveLayouts {
    std::vector<CaveTileRecord> first;   // 32 records, or empty
    std::vector<CaveTileRecord> second;  // 32 records, or empty

    bool operator==(const L3CaveLayouts&) const = default;
};

using CaveSizeTable = std::array<std::int32_t, kCaveSizeCount>;
using SecretScoreTable = std::array<std::int32_t, kSecretScoreCount>;
using AdlibVoice = std::array<std::int32_t, kAdlibVoiceWords>;

struct AdlibSfxVoices {
    std::array<AdlibVoice, kAdlibVoiceCount> voices{};  // in executable order, words zero-extended

    bool operator==(const AdlibSfxVoices&) const = default;
};

// Stored cave tile id to tile: 5 -> 29, 20 -> 32, 29 -> 30, 30 -> 31, others unchanged.
std::int32_t remap_cave_tile(std::uint16_t stored_id);

// Both layouts, or both empty when the file cannot hold them; never throws.
L3CaveLayouts read_l3_cave_tables(formats::ByteSpan exe);
L3CaveLayouts read_l3_cave_tables(const ExeImage& exe);

// 53 sizes: the 49 stored words fill entries 0-21 and 26-52; 22-25 stay 224.
CaveSizeTable read_cave_size_table(formats::ByteSpan exe);
CaveSizeTable read_cave_size_table(const ExeImage& exe);

// The 10 secret-room scores, word k into entry k.
SecretScoreTable read_secret_score_table(formats::ByteSpan exe);
SecretScoreTable read_secret_score_table(const ExeImage& exe);

// The three voice records, 28 words each.
AdlibSfxVoices read_adlib_sfx_voices(formats::ByteSpan exe);
AdlibSfxVoices read_adlib_sfx_voices(const ExeImage& exe);

// The three readers above return a whole table or throw ExeTableError
// "read past end of executable" when any stored word lies beyond the file.
// Every reader of the executable's tables takes the bare bytes or an
// ExeImage, which fingerprints them once for all the tables read from it.

}  // namespace quorlix::prepare
