// Finding the game folder and checking the files the engine needs from it.
//
// Names match case-insensitively; a store install that keeps the files in a
// DATA/TUSK or TUSK subfolder works when given the install folder. Nothing
// here throws for missing or unreadable files: absence shows as flags and
// empty results.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorlix::prepare {

struct GameFileInfo {
    std::string name;            // the required (upper-case) name
    std::filesystem::path path;  // the entry that matched, as named on disk
    bool present = false;        // matched, opened and read to its end
    bool empty = false;          // present and zero bytes long
    std::string unreadable;      // matched but not read: why ("a folder, not a file")
};

struct GameFiles {
    std::filesystem::path dir;
    std::vector<GameFileInfo> files;

    bool complete() const;
    // The indented report of missing, unreadable and empty files; empty when
    // complete.
    std::string problems() const;
};

const std::vector<std::string>& required_game_files();

// The first entry of `dir` whose upper-cased name equals `upper_name`; empty
// when none matches or the folder cannot be listed.
std::filesystem::path resolve(const std::filesystem::path& dir, const std::string& upper_name);
// As resolve, but only folders (or links to folders) count.
std::filesystem::path resolve_subdir(const std::filesystem::path& dir, const std::string& upper_name);

std::filesystem::path resolve_game_dir(const std::filesystem::path& dir);
GameFiles detect_game_files(const std::filesystem::path& dir);

// The most the program reads of one of the game's files: the game came on
// floppy disks, so this is far beyond any of them.
inline constexpr std::uint64_t kMaxGameFileBytes = 64ULL << 20;

// A game file that is there but cannot be used: `file()` names which of the
// game's files it is ("FILESA.CUR"), `problem()` what is wrong with it, and
// what() says both ("FILESA.CUR: archive truncated: data for entry X").
class GameFileError : public std::runtime_error {
public:
    GameFileError(std::string file, std::string problem);
    const std::string& file() const { return file_; }
    const std::string& problem() const { return problem_; }

private:
    std::string file_;
    std::string problem_;
};

// The whole file; empty when it is not a regular file, is larger than
// `max_bytes` or cannot be read (read_regular_file says why).
std::vector<std::uint8_t> slurp_file(const std::filesystem::path& path,
                                     std::uint64_t max_bytes = kMaxGameFileBytes);

// TUSKARIO.EXE, or TUSK.SQZ unpacked; empty when neither is usable.
std::vector<std::uint8_t> load_game_executable(const std::filesystem::path& dir);

}  // namespace quorlix::prepare
