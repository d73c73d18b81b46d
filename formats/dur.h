// DUR tile-collision tables: which pixels of each of a level's 40 tiles are solid.
//
// Exactly 960 bytes: 40 records of 24 bytes, record i for tile i, values
// signed 16-bit little-endian.
// | offset in record | size | field                              |
// |------------------|------|------------------------------------|
// | 0                | 6    | run 1: x offset, y offset, length  |
// | 6                | 6    | run 2                              |
// | 12               | 6    | run 3                              |
// | 18               | 6    | run 4                              |
// A run whose x offset is -1, or whose three values are all 0, ends the record.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "formats/bytes.h"

namespace quorlix::formats {

class DurError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kDurTiles = 40;
inline constexpr std::size_t kDurTableSize = 960;

// `length` solid pixels to the right of (tile x + x, tile y + y). Values are
// kept as stored; whoever stamps the run reads the length as unsigned 16-bit.
struct DurRun {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t length = 0;

    bool operator==(const DurRun&) const = default;
};

struct TileCollision {
    std::int32_t tile = 0;     // record number, 0-39
    std::vector<DurRun> runs;  // 0 to 4 runs, in slot order
};

// Exactly 40 records in order, those without runs included; throws DurError
// ("DUR table must be exactly 960 bytes") for any other size.
std::vector<TileCollision> parse_dur(ByteSpan data);

}  // namespace quorlix::formats
