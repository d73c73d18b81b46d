/*
 * Moves a cursor over a stack of screens and reads and writes the items' values as text. `open`
 * and a submenu push a screen id with a cursor, a `back` item pops one, and `rows` asks the
 * bindings anew at each call, so no value is cached. `activate` on a binding starts a capture,
 * which `finish_capture` ends by passing the name and the chosen slot to the bindings. An empty
 * stack is a closed menu, on which moving, adjusting and activating do nothing.
 */
#include "presentation/ui/menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "prepare/shown_text.h"
#include "presentation/base/failure.h"
#include "presentation/input/keys.h"

namespace quorlix::presentation {
namespace {

std::string join_names(const std::vector<std::string>& names) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty()) joined += ',';
        joined += name;
    }
    return joined;
}

// The label at the value's index, or the value itself.
std::string labelled(const MenuItem& item, const std::string& value) {
    const auto it = std::find(item.values.begin(), item.values.end(), value);
    if (it == item.values.end()) return value;
    const auto i = static_cast<std::size_t>(it - item.values.begin());
    return i < item.labels.size() ? item.labels[i] : value;
}

// An action that also holds a choice: `adjust` cycles its value and `rows` shows it, while
// `activate` still runs the action.
bool keyed_action(const MenuItem& item) {
    return item.kind == "action" && !item.key.empty() && !item.values.empty();
}

}  // namespace

std::vector<std::string> MenuBindings::allowed_values(const MenuItem& item) {
    return item.values;
}

bool MenuBindings::set_binding(const std::string& key, int slot, const std::string& name) {
    if (slot != 0 && slot != 1) return false;
    std::vector<std::string> names = split_binding(get(key));
    const auto s = static_cast<std::size_t>(slot);
    // Slot 1 of an empty binding is refused here; slot 1 of a binding with one name passes and
    // appends.
    if (s > names.size()) return false;
    // A name already bound here moves to the slot instead of appearing twice.
    const auto held = std::find(names.begin(), names.end(), name);
    if (held != names.end()) {
        // With "A,B" stored, B put into slot 0 gives "B,A". With only "A" stored, A put into slot
        // 1 stays where it is, and the call still succeeds.
        if (s < names.size()) std::iter_swap(held, names.begin() + static_cast<std::ptrdiff_t>(s));
    } else if (s < names.size()) {
        names[s] = name;
    } else {
        names.push_back(name);
    }
    set(key, join_names(names));
    return true;
}

void MenuBindings::clear_alternate(const std::string& key) {
    std::vector<std::string> names = split_binding(get(key));
    if (names.size() < 2) return;
    names.pop_back();
    set(key, join_names(names));
}

// Declines each action by default, which sends `Menu::activate` on to its own table.
bool MenuBindings::run_action(const std::string&) {
    return false;
}

std::string slider_text(double x) {
    // Wide enough for the largest double written out in full.
    char text[512];
    std::snprintf(text, sizeof text, std::floor(x) == x ? "%.0f" : "%f", x);
    return text;
}

Menu::Menu(const MenuModel* model_in, MenuBindings* bindings_in,
           std::map<std::string, std::function<void()>> actions_in)
    : model(model_in), bindings(bindings_in), actions(std::move(actions_in)) {}

const MenuScreen& Menu::screen() const {
    // Static, so the reference handed out for a closed menu or an unknown id stays valid after the
    // return. Callers then see a screen without items.
    static const MenuScreen empty;
    const std::string id = current_screen();
    if (model != nullptr) {
        if (const MenuScreen* found = model->find(id)) return *found;
    }
    if (!missing_reported_) {
        missing_reported_ = true;
        report_failure("menu: no screen '%s' in the model%s\n", prepare::shown_value(id).c_str(),
                       id.empty() ? " (the menu is closed)" : "");
    }
    return empty;
}

std::string Menu::current_screen() const {
    return stack.empty() ? std::string() : stack.back().first;
}

const MenuItem* Menu::current_item() const {
    if (stack.empty()) return nullptr;
    const MenuScreen& s = screen();
    const int cursor = stack.back().second;
    if (cursor < 0 || static_cast<std::size_t>(cursor) >= s.items.size()) return nullptr;
    return &s.items[static_cast<std::size_t>(cursor)];
}

bool Menu::capture_expired() const {
    if (capture_deadline == 0) return false;
    // The difference is read as signed so that a wrap of the 32-bit tick count does no harm:
    // deadline 0xFFFFFFF0 and now 0x10 differ by 32, which counts as expired.
    return static_cast<std::int32_t>(clock.get().ticks_ms() - capture_deadline) >= 0;
}

bool Menu::capture_live() const {
    return !capture_key.empty() && !capture_expired();
}

std::string Menu::value_of(const MenuItem& item) const {
    return bindings != nullptr ? bindings->get(item.key) : std::string();
}

void Menu::store(const MenuItem& item, const std::string& value) {
    if (bindings != nullptr) bindings->set(item.key, value);
}

// Starts at the cursor itself and goes down, wrapping at the end, to the first row that is not a
// readout. On a screen of readouts alone the cursor stays. A closed menu has no items here, so
// `stack.back()` is not reached.
void Menu::first_selectable() {
    const std::vector<MenuItem>& items = screen().items;
    const int n = static_cast<int>(items.size());
    if (n <= 0) return;
    int index = stack.back().second;
    for (int tries = 0; tries < n; ++tries) {
        if (index >= 0 && index < n && items[static_cast<std::size_t>(index)].kind != "readout") {
            stack.back().second = index;
            return;
        }
        index = index + 1 >= n ? 0 : index + 1;
    }
}

void Menu::open(const std::string& id) {
    const MenuScreen* found = model != nullptr ? model->find(id) : nullptr;
    // An unknown or empty screen is refused before anything is cleared, so the menu stays as it
    // was.
    if (found == nullptr || found->items.empty()) return;
    stack.clear();
    stack.emplace_back(id, 0);
    notice = {};
    slot = 0;
    capture_key.clear();
    first_selectable();
}

void Menu::move(int delta) {
    if (delta == 0 || stack.empty()) return;
    // Moving ends a capture, even when the cursor finds no other row to go to.
    capture_key.clear();
    // One row a call, whatever the size of `delta`. With 5 rows, up from row 0 gives ((0 - 1 + 5)
    // % 5 + 5) % 5 = 4.
    const int step = delta > 0 ? 1 : -1;
    const std::vector<MenuItem>& items = screen().items;
    const int n = static_cast<int>(items.size());
    if (n <= 0) return;
    int cursor = stack.back().second;
    for (int tries = 0; tries < n; ++tries) {
        // The sum stays within int: the cursor is an index into a vector.
        cursor = ((cursor + step + n) % n + n) % n;
        if (items[static_cast<std::size_t>(cursor)].kind != "readout") {
            stack.back().second = cursor;
            return;
        }
    }
}

void Menu::cycle(const MenuItem& item, int delta) {
    if (bindings == nullptr) return;
    std::vector<std::string> list = bindings->allowed_values(item);
    if (list.empty()) return;
    const std::string current = value_of(item);
    auto it = std::find(list.begin(), list.end(), current);
    if (it == list.end()) {
        // A stored value outside the list takes its place in front, so a step right leads to the
        // first allowed value and a step left to the last.
        list.insert(list.begin(), current);
        it = list.begin();
    }
    const auto c = static_cast<long long>(list.size());
    const auto i = static_cast<long long>(it - list.begin());
    // Adding `c` keeps the sum from going below zero. With 3 values and i = 0, a step right gives
    // (0 + 3 + 2 - 1) % 3 = 1 and a step left (0 + 3 - 1) % 3 = 2.
    const long long next = (i + c + (delta > 0 ? 2 : 0) - 1) % c;
    store(item, list[static_cast<std::size_t>(next)]);
}

void Menu::step_slider(const MenuItem& item, int delta) {
    const std::string text = value_of(item);
    double x = item.min;
    try {
        std::size_t used = 0;
        x = std::stod(text, &used);
    } catch (const std::exception&) {
        // Text that `stod` refuses counts as the minimum, and the step is then taken from there.
        x = item.min;
    }
    x = delta > 0 ? x + item.step : x - item.step;
    x = std::min(x, item.max);
    x = std::max(x, item.min);
    store(item, slider_text(x));
}

void Menu::adjust(int delta) {
    if (delta == 0 || stack.empty()) return;
    const MenuItem* item = current_item();
    if (item == nullptr) return;
    if (item->kind == "toggle") {
        store(*item, value_of(*item) == "1" ? "0" : "1");
    } else if (item->kind == "binding") {
        // The alternate can be chosen only once a first name exists, because `set_binding` by
        // default refuses slot 1 of an empty binding.
        slot = delta < 0 ? 0 : (split_binding(value_of(*item)).empty() ? 0 : 1);
    } else if (item->kind == "choice" || keyed_action(*item)) {
        cycle(*item, delta);
    } else if (item->kind == "slider") {
        step_slider(*item, delta);
    }
}

std::string Menu::activate() {
    if (stack.empty()) return "";
    const MenuItem* item = current_item();
    if (item == nullptr) return "";
    const std::string& kind = item->kind;
    if (kind == "back") {
        capture_key.clear();
        slot = 0;
        stack.pop_back();
        return "";
    }
    if (kind == "text") return "__edit_text:" + item->key;
    if (kind == "toggle" || kind == "choice") {
        adjust(+1);
        return "";
    }
    if (kind == "submenu") {
        const MenuScreen* target = model != nullptr ? model->find(item->target) : nullptr;
        if (target != nullptr && !target->items.empty()) {
            stack.emplace_back(item->target, 0);
            slot = 0;
            first_selectable();
        }
        return "";
    }
    if (kind == "binding") {
        capture_key = item->key;
        // No deadline yet: until one is set from outside, the capture does not expire.
        capture_deadline = 0;
        return "__capture:" + item->key;
    }
    if (kind == "action") {
        // Copied: the handlers may reopen screens or change the model.
        const std::string id = item->action;
        if (bindings == nullptr || !bindings->run_action(id)) {
            const auto handler = actions.find(id);
            if (handler != actions.end() && handler->second) handler->second();
        }
        return id;
    }
    return "";
}

std::string Menu::slot_text(const MenuItem& item, int s) const {
    // Compared by address as well as by key: of two rows with one key, only the one under the
    // cursor shows the prompt.
    if (capture_live() && capture_key == item.key && slot == s && current_item() == &item) return "Press...";
    const std::vector<std::string> names = split_binding(value_of(item));
    if (s < 0 || static_cast<std::size_t>(s) >= names.size()) return "---";
    return labelled(item, names[static_cast<std::size_t>(s)]);
}

std::vector<MenuRow> Menu::rows() const {
    std::vector<MenuRow> out;
    const MenuScreen& s = screen();
    const MenuItem* current = current_item();
    for (const MenuItem& item : s.items) {
        MenuRow row;
        row.label = item.label;
        row.selectable = item.kind != "readout";
        const std::string& kind = item.kind;
        if (kind == "toggle") {
            row.value = value_of(item) == "1" ? "ON" : "OFF";
        } else if (kind == "choice" || keyed_action(item)) {
            const std::string v = value_of(item);
            row.value = item.labels.empty() ? v : labelled(item, v);
        } else if (kind == "slider") {
            row.value = value_of(item);
        } else if (kind == "text") {
            const std::string v = value_of(item);
            std::string first = v.substr(0, v.find('\n'));
            // 12 bytes are shown whole; 13 or more keep the first 11 and gain the dots.
            if (first.size() >= 13) first = first.substr(0, 11) + "...";
            row.value = first;
        } else if (kind == "readout") {
            if (!item.key.empty()) row.value = value_of(item);
        } else if (kind == "submenu" || kind == "action") {
            if (!item.hint.empty()) row.value = item.hint;
        } else if (kind == "binding") {
            row.value = slot_text(item, 0);
            row.alt = slot_text(item, 1);
            if (&item == current) row.slot = slot;
        }
        out.push_back(std::move(row));
    }
    return out;
}

bool Menu::finish_capture(const std::string& name) {
    if (capture_key.empty()) return false;
    // An expired capture is refused with its key left in place; `capture_live` already reports it
    // as over.
    if (capture_expired()) return false;
    const std::string key = std::move(capture_key);
    // A moved-from string has no promised content, and an empty key is what marks the capture as
    // ended. It ends even when the bindings refuse the name.
    capture_key.clear();
    return bindings != nullptr && bindings->set_binding(key, slot, name);
}

void Menu::clear_alternate() {
    const MenuItem* item = current_item();
    if (item == nullptr || item->kind != "binding") return;
    if (bindings != nullptr) bindings->clear_alternate(item->key);
    slot = 0;
}

}  // namespace quorlix::presentation
