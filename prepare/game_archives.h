// The four game archives merged into one name-to-bytes map.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorlix::prepare {

// Merge order: the first archive that holds a name wins.
inline constexpr std::array<std::string_view, 4> kArchives{"FILESA.CUR", "FILESB.CUR", "FILESA.VGA", "FILESB.VGA"};

struct GameArchives {
    // Opens and merges the archives of an already resolved game folder. A
    // missing or broken archive adds an item to `errors`; the members read
    // before the fault stay available.
    explicit GameArchives(const std::filesystem::path& game_dir);

    std::map<std::string, std::vector<std::uint8_t>> members;  // exact stored names
    std::string errors;                                         // "NAME: message" items joined by "; "
};

}  // namespace quorlix::prepare
