/*
 * Reads the archives of a game folder, either all into one merged map or a single one on its own.
 * Both ways share one reader that finds the file ignoring case and throws GameFileError on a
 * failed read. The merge records a fault and goes on with the next archive, while the single read
 * throws.
 */
#include "prepare/game_archives.h"

#include <exception>

#include "prepare/file_read.h"
#include "prepare/game_files.h"

namespace quorlix::prepare {
namespace {

// Matched ignoring case like the file checks, so a lower-case copy that was
// reported complete also loads on a case-sensitive disk.
std::vector<std::uint8_t> archive_bytes(const std::filesystem::path& game_dir, const std::string& name) {
    std::filesystem::path path = resolve(game_dir, name);
    if (path.empty()) path = game_dir / name;
    FileReadResult file = read_regular_file(path, kMaxGameFileBytes);
    // A missing archive parses as no bytes, which the archive reader names.
    if (!file && file.error != std::errc::no_such_file_or_directory)
        throw GameFileError(name, "cannot be read: " + file.reason());
    return std::move(file.bytes);
}

}  // namespace

GameArchives::GameArchives(const std::filesystem::path& game_dir) {
    for (std::string_view archive : kArchives) {
        const std::string name(archive);
        try {
            const std::vector<std::uint8_t> bytes = archive_bytes(game_dir, name);
            formats::CurArchive parsed(bytes, [this, archive](const formats::ArchiveEntry& e) {
                // Both maps change only when the name is new, so a later duplicate alters neither
                // the bytes nor the recorded source.
                if (members.try_emplace(e.name, e.data).second) source.emplace(e.name, archive);
            });
        } catch (const std::bad_alloc&) {
            // Running out of memory says nothing about the archive, so it is not listed as damage.
            throw;
        } catch (const GameFileError& e) {
            damaged.push_back({name, e.problem()});
            if (!errors.empty()) errors += "; ";
            // what() already starts with the archive's name here; the handler below has to add it.
            errors += e.what();
        } catch (const std::exception& e) {
            damaged.push_back({name, e.what()});
            if (!errors.empty()) errors += "; ";
            errors += name + ": " + e.what();
        }
    }
}

formats::CurArchive read_game_archive(const std::filesystem::path& game_dir, const std::string& name) {
    // Outside the try, so that a GameFileError from the read is not wrapped again with the name
    // doubled.
    const std::vector<std::uint8_t> bytes = archive_bytes(game_dir, name);
    try {
        return formats::CurArchive(bytes);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw GameFileError(name, e.what());
    }
}

}  // namespace quorlix::prepare
