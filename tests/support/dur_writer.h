// Writes DUR tile-collision tables.
//
//   DurTable table;                  // 40 tiles without runs
//   table[3] = {{0, 8, 16}};          // tile 3: a 16-pixel floor 8 rows down
//   Bytes file = dur_file(table);     // 960 bytes
//
// Tiles with fewer than four runs are closed with an all-zero slot; a tile
// given more than four runs is an error (std::invalid_argument).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

// x offset, y offset, length, as the table stores them.
using DurSlot = std::array<std::int16_t, 3>;
using DurTable = std::array<std::vector<DurSlot>, 40>;

Bytes dur_file(const DurTable& table);

// Overwrites slot `slot` (0-3) of tile `tile` in a 960-byte table.
void put_dur_slot(Bytes& file, int tile, int slot, DurSlot values);

}  // namespace quorlix::test
