// Where the soft synths' data is looked for: the folders searched for MT-32 or
// CM-32L ROM images and the SoundFont search. Nothing here loads anything.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/base/dev_switches.h"

namespace quorlix::presentation {

struct RomPair {
    const char* control;
    const char* pcm;
    const char* label;
};

inline constexpr RomPair kCm32lPair{"CM32L_CONTROL.ROM", "CM32L_PCM.ROM", "CM-32L"};
inline constexpr RomPair kMt32Pair{"MT32_CONTROL.ROM", "MT32_PCM.ROM", "MT-32"};

inline constexpr std::array<const char*, 5> kSoundFontNames = {
    "Roland_SC-55.sf2", "GeneralUser-GS.sf2", "GeneralUser GS.sf2", "FluidR3_GM.sf2", "default-GM.sf2"};

// Where the soft synths look besides the settings: the switches and the
// user's home, as start-up read them.
struct SynthPlaces {
    OptionalText mt32_roms;  // QUORLIX_MT32_ROMS
    OptionalText soundfont;  // QUORLIX_SOUNDFONT
    OptionalText home;       // HOME
};

SynthPlaces synth_places(const DevSwitches& switches);

// The ROM folders in search order: the folder asked for, $QUORLIX_MT32_ROMS,
// $HOME/.config/quorlix/mt32-roms, $HOME/mt32-roms, ./mt32-roms; empty and
// repeated entries dropped. Never empty.
std::vector<std::string> rom_search_dirs(const std::string& rom_dir, const SynthPlaces& places);

// Names (without folder) of the folder's regular files, links followed, in
// the order the directory lists them; empty for a missing or unreadable folder.
std::vector<std::string> dir_files(const std::string& dir);

// The first name equal to `name` ignoring ASCII case; empty when none is.
std::string find_ci(const std::vector<std::string>& names, std::string_view name);

// Both names of the pair are among the files (ASCII case ignored).
bool has_rom_pair(const std::vector<std::string>& files, const RomPair& pair);

// The SoundFont folders after the user folder, $HOME's entry only when set.
std::vector<std::string> soundfont_dirs(const OptionalText& home);

using FileExists = std::function<bool(const std::string& path)>;

// The user folder first (every name in order), then every name in every
// folder, the name being the outer loop; empty when nothing exists.
std::string select_soundfont(const std::string& user_dir, const std::vector<std::string>& names,
                             const std::vector<std::string>& dirs, const FileExists& exists);

// The SoundFont asked for when it opens, else $QUORLIX_SOUNDFONT when it
// opens, else the search; empty when nothing is found.
std::string find_soundfont(const std::string& soundfont, const SynthPlaces& places);

}  // namespace quorlix::presentation
