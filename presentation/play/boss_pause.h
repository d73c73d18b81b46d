// The pause menu of a boss fight and the in-place rebuild it can ask for.
//
// `BossPause` holds the fight's own menu model copy, staging bindings,
// staged changes, confirm dialog, its four actions and a settings flow whose
// hooks differ from the level pause's in one point: every change of the six
// display and audio keys rebuilds. An Apply lays the staged changes over
// the options into `target` and `target_aspect` and raises
// `rebuild_requested`; the boss fight then drops its view and surface,
// rebuilds the window through the game's pipeline and opens them again
// without leaving the fight. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "presentation/base/game_options.h"
#include "presentation/boss/boss_fight.h"
#include "presentation/boss/boss_hooks.h"
#include "presentation/boss/boss_ops.h"
#include "presentation/boss/boss_view.h"
#include "presentation/play/pause_service.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/tick_pacer.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/menu_model.h"
#include "presentation/ui/session_link.h"
#include "presentation/ui/settings_flow.h"
#include "presentation/ui/settings_rules.h"
#include "presentation/ui/staging_bindings.h"

namespace quorlix::presentation {

struct InputDevices;

// One rebuild request, copied from the pause's target when it starts.
struct BossReinit {
    DisplaySettings settings;
    std::string aspect;
};

// The boss pause's classification: "aspect", "enhanced", "hd_profile",
// "sfx_backend", "render_scale" and "music_device" always rebuild; every
// other key is classified as the options menus do.
ApplyTier boss_classify(const StagingBindings& staging, const SettingsSession& staged, const std::string& key,
                        const std::string& value);

class BossPause {
public:
    // `result` and `running` are the boss loop's and `input` the session's;
    // all outlive the pause.
    BossPause(GameOptions& options_in, InputDevices& input, BossRunResult& result, bool& running);
    BossPause(const BossPause&) = delete;
    BossPause& operator=(const BossPause&) = delete;

    MenuModel model;
    bool has_pause_screen = false;
    StagingBindings staging;
    SettingsSession staged;
    ConfirmDialog dialog;
    DisplaySettings target;
    std::string target_aspect;
    bool rebuild_requested = false;
    Menu menu;

private:
    // The settings flow's owner: the shared staging part, the boss pause's
    // classification and the display target it rebuilds to.
    class Settings final : public StagingSettings {
    public:
        Settings(BossPause& pause, InputDevices& input);
        std::optional<ApplyTier> classify(const std::string& key, const std::string& value) override;
        void reseed() override;
        void apply_change(const StagedChange& change, ApplyTier tier) override;
        void finished(bool some_rebuild) override;
        std::string footer(bool some_rebuild, bool some_next_launch) override;

    private:
        BossPause& pause_;
    };
    Settings settings_;

public:
    SettingsFlow flow;
    bool menu_open = false;
    PauseRouting routing;

    // `target` := the options' display settings, `target_aspect` := their aspect.
    void seed_target();
    // Attaches the staging to the pipeline's audio and window, the staged
    // changes and the options, and seeds the target.
    void attach(SessionLink& pipe);
    // After a rebuild: the staging previews into the new audio and window
    // and classifies against the settings now in force.
    void refresh(SessionLink& pipe);
    BossReinit reinit() const { return {target, target_aspect}; }
    // "Exit game?": yes quits the program.
    void ask_exit();

private:
    std::map<std::string, std::function<void()>> actions();

    GameOptions& options_;
    InputDevices& input_;
    BossRunResult& result_;
    bool& running_;
};

}  // namespace quorlix::presentation
