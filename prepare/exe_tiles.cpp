/*
 * Turns the tile records of one surface level into per-screen lists of placements. The level picks
 * a row of offsets, then two cursors move through the data: one steps over the count words, the
 * other over the packed records. No index to the records is stored, so a screen's start is known
 * only once every earlier count has been read.
 */
#include "prepare/exe_tiles.h"

#include <algorithm>

#include "prepare/exe_image.h"

namespace quorlix::prepare {
namespace {

constexpr std::uint64_t kTileRecordSize = 6;

const TileTableLocation* find_tile_table(std::int32_t level) {
    for (const TileTableLocation& row : kTileTables) {
        if (row.level == level) return &row;
    }
    return nullptr;
}

TilePlacement decode_tile(const formats::ByteView& view, std::uint64_t at) {
    const std::int32_t a = view.i16le(at);
    TilePlacement tile;
    // Two's complement keeps x + sub equal to a for negatives too: 37 gives 32 and 5, -5 gives -16
    // and 11.
    tile.x = a & ~15;
    tile.sub = a & 15;
    tile.y = view.i16le(at + 2);
    tile.tile = static_cast<std::int32_t>(view.u16le(at + 4)) - 1;
    return tile;
}

}  // namespace

LevelTiles read_tile_table(formats::ByteSpan exe, std::int32_t level) {
    return read_tile_table(ExeImage(exe), level);
}

LevelTiles read_tile_table(const ExeImage& exe, std::int32_t level) {
    const TileTableLocation* row = find_tile_table(level);
    if (row == nullptr) throw ExeTableError("no tile table for this level");

    LevelTiles result;
    result.level = level;
    // Without room for one count word there are no screens; this also keeps the unsigned
    // subtraction below from wrapping.
    if (row->records < row->counts + 2) return result;

    const formats::ByteView view(exe.bytes);
    const std::uint64_t counts = exe.data_offset(row->counts);
    std::uint64_t records = exe.data_offset(row->records);
    // The gap between the two offsets bounds the screens: level 1 has 40 / 2 = 20 words, cut to
    // 19, and level 5 has 38 / 2 = 19.
    const std::size_t screen_count = std::min<std::size_t>((row->records - row->counts) / 2, kMaxTileScreens);

    result.screens.reserve(screen_count);
    for (std::size_t i = 0; i < screen_count; ++i) {
        const std::uint64_t count_at = counts + 2 * std::uint64_t{i};
        if (!view.has(count_at, 2)) throw ExeTableError("read past end of executable");
        const std::uint64_t tiles = std::uint64_t{view.u16le(count_at)} + 1;
        // The whole run is checked before anything is read or allocated, so a
        // damaged count can never size a vector beyond the file.
        if (!view.has(records, tiles * kTileRecordSize)) throw ExeTableError("read past end of executable");

        TileScreen screen;
        screen.screen = static_cast<std::int32_t>(i);
        screen.tiles.reserve(static_cast<std::size_t>(tiles));
        for (std::uint64_t t = 0; t < tiles; ++t) {
            screen.tiles.push_back(decode_tile(view, records + t * kTileRecordSize));
        }
        records += tiles * kTileRecordSize;
        result.screens.push_back(std::move(screen));
    }
    return result;
}

}  // namespace quorlix::prepare
