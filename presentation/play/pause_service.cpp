#include "presentation/play/pause_service.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

#include "formats/whole_number.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/audio/sound_cards.h"
#include "presentation/level/quicksave.h"
#include "presentation/ui/menu_keys.h"
#include "presentation/ui/mix_balance.h"
#include "systems/cheats.h"

namespace quorlix::presentation {
namespace {

constexpr std::uint32_t kToastMs = 1500;
constexpr int kLastLevel = 7;

const MenuModel& model_or_empty(const MenuModel* model) {
    static const MenuModel empty;
    return model != nullptr ? *model : empty;
}

bool replaying(const RunCapture* capture) {
    return capture != nullptr && capture->replay.active();
}

void ask(ConfirmDialog* dialog, const char* question, std::function<void()> on_yes) {
    if (dialog != nullptr) dialog->ask(question, std::move(on_yes));
}

void show_toast(Loaded& level, bool ok, bool load, bool settings = false) {
    level.toast_shown = true;
    level.toast_ok = ok;
    level.toast_load = load;
    level.toast_settings = settings;
    level.toast_until = SDL_GetTicks() + kToastMs;
}

void quicksave_action(PauseActionsDeps* d) {
    const SaveState save = capture_save(*d->loaded, d->level);
    const std::string& path = d->options->quicksave_path;
    bool ok = false;
    if (path.empty()) {
        report_failure("save: no save path configured\n");
    } else {
        const Result<> written = save_to_file(save, path);
        ok = static_cast<bool>(written);
        if (ok) {
            std::fprintf(stderr, "save: game written to %s\n", path.c_str());
        } else {
            report_failure(written.failure());
        }
    }
    show_toast(*d->loaded, ok, false);
    *d->menu_open = false;
}

// A load that fails leaves the game as it was and says so in the save
// toast; the reason went to standard error.
void quickload_action(PauseActionsDeps* d) {
    std::optional<SaveState> save = load_quicksave(d->options->quicksave_path);
    if (!save) {
        show_toast(*d->loaded, false, true);
        return;
    }
    *d->loaded_save = std::move(save);
    d->request->raise({PauseRequestKind::load_save});
}

}  // namespace

bool pause_cheats_blocked(const RunCapture* capture) {
    return replaying(capture) || (capture != nullptr && capture->recorder.file);
}

bool PauseBindings::get_special(const std::string& key, std::string& out) {
    if (key == "cheat.god") {
        // One character, not a choice of literals: GCC 12 warns of an overlap there (-Wrestrict).
        out.assign(1, level_god != nullptr && *level_god ? '1' : '0');
        return true;
    }
    if (key == "autofire") {
        out = options_autofire != nullptr ? *options_autofire : "off";
        return true;
    }
    return false;
}

bool PauseBindings::set_special(const std::string& key, const std::string& value) {
    if (key == "cheat.god") {
        if (pause_cheats_blocked(capture)) return true;
        const bool on = value == "1";
        if (level_god != nullptr) *level_god = on;
        if (options_god != nullptr) *options_god = on;
        return true;
    }
    if (key == "autofire") {
        if (options_autofire != nullptr) *options_autofire = value;
        persist_value("autofire", value);
        return true;
    }
    return false;
}

void configure_pause_bind(PauseBindings& bindings, const PauseBindWireDeps& wire) {
    GameOptions& options = *wire.options;
    bindings.level_god = wire.god;
    bindings.options_god = &options.god;
    bindings.options_autofire = &options.autofire;
    bindings.attach(mix_balance_of(wire.audio), wire.window != nullptr ? wire.window->window : nullptr,
                    wire.changes, options,
                    probe_sound_cards(options.rom_dir, options.soundfont, synth_places(options.dev)));
    bindings.live_hd_profile = &options.hd_profile;
    bindings.on_aspect = [&options](const std::string& aspect) { options.aspect = aspect; };
    // The warp choice starts at the level being played; never a staged change.
    bindings.values["cheat.start_level"] = std::to_string(wire.level);
}

void cheat_spawn_bonus(PauseActionsDeps* deps, int n) {
    if (pause_cheats_blocked(deps->capture)) return;
    systems::spawn_bonus_box(deps->loaded->state(), n);
    *deps->menu_open = false;
}

PauseActions make_pause_actions(PauseActionsDeps* deps) {
    PauseActions actions;
    actions["resume"] = [deps] { *deps->menu_open = false; };
    actions["quit_title"] = [deps] {
        ask(deps->dialog, "Quit to title?", [deps] { *deps->quit_to_title = true; });
    };
    actions["quit_desktop"] = [deps] {
        ask(deps->dialog, "Exit game?", [deps] { deps->request->raise({PauseRequestKind::quit_desktop}); });
    };
    actions["restart_level"] = [deps] { deps->request->raise({PauseRequestKind::restart}); };
    for (int n = 0; n <= 5; ++n) {
        actions["cheat_bonus_" + std::to_string(n)] = [deps, n] { cheat_spawn_bonus(deps, n); };
    }
    actions["cheat_refill"] = [deps] {
        if (pause_cheats_blocked(deps->capture)) return;
        systems::refill_energy(deps->loaded->state(), deps->god != nullptr && *deps->god);
        *deps->menu_open = false;
    };
    actions["cheat_warp"] = [deps] {
        if (pause_cheats_blocked(deps->capture)) return;
        const std::optional<int> level =
            formats::parse_whole_number(deps->bindings->get("cheat.start_level"));
        if (level && *level >= 1 && *level <= kLastLevel) {
            deps->request->raise({PauseRequestKind::warp, *level});
        }
    };
    actions["save_game"] = [deps] { quicksave_action(deps); };
    actions["load_game"] = [deps] { quickload_action(deps); };
    return actions;
}

std::string pause_footer(bool some_rebuild, bool some_next_launch) {
    if (some_rebuild) return "Apply settings now.";
    if (some_next_launch) return "Saved - takes effect on next launch.";
    return "";
}

SettingsFlow make_pause_flow(const MenuModel& model, SettingsSession& changes, ConfirmDialog& dialog,
                             PauseFlowDeps* deps) {
    SettingsFlow::Hooks hooks = staging_flow_hooks(*deps->bindings, changes, deps->menu);
    hooks.reseed = [deps] { *deps->display = display_settings_of(*deps->options); };
    hooks.apply_change = [deps](const StagedChange& change, ApplyTier tier) {
        if (tier == ApplyTier::rebuild) {
            set_display_key(*deps->display, change.key, change.new_value);
            if (change.key == "enhanced") deps->options->enhanced = deps->display->enhanced;
        } else if (tier == ApplyTier::live && change.key == "hd_profile" &&
                   deps->bindings->live_hd_profile != nullptr) {
            *deps->bindings->live_hd_profile = change.new_value;
        }
    };
    hooks.finished = [deps](bool some_rebuild) {
        if (some_rebuild) *deps->apply_requested = true;
    };
    hooks.footer = pause_footer;
    return SettingsFlow(model, changes, dialog, std::move(hooks));
}

bool PauseRouting::open_screen(const char* screen) {
    menu->open(screen);
    *open = !menu->stack.empty();
    return *open;
}

void PauseRouting::keydown(int key) {
    menu_dialog_keydown(key, *dialog, *flow, *menu, [this] { *open = false; });
}

void PauseRouting::discard_on_close() {
    if (was_open && !*open && !changes->changes.empty()) flow->discard();
    was_open = *open;
}

PauseService::PauseService(const MenuModel* model_in, bool has_menu_in, const External& external_in)
    : external(external_in),
      has_menu(has_menu_in && model_in != nullptr),
      action_deps{external.loaded, external.capture,       &bindings, external.options, external.loaded_save,
                  &menu_open,      external.quit_to_title, &request_, external.god,     external.level,
                  &dialog},
      menu(&model_or_empty(model_in), &bindings, {}),
      flow_deps{&menu, external.options, &bindings, external.display, external.apply_requested},
      flow(make_pause_flow(model_or_empty(model_in), changes, dialog, &flow_deps)),
      routing{&menu, &flow, &changes, &dialog, &menu_open, false} {
    bindings.capture = external.capture;
    SdlAudio* audio = external.pipeline != nullptr ? external.pipeline->sdl_audio() : nullptr;
    ScaledWindow* window = external.pipeline != nullptr ? external.pipeline->window : nullptr;
    configure_pause_bind(bindings, {external.god, audio, window, external.options, &changes, external.level});
    if (external.pipeline != nullptr && external.pipeline->render != nullptr)
        bindings.sharp = &external.pipeline->render->sharp;
    // A setting play.json refused shows in the save toast; its line went to
    // standard error.
    bindings.on_persist_failed = [loaded = external.loaded] {
        if (loaded != nullptr) show_toast(*loaded, false, false, true);
    };
    menu.actions = make_pause_actions(&action_deps);
}

void PauseService::pipeline_changed() {
    SdlAudio* audio = external.pipeline != nullptr ? external.pipeline->sdl_audio() : nullptr;
    SDL_Window* window = external.pipeline != nullptr ? external.pipeline->sdl_window() : nullptr;
    bindings.refresh(mix_balance_of(audio), window, *external.options);
}

void PauseService::quicksave() {
    make_pause_actions(&action_deps)["save_game"]();
    SdlAudio* audio = external.pipeline != nullptr ? external.pipeline->sdl_audio() : nullptr;
    if (audio != nullptr) audio->play_sfx("SFX_GENERIC");
}

void PauseService::quickload() {
    make_pause_actions(&action_deps)["load_game"]();
    if (request_.kind <= PauseRequestKind::load_save) menu_open = true;
}

void PauseService::quit_shortcut() {
    if (!has_menu) return;
    menu_open = true;
    menu.open("pause");
    make_pause_actions(&action_deps)["quit_desktop"]();
}

}  // namespace quorlix::presentation
