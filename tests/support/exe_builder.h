// Builds a synthetic game executable: a DOS header and each data-segment table
// written where the table readers look for it.
//
// Offsets go through the readers' own address rule with build delta 0, so the
// result reads like the floppy-disk release (a synthetic file never has a
// known build's fingerprint). Every table writer takes the same records the
// readers return; values a table cannot store are rejected with
// std::invalid_argument, and tables that would overlap with std::logic_error.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "prepare/exe_tables.h"

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

// Every table of a whole executable. Object tables and monster records are
// keyed by their data-segment offsets.
struct ExeTables {
    std::vector<prepare::LevelTiles> tiles;
    std::map<std::uint32_t, prepare::ObjectTable> objects;
    std::map<std::uint32_t, prepare::MonsterTable> monsters;
    prepare::L3CaveLayouts l3_caves;
    prepare::CaveSizeTable cave_sizes{};
    prepare::SecretScoreTable secret_scores{};
    prepare::AdlibSfxVoices adlib_voices;
};

// Data-segment offsets of the four surface levels' own object tables.
inline constexpr std::uint32_t kLevel1Objects = 13250;
inline constexpr std::uint32_t kLevel3Objects = 18414;
inline constexpr std::uint32_t kLevel5Objects = 22592;
inline constexpr std::uint32_t kLevel7Objects = 29948;

// A small but complete set that every reader accepts: 19 one-tile screens per
// surface level, empty object lists for every level screen, the caves and the
// secret rooms, a monster record at every reference, both cave layouts, cave
// sizes of 224, zero scores and zero voices. Tests change what they need.
ExeTables minimal_exe_tables();

class ExeBuilder {
public:
    // An "MZ" executable with a header of `header_size` bytes (a multiple of
    // 16 from 16 to 0xFFFF0).
    explicit ExeBuilder(std::uint32_t header_size = 512);
    // Files read with the default 8192-byte header: no "MZ", or a header
    // paragraph count of 0.
    static ExeBuilder without_mz();
    static ExeBuilder with_zero_header_word();

    // Writes 19 screen counts; screens beyond those given read back as one
    // tile {-1, 0, 0, 0} each. Every given screen needs at least one tile.
    ExeBuilder& tiles(const prepare::LevelTiles& level);
    // Screens end with 0, the last with 255; an empty table is a lone 255
    // (which reads back as one empty screen). Missing parameter words are 0.
    ExeBuilder& objects(std::uint32_t ds_offset, const prepare::ObjectTable& table);
    // Words the reader skips (bytes 4, 20, 24) are written as 0.
    ExeBuilder& monster(std::uint32_t ds_offset, const prepare::MonsterTable& table);
    // Tile ids are written so that they read back as given; ids 5 and 20
    // cannot be produced. Both layouts empty writes nothing.
    ExeBuilder& l3_caves(const prepare::L3CaveLayouts& layouts);
    // Entries 22-25 are not stored and must be 224.
    ExeBuilder& cave_sizes(const prepare::CaveSizeTable& sizes);
    ExeBuilder& secret_scores(const prepare::SecretScoreTable& scores);
    ExeBuilder& adlib_voices(const prepare::AdlibSfxVoices& voices);
    ExeBuilder& tables(const ExeTables& all);

    // Raw writes, for stored forms the record writers cannot express.
    ExeBuilder& words(std::uint32_t ds_offset, std::span<const std::uint16_t> words);
    ExeBuilder& bytes(std::uint32_t ds_offset, std::span<const std::uint8_t> bytes);

    std::uint64_t header_size() const { return header_size_; }
    std::uint64_t file_offset(std::uint32_t ds_offset) const;

    // The whole file, ending at the last byte of the last table written.
    Bytes build() const;

private:
    struct Piece {
        std::uint32_t ds_offset = 0;
        Bytes bytes;
    };
    ExeBuilder(Bytes header, std::uint64_t header_size);

    Bytes header_;
    std::uint64_t header_size_ = 0;
    std::vector<Piece> pieces_;
};

// `for_each_damaged` over the bytes from `from` to the end, each damaged tail
// handed on behind the untouched front. A whole synthetic executable is over
// 120 KiB, almost all of it the code area before the data segment, so the
// damage goes where the tables are.
void for_each_damaged_from(const Bytes& exe, std::uint64_t from,
                           const std::function<void(const Bytes&)>& check, std::size_t max_flips = 4096);

// The message of the ExeTableError that `read` throws, or "" when it returns.
template <typename Read>
std::string exe_table_error(Read&& read) {
    try {
        read();
    } catch (const prepare::ExeTableError& e) {
        return e.what();
    }
    return "";
}

}  // namespace quorlix::test
