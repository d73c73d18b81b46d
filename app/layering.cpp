/*
 * Stacks maps of settings text from weakest to strongest and moves the result into the typed
 * settings record. layer_config builds one map in which a later write replaces an earlier one;
 * merge_config then walks the key table and lets a key's rule decide whether the map's text
 * reaches its member. Command-line values are not a layer in that map: they must already be in the
 * record, and they win through their marks in cli_set. adopt_preset respects the same marks when a
 * style is picked after the merge, and config_to_save goes the other way, from record back to
 * text.
 */
#include "app/layering.h"

#include <cstddef>
#include <type_traits>
#include <variant>

#include "prepare/shown_text.h"
#include "presentation/base/profiles.h"
#include "presentation/input/button_layouts.h"

namespace quorlix::app {

using presentation::find_profile;
using presentation::ProfileDef;

ConfigMap builtin_profile(const std::string& name, presentation::PanelSize panel) {
    ConfigMap map;
    const ProfileDef* profile = find_profile(name);
    if (profile == nullptr) return map;
    for (std::size_t i = 0; i < profile->pin_count; ++i) {
        map[profile->pins[i].key] = presentation::pin_value(*profile, i, panel);
    }
    return map;
}

void apply_profile(ConfigMap& map, const std::string& name, presentation::PanelSize panel) {
    // The loop keeps the returned map alive until it ends. Keys the profile does not pin keep what
    // a lower layer put there.
    for (auto& [key, value] : builtin_profile(name, panel)) map[key] = value;
}

// Writes run from weakest to strongest. If the default profile, the file and --profile all give a
// key, the last one stays; without --profile the file's value does. The family follows the
// profiles alone: a pair in the file never changes it.
LayeredConfig layer_config(const ConfigMap& file, const std::string& profile,
                           const std::string& default_profile, presentation::PanelSize panel) {
    LayeredConfig out;
    if (!default_profile.empty()) {
        if (const ProfileDef* def = find_profile(default_profile)) {
            apply_profile(out.values, default_profile, panel);
            out.family = def->family;
            // Only a launcher's handheld default switches the pad layout; a
            // handheld --profile does not.
            if (out.family == "handheld") {
                // These go in before the file's pairs, so a saved pad_jump still replaces the
                // layout's button.
                const presentation::PadBindings pad =
                    presentation::bindings_of(presentation::kButtonLayouts[1]);
                out.values["pad_jump"] = pad.jump;
                out.values["pad_attack"] = pad.attack;
                out.values["pad_confirm"] = pad.confirm;
                out.values["pad_back"] = pad.back;
                out.values["pad_pause"] = pad.pause;
            }
        } else {
            // An unknown default is no error: the text is collected for the caller to print and
            // the file still applies over an empty map.
            out.warnings.push_back(
                "quorlix: unknown --default-profile '" + prepare::shown_value(default_profile) +
                "' \xE2\x80\x94 using the desktop defaults (known: " + presentation::profile_names() + ")\n");
        }
    }
    for (const auto& [key, value] : file) out.values[key] = value;
    if (!profile.empty()) {
        apply_profile(out.values, profile, panel);
        if (const ProfileDef* def = find_profile(profile)) out.family = def->family;
    }
    return out;
}

namespace {

// The kNoMark test has to come first, because such a key has no slot in cli_set to look up.
bool marked(const PlaySettings& settings, const Key& key) {
    return key.cli_mark != kNoMark && settings.cli_set[static_cast<std::size_t>(key.cli_mark)];
}

// True for an empty string member or an int member of 0.
bool member_unset(const PlaySettings& settings, const Key& key) {
    return std::visit(
        [&](auto member) {
            using T = std::remove_cvref_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return (settings.*member).empty();
            } else if constexpr (std::is_same_v<T, int>) {
                return settings.*member == 0;
            } else {
                // A bool has no value that means "unset", so a rule that asks for an unset member
                // would never take one from the map.
                return false;
            }
        },
        key.member);
}

// Decides for one key whether the map's value may replace the member. "enhanced" and "enhance"
// share a mark, so giving one on the command line holds back a saved value of the other under the
// two UnlessCli rules.
bool rule_allows(const PlaySettings& settings, const Key& key, const std::string& value) {
    switch (key.rule) {
        case MergeRule::UnlessCli:
            return !marked(settings, key);
        case MergeRule::UnlessCliAndEmpty:
            return !marked(settings, key) && member_unset(settings, key);
        // One test serves both rules, since member_unset picks "empty" or 0 by the member's type.
        case MergeRule::WhenEmpty:
        case MergeRule::WhenZero:
            return member_unset(settings, key);
        case MergeRule::Always:
            return true;
        case MergeRule::WhenValueNotEmpty:
            return !value.empty();
    }
    return false;
}

}  // namespace

void merge_config(PlaySettings& settings, const ConfigMap& values) {
    // Presence counts here, not the value: "enhanced" saved as "false" is a choice too, and so is
    // a profile's pin, which is already in the map.
    settings.style_chosen = values.count("enhanced") != 0 || settings.cli_set[kMarkEnhanced];
    // Going by the table rather than the map means a pair whose name is not in the table is passed
    // over without a word.
    for (const Key& key : kKeys) {
        const auto it = values.find(key.name);
        if (it == values.end()) continue;
        if (rule_allows(settings, key, it->second)) assign(settings, key, it->second);
    }
    // What the options menu saved is what the next start gets.
    for (const auto& [name, member] : {std::pair{"music_volume", &PlaySettings::music_volume},
                                       std::pair{"sfx_volume", &PlaySettings::sfx_volume},
                                       std::pair{"fullscreen", &PlaySettings::fullscreen}}) {
        // No mark or rule is consulted for these three; the text is copied unparsed.
        const auto it = values.find(name);
        if (it != values.end()) settings.*member = it->second;
    }
}

// True means the key is known, not that it was assigned: a marked key keeps its command-line value
// and still gives true.
bool adopt_profile_key(PlaySettings& settings, const std::string& key, const std::string& value) {
    const Key* row = find_key(key);
    if (row == nullptr) return false;
    if (!marked(settings, *row)) assign(settings, *row, value);
    return true;
}

// Runs after the merge and skips the merge rules, so the preset's pins replace values from
// play.json and yield to marked keys alone. settings.panel must be filled in by then, as the pins
// are worked out for it.
void adopt_preset(PlaySettings& settings, const std::string& profile, const std::string& preset) {
    if (preset.empty() || !profile.empty()) return;
    for (const auto& [key, value] : builtin_profile(preset, settings.panel))
        adopt_profile_key(settings, key, value);
}

// Starts from the file's own pairs, not the layered values, so pins that came from
// --default-profile are not stored. The --profile pins are stored as worked out for this panel, no
// longer as "auto".
ConfigMap config_to_save(const ConfigMap& file, const std::string& profile, const PlaySettings& settings,
                         const std::string& game_dir) {
    ConfigMap out = file;
    if (!profile.empty()) apply_profile(out, profile, settings.panel);
    for (const Key& key : kKeys) {
        if (!marked(settings, key)) continue;
        std::string value;
        if (std::string_view(key.name) == "game_dir") {
            value = game_dir;
        } else {
            value = std::visit(
                [&](auto member) -> std::string {
                    using T = std::remove_cvref_t<decltype(settings.*member)>;
                    if constexpr (std::is_same_v<T, bool>) {
                        return settings.*member ? "true" : "false";
                    } else if constexpr (std::is_same_v<T, int>) {
                        return std::to_string(settings.*member);
                    } else {
                        return settings.*member;
                    }
                },
                key.member);
        }
        // An empty "enhance" is not written when --enhanced marked the shared entry.
        if (value.empty() && key.rule == MergeRule::UnlessCliAndEmpty) continue;
        // Written last, so a flag's value replaces both the file's pair and the profile's pin.
        out[key.name] = value;
    }
    return out;
}

}  // namespace quorlix::app
