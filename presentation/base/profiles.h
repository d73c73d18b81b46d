// The four built-in profiles and the panel size their "auto" pins follow.
//
// A profile pins a few play.json keys to give a coherent look: a classic and
// an enhanced member for each device family. On a handheld some pins say
// "auto" and are worked out from the panel that start-up probed.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorlix::presentation {

enum class ProfileRole : int { Classic = 0, Enhanced = 1 };

struct ProfilePin {
    const char* key;
    const char* value;
};

// bundle: a row of a constant table; `pins` is another constant table, never null
struct ProfileDef {
    const char* name;
    const char* family;  // "desktop" or "handheld"
    ProfileRole role;
    const ProfilePin* pins;
    std::size_t pin_count;
};

inline constexpr ProfilePin kDosPins[] = {
    {"enhanced", "false"}, {"enhance", ""}, {"hd_profile", "native"}, {"aspect", "keep"}};
inline constexpr ProfilePin kHdPins[] = {
    {"enhanced", "true"}, {"hd_profile", "omniscale"}, {"render_scale", "4"}, {"aspect", "widescreen"}};
inline constexpr ProfilePin kDosHandheldPins[] = {{"enhanced", "false"},
                                                  {"enhance", ""},
                                                  {"hd_profile", "native"},
                                                  {"aspect", "auto"},
                                                  {"music_auto_gm", "false"}};
inline constexpr ProfilePin kHdHandheldPins[] = {
    {"enhanced", "true"},      {"hd_profile", "xbrz"},  {"render_scale", "auto"},  {"aspect", "auto"},
    {"smooth_subframes", "2"}, {"smooth_vsync", "off"}, {"music_auto_gm", "false"}};

// Row 0 is the fallback wherever a look-up finds nothing.
inline constexpr std::array<ProfileDef, 4> kProfiles = {{
    {"dos", "desktop", ProfileRole::Classic, kDosPins, std::size(kDosPins)},
    {"hd", "desktop", ProfileRole::Enhanced, kHdPins, std::size(kHdPins)},
    {"dos-handheld", "handheld", ProfileRole::Classic, kDosHandheldPins, std::size(kDosHandheldPins)},
    {"hd-handheld", "handheld", ProfileRole::Enhanced, kHdHandheldPins, std::size(kHdHandheldPins)},
}};

// Exact, case-sensitive match; nullptr when the name is not a profile.
const ProfileDef* find_profile(std::string_view name);
// The member of `family` with `role` (0 classic, 1 enhanced); nullptr for an
// unknown family or role.
const ProfileDef* family_member(std::string_view family, int role);
// "dos, hd, dos-handheld, hd-handheld".
std::string profile_names();
// The device panel in pixels, as start-up probed it once; {0, 0} unknown.
struct PanelSize {
    int width = 0;
    int height = 0;
};

// The pin's value with "auto" worked out from the panel; `index` must be
// below `profile.pin_count`.
std::string pin_value(const ProfileDef& profile, std::size_t index, PanelSize panel);

// What the "auto" pins make of a panel: a 4:3-ish (narrower than 16:10) panel
// asks for the 4:3 aspect, and the render scale is the largest whole factor
// that fits, between 2 and 4 (3 when the panel is unknown).
struct PanelAuto {
    int scale = 3;
    bool known = false;
    bool narrow = false;
};
PanelAuto panel_auto(PanelSize panel);

}  // namespace quorlix::presentation
