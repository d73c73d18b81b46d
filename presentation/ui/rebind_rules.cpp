/*
 * Moves button and key names between bindings held as comma-separated text. The text is split into
 * name lists, rebind_in_group settles who holds a name within a group, and join_binding turns the
 * lists back into text. For a pad role, rebind_action then adjusts back and confirm and accepts
 * the result only if playable agrees. clear_alternate takes the shorter way and edits the binding
 * directly.
 */
#include "presentation/ui/rebind_rules.h"

#include <algorithm>
#include <array>

#include "presentation/input/gamepad.h"
#include "presentation/input/keys.h"

namespace quorlix::presentation {
namespace {

bool holds(const NameList& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// A hand-edited play.json can hold the same name twice in one list ("x,x");
// rebinding keeps the first and never writes such a list back.
bool drop_repeats(NameList& list) {
    NameList kept;
    for (const std::string& name : list) {
        if (!holds(kept, name)) kept.push_back(name);
    }
    // Only repeats are left out, so a different length is enough to tell that something changed.
    const bool changed = kept.size() != list.size();
    list = std::move(kept);
    return changed;
}

bool shares_name(const NameList& a, const NameList& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& name) { return holds(b, name); });
}

}  // namespace

std::string join_binding(const NameList& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

bool rebind_in_group(const BindingGroup& group, std::size_t index, int slot, const std::string& name) {
    if (slot != 0 && slot != 1) return false;
    if (index >= group.size() || name.empty()) return false;
    // Done before the slot is looked at, so that slot numbers count distinct names.
    for (NameList* list : group) drop_repeats(*list);
    NameList& target = *group[index];
    const auto s = static_cast<std::size_t>(slot);
    // Slot 1 may append to a list of one name, but an empty list must be filled from slot 0.
    if (s > target.size()) return false;

    const auto found = std::find(target.begin(), target.end(), name);
    if (found != target.end()) {
        // The action already has the name, so it only changes place: "a,b" with b put in slot 0
        // becomes "b,a". If the slot is past the end, the list stays as it is and the call still
        // succeeds.
        if (s < target.size()) std::iter_swap(found, target.begin() + static_cast<std::ptrdiff_t>(s));
        return true;
    }
    // Empty means the name will be appended and nothing is given up.
    const std::string displaced = s < target.size() ? target[s] : std::string();
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (i == index) continue;
        NameList& other = *group[i];
        const auto r = std::find(other.begin(), other.end(), name);
        if (r == other.end()) continue;
        // A trade: with jump "a" and attack "x", putting x in jump's slot 0 leaves jump "x" and
        // attack "a". The other list may already hold the displaced name, hence the clean-up after
        // it.
        if (!displaced.empty()) {
            *r = displaced;
            drop_repeats(other);
        } else {
            if (other.size() == 1) return false;
            other.erase(r);
        }
    }
    if (s < target.size()) {
        target[s] = name;
    } else {
        target.push_back(name);
    }
    return true;
}

namespace detail {

bool back_off_jump(NameList& back, const NameList& jump_before, const NameList& jump_after) {
    std::string freed;
    // Searched from the end, so if jump lost several names the last one is handed on.
    for (auto it = jump_before.rbegin(); it != jump_before.rend(); ++it) {
        if (!holds(jump_after, *it)) {
            freed = *it;
            break;
        }
    }
    for (std::size_t i = 0; i < back.size();) {
        if (!holds(jump_after, back[i])) {
            ++i;
            continue;
        }
        // The freed name can be used once; after that back holds it and further clashes are
        // erased. Erasing moves the next name into place i, so i stays.
        if (!freed.empty() && !holds(back, freed)) {
            back[i] = freed;
            ++i;
        } else {
            back.erase(back.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return !back.empty();
}

}  // namespace detail

bool playable(const PadBindings& pads) {
    const NameList jump = split_binding(pads.jump);
    const NameList attack = split_binding(pads.attack);
    const NameList pause = split_binding(pads.pause);
    const NameList confirm = split_binding(pads.confirm);
    const NameList back = split_binding(pads.back);
    for (const NameList* list : {&jump, &attack, &pause, &confirm, &back}) {
        if (list->empty()) return false;
    }
    // Attack and pause may share a button with confirm or back, since those two belong to the
    // menus.
    if (shares_name(jump, attack) || shares_name(jump, pause) || shares_name(attack, pause)) return false;
    return !shares_name(confirm, back);
}

bool rebind_action(PadBindings& pads, std::string_view key, const std::string& button, int slot) {
    NameList jump = split_binding(pads.jump);
    NameList attack = split_binding(pads.attack);
    NameList pause = split_binding(pads.pause);
    NameList back = split_binding(pads.back);
    for (NameList* list : {&jump, &attack, &pause, &back}) drop_repeats(*list);
    const NameList jump_before = jump;
    // Back is left out because it may share a button with attack or pause.
    const BindingGroup group = {&jump, &attack, &pause};

    std::size_t index = 0;
    if (key == "pad_jump") {
        index = 0;
    } else if (key == "pad_attack") {
        index = 1;
    } else if (key == "pad_pause") {
        index = 2;
    } else if (key != "pad_back") {
        return false;
    }

    if (key != "pad_back") {
        if (!rebind_in_group(group, index, slot, button)) return false;
        if (!detail::back_off_jump(back, jump_before, jump)) return false;
    } else {
        const auto p = std::find(jump.begin(), jump.end(), button);
        // Back wants a button of jump's, so jump takes the one back gives up: jump "a" and back
        // "b" become "b" and "a". An empty or appended slot gives nothing up, and the request is
        // refused.
        if (p != jump.end()) {
            const auto s = static_cast<std::size_t>(slot);
            const std::string displaced = slot >= 0 && s < back.size() ? back[s] : std::string();
            if (displaced.empty()) return false;
            if (!rebind_in_group(group, 0, static_cast<int>(p - jump.begin()), displaced)) return false;
        }
        if (!rebind_in_group({&back}, 0, slot, button)) return false;
    }

    PadBindings candidate;
    candidate.jump = join_binding(jump);
    candidate.attack = join_binding(attack);
    candidate.back = join_binding(back);
    candidate.pause = join_binding(pause);
    candidate.confirm = pads.confirm;
    NameList confirm = split_binding(pads.confirm);
    // Confirm keeps its own buttons only while jump's text is unchanged and they do not clash with
    // back.
    if (candidate.jump != pads.jump || confirm.empty() || shares_name(confirm, back)) {
        candidate.confirm = candidate.jump;
    } else if (drop_repeats(confirm)) {
        candidate.confirm = join_binding(confirm);
    }
    // The caller's bindings are still untouched here, so a refusal leaves them whole.
    if (!playable(candidate)) return false;
    pads = std::move(candidate);
    return true;
}

bool clear_alternate(PadBindings& pads, std::string_view key) {
    std::string* text = binding_for_key(pads, key);
    if (text == nullptr || key == "pad_confirm") return false;
    NameList names = split_binding(*text);
    // The last remaining button is never removed.
    if (names.size() < 2) return false;
    names.pop_back();
    *text = join_binding(names);
    if (key == "pad_jump") pads.confirm = pads.jump;
    return true;
}

// Returns a pointer into `pads`, so writing through it changes the caller's binding; an unknown
// key gives null.
std::string* binding_for_key(PadBindings& pads, std::string_view key) {
    for (const gamepad::PadSlot& row : gamepad::kPadSlots) {
        if (key == row.key) return &(pads.*row.binding);
    }
    return nullptr;
}

}  // namespace quorlix::presentation
