// Tile placements of the four surface levels, read from the executable's
// data segment (addresses as in exe_image.h).
//
// Per level, a run of u16le screen-count words and, apart from it, the tile
// records of every screen one after another. A count word N means the screen
// has N + 1 records. Tile record, 6 bytes, little-endian:
//
// | offset | size | field |
// |---|---|---|
// | 0 | 2 | a: i16; x in the high bits, a 4-bit sub-offset in the low 4 bits |
// | 2 | 2 | y: i16 |
// | 4 | 2 | t: u16 tile number counted from 1 |
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bytes.h"
#include "prepare/exe_image.h"

namespace quorlix::prepare {

struct TilePlacement {
    std::int32_t tile = 0;  // t - 1; a stored 0 gives -1
    std::int32_t x = 0;     // a with its low 4 bits cleared
    std::int32_t y = 0;
    std::int32_t sub = 0;  // a AND 15

    bool operator==(const TilePlacement&) const = default;
};

struct TileScreen {
    std::int32_t screen = 0;  // index within the level, from 0
    std::vector<TilePlacement> tiles;

    bool operator==(const TileScreen&) const = default;
};

struct LevelTiles {
    std::int32_t level = 0;  // internal level number
    std::vector<TileScreen> screens;

    bool operator==(const LevelTiles&) const = default;
};

struct TileTableLocation {
    std::int32_t level = 0;
    std::uint32_t counts = 0;   // data-segment offset of the screen-count words
    std::uint32_t records = 0;  // data-segment offset of the tile records
};

inline constexpr TileTableLocation kTileTables[] = {
    {1, 8310, 8350},
    {3, 14762, 14802},
    {5, 20010, 20048},
    {7, 24118, 24158},
};

inline constexpr std::size_t kMaxTileScreens = 19;

// The tile placements of internal level 1, 3, 5 or 7, all screens or nothing.
// Throws ExeTableError "no tile table for this level" for any other level and
// "read past end of executable" when a count or record lies beyond the file.
LevelTiles read_tile_table(formats::ByteSpan exe, std::int32_t level);
LevelTiles read_tile_table(const ExeImage& exe, std::int32_t level);

}  // namespace quorlix::prepare
