/*
 * Carries out the play command from the style question to the exit status. play_command may first
 * ask for a look and save it, then builds the options, runs the game and turns a refusal, a failed
 * end or an exception into a message and a status. Messages go to standard error, and tell_desktop
 * repeats them in a box when launched_from_gui finds no terminal. The question must come before
 * the options are built, since the answer changes the settings they are built from.
 */
#include "app/launch.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "app/box_glyphs.h"
#include "app/config_file.h"
#include "app/failure_box.h"
#include "app/game_options_builder.h"
#include "app/layering.h"
#include "app/version.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"
#include "presentation/base/profiles.h"
#include "presentation/play/game_session.h"

namespace quorlix::app {

namespace {

// Escape keeps the game as it was; Return takes the new look.
const SDL_MessageBoxButtonData buttons[] = {
    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Classic DOS"},
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Enhanced HD"},
};

// An empty preset means the box could not be shown; then nothing is saved and the settings stay as
// they are.
void choose_style(const CliArgs& args, PlaySettings& settings, const presentation::DevSwitches& switches) {
    const std::string preset = ask_preset(switches.startup);
    if (preset.empty()) return;
    const char* profile = style_profile_name(settings.family, preset);
    ConfigMap map = load_config_file(switches.host);
    apply_profile(map, profile, settings.panel);
    if (save_config_file(switches.host, map))
        std::printf("Style choice (%s) saved to %s\n", profile,
                    prepare::shown_path(config_path(switches.host)).c_str());
    // Runs even if the save failed, so the choice still holds for this session.
    adopt_preset(settings, args.profile, profile);
}

// A desktop launch has no terminal to read the message from: the window would
// only flash and vanish.
void tell_desktop(const presentation::DevSwitches& switches, const std::string& said,
                  const std::string& config_key = {}) {
    if (said.empty() || !launched_from_gui(switches.startup)) return;
    // The box waits for the player, so the text already written is pushed out first.
    std::fflush(stderr);
    const BoxGlyphs glyphs(presentation::text_or_null(switches.enhance.font), box_locale_is_utf8());
    show_failure_box(failure_box_text(said, config_key, config_path(switches.host), glyphs));
}

}  // namespace

const char* style_profile_name(const std::string& family, const std::string& preset) {
    // Any preset other than "hd" counts as the classic role.
    const int role = preset == "hd" ? 1 : 0;
    const presentation::ProfileDef* profile = presentation::family_member(family, role);
    // An unknown family falls back to the desktop one, and then to the first profile of the table,
    // so there is a name to return in each case.
    if (profile == nullptr) profile = presentation::family_member("desktop", role);
    if (profile == nullptr) profile = &presentation::kProfiles[0];
    return profile->name;
}

// The switches are asked in order, so no_gui wins over the two that force a desktop launch.
// Without them, both standard input and standard error must be something other than a terminal.
bool launched_from_gui(const presentation::StartupSwitches& switches) {
    if (switches.no_gui) return false;
    if (switches.force_gui) return true;
    if (switches.firstrun_answer) return true;
    // Standard output is not asked: redirecting only the output of a
    // terminal run keeps it a terminal run.
    return isatty(0) == 0 && isatty(2) == 0;
}

std::string ask_preset(const presentation::StartupSwitches& switches) {
    // A preset given by the switch answers the question without a box; any word but "hd" gives
    // "dos".
    if (switches.firstrun_preset) return *switches.firstrun_preset == "hd" ? "hd" : "dos";
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = nullptr;
    box.title = "Quorlix \xE2\x80\x94 how should it look?";
    box.message =
        "Classic DOS: exactly the 1991 game, pixels and all.\nEnhanced HD: widescreen, upscaled sprites, "
        "smooth "
        "motion.\n\nYou can change this any time in Options.";
    box.numbuttons = static_cast<int>(std::size(buttons));
    box.buttons = buttons;
    box.colorScheme = nullptr;
    // Receives the id from the button table, 0 or 1. Anything but 1 is taken as classic, so a box
    // closed without a choice does not turn the new look on.
    int chosen = 0;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return {};
    return chosen == 1 ? "hd" : "dos";
}

int play_command(const CliArgs& args, PlaySettings& settings, const presentation::DevSwitches& switches) {
    if (!settings.style_chosen) {
        if (!launched_from_gui(switches.startup)) {
            std::puts(
                "Tip: choose Classic or Enhanced with --profile dos|hd (or in Options -> Style; saved for "
                "next "
                "time).");
        } else {
            choose_style(args, settings, switches);
        }
    }
    // Standard output may be buffered, so it is flushed before anything goes to standard error; in
    // a shared log the tip then stays ahead of the notes.
    std::fflush(stdout);

    presentation::GameOptions options;
    const BuildOutcome outcome = build_game_options(args, settings, switches, options);
    // Notes are printed before the outcome is tested, so they show up for a refused start as well.
    for (const std::string& note : outcome.notes) std::fputs(note.c_str(), stderr);
    if (!outcome.ok) {
        std::fputs(outcome.error.c_str(), stderr);
        tell_desktop(switches, outcome.error, outcome.config_key);
        return outcome.exit_status;
    }
    std::fprintf(stderr, "quorlix %s (%s)\n", kVersion, build_identification().c_str());
    try {
        const presentation::GameEnd end = presentation::run_game(options);
        // An end with a status but no failure text shows no box, as tell_desktop returns on an
        // empty message.
        if (end.status != 0) tell_desktop(switches, end.failure);
        return end.status;
    } catch (const std::exception& e) {
        // Exceptions stop here and become status 1, with the same text on standard error and in
        // the box.
        const std::string said = play_failure_text(args.game_dir, e);
        std::fputs(said.c_str(), stderr);
        tell_desktop(switches, said);
        return 1;
    }
}

// Tells a damaged game file from any other error by the exception's dynamic type; the cast on a
// pointer gives null instead of throwing when the type differs.
std::string play_failure_text(const std::string& game_dir, const std::exception& e) {
    // A game file's error names the file and what is wrong with it.
    if (dynamic_cast<const prepare::GameFileError*>(&e) != nullptr) {
        return "quorlix: cannot read the game files in " + prepare::shown_path(game_dir) + "\n  " +
               prepare::shown_text(e.what()) +
               "\nThe file is present but its contents are not readable \xE2\x80\x94 most likely "
               "truncated or corrupt.\nRe-copy it from your original media or reinstall.\n";
    }
    // Not the player's files: reinstalling would not help.
    return "quorlix: the game stopped on an error: " + prepare::shown_text(e.what()) + "\n";
}

}  // namespace quorlix::app
