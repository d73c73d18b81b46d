/*
 * Finds the game folder and its files whatever the case of their names, and tells which are
 * missing, unreadable or empty. Lookups go through one directory scan that reports failure as an
 * empty path instead of throwing. The check reads each file found to its end, so its verdict rests
 * on a real read. The check and the executable loader pick the folder and the executable by the
 * same rules, which must stay in step.
 */
#include "prepare/game_files.h"

#include <cctype>
#include <utility>

#include "formats/sqz.h"
#include "prepare/file_read.h"

namespace quorlix::prepare {
namespace fs = std::filesystem;

namespace {

// Only `candidate` is converted, so `upper_name` has to be upper case already: "tusk.sqz" matches
// "TUSK.SQZ", but a lower-case letter in `upper_name` would match nothing. The casts matter
// because toupper is undefined for negative char values.
bool upper_equals(const std::string& candidate, const std::string& upper_name) {
    if (candidate.size() != upper_name.size()) return false;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(candidate[i])) !=
            static_cast<unsigned char>(upper_name[i])) {
            return false;
        }
    }
    return true;
}

// An entry that `accept` refuses does not end the search, so a file named like the wanted folder
// cannot hide it. When several names differ only in case, the first in directory order wins, and
// that order is unspecified.
template <typename Accept>
fs::path find_entry(const fs::path& dir, const std::string& upper_name, Accept accept) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return {};
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return {};
        if (upper_equals(it->path().filename().string(), upper_name) && accept(*it)) return it->path();
    }
    return {};
}

// Why a file that is there cannot be read, in the player's words: a folder,
// a pipe and a device are named, as "missing" would send the player looking
// for a file that is in plain sight.
std::string unreadable_reason(const fs::path& path, const FileReadResult& file) {
    if (file.failed == ReadFailure::not_regular) {
        std::error_code ec;
        // The type is looked up anew after the failed read; if it matches none of the kinds below,
        // the general text at the end is used.
        const fs::file_type type = fs::status(path, ec).type();
        if (type == fs::file_type::directory) return "a folder, not a file";
        if (type == fs::file_type::fifo) return "a pipe (FIFO), not a regular file";
        if (type == fs::file_type::character || type == fs::file_type::block)
            return "a device, not a regular file";
        if (type == fs::file_type::socket) return "a socket, not a regular file";
    }
    if (file.failed == ReadFailure::too_large)
        return "larger than " + std::to_string(kMaxGameFileBytes >> 20) + " MiB, too large for a game file";
    return "unreadable: " + file.reason();
}

// Reads the whole file as the game will; false, with the reason, when it
// cannot be read (a pipe, a device, a file beyond the limit or a read error).
bool read_through(const fs::path& path, bool& empty, std::string& unreadable) {
    const FileReadResult file = read_regular_file(path, kMaxGameFileBytes);
    if (!file) {
        // A link that leads nowhere is as good as missing.
        if (file.error != std::errc::no_such_file_or_directory) unreadable = unreadable_reason(path, file);
        return false;
    }
    // Zero bytes still count as a successful read; `empty` is set only on this path.
    empty = file.bytes.empty();
    return true;
}

const fs::path kNone;

// The presence of FILESA.CUR alone marks a game folder; its type and contents are not looked at
// here.
fs::path game_dir_candidate(const fs::path& dir) {
    return resolve(dir, "FILESA.CUR").empty() ? kNone : dir;
}

}  // namespace

const std::vector<std::string>& required_game_files() {
    static const std::vector<std::string> names{"FILESA.CUR", "FILESB.CUR", "FILESA.VGA", "FILESB.VGA",
                                                "TUSKARIO.EXE"};
    return names;
}

// Takes an entry of any type, so a folder or pipe with the right name is found and can later be
// named as the problem.
fs::path resolve(const fs::path& dir, const std::string& upper_name) {
    return find_entry(dir, upper_name, [](const fs::directory_entry&) { return true; });
}

fs::path resolve_subdir(const fs::path& dir, const std::string& upper_name) {
    return find_entry(dir, upper_name, [](const fs::directory_entry& e) {
        std::error_code ec;
        // On an error this gives false, and the entry is passed over.
        return e.is_directory(ec);  // follows symbolic links
    });
}

// Tries the folder itself, then DATA/TUSK, then TUSK. With no match it returns `dir` unchanged, so
// callers get a folder to report on. A folder that holds FILESA.CUR resolves to itself, so
// resolving twice does no harm.
fs::path resolve_game_dir(const fs::path& dir) {
    if (!game_dir_candidate(dir).empty()) return dir;
    if (const fs::path data = resolve_subdir(dir, "DATA"); !data.empty()) {
        if (const fs::path tusk = resolve_subdir(data, "TUSK");
            !tusk.empty() && !game_dir_candidate(tusk).empty()) {
            return tusk;
        }
    }
    if (const fs::path tusk = resolve_subdir(dir, "TUSK");
        !tusk.empty() && !game_dir_candidate(tusk).empty()) {
        return tusk;
    }
    return dir;
}

GameFiles detect_game_files(const fs::path& dir) {
    GameFiles result;
    result.dir = resolve_game_dir(dir);
    for (const std::string& name : required_game_files()) {
        GameFileInfo info;
        info.name = name;
        info.path = resolve(result.dir, name);
        // The packed executable counts only when no TUSKARIO.EXE entry exists; one that is there
        // but unreadable is still reported. The item keeps the name TUSKARIO.EXE either way.
        if (info.path.empty() && name == "TUSKARIO.EXE") info.path = resolve(result.dir, "TUSK.SQZ");
        if (!info.path.empty()) info.present = read_through(info.path, info.empty, info.unreadable);
        if (!info.present) info.empty = false;
        result.files.push_back(std::move(info));
    }
    return result;
}

bool GameFiles::complete() const {
    // Without this, a result with no files at all would pass the loop and count as complete.
    if (files.size() != required_game_files().size()) return false;
    for (const GameFileInfo& f : files) {
        if (!f.present || f.empty) return false;
    }
    return true;
}

// One line per faulty file and nothing for a good one. An empty `files` also gives empty text, so
// use complete() to decide whether the game can be used.
std::string GameFiles::problems() const {
    std::string out;
    for (const GameFileInfo& f : files) {
        if (!f.present && !f.unreadable.empty()) {
            out += "  " + f.name + " \u2014 " + f.unreadable + "\n";
        } else if (!f.present) {
            out += "  " + f.name + " \u2014 missing or unreadable";
            if (f.name == "TUSKARIO.EXE") out += " (TUSK.SQZ also accepted)";
            out += "\n";
        } else if (f.empty) {
            out += "  " + f.name + " \u2014 present but zero bytes\n";
        }
    }
    return out;
}

// The base class is initialised before the members, so the message is built while both strings are
// still intact.
GameFileError::GameFileError(std::string file, std::string problem)
    : std::runtime_error(file + ": " + problem), file_(std::move(file)), problem_(std::move(problem)) {}

// An empty result can mean a failed read or a file of zero bytes; callers cannot tell them apart.
std::vector<std::uint8_t> slurp_file(const fs::path& path, std::uint64_t max_bytes) {
    // A read error part-way is not a shorter file: hand back nothing, as the
    // file check reports such a file unreadable.
    FileReadResult file = read_regular_file(path, max_bytes);
    return std::move(file.bytes);
}

std::vector<std::uint8_t> load_game_executable(const fs::path& dir) {
    const fs::path game_dir = resolve_game_dir(dir);
    // An existing TUSKARIO.EXE settles the choice: if it cannot be read, the result is empty and
    // TUSK.SQZ is not tried, as in detect_game_files.
    if (const fs::path exe = resolve(game_dir, "TUSKARIO.EXE"); !exe.empty()) return slurp_file(exe);
    const fs::path sqz = resolve(game_dir, "TUSK.SQZ");
    if (sqz.empty()) return {};
    const std::vector<std::uint8_t> packed = slurp_file(sqz);
    // Must come before the header checks, which index into the data.
    if (packed.size() <= 4) return {};
    // The high four bits of the second byte must be 1: 0x12 passes, 0x21 does not. A declared size
    // of zero is refused before unpacking.
    if ((packed[1] >> 4) != 1 || formats::sqz_declared_size(packed) == 0) return {};
    try {
        return formats::unsqz(packed);
    } catch (const formats::SqzError&) {
        return {};
    }
}

}  // namespace quorlix::prepare
