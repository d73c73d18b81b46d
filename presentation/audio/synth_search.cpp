/*
 * Turns the settings, the switches and the home folder into ordered lists of places and tests
 * files against them. For ROMs, a caller walks the search folders, lists the files of each and
 * checks the names for a pair. For SoundFonts, the two paths given outright are tried first, then
 * the user folder and the shared folders by name. Nothing is kept between calls, so each one sees
 * the disk as it is at that moment.
 */
#include "presentation/audio/synth_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace quorlix::presentation {
namespace {

// A regular file that can be opened for reading; a pipe or a device in its
// place is passed over without waiting on it.
bool file_opens(const std::string& path) {
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer. The type is then read
    // from the open descriptor, so it belongs to the very file that was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

// Unlike tolower, this does not depend on the C locale, and bytes above 127 pass through
// unchanged.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

SynthPlaces synth_places(const DevSwitches& switches) {
    return {switches.audio.mt32_roms, switches.audio.soundfont, switches.host.home};
}

std::vector<std::string> rom_search_dirs(const std::string& rom_dir, const SynthPlaces& places) {
    std::vector<std::string> dirs;
    const auto add = [&dirs](const std::string& dir) {
        // Entries are compared as text, so two spellings of one folder both stay. Of equal entries
        // the earlier one keeps its place.
        if (dir.empty() || std::find(dirs.begin(), dirs.end(), dir) != dirs.end()) return;
        dirs.push_back(dir);
    };
    add(rom_dir);
    if (places.mt32_roms) add(*places.mt32_roms);
    if (places.home) {
        const std::string& home = *places.home;
        add(home + "/.config/quorlix/mt32-roms");
        add(home + "/mt32-roms");
    }
    add("./mt32-roms");
    return dirs;
}

std::vector<std::string> dir_files(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return names;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        struct stat st {};
        // Entry names are relative to the folder, so stat needs the folder in front. The type test
        // also drops "." and "..", which are directories.
        if (stat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    closedir(d);
    return names;
}

std::string find_ci(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& candidate : names) {
        // std::equal gets no end for the second range, so the sizes must match first or it could
        // read past a shorter name.
        if (candidate.size() != name.size()) continue;
        if (std::equal(candidate.begin(), candidate.end(), name.begin(),
                       [](char a, char b) { return ascii_lower(a) == ascii_lower(b); }))
            return candidate;
    }
    return {};
}

bool has_rom_pair(const std::vector<std::string>& files, const RomPair& pair) {
    return !find_ci(files, pair.control).empty() && !find_ci(files, pair.pcm).empty();
}

std::vector<std::string> soundfont_dirs(const OptionalText& home) {
    std::vector<std::string> dirs = {"/opt/homebrew/share/scummvm",    "/opt/homebrew/share/sounds/sf2",
                                     "/opt/homebrew/share/soundfonts", "/usr/local/share/scummvm",
                                     "/usr/local/share/sounds/sf2",    "/usr/local/share/soundfonts",
                                     "/Library/Audio/Sounds/Banks"};
    if (home) dirs.push_back(*home + "/Library/Audio/Sounds/Banks");
    for (const char* dir : {"/usr/share/sounds/sf2", "/usr/share/soundfonts", "/usr/share/scummvm"})
        dirs.emplace_back(dir);
    return dirs;
}

std::string select_soundfont(const std::string& user_dir, const std::vector<std::string>& names,
                             const std::vector<std::string>& dirs, const FileExists& exists) {
    if (!user_dir.empty()) {
        for (const std::string& name : names) {
            const std::string path = user_dir + "/" + name;
            if (exists(path)) return path;
        }
    }
    // A preferred name in the last folder beats a lesser name in the first: "Roland_SC-55.sf2"
    // anywhere is taken before "GeneralUser-GS.sf2".
    for (const std::string& name : names) {
        for (const std::string& dir : dirs) {
            const std::string path = dir + "/" + name;
            if (exists(path)) return path;
        }
    }
    return {};
}

std::string find_soundfont(const std::string& soundfont, const SynthPlaces& places) {
    if (!soundfont.empty() && file_opens(soundfont)) return soundfont;
    if (places.soundfont && file_opens(*places.soundfont)) return *places.soundfont;
    // With no home this stays empty, and select_soundfont then skips the user folder instead of
    // trying paths under "/".
    const std::string user_dir = places.home ? *places.home + "/.config/quorlix/soundfonts" : std::string();
    return select_soundfont(user_dir, {kSoundFontNames.begin(), kSoundFontNames.end()},
                            soundfont_dirs(places.home), file_opens);
}

}  // namespace quorlix::presentation
