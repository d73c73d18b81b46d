/*
 * Builds a menu tree for one caller and rewrites its gamepad-button labels for the controller in
 * use. `load_menu_model` takes a new built-in tree, picks a button family from the open pad's SDL
 * type or the profile, and has each matching item relabelled. The values keep SDL's button names,
 * so bindings do not depend on the family shown.
 */
#include "presentation/ui/menu_model.h"

#include <algorithm>
#include <array>

#include "presentation/input/gamepad.h"

namespace quorlix::presentation {
namespace {

struct FaceLabel {
    const char* button;
    const char* position;
    const char* xbox;
    const char* nintendo;
    const char* playstation;
};

// SDL names face buttons by Xbox letters, so Nintendo's letters are swapped for the same position:
// "a" is the bottom button, marked A on Xbox and B on Nintendo.
constexpr std::array<FaceLabel, 4> kFaces = {{
    {"a", "bottom", "A", "B", "Cross"},
    {"b", "right", "B", "A", "Circle"},
    {"x", "left", "X", "Y", "Square"},
    {"y", "top", "Y", "X", "Triangle"},
}};

struct FixedLabel {
    const char* button;
    const char* label;
};

constexpr std::array<FixedLabel, 8> kFixed = {{
    {"back", "Select"},
    {"start", "Start"},
    {"leftshoulder", "L1"},
    {"rightshoulder", "R1"},
    {"lefttrigger", "L2"},
    {"righttrigger", "R2"},
    {"leftstick", "L3"},
    {"rightstick", "R3"},
}};

// True for an empty list too, so the caller tests for that first.
bool all_pad_buttons(const std::vector<std::string>& values) {
    return std::all_of(values.begin(), values.end(),
                       [](const std::string& value) { return is_pad_button_name(value); });
}

}  // namespace

// The map is keyed by `std::string`, so the view is copied for the lookup. The pointer points into
// the model and is good only while the model and that screen exist.
const MenuScreen* MenuModel::find(std::string_view id) const {
    const auto it = screens.find(std::string(id));
    return it == screens.end() ? nullptr : &it->second;
}

MenuScreen* MenuModel::find(std::string_view id) {
    const auto it = screens.find(std::string(id));
    return it == screens.end() ? nullptr : &it->second;
}

bool is_pad_button_name(std::string_view name) {
    return std::any_of(std::begin(kPadButtonNames), std::end(kPadButtonNames),
                       [&](const char* known) { return name == known; });
}

// For example, "a" gives "A - bottom", "B - bottom" or "Cross" by family, "leftshoulder" gives
// "L1" for all of them, and an unknown name is returned as it is.
std::string pad_button_label(std::string_view button, PadFamily family) {
    for (const FaceLabel& face : kFaces) {
        if (button != face.button) continue;
        switch (family) {
            case PadFamily::playstation:
                return face.playstation;
            case PadFamily::nintendo:
                return std::string(face.nintendo) + " - " + face.position;
            case PadFamily::xbox:
                break;
        }
        return std::string(face.xbox) + " - " + face.position;
    }
    for (const FixedLabel& fixed : kFixed) {
        if (button == fixed.button) return fixed.label;
    }
    return std::string(button);
}

PadFamily pad_family_for(std::string_view profile_family, std::optional<SDL_GameControllerType> pad_type) {
    const PadFamily from_profile =
        profile_family.substr(0, 8) == "handheld" ? PadFamily::nintendo : PadFamily::xbox;
    if (!pad_type) return from_profile;
    switch (*pad_type) {
        case SDL_CONTROLLER_TYPE_XBOX360:
        case SDL_CONTROLLER_TYPE_XBOXONE:
            return PadFamily::xbox;
        case SDL_CONTROLLER_TYPE_PS3:
        case SDL_CONTROLLER_TYPE_PS4:
        case SDL_CONTROLLER_TYPE_PS5:
            return PadFamily::playstation;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
            return PadFamily::nintendo;
        // Types not listed, including an unknown one, leave the choice to the profile.
        default:
            return from_profile;
    }
}

void label_pad_buttons(MenuModel& model, PadFamily family) {
    for (auto& [id, screen] : model.screens) {
        for (MenuItem& item : screen.items) {
            // One value that is not a pad button leaves the whole item's labels untouched.
            if (item.values.empty() || !all_pad_buttons(item.values)) continue;
            // Keeps `labels` parallel to `values` before each slot is overwritten.
            item.labels.resize(item.values.size());
            for (std::size_t i = 0; i < item.values.size(); ++i) {
                item.labels[i] = pad_button_label(item.values[i], family);
            }
        }
    }
}

std::optional<MenuModel> load_menu_model(std::string_view profile_family, const gamepad::Gamepad& pad) {
    MenuModel model = built_in_menu_model();
    std::optional<SDL_GameControllerType> pad_type;
    if (pad.pad != nullptr) pad_type = SDL_GameControllerGetType(pad.pad);
    label_pad_buttons(model, pad_family_for(profile_family, pad_type));
    return model;
}

}  // namespace quorlix::presentation
