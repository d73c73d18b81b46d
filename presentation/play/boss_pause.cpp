/*
 * Turns choices in the boss fight's pause menu into flags and targets that the fight's loop acts
 * on. Menu actions write the loop's result and running flag through references, so the fight ends
 * when the loop next looks at them. Applied settings collect in a display target and raise a
 * rebuild request. The fight's next paused turn copies that target, rebuilds, then refreshes the
 * staging and seeds the target again.
 */
#include "presentation/play/boss_pause.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <utility>

#include "presentation/audio/sound_cards.h"
#include "presentation/boss/boss_tick.h"
#include "presentation/input/input_devices.h"
#include "presentation/ui/mix_balance.h"

namespace quorlix::presentation {
namespace {

constexpr std::array<const char*, 6> kRebuildKeys = {"aspect",      "enhanced",     "hd_profile",
                                                     "sfx_backend", "render_scale", "music_device"};

}  // namespace

ApplyTier boss_classify(const StagingBindings& staging, const SettingsSession& staged, const std::string& key,
                        const std::string& value) {
    // These keys match before the value is looked at, so "render_scale" rebuilds whatever value is
    // staged.
    for (const char* rebuild : kRebuildKeys) {
        if (key == rebuild) return ApplyTier::rebuild;
    }
    return classify_staged(staging, staged, key, value);
}

// Members initialise in declaration order, so actions() runs before result_ and running_ are
// bound. Its lambdas capture only `this` and read them when chosen. If the model has no
// "pause_boss" screen, the Pause key ends the fight instead.
BossPause::BossPause(GameOptions& options_in, InputDevices& input, BossRunResult& result, bool& running)
    : model(load_menu_model(options_in.family, input.pad).value_or(MenuModel{})),
      has_pause_screen(model.find("pause_boss") != nullptr),
      menu(&model, &staging, actions()),
      settings_(*this, input),
      flow(model, staged, dialog, settings_),
      routing(menu, flow, staged, dialog, menu_open, input.pad),
      options_(options_in),
      input_(input),
      result_(result),
      running_(running) {
    seed_target();
}

void BossPause::ask_exit() {
    dialog.ask("Exit game?", [this] {
        result_.stop = 1;
        result_.quit = 1;
        running_ = false;
    });
}

std::map<std::string, std::function<void()>> BossPause::actions() {
    std::map<std::string, std::function<void()>> map;
    map["resume"] = [this] { menu_open = false; };
    // Restart leaves `stop` unset and asks nothing first, unlike the two quits.
    map["restart_level"] = [this] {
        result_.restart = 1;
        running_ = false;
    };
    map["quit_title"] = [this] {
        dialog.ask("Quit to title?", [this] {
            // Without `quit`, which ask_exit also sets, this ends the fight but not the program.
            result_.stop = 1;
            running_ = false;
        });
    };
    map["quit_desktop"] = [this] { ask_exit(); };
    return map;
}

BossPause::Settings::Settings(BossPause& pause, InputDevices& input)
    : StagingSettings(pause.staging, pause.staged, input, &pause.menu), pause_(pause) {}

std::optional<ApplyTier> BossPause::Settings::classify(const std::string& key, const std::string& value) {
    return boss_classify(pause_.staging, pause_.staged, key, value);
}

void BossPause::Settings::reseed() {
    pause_.seed_target();
}

void BossPause::Settings::apply_change(const StagedChange& change, ApplyTier) {
    // The aspect is kept beside DisplaySettings, so it needs its own branch; reinit() hands both
    // over together.
    if (change.key == "aspect") {
        pause_.target_aspect = change.new_value;
    } else {
        set_display_key(pause_.target, change.key, change.new_value);
    }
}

void BossPause::Settings::finished(bool some_rebuild) {
    // Only a flag is raised here, because the rebuild destroys the view and surface and is left to
    // the paused turn.
    if (some_rebuild) pause_.rebuild_requested = true;
}

std::string BossPause::Settings::footer(bool some_rebuild, bool some_next_launch) {
    return pause_footer(some_rebuild, some_next_launch);
}

void BossPause::seed_target() {
    target = display_settings_of(options_);
    target_aspect = options_.aspect;
}

void BossPause::attach(SessionLink& pipe) {
    staging.attach(mix_balance_of(pipe.sdl_audio()), pipe.sdl_window(), &staged, options_,
                   probe_sound_cards(options_.rom_dir, options_.soundfont, synth_places(options_.dev)),
                   input_);
    staging.sharp = &pipe.services().sharp;
    staging.persist = &pipe;
    seed_target();
}

void BossPause::refresh(SessionLink& pipe) {
    staging.refresh(mix_balance_of(pipe.sdl_audio()), pipe.sdl_window(), options_);
}

}  // namespace quorlix::presentation
