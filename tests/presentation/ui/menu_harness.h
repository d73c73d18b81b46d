// Headless menu tests: the built-in model driven only the way a player (or a
// test script) drives it, token by token through `run_input_token`, SDL's
// event queue and the menu key routing, with the owner's once-a-frame
// screen tracking. Later menu tests (title, pauses) build on it.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presentation/base/game_options.h"
#include "presentation/input/input_devices.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/menu_keys.h"
#include "presentation/ui/menu_model.h"
#include "presentation/ui/menu_script.h"
#include "presentation/ui/settings_flow.h"
#include "presentation/ui/staging_bindings.h"
#include "tests/presentation/input/virtual_pad.h"

namespace quorlix::presentation::test {

// Bindings over a plain map: what the widget alone needs.
class MapBindings : public MenuBindings {
public:
    std::map<std::string, std::string> values;
    std::vector<std::string> ran;  // actions offered to run_action
    bool handle_actions = false;

    std::string get(const std::string& key) override {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    void set(const std::string& key, const std::string& value) override { values[key] = value; }
    bool run_action(const std::string& action) override {
        ran.push_back(action);
        return handle_actions;
    }
};

inline void drain_events() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// The footer an owner that rebuilds in place shows under its Apply dialog.
inline std::string pause_footer(bool some_rebuild, bool some_next_launch) {
    if (some_rebuild) return "Apply settings now.";
    if (some_next_launch) return "Takes effect on next launch.";
    return "";
}

// One menu owner as the title menu and the pauses assemble it: a model copy,
// staging bindings attached to options, a staged-change list, a dialog, the
// shared staging owner plus a footer and a record of the applied changes,
// and the menu, with input devices of its own (the built-in keys and pad
// buttons). It saves settings into `persisted`.
struct MenuRig final : SettingsStore {
    explicit MenuRig(const std::string& first_screen = "pause", GameOptions opts = {})
        : options(std::move(opts)),
          model(*load_menu_model(options.family, input.pad)),
          menu(&model, &bindings) {
        bindings.attach(
            [this](bool enhanced, float music, float sfx) {
                mixes.push_back({enhanced, music, sfx});
            },
            nullptr, &session, options, cards, input);
        bindings.persist = this;
        bindings.live_hd_profile = &options.hd_profile;
        flow = std::make_unique<SettingsFlow>(model, session, dialog, owner);
        menu.open(first_screen);
    }
    MenuRig(const MenuRig&) = delete;
    MenuRig& operator=(const MenuRig&) = delete;
    ~MenuRig() = default;

    Result<> persist(const std::string& key, const std::string& value) override {
        persisted.emplace_back(key, value);
        return {};
    }

    // One frame: the token's events, each key-down routed, then the screen
    // tracked when the menu is open and no dialog shows.
    void step(const std::string& token) {
        run_input_token(token, input.pad);
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) {
            if (event.type != SDL_KEYDOWN) continue;
            menu_dialog_keydown(event.key.keysym.sym, dialog, *flow, menu, input.pad, [this] { ++closed; });
        }
        if (!menu.stack.empty() && !dialog.open) flow->track_screen(menu.current_screen());
    }

    void run(const char* script) {
        for (const std::string& token : parse_menu_script(script)) step(token);
    }

    struct Mix {
        bool enhanced;
        float music;
        float sfx;
    };

    InputDevices input;
    GameOptions options;
    SoundCardAvail cards;
    std::vector<std::pair<std::string, std::string>> persisted;
    std::vector<std::pair<StagedChange, ApplyTier>> applied;
    std::vector<Mix> mixes;
    int closed = 0;
    MenuModel model;
    SettingsSession session;
    ConfirmDialog dialog;
    StagingBindings bindings;
    Menu menu;

    // The pause's footer; the applied changes recorded.
    struct Owner final : StagingSettings {
        explicit Owner(MenuRig& rig)
            : StagingSettings(rig.bindings, rig.session, rig.input, &rig.menu), rig_(rig) {}
        void apply_change(const StagedChange& change, ApplyTier tier) override {
            rig_.applied.emplace_back(change, tier);
        }
        std::string footer(bool some_rebuild, bool some_next_launch) override {
            return pause_footer(some_rebuild, some_next_launch);
        }
        MenuRig& rig_;
    };
    Owner owner{*this};
    std::unique_ptr<SettingsFlow> flow;
};

}  // namespace quorlix::presentation::test
