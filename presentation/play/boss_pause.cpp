#include "presentation/play/boss_pause.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <utility>

#include "presentation/audio/sound_cards.h"
#include "presentation/boss/boss_tick.h"
#include "presentation/ui/mix_balance.h"

namespace quorlix::presentation {
namespace {

constexpr std::array<const char*, 6> kRebuildKeys = {"aspect",      "enhanced",     "hd_profile",
                                                     "sfx_backend", "render_scale", "music_device"};

}  // namespace

ApplyTier boss_classify(const StagingBindings& staging, const SettingsSession& staged, const std::string& key,
                        const std::string& value) {
    for (const char* rebuild : kRebuildKeys) {
        if (key == rebuild) return ApplyTier::rebuild;
    }
    return classify_staged(staging, staged, key, value);
}

BossPause::BossPause(GameOptions& options_in, BossRunResult& result, bool& running)
    : options(&options_in),
      model(load_menu_model(options_in.family).value_or(MenuModel{})),
      has_pause_screen(model.find("pause_boss") != nullptr),
      menu(&model, &staging, actions(result, running)),
      flow(model, staged, dialog, hooks()),
      routing{&menu, &flow, &staged, &dialog, &menu_open, false} {
    ask_exit = [this, &result, &running] {
        dialog.ask("Exit game?", [&result, &running] {
            result.stop = 1;
            result.quit = 1;
            running = false;
        });
    };
    seed_target();
}

std::map<std::string, std::function<void()>> BossPause::actions(BossRunResult& result, bool& running) {
    std::map<std::string, std::function<void()>> map;
    map["resume"] = [this] { menu_open = false; };
    map["restart_level"] = [&result, &running] {
        result.restart = 1;
        running = false;
    };
    map["quit_title"] = [this, &result, &running] {
        dialog.ask("Quit to title?", [&result, &running] {
            result.stop = 1;
            running = false;
        });
    };
    map["quit_desktop"] = [this] { ask_exit(); };
    return map;
}

SettingsFlow::Hooks BossPause::hooks() {
    SettingsFlow::Hooks h = staging_flow_hooks(staging, staged, &menu);
    h.classify = [this](const std::string& key, const std::string& value) {
        return boss_classify(staging, staged, key, value);
    };
    h.reseed = [this] { seed_target(); };
    h.apply_change = [this](const StagedChange& change, ApplyTier) {
        if (change.key == "aspect") {
            target_aspect = change.new_value;
        } else {
            set_display_key(target, change.key, change.new_value);
        }
    };
    h.finished = [this](bool some_rebuild) {
        if (some_rebuild) rebuild_requested = true;
    };
    h.footer = pause_footer;
    return h;
}

void BossPause::seed_target() {
    target = display_settings_of(*options);
    target_aspect = options->aspect;
}

void BossPause::attach(const Pipeline& pipe) {
    staging.attach(mix_balance_of(pipe.sdl_audio()), pipe.sdl_window(), &staged, *options,
                   probe_sound_cards(options->rom_dir, options->soundfont, synth_places(options->dev)));
    if (pipe.render != nullptr) staging.sharp = &pipe.render->sharp;
    seed_target();
}

void BossPause::refresh(const Pipeline& pipe) {
    staging.refresh(mix_balance_of(pipe.sdl_audio()), pipe.sdl_window(), *options);
}

}  // namespace quorlix::presentation
