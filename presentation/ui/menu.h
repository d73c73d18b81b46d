// The menu widget: a stack of open screens of a `MenuModel`, each with its
// cursor, and the abstract link between items and settings.
//
// The widget never touches settings itself: every value goes through the
// owner's `MenuBindings`, and actions go first to the bindings and then to
// the owner's action table. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presentation/base/clock.h"
#include "presentation/ui/menu_model.h"

namespace quorlix::presentation {

// Values are texts keyed by the items' `key`. A binding value holds up to two
// names joined by ",".
class MenuBindings {
public:
    virtual ~MenuBindings() = default;
    virtual std::string get(const std::string& key) = 0;
    virtual void set(const std::string& key, const std::string& value) = 0;
    virtual std::vector<std::string> allowed_values(const MenuItem& item);
    // Puts `name` into slot 0 or 1 of the binding; slot 1 may append but
    // never leave a gap. False when refused.
    virtual bool set_binding(const std::string& key, int slot, const std::string& name);
    // Drops the second name of a binding that has two.
    virtual void clear_alternate(const std::string& key);
    // True when the bindings handled the action.
    virtual bool run_action(const std::string& action);

protected:
    MenuBindings() = default;
    MenuBindings(const MenuBindings&) = default;
    MenuBindings& operator=(const MenuBindings&) = default;
};

// One display row of the current screen.
struct MenuRow {
    std::string label;
    std::optional<std::string> value;
    bool selectable = true;
    std::optional<std::string> alt;  // second binding slot; binding rows only
    int slot = -1;                   // the chosen slot on the current binding row
};

// A line under the rows of the menu's panel: what came of the last Apply,
// kept where the player is looking until the menu is opened anew.
struct MenuNotice {
    std::string text;  // empty: none
    bool failed = false;
};

// The menu widget over a model, with its bindings and named actions.
// bundle: the model and the bindings are its owner's, given at construction (no model: a menu that never
// opens); the named actions are its owner's commands, a table of callables it runs by name
struct Menu {
    Menu(const MenuModel* model, MenuBindings* bindings,
         std::map<std::string, std::function<void()>> actions = {});

    const MenuModel* model;
    MenuBindings* bindings;
    std::map<std::string, std::function<void()>> actions;
    // Open screens, bottom first; the menu is open while this is not empty.
    std::vector<std::pair<std::string, int>> stack;
    int slot = 0;                        // 0 primary, 1 alternate, on the current binding item
    std::string capture_key;             // a binding capture is under way for this key
    std::uint32_t capture_deadline = 0;  // SDL ticks; 0 while the capture has no deadline
    // What a capture's deadline is read on; tests step their own.
    std::reference_wrapper<const Clock> clock{sdl_clock()};
    MenuNotice notice;

    // Opens the screen as the only one; an earlier notice goes.
    void open(const std::string& id);
    const MenuScreen& screen() const;
    std::string current_screen() const;
    void move(int delta);
    void adjust(int delta);
    std::string activate();
    std::vector<MenuRow> rows() const;
    std::string slot_text(const MenuItem& item, int s) const;
    bool finish_capture(const std::string& name);
    void clear_alternate();

    // The item under the cursor, or null.
    const MenuItem* current_item() const;
    // A capture has a key and has not passed its deadline.
    bool capture_live() const;
    bool capture_expired() const;

private:
    mutable bool missing_reported_ = false;  // a missing screen is said once per menu

    std::string value_of(const MenuItem& item) const;
    void store(const MenuItem& item, const std::string& value);
    void first_selectable();
    void cycle(const MenuItem& item, int delta);
    void step_slider(const MenuItem& item, int delta);
};

// The text a slider stores for a number: whole numbers without decimals,
// anything else in fixed notation with six decimals.
std::string slider_text(double x);

}  // namespace quorlix::presentation
