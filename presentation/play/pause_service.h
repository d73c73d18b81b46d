// The pause menu of a platform level: its bindings (the options' staging
// plus two cheat settings answered from the running game), the staged
// changes, the confirm dialog, the actions behind the menu's action items,
// the settings flow with the pause's own hooks, the menu and the routing the
// level loop sends keys through.
//
// The service never ends the level: its actions raise a `PauseRequest`
// (quit, restart, load, warp), which the level loop reads while `menu_open`
// is set, or write the level's own quit-to-title and rebuild flags. The boss pause
// builds its own bindings, flow and actions but routes keys through the same
// `PauseRouting`. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "presentation/base/game_options.h"
#include "presentation/input/replay.h"
#include "presentation/level/loaded.h"
#include "presentation/ui/pipeline.h"
#include "presentation/level/save_state.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/menu_model.h"
#include "presentation/ui/settings_flow.h"
#include "presentation/ui/settings_rules.h"
#include "presentation/ui/staging_bindings.h"

namespace quorlix::presentation {

// The staging bindings with "cheat.god" and "autofire" answered from the
// running game and saved at once, never staged.
class PauseBindings : public StagingBindings {
public:
    bool* level_god = nullptr;
    bool* options_god = nullptr;
    std::string* options_autofire = nullptr;
    // The run's capture: while it replays or records, god mode cannot be
    // toggled (a recording must replay as it was played).
    const RunCapture* capture = nullptr;

    bool get_special(const std::string& key, std::string& out) override;
    bool set_special(const std::string& key, const std::string& value) override;
};

// What `configure_pause_bind` wires the bindings to.
struct PauseBindWireDeps {
    bool* god = nullptr;
    SdlAudio* audio = nullptr;
    ScaledWindow* window = nullptr;
    GameOptions* options = nullptr;
    SettingsSession* changes = nullptr;
    int level = 1;
};

void configure_pause_bind(PauseBindings& bindings, const PauseBindWireDeps& wire);

// Whether the pause menu's cheats are unavailable: while inputs replay or
// are being recorded.
bool pause_cheats_blocked(const RunCapture* capture);

// What the pause asks the level loop to do. The kinds are in the order the
// loop heeds them: a request gives way only to one that comes before it (or
// to a later one of its own kind), so several asked in one pass end as the
// loop always ended them.
enum class PauseRequestKind { quit_desktop, restart, load_save, warp, none };

struct PauseRequest {
    PauseRequestKind kind = PauseRequestKind::none;
    int warp_level = 0;  // 1-7 with `warp`

    void raise(const PauseRequest& asked) {
        if (asked.kind <= kind) *this = asked;
    }
};

// What the actions reach.
struct PauseActionsDeps {
    Loaded* loaded = nullptr;
    const RunCapture* capture = nullptr;
    PauseBindings* bindings = nullptr;
    GameOptions* options = nullptr;
    std::optional<SaveState>* loaded_save = nullptr;
    bool* menu_open = nullptr;
    bool* quit_to_title = nullptr;
    PauseRequest* request = nullptr;
    bool* god = nullptr;
    int level = 1;
    ConfirmDialog* dialog = nullptr;
};

using PauseActions = std::map<std::string, std::function<void()>>;

// The 14 actions of the "pause", "quit", "cheats" and "cheat_bonus" screens.
PauseActions make_pause_actions(PauseActionsDeps* deps);

// Spawns bonus n (0-5) popping out of the player, unless cheats are blocked.
void cheat_spawn_bonus(PauseActionsDeps* deps, int n);

struct PauseFlowDeps {
    Menu* menu = nullptr;
    GameOptions* options = nullptr;
    PauseBindings* bindings = nullptr;
    DisplaySettings* display = nullptr;
    bool* apply_requested = nullptr;
};

// The footer of the pauses' Apply dialogs.
std::string pause_footer(bool some_rebuild, bool some_next_launch);

SettingsFlow make_pause_flow(const MenuModel& model, SettingsSession& changes, ConfirmDialog& dialog,
                             PauseFlowDeps* deps);

// How the level and boss loops reach their open pause menu.
struct PauseRouting {
    Menu* menu = nullptr;
    SettingsFlow* flow = nullptr;
    SettingsSession* changes = nullptr;
    ConfirmDialog* dialog = nullptr;
    bool* open = nullptr;
    bool was_open = false;  // the menu was open at the previous pass

    // Opens the screen; the menu is open when the screen stack is not empty.
    bool open_screen(const char* screen);
    // One key press for the open menu; Back on the last screen closes it.
    void keydown(int key);
    // Once a pass: staged changes that a closed menu left behind are
    // discarded; remembers whether the menu is open.
    void discard_on_close();
};

class PauseService {
public:
    // What the level loop lends the service.
    struct External {
        Loaded* loaded = nullptr;
        RunCapture* capture = nullptr;
        GameOptions* options = nullptr;
        Pipeline* pipeline = nullptr;
        bool* god = nullptr;
        bool* quit_to_title = nullptr;
        std::optional<SaveState>* loaded_save = nullptr;
        bool* apply_requested = nullptr;  // the loop's rebuild request
        DisplaySettings* display = nullptr;
        int level = 1;
    };

    // The model (shared with the level's bug-report form) must outlive the
    // service; without one the menu never opens.
    PauseService(const MenuModel* model, bool has_menu, const External& external);
    PauseService(const PauseService&) = delete;
    PauseService& operator=(const PauseService&) = delete;

    External external;
    bool has_menu = false;
    bool menu_open = false;
    PauseBindings bindings;
    SettingsSession changes;
    ConfirmDialog dialog;
    PauseActionsDeps action_deps;
    Menu menu;
    PauseFlowDeps flow_deps;
    SettingsFlow flow;
    PauseRouting routing;

    // What the menu has asked so far; `none` while the level goes on.
    PauseRequest request() const { return request_; }

    // After the level loop rebuilt the display or audio in place.
    void pipeline_changed();
    // The level's quick keys.
    void quicksave();
    void quickload();
    void quit_shortcut();

private:
    PauseRequest request_;
};

}  // namespace quorlix::presentation
