/*
 * Decides how costly a changed setting is to put in force, and keeps the list of changes awaiting
 * that decision. For the look, the HD profile and the render scale, the measure is whether the HD
 * scale computed with the new value differs from the committed one. A set of changes is judged on
 * a copy with the staged values written in, so the committed settings stay untouched. Presets
 * write through the bindings they are handed and keep no state here.
 */
#include "presentation/ui/settings_rules.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "enhance/upscale.h"
#include "formats/whole_number.h"
#include "presentation/ui/menu.h"
#include "presentation/base/profiles.h"

namespace quorlix::presentation {
namespace {

// Two spellings count as on; other text, the empty string included, reads as off.
bool reads_on(const std::string& value) {
    return value == "1" || value == "true";
}

bool starts_with(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

int hd_scale_of(const DisplaySettings& s) {
    return hd_scale_for(s.enhanced, s.hd_profile, s.render_scale);
}

}  // namespace

void SettingsSession::stage(const std::string& key, const std::string& label, const std::string& old_value,
                            const std::string& new_value) {
    const auto it =
        std::find_if(changes.begin(), changes.end(), [&](const StagedChange& c) { return c.key == key; });
    // A listed key keeps its first old value, and the caller's `old_value` is ignored. Staging
    // "80" to "70" and then "70" to "80" ends where it began, so the entry is erased.
    if (it != changes.end()) {
        it->new_value = new_value;
        if (it->new_value == it->old_value) changes.erase(it);
        return;
    }
    if (old_value == new_value) return;
    changes.push_back({key, label, old_value, new_value});
}

DisplaySettings display_settings_of(const GameOptions& options) {
    return {options.enhanced, options.hd_profile, options.render_scale, options.music_device,
            options.sfx_backend};
}

int hd_scale_for(bool enhanced, const std::string& hd_profile, int render_scale) {
    if (!enhanced) return 1;
    if (hd_profile == "native") return 1;
    // Comes before the cap lookup: a render scale of 0 or 1 gives 2.
    if (render_scale < 2) return 2;
    return std::min(render_scale, enhance::max_hd_scale(hd_profile));
}

bool parse_int(const std::string& text, int& out) {
    return formats::parse_whole_number(text, out);
}

bool set_display_key(DisplaySettings& settings, const std::string& key, const std::string& value) {
    if (key == "enhanced") {
        settings.enhanced = reads_on(value);
    } else if (key == "hd_profile") {
        settings.hd_profile = value;
    } else if (key == "render_scale") {
        int scale = 0;
        // Text that is no whole number leaves the earlier scale in place, yet the key still counts
        // as known.
        if (parse_int(value, scale)) settings.render_scale = scale;
    } else if (key == "music_device") {
        settings.music_device = value;
    } else if (key == "sfx_backend") {
        settings.sfx_backend = value;
    } else {
        return false;
    }
    return true;
}

ApplyTier classify_change(const std::string& key, const std::string& value,
                          const DisplaySettings& committed) {
    for (const char* live : {"music_volume", "sfx_volume", "fullscreen", "aspect", "output_filter",
                             "smooth_vsync", "smooth_subframes"}) {
        if (key == live) return ApplyTier::live;
    }
    if (starts_with(key, "pad_") || starts_with(key, "key_")) return ApplyTier::live;
    const int committed_scale = hd_scale_of(committed);
    if (key == "enhanced") {
        const int scale = hd_scale_for(reads_on(value), committed.hd_profile, committed.render_scale);
        // With the "native" profile both looks give scale 1, so the switch waits for the next
        // launch.
        return scale == committed_scale ? ApplyTier::next_launch : ApplyTier::rebuild;
    }
    if (key == "hd_profile") {
        if (value == committed.hd_profile) return ApplyTier::next_launch;
        const int scale = hd_scale_for(committed.enhanced, value, committed.render_scale);
        // With `enhanced` off, both profiles give 1 and the swap can wait; equal scales above 1
        // make it live instead.
        if (committed_scale == 1 && scale == 1) return ApplyTier::next_launch;
        return committed_scale == scale ? ApplyTier::live : ApplyTier::rebuild;
    }
    if (key == "render_scale") {
        int parsed = 0;
        if (!parse_int(value, parsed) || parsed == committed.render_scale) return ApplyTier::next_launch;
        const int scale = hd_scale_for(committed.enhanced, committed.hd_profile, parsed);
        // A new number need not change the scale: in the enhanced look with a profile other than
        // "native", 1 and 2 both give 2.
        return scale == committed_scale ? ApplyTier::next_launch : ApplyTier::rebuild;
    }
    if (key == "music_device")
        return value != committed.music_device ? ApplyTier::rebuild : ApplyTier::next_launch;
    if (key == "sfx_backend")
        return value != committed.sfx_backend ? ApplyTier::rebuild : ApplyTier::next_launch;
    return ApplyTier::next_launch;
}

ApplyTier classify_change_in_set(const std::string& key, const std::string& value,
                                 const DisplaySettings& committed, const StagedPairs& staged) {
    if (key != "enhanced" && key != "hd_profile" && key != "render_scale") {
        return classify_change(key, value, committed);
    }
    DisplaySettings proposed = committed;
    for (const auto& [k, v] : staged) set_display_key(proposed, k, v);
    // Written last, so it wins over a staged value for the same key.
    set_display_key(proposed, key, value);
    // Say `enhanced` is off, the profile "native" and the render scale 2. Turning the look on, or
    // picking another profile, gives 1 when judged alone; staged together they give 2, so each
    // becomes a rebuild.
    if (hd_scale_of(committed) != hd_scale_of(proposed)) return ApplyTier::rebuild;
    return classify_change(key, value, committed);
}

void apply_preset(MenuBindings& bindings, const std::string& preset, PanelSize panel) {
    const std::string family = bindings.get("profile_family");
    const int role = preset == "hd" ? 1 : 0;
    const ProfileDef* profile = family_member(family, role);
    // A family without this role borrows the desktop member, and the first profile is the last
    // resort, so the loop has a profile to read.
    if (profile == nullptr) profile = family_member("desktop", role);
    if (profile == nullptr) profile = &kProfiles[0];
    for (std::size_t i = 0; i < profile->pin_count; ++i) {
        const std::string key = profile->pins[i].key;
        const std::string value = pin_value(*profile, i, panel);
        if (key == "aspect") {
            if (role == 1) {
                const std::string current = bindings.get("aspect");
                // The enhanced preset replaces an unset or "keep" aspect but leaves another choice
                // of the player alone.
                if (!current.empty() && current != "keep") continue;
            }
            bindings.set("aspect", value);
        } else if (role == 1 || key == "enhanced") {
            bindings.set(key, value);
        }
    }
}

}  // namespace quorlix::presentation
