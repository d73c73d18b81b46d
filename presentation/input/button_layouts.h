// The named controller layouts and the five bindable pad roles.
//
// Button names denote positions in the Xbox arrangement whatever is printed
// on the pad, so the "nintendo" layout swaps the roles to match its labels.
#pragma once

#include <array>
#include <string>

namespace quorlix::presentation {

struct ButtonLayout {
    const char* name;
    const char* jump;
    const char* attack;
    const char* confirm;
    const char* back;
    const char* pause;
};

// Each text is a comma-separated list of at most two button names.
struct PadBindings {
    std::string jump;
    std::string attack;
    std::string confirm;
    std::string back;
    std::string pause;
};

inline constexpr std::array<ButtonLayout, 2> kButtonLayouts = {{
    {"xbox", "a", "x", "a", "b", "start"},
    {"nintendo", "b", "a", "b", "a", "start"},
}};

PadBindings bindings_of(const ButtonLayout& layout);

// Moves an older "nintendo" preset (back on the "back" button) to the current
// one; any other set is left alone.
void upgrade_round1_nintendo(PadBindings& pad);

}  // namespace quorlix::presentation
