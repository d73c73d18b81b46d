// How a setting change takes effect, and the staged changes of one visit to
// the options screens.
//
// Changes made in the options are staged and applied or discarded together
// when the player leaves them. Each is classified into a tier: live (in
// force already, or cheap to set on the spot), an in-place rebuild of the
// display or audio, or the next launch. Pure functions and plain values.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "presentation/base/game_options.h"

namespace quorlix::presentation {

class MenuBindings;

// The settings whose change may need an in-place rebuild.
struct DisplaySettings {
    bool enhanced = false;
    std::string hd_profile = "native";
    int render_scale = 2;
    std::string music_device = "auto";
    std::string sfx_backend = "auto";
};

enum class ApplyTier : int { live = 0, rebuild = 1, next_launch = 2 };

struct StagedChange {
    std::string key;
    std::string label;
    std::string old_value;  // before the first change of this visit
    std::string new_value;  // staged last
};

using StagedPairs = std::vector<std::pair<std::string, std::string>>;

struct SettingsSession {
    // In the order keys were first changed; one entry per key, none whose
    // new value equals its old one.
    std::vector<StagedChange> changes;

    void stage(const std::string& key, const std::string& label, const std::string& old_value,
               const std::string& new_value);
};

DisplaySettings display_settings_of(const GameOptions& options);

// The factor between game pixels and output pixels: 1 in the classic look
// and with "native", else the render scale between 2 and the profile's cap.
int hd_scale_for(bool enhanced, const std::string& hd_profile, int render_scale);

// Base-10 whole number that fits an int, blanks around it allowed; `out` is
// written only on success.
bool parse_int(const std::string& text, int& out);

// True for the five keys of `DisplaySettings` (even when the value could
// not be used); any other key changes nothing.
bool set_display_key(DisplaySettings& settings, const std::string& key, const std::string& value);

ApplyTier classify_change(const std::string& key, const std::string& value, const DisplaySettings& committed);

// As `classify_change`, with the other staged changes taken into account for
// the three keys that together decide the HD scale.
ApplyTier classify_change_in_set(const std::string& key, const std::string& value,
                                 const DisplaySettings& committed, const StagedPairs& staged);

// Sets the pinned keys of the Classic ("dos") or Enhanced ("hd") member of
// the bindings' profile family through the bindings; "auto" pins follow the
// panel.
void apply_preset(MenuBindings& bindings, const std::string& preset, PanelSize panel);

}  // namespace quorlix::presentation
