/*
 * Turns a fixed-size table into one collision record per tile, keeping the tile number equal to
 * its position in the result.
 */
#include "formats/dur.h"

namespace quorlix::formats {
namespace {

constexpr std::size_t kRecordSize = 24;
constexpr std::size_t kSlots = 4;
constexpr std::size_t kSlotSize = 6;

}  // namespace

std::vector<TileCollision> parse_dur(ByteSpan data) {
    if (data.size() != kDurTableSize) throw DurError("DUR table must be exactly 960 bytes");
    const ByteView view(data);
    std::vector<TileCollision> tiles;
    tiles.reserve(kDurTiles);
    for (std::size_t i = 0; i < kDurTiles; ++i) {
        TileCollision tile;
        tile.tile = static_cast<std::int32_t>(i);
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            // Tile 2, slot 1 starts at 2 * 24 + 1 * 6 = 54.
            const std::size_t off = i * kRecordSize + slot * kSlotSize;
            const DurRun run{view.i16le(off), view.i16le(off + 2), view.i16le(off + 4)};
            // Slots after an end marker are ignored even when filled; a zero length alone does not
            // end the record.
            if (run.x == -1 || (run.x == 0 && run.y == 0 && run.length == 0)) break;
            tile.runs.push_back(run);
        }
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

}  // namespace quorlix::formats
