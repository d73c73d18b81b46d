// play.json: where it lives, the tolerant reader, the safe writer, and the
// table of the keys start-up reads from it.
//
// The file is one flat JSON object whose values are all read as text.
// Keys start-up does not know (the in-game settings add some) are kept by
// every writer, because each write starts from the map read from the file.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/settings.h"
#include "presentation/base/dev_switches.h"

namespace quorlix::app {

using ConfigMap = std::map<std::string, std::string>;

// When a layered value may overwrite the setting start-up already holds.
enum class MergeRule : int {
    UnlessCli = 0,          // the command line did not give it
    UnlessCliAndEmpty = 1,  // ... and the string is still empty
    WhenEmpty = 2,          // the string is still empty
    WhenZero = 3,           // the int is still 0
    Always = 4,
    WhenValueNotEmpty = 5,  // the value in the map is not empty
};

inline constexpr int kNoMark = -1;

struct Key {
    const char* name;
    std::variant<std::string PlaySettings::*, int PlaySettings::*, bool PlaySettings::*> member;
    MergeRule rule;
    int cli_mark;                   // a `CliMark`, or kNoMark
    bool PlaySettings::*side_flag;  // set whenever the key is assigned; may be null
};

// In merge order.
extern const std::array<Key, 37> kKeys;

const Key* find_key(std::string_view name);

// $XDG_CONFIG_HOME/quorlix/play.json, else $HOME/.config/quorlix/play.json
// ("." for an unset HOME), from the places start-up read.
std::string config_path(const presentation::HostPlaces& host);

// A larger play.json is not read.
inline constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;

// A place in a text, 1-based; the column counts characters (UTF-8 code
// points), as an editor shows them.
struct TextPlace {
    std::size_t line = 1;
    std::size_t column = 1;
    friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

struct ConfigReading {
    ConfigMap map;
    // Where reading stopped short of the text's end, the pairs after it
    // unread: at a pair that is not a quoted key and a colon, at the opening
    // quote of a string that never closes, right after the last thing read
    // when the text ends before its closing brace, at anything but white
    // space after that brace, or at the first character of a text that does
    // not open with a brace. None when nothing was left unread, a missing
    // comma between two pairs or an empty text included.
    std::optional<TextPlace> stopped;
};

// The reader on text already in memory.
ConfigReading read_config_text(std::string_view text);
ConfigMap parse_config_text(std::string_view text);

// The file's pairs; a missing file gives none, a malformed one the pairs
// read before the fault. A file over kMaxConfigBytes, a folder, a pipe, a
// device or one that fails to read gives none after a note on standard
// error naming the file and the reason, without waiting on it. Never fails.
ConfigMap load_config_file(const presentation::HostPlaces& host);
// Start-up's one reading: as load_config_file, and a malformed file is also
// said on standard error, with where reading stopped. The saves read the
// file again quietly, as their refusal says it.
ConfigMap load_startup_config(const presentation::HostPlaces& host);

// The file's text for a map: one pair per line, in key order.
std::string format_config_text(const ConfigMap& map);
// Writes the map into a fresh temporary file beside play.json and renames it
// over the old one, so the old file stays whole until the new one is complete
// and a link planted under a temporary name is never written through; then
// clears the temporary files a killed save left. A play.json that is there
// but cannot be read (no permission, a folder, a pipe, over kMaxConfigBytes)
// or is not read to its end is never replaced: nothing is written and REASON
// says the file could not be read and why, or where it stopped being valid
// JSON, and to fix or remove it. False after
// "config: could not save PATH (REASON)" on standard error, a configuration
// folder that cannot be created included; with `error` given, nothing is
// printed and it gets "PATH: REASON".
bool save_config_file(const presentation::HostPlaces& host, const ConfigMap& map,
                      std::string* error = nullptr);

// Stores one value into its member (a bad number leaves the member alone)
// and sets the key's side flag.
void assign(PlaySettings& settings, const Key& key, const std::string& value);

// Clears the cache folder older versions left behind, when its name shows it
// is ours: only regular files named as HD cache entries (and their temporary
// files) go, then the folder when nothing else is left; links are neither
// followed nor removed. Silent whatever happens.
void remove_legacy_cache_dir(const presentation::OptionalText& cache_dir,
                             const presentation::HostPlaces& host);

}  // namespace quorlix::app
