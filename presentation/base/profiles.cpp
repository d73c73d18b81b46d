/*
 * Looks up rows of the constant profile table and resolves a pin's "auto" from the panel:
 * pin_value asks panel_auto for scale and shape, then chooses by key and role.
 */
#include "presentation/base/profiles.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace quorlix::presentation {

const ProfileDef* find_profile(std::string_view name) {
    for (const ProfileDef& p : kProfiles) {
        if (name == p.name) return &p;
    }
    return nullptr;
}

const ProfileDef* family_member(std::string_view family, int role) {
    if (role != 0 && role != 1) return nullptr;
    for (const ProfileDef& p : kProfiles) {
        if (family == p.family && static_cast<int>(p.role) == role) return &p;
    }
    return nullptr;
}

std::string profile_names() {
    std::string out;
    for (const ProfileDef& p : kProfiles) {
        if (!out.empty()) out += ", ";
        out += p.name;
    }
    return out;
}

PanelAuto panel_auto(PanelSize panel) {
    PanelAuto out;
    // An unknown panel keeps the defaults: scale 3 and not narrow.
    if (panel.width < 1 || panel.height < 1) return out;
    out.known = true;
    // 64-bit: a probed or hand-set panel may be any 32-bit size.
    const std::int64_t w = panel.width;
    const std::int64_t h = panel.height;
    // Width over height below 1.6, cross-multiplied to stay in integers: 640x480 gives 6400 <
    // 7680, narrow; 1280x800 gives 12800 on both sides, not narrow.
    out.narrow = 10 * w < 16 * h;
    const std::int64_t base = out.narrow ? 240 : 200;
    // 1920x1080 gives min(5, 6) = 5, capped to 4 below; 320x240 gives 1, raised to 2.
    std::int64_t s = std::min(h / base, w / 320);
    s = std::min<std::int64_t>(s, 4);
    out.scale = s >= 3 ? static_cast<int>(s) : 2;
    return out;
}

std::string pin_value(const ProfileDef& profile, std::size_t index, PanelSize panel) {
    if (index >= profile.pin_count) return {};
    const ProfilePin& pin = profile.pins[index];
    if (std::string_view(pin.value) != "auto") return pin.value;
    const PanelAuto a = panel_auto(panel);
    if (std::string_view(pin.key) == "render_scale") return std::to_string(a.scale);
    // Any "auto" key other than render_scale is answered as an aspect.
    if (a.narrow) return "4:3";
    return profile.role == ProfileRole::Enhanced ? "widescreen" : "keep";
}

}  // namespace quorlix::presentation
