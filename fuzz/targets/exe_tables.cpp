#include <vector>

#include "fuzz/fuzz_target.h"
#include "prepare/exe_tables.h"

namespace {

using quorlix::prepare::ExeTableError;

// The first byte picks the table; the rest is the data segment, placed after
// a 512-byte "MZ" header so that every reader finds it where it looks.
constexpr std::size_t kHeader = 512;

std::vector<std::uint8_t> executable_around(const std::uint8_t* segment, std::size_t size) {
    std::vector<std::uint8_t> exe(kHeader + quorlix::prepare::kDataSegmentStart, 0);
    exe[0] = 'M';
    exe[1] = 'Z';
    exe[8] = kHeader / 16;
    exe.insert(exe.end(), segment, segment + size);
    return exe;
}

}  // namespace

QUORLIX_FUZZ_TARGET(exe_tables) {
    if (size == 0) return;
    const std::vector<std::uint8_t> exe = executable_around(data + 1, size - 1);
    namespace p = quorlix::prepare;
    auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const ExeTableError&) {
        }
    };
    switch (data[0] % 7) {
        case 0:
            for (const auto& t : p::kTileTables) attempt([&] { p::read_tile_table(exe, t.level); });
            break;
        case 1:
            for (std::uint32_t ds : {13250U, 18414U, 22592U, 29948U, p::kCaveObjectTable, p::kSecretRoomObjectTable}) {
                attempt([&] { p::read_object_table(exe, ds); });
            }
            break;
        case 2:
            for (const auto& ref : p::monster_table_refs()) attempt([&] { p::read_monster_table(exe, ref.offset); });
            break;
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
