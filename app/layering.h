// Combining the four layers of settings, lowest first: the launcher's default
// profile, the saved play.json, the profile chosen with --profile, and the
// command-line flags themselves (which mark the keys they set).
#pragma once

#include <string>
#include <vector>

#include "app/config_file.h"
#include "app/settings.h"

namespace quorlix::app {

struct LayeredConfig {
    ConfigMap values;
    std::string family = "desktop";
    std::vector<std::string> warnings;  // each ends in a line break
};

// The named profile's pins with "auto" worked out for the panel; empty for
// an unknown name.
ConfigMap builtin_profile(const std::string& name, presentation::PanelSize panel);
// Writes the profile's pins over the map; an unknown name changes nothing.
void apply_profile(ConfigMap& map, const std::string& name, presentation::PanelSize panel);

LayeredConfig layer_config(const ConfigMap& file, const std::string& profile,
                           const std::string& default_profile, presentation::PanelSize panel);

// Merges the layered values into the settings by each key's merge rule, and
// notes whether a Classic/Enhanced style has been chosen.
void merge_config(PlaySettings& settings, const ConfigMap& values);

// False for a key start-up does not know; otherwise assigns the value unless
// the command line gave that key.
bool adopt_profile_key(PlaySettings& settings, const std::string& key, const std::string& value);

// Adopts the pins of the profile `preset` picked by the style question; an
// explicit --profile wins over it.
void adopt_preset(PlaySettings& settings, const std::string& profile, const std::string& preset);

// What --save-config stores: the file's pairs, the --profile pins, then the
// keys the command line gave.
ConfigMap config_to_save(const ConfigMap& file, const std::string& profile, const PlaySettings& settings,
                         const std::string& game_dir);

}  // namespace quorlix::app
