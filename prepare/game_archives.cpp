#include "prepare/game_archives.h"

#include <exception>

#include "formats/cur.h"
#include "prepare/game_files.h"

namespace quorlix::prepare {

GameArchives::GameArchives(const std::filesystem::path& game_dir) {
    for (std::string_view archive : kArchives) {
        const std::string name(archive);
        try {
            // Matched ignoring case like the file checks, so a lower-case copy
            // that was reported complete also loads on a case-sensitive disk.
            std::filesystem::path path = resolve(game_dir, name);
            if (path.empty()) path = game_dir / name;
            const std::vector<std::uint8_t> bytes = slurp_file(path);
            formats::CurArchive parsed(bytes, [this](const formats::ArchiveEntry& e) {
                members.try_emplace(e.name, e.data);
            });
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            if (!errors.empty()) errors += "; ";
            errors += name + ": " + e.what();
        }
    }
}

}  // namespace quorlix::prepare
