#include "prepare/exe_tables.h"

#include <iterator>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

using quorlix::prepare::ExeTableError;

// The first byte picks the table; the rest is the data segment, placed after
// a 512-byte "MZ" header so that every reader finds it where it looks.
constexpr std::size_t kHeader = 512;

// The executable is kept from input to input and only its data segment
// replaced: building 150 KB afresh for each input (a block the sanitizer maps
// and zeroes anew every time) cost far more than the reading itself. The
// readers take it read-only, so the header and padding never change.
const std::vector<std::uint8_t>& executable_around(const std::uint8_t* segment, std::size_t size) {
    static std::vector<std::uint8_t> exe = [] {
        std::vector<std::uint8_t> bytes(kHeader + quorlix::prepare::kDataSegmentStart, 0);
        bytes[0] = 'M';
        bytes[1] = 'Z';
        bytes[8] = kHeader / 16;
        return bytes;
    }();
    exe.resize(kHeader + quorlix::prepare::kDataSegmentStart);
    exe.insert(exe.end(), segment, segment + size);
    return exe;
}

}  // namespace

// One table per input, the first byte picking the reader (its value modulo 7)
// and the table (the rest of its value): the fingerprint runs over the whole
// executable, over 120 KB, so reading every table of a kind made each input
// cost up to ten fingerprints and the target ran a few inputs a second. The
// image fingerprints it once per input; the reader takes that.
QUORLIX_FUZZ_TARGET(exe_tables) {
    if (size == 0) return;
    const quorlix::prepare::ExeImage exe(executable_around(data + 1, size - 1));
    namespace p = quorlix::prepare;
    const auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const ExeTableError&) {
        }
    };
    const std::size_t table = data[0] / 7U;
    switch (data[0] % 7) {
        case 0: {
            const auto& tiles = p::kTileTables[table % std::size(p::kTileTables)];
            attempt([&] { p::read_tile_table(exe, tiles.level); });
            break;
        }
        case 1: {
            constexpr std::uint32_t kObjectTables[] = {
                13250U, 18414U, 22592U, 29948U, p::kCaveObjectTable, p::kSecretRoomObjectTable};
            attempt([&] { p::read_object_table(exe, kObjectTables[table % std::size(kObjectTables)]); });
            break;
        }
        case 2: {
            const auto& refs = p::monster_table_refs();
            attempt([&] { p::read_monster_table(exe, refs[table % refs.size()].offset); });
            break;
        }
        case 3:
            attempt([&] { p::read_l3_cave_tables(exe); });
            break;
        case 4:
            attempt([&] { p::read_cave_size_table(exe); });
            break;
        case 5:
            attempt([&] { p::read_secret_score_table(exe); });
            break;
        default:
            attempt([&] { p::read_adlib_sfx_voices(exe); });
            break;
    }
}
