// The four game archives merged into one name-to-bytes map.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cur.h"

namespace quorlix::prepare {

// Merge order: the first archive that holds a name wins.
inline constexpr std::array<std::string_view, 4> kArchives{"FILESA.CUR", "FILESB.CUR", "FILESA.VGA", "FILESB.VGA"};

struct GameArchives {
    // Opens and merges the archives of an already resolved game folder. A
    // missing or broken archive adds an item to `errors` and `damaged`; the
    // members read before the fault stay available.
    explicit GameArchives(const std::filesystem::path& game_dir);

    struct Damage {
        std::string file;     // the archive, "FILESA.CUR"
        std::string problem;  // what is wrong with it
    };

    std::map<std::string, std::vector<std::uint8_t>> members;  // exact stored names
    std::map<std::string, std::string_view> source;            // the archive each member came from
    std::vector<Damage> damaged;                               // in merge order
    std::string errors;                                         // "NAME: message" items joined by "; "
};

// One archive of the game folder (matched ignoring case), read and parsed
// whole; throws GameFileError naming it when it cannot be read or is damaged.
formats::CurArchive read_game_archive(const std::filesystem::path& game_dir, const std::string& name);

}  // namespace quorlix::prepare
