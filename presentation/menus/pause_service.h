// The pause menu of a platform level: opened by the pause key, it holds the
// options subtree, quicksave and quickload, restart, warp and quit. The level
// loop reads its flags each paused turn; its actions reach the loop through
// the links.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

#include "presentation/game_options.h"
#include "presentation/input/replay.h"
#include "presentation/level/loaded.h"
#include "presentation/level/pipeline.h"
#include "presentation/level/save_state.h"
#include "presentation/menus/confirm_dialog.h"
#include "presentation/menus/menu.h"
#include "presentation/menus/menu_model.h"
#include "presentation/menus/settings_rules.h"

namespace quorlix::presentation {

// What the level loop lends the pause service.
struct PauseLinks {
    Loaded* level = nullptr;
    RunCapture* capture = nullptr;
    GameOptions* options = nullptr;
    Pipeline* pipe = nullptr;
    bool* god = nullptr;
    bool* quit_to_title = nullptr;
    std::optional<SaveState>* loaded = nullptr;
    bool* rebuild_requested = nullptr;
    DisplaySettings* staged = nullptr;
    int display_level = 1;
};

class PauseService {
public:
    PauseService(const MenuModel* model, bool pausing_allowed, PauseLinks links);

    bool is_open() const;
    bool quit_program() const;
    bool restart() const;
    bool load() const;
    int warp_level() const;  // 0 none

    // Opens a menu screen; true when a screen is showing.
    bool open_screen(const std::string& screen);
    // A key press while the menu is open.
    void handle_key(SDL_Keycode key);
    // Once per turn: follows the settings screen shown, and drops staged
    // changes the closed menu left behind.
    void track_screens();

    void quicksave();
    void quickload();
    void quit_shortcut();
    // The window or audio was rebuilt in place.
    void pipeline_changed();

    // What the paused frame shows.
    const Menu* menu() const;
    const ConfirmDialog* dialog() const;

private:
    PauseLinks links_;
    bool allowed_ = false;
};

}  // namespace quorlix::presentation
