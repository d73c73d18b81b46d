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
#include "presentation/level/save_state.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/menu_model.h"
#include "presentation/ui/session_link.h"
#include "presentation/ui/settings_flow.h"
#include "presentation/ui/settings_rules.h"
#include "presentation/ui/staging_bindings.h"

namespace quorlix::presentation {

struct InputDevices;

// The staging bindings with "cheat.god" and "autofire" answered from the
// running game and saved at once, never staged.
class PauseBindings : public StagingBindings {
public:
    // The level's god flag, the options (their god mode and autofire) and the
    // run's capture outlive the bindings. While the capture replays or
    // records, god mode cannot be toggled (a recording must replay as it was
    // played).
    PauseBindings(bool& level_god, GameOptions& options, const RunCapture& capture)
        : level_god_(level_god), options_(options), capture_(capture) {}

    bool get_special(const std::string& key, std::string& out) override;
    bool set_special(const std::string& key, const std::string& value) override;

private:
    bool& level_god_;
    GameOptions& options_;
    const RunCapture& capture_;
};

// Whether the pause menu's cheats are unavailable: while inputs replay or
// are being recorded.
bool pause_cheats_blocked(const RunCapture& capture);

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

// The footer of the pauses' Apply dialogs.
std::string pause_footer(bool some_rebuild, bool some_next_launch);

// How the level and boss loops reach their open pause menu. The owner's
// menu, flow, staged changes, dialog and open flag outlive the routing.
class PauseRouting {
public:
    PauseRouting(Menu& menu, SettingsFlow& flow, SettingsSession& changes, ConfirmDialog& dialog, bool& open,
                 gamepad::Gamepad& pad)
        : menu_(menu), flow_(flow), changes_(changes), dialog_(dialog), open_(open), pad_(pad) {}

    // Opens the screen; the menu is open when the screen stack is not empty.
    bool open_screen(const char* screen);
    // One key press for the open menu; Back on the last screen closes it.
    void keydown(int key);
    // Once a pass: staged changes that a closed menu left behind are
    // discarded; remembers whether the menu is open.
    void discard_on_close();

private:
    Menu& menu_;
    SettingsFlow& flow_;
    SettingsSession& changes_;
    ConfirmDialog& dialog_;
    bool& open_;
    gamepad::Gamepad& pad_;
    bool was_open_ = false;  // the menu was open at the previous pass
};

class PauseService {
public:
    // The level loop owns everything handed in and outlives the service:
    // the level's data, its capture, the options, the game's pipeline, the
    // display level (1-7), and three of the loop's own values the menu
    // writes: god mode, the quit-to-title flag and the in-place rebuild with
    // the display settings it is to apply. The model (shared with the
    // level's bug-report form) must outlive the service too; without one
    // the menu never opens.
    PauseService(const MenuModel* model, Loaded& loaded, const RunCapture& capture, GameOptions& options,
                 SessionLink& pipeline, InputDevices& input, int level, bool& god, bool& quit_to_title,
                 bool& rebuild_requested, DisplaySettings& rebuild_display);
    PauseService(const PauseService&) = delete;
    PauseService& operator=(const PauseService&) = delete;

    bool has_menu = false;
    bool menu_open = false;
    PauseBindings bindings;
    SettingsSession changes;
    ConfirmDialog dialog;
    Menu menu;

private:
    // The settings flow's owner: the shared staging part, and the display
    // the level loop rebuilds to.
    class Settings final : public StagingSettings {
    public:
        Settings(PauseService& pause, InputDevices& input);
        void reseed() override;
        void apply_change(const StagedChange& change, ApplyTier tier) override;
        void finished(bool some_rebuild) override;
        std::string footer(bool some_rebuild, bool some_next_launch) override;

    private:
        PauseService& pause_;
    };
    Settings settings_;

public:
    SettingsFlow flow;
    PauseRouting routing;

    // What the menu has asked so far; `none` while the level goes on.
    PauseRequest request() const { return request_; }
    // The save read by the load action; it goes with a `load_save` request.
    std::optional<SaveState>& loaded_save() { return loaded_save_; }

    // After the level loop rebuilt the display or audio in place.
    void pipeline_changed();
    // The level's quick keys.
    void quicksave();
    void quickload();
    void quit_shortcut();

private:
    // The 14 actions of the "pause", "quit", "cheats" and "cheat_bonus" screens.
    std::map<std::string, std::function<void()>> actions();
    void save_game();
    void load_game();
    void ask_exit();
    // Spawns bonus n (0-5) popping out of the player, unless cheats are blocked.
    void spawn_bonus(int n);
    void refill();
    void warp();
    void show_toast(bool ok, bool load, bool settings = false);

    Loaded& loaded_;
    const RunCapture& capture_;
    GameOptions& options_;
    SessionLink& pipeline_;
    int level_;
    bool& god_;
    bool& quit_to_title_;
    bool& rebuild_requested_;
    DisplaySettings& rebuild_display_;
    PauseRequest request_;
    std::optional<SaveState> loaded_save_;
};

}  // namespace quorlix::presentation
