/*
 * Carries out what the player chooses while a level is paused. Cheats and saves act on the running
 * game at once, while restart, load, warp and leaving the game are only raised as a request for
 * the level loop. Settings take a separate path: the flow hands staged changes to `Settings`,
 * which sorts them by tier into the display settings of a coming rebuild or the live options, then
 * flags the rebuild. The quick keys reuse the menu's own save, load and exit actions, so both ways
 * behave alike.
 */
#include "presentation/play/pause_service.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

#include "formats/whole_number.h"
#include "prepare/shown_text.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/audio/sound_cards.h"
#include "presentation/input/input_devices.h"
#include "presentation/level/quicksave.h"
#include "presentation/ui/menu_keys.h"
#include "presentation/ui/mix_balance.h"
#include "systems/cheats.h"

namespace quorlix::presentation {
namespace {

constexpr std::uint32_t kToastMs = 1500;
constexpr int kLastLevel = 7;

// The empty model is static because the menu and the settings flow are handed its address or a
// reference; a local one would be gone once the constructor returned.
const MenuModel& model_or_empty(const MenuModel* model) {
    static const MenuModel empty;
    return model != nullptr ? *model : empty;
}

}  // namespace

bool pause_cheats_blocked(const RunCapture& capture) {
    return capture.replay.active() || capture.recorder.file;
}

bool PauseBindings::get_special(const std::string& key, std::string& out) {
    if (key == "cheat.god") {
        // One character, not a choice of literals: GCC 12 warns of an overlap there (-Wrestrict).
        out.assign(1, level_god_ ? '1' : '0');
        return true;
    }
    if (key == "autofire") {
        out = options_.autofire;
        return true;
    }
    return false;
}

bool PauseBindings::set_special(const std::string& key, const std::string& value) {
    if (key == "cheat.god") {
        // Blocked, yet still true: the key belongs to this method, and false would say that it was
        // not handled here.
        if (pause_cheats_blocked(capture_)) return true;
        const bool on = value == "1";
        // Both copies change together: the level's flag governs the level being played, the option
        // the god mode a later level starts with.
        level_god_ = on;
        options_.god = on;
        return true;
    }
    if (key == "autofire") {
        options_.autofire = value;
        persist_value("autofire", value);
        return true;
    }
    return false;
}

// With both kinds of change staged, the rebuild line wins, since only one footer is shown.
std::string pause_footer(bool some_rebuild, bool some_next_launch) {
    if (some_rebuild) return "Apply settings now.";
    if (some_next_launch) return kTakesEffectNextLaunch;
    return "";
}

bool PauseRouting::open_screen(const char* screen) {
    menu_.open(screen);
    open_ = !menu_.stack.empty();
    return open_;
}

void PauseRouting::keydown(int key) {
    menu_dialog_keydown(key, dialog_, flow_, menu_, pad_, [this] { open_ = false; });
}

void PauseRouting::discard_on_close() {
    // Acts only on the pass that finds the menu closed after an open one; `was_open_` is therefore
    // updated last.
    if (was_open_ && !open_ && !changes_.changes.empty()) flow_.discard();
    was_open_ = open_;
}

// Members are built in the order the class declares them, which the wiring needs: the menu takes
// the bindings, `settings_` the bindings, changes and menu, the flow and routing the parts before
// them. `actions()` runs before `loaded_` and the other references are bound; that works because
// its lambdas capture only `this` and read the members when chosen.
PauseService::PauseService(const MenuModel* model, Loaded& loaded, const RunCapture& capture,
                           GameOptions& options, SessionLink& pipeline, InputDevices& input, int level,
                           bool& god, bool& quit_to_title, bool& rebuild_requested,
                           DisplaySettings& rebuild_display)
    : has_menu(model != nullptr),
      bindings(god, options, capture),
      menu(&model_or_empty(model), &bindings, actions()),
      settings_(*this, input),
      flow(model_or_empty(model), changes, dialog, settings_),
      routing(menu, flow, changes, dialog, menu_open, input.pad),
      loaded_(loaded),
      capture_(capture),
      options_(options),
      pipeline_(pipeline),
      level_(level),
      god_(god),
      quit_to_title_(quit_to_title),
      rebuild_requested_(rebuild_requested),
      rebuild_display_(rebuild_display) {
    bindings.attach(mix_balance_of(pipeline.sdl_audio()), pipeline.sdl_window(), &changes, options,
                    probe_sound_cards(options.rom_dir, options.soundfont, synth_places(options.dev)), input);
    bindings.sharp = &pipeline.services().sharp;
    bindings.persist = &pipeline;
    bindings.live_hd_profile = &options.hd_profile;
    bindings.on_aspect = [&options](const std::string& aspect) { options.aspect = aspect; };
    // The warp choice starts at the level being played; never a staged change.
    bindings.values["cheat.start_level"] = std::to_string(level);
    // A setting play.json refused shows in the menu the player is looking at
    // and in the save toast after it; its line went to standard error.
    bindings.on_persist_failed = [this] {
        menu.notice = {kSettingsNotSaved, true};
        show_toast(false, false, true);
    };
}

std::map<std::string, std::function<void()>> PauseService::actions() {
    std::map<std::string, std::function<void()>> map;
    map["resume"] = [this] { menu_open = false; };
    map["quit_title"] = [this] { dialog.ask("Quit to title?", [this] { quit_to_title_ = true; }); };
    map["quit_desktop"] = [this] { ask_exit(); };
    map["restart_level"] = [this] { request_.raise({PauseRequestKind::restart}); };
    // `n` is captured by value, so "cheat_bonus_3" still spawns bonus 3 after the loop has ended.
    for (int n = 0; n <= 5; ++n) {
        map["cheat_bonus_" + std::to_string(n)] = [this, n] { spawn_bonus(n); };
    }
    map["cheat_refill"] = [this] { refill(); };
    map["cheat_warp"] = [this] { warp(); };
    map["save_game"] = [this] { save_game(); };
    map["load_game"] = [this] { load_game(); };
    return map;
}

PauseService::Settings::Settings(PauseService& pause, InputDevices& input)
    : StagingSettings(pause.bindings, pause.changes, input, &pause.menu), pause_(pause) {}

// Starts from the options in force, so that keys `apply_change` does not touch keep their present
// values through a rebuild.
void PauseService::Settings::reseed() {
    pause_.rebuild_display_ = display_settings_of(pause_.options_);
}

// Rebuild changes wait in the loop's display settings; only "enhanced" also goes into the options
// at once, where reloading the level reads it. Of the live tier only "hd_profile" needs work here,
// and other tiers do nothing.
void PauseService::Settings::apply_change(const StagedChange& change, ApplyTier tier) {
    if (tier == ApplyTier::rebuild) {
        set_display_key(pause_.rebuild_display_, change.key, change.new_value);
        if (change.key == "enhanced") pause_.options_.enhanced = pause_.rebuild_display_.enhanced;
    } else if (tier == ApplyTier::live && change.key == "hd_profile" &&
               pause_.bindings.live_hd_profile != nullptr) {
        *pause_.bindings.live_hd_profile = change.new_value;
    }
}

void PauseService::Settings::finished(bool some_rebuild) {
    if (some_rebuild) pause_.rebuild_requested_ = true;
}

std::string PauseService::Settings::footer(bool some_rebuild, bool some_next_launch) {
    return pause_footer(some_rebuild, some_next_launch);
}

void PauseService::show_toast(bool ok, bool load, bool settings) {
    loaded_.toast_shown = true;
    loaded_.toast_ok = ok;
    loaded_.toast_load = load;
    loaded_.toast_settings = settings;
    // Clears the folder notice a bug report may have left, which would otherwise stay with this
    // toast.
    loaded_.toast_text.clear();
    loaded_.toast_until = SDL_GetTicks() + kToastMs;
}

// Failure takes the same way out as success: the toast tells which it was, and the menu closes
// either way.
void PauseService::save_game() {
    const SaveState save = capture_save(loaded_, level_);
    const std::string& path = options_.quicksave_path;
    bool ok = false;
    if (path.empty()) {
        report_failure("save: no save path configured\n");
    } else {
        const Result<> written = save_to_file(save, path);
        ok = static_cast<bool>(written);
        if (ok) {
            std::fprintf(stderr, "save: game written to %s\n", prepare::shown_path(path).c_str());
        } else {
            report_failure(written.failure());
        }
    }
    show_toast(ok, false);
    menu_open = false;
}

// A load that fails leaves the game as it was and says so in the save
// toast; the reason went to standard error.
void PauseService::load_game() {
    std::optional<SaveState> save = load_quicksave(options_.quicksave_path);
    if (!save) {
        show_toast(false, true);
        return;
    }
    loaded_save_ = std::move(save);
    // The menu stays open, since the request is read in a paused turn. An earlier quit or restart
    // request outranks this one and stays.
    request_.raise({PauseRequestKind::load_save});
}

void PauseService::ask_exit() {
    dialog.ask("Exit game?", [this] { request_.raise({PauseRequestKind::quit_desktop}); });
}

void PauseService::spawn_bonus(int n) {
    if (pause_cheats_blocked(capture_)) return;
    systems::spawn_bonus_box(loaded_.state(), n);
    menu_open = false;
}

void PauseService::refill() {
    if (pause_cheats_blocked(capture_)) return;
    systems::refill_energy(loaded_.state(), god_);
    menu_open = false;
}

void PauseService::warp() {
    if (pause_cheats_blocked(capture_)) return;
    // Text that is no whole number, or a level outside 1 to 7, raises nothing and leaves the menu
    // as it is.
    const std::optional<int> level = formats::parse_whole_number(bindings.get("cheat.start_level"));
    if (level && *level >= 1 && *level <= kLastLevel) request_.raise({PauseRequestKind::warp, *level});
}

void PauseService::pipeline_changed() {
    bindings.refresh(mix_balance_of(pipeline_.sdl_audio()), pipeline_.sdl_window(), options_);
}

void PauseService::quicksave() {
    save_game();
    // Plays whether or not the file was written; the toast shows the outcome.
    if (SdlAudio* audio = pipeline_.sdl_audio()) audio->play_sfx("SFX_GENERIC");
}

void PauseService::quickload() {
    load_game();
    // Opening the menu gives the loop the paused turn in which it reads the request. A failed load
    // with nothing asked before leaves the kind at `none`, which compares greater, so play goes
    // on.
    if (request_.kind <= PauseRequestKind::load_save) menu_open = true;
}

void PauseService::quit_shortcut() {
    // Without a menu model this key does nothing, whereas the pause key then quits to the title.
    if (!has_menu) return;
    menu_open = true;
    menu.open("pause");
    ask_exit();
}

}  // namespace quorlix::presentation
