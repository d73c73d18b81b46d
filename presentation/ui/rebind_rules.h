// The rules of rebinding a gamepad button or a keyboard key from the
// controls screens.
//
// They keep the set usable: no action left without a control, the gameplay
// pad actions never sharing a button, and the menu's confirm and back never
// sharing one. Pure functions over copies; nothing here touches the live
// tables, the options or play.json.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/input/button_layouts.h"

namespace quorlix::presentation {

using NameList = std::vector<std::string>;
// Lists whose members must not share a name.
using BindingGroup = std::vector<NameList*>;

// Puts `name` into `slot` (0 or 1; 1 may append) of the indexed list, taking
// it from the other lists of the group: another list gets the control the
// indexed one gives up, or loses the name when nothing is given up (refused
// when that would leave it empty). Changes the lists also when it refuses.
bool rebind_in_group(const BindingGroup& group, std::size_t index, int slot, const std::string& name);

namespace detail {
// Takes out of `back` every name jump now holds, handing it the one jump
// gave up where it can; true when back keeps a name.
bool back_off_jump(NameList& back, const NameList& jump_before, const NameList& jump_after);
}  // namespace detail

// No empty role; jump, attack and pause share nothing; confirm and back
// share nothing.
bool playable(const PadBindings& pads);

// Rebinds one of "pad_jump", "pad_attack", "pad_pause", "pad_back"; confirm
// follows jump. `pads` changes only on success.
bool rebind_action(PadBindings& pads, std::string_view key, const std::string& button, int slot);

// Drops the alternate of a pad role (never of confirm, which follows jump).
bool clear_alternate(PadBindings& pads, std::string_view key);

std::string* binding_for_key(PadBindings& pads, std::string_view key);

std::string join_binding(const NameList& names);

}  // namespace quorlix::presentation
