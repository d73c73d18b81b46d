/*
 * Takes the arguments, the developer switches and the saved settings to one run mode and its exit
 * status. run parses the flags into two records, probes the panel if a handheld profile is named,
 * layers and merges the configuration, and then picks a tool command or the game path. That order
 * matters: layering works out pins for the panel, and merging respects the marks the parser left.
 * game_path checks the game files, may let the player pick another folder, and starts the game or
 * prints the help. main_entry wraps it all and turns an exception into status 1.
 */
#include "app/startup.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/command_line.h"
#include "app/config_file.h"
#include "app/first_run.h"
#include "app/launch.h"
#include "app/layering.h"
#include "app/tool_modes.h"
#include "app/version.h"
#include "enhance/row_pool.h"
#include "formats/whole_number.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"
#include "presentation/base/picture_memory.h"

namespace quorlix::app {

namespace {

// The desktop size of display 0; {0, 0} without video. Video stays
// initialised for the window that follows.
presentation::PanelSize probe_desktop() {
    SDL_DisplayMode mode{};
    // The second call is reached only when video came up, and a failure of either gives {0, 0}.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    return {mode.w, mode.h};
}

bool names_handheld(const std::string& name) {
    const presentation::ProfileDef* profile = presentation::find_profile(name);
    return profile != nullptr && std::string_view(profile->family) == "handheld";
}

// Gives 1 while game files are missing, the game's own status with --play, and 0 for the plain
// report. The resolved folder is written back to args, so play_command and the messages use that
// one.
int game_path(CliArgs& args, PlaySettings& settings, const presentation::DevSwitches& switches) {
    args.game_dir = prepare::resolve_game_dir(args.game_dir).string();
    prepare::GameFiles files = prepare::detect_game_files(args.game_dir);
    if (!files.complete()) {
        const std::string problems = files.problems();
        // Five missing files would send the player looking for files when
        // the folder itself is wrong.
        std::fputs(game_dir_line(args.game_dir).c_str(), stdout);
        std::printf("Quorlix needs your original Tuskarion game files.\nMissing in %s:\n%s",
                    prepare::shown_path(args.game_dir).c_str(), problems.c_str());
        std::printf("Copy them there (or pass --game-dir) and run again.\n");
        // Pushes the report out before a dialog that may wait for the player.
        std::fflush(stdout);
        // A start from a terminal ends with the printed report; the dialog is for a player who may
        // never see that text.
        if (launched_from_gui(switches.startup)) {
            std::string preset;
            if (auto chosen = first_run_dialog(args.game_dir, problems, &preset, settings.family,
                                               settings.panel, switches)) {
                args.game_dir = *chosen;
                // The settings are merged by now, so the picked style replaces saved values but
                // not those given as flags. An empty preset changes nothing.
                adopt_preset(settings, args.profile, preset);
                // Set even when the preset came back empty, so the record handed to play_command
                // says the look is settled.
                settings.style_chosen = true;
                // The picked folder is checked afresh, since it may lack files as well; the run
                // then ends with 1 below.
                files = prepare::detect_game_files(args.game_dir);
                if (files.complete()) {
                    std::printf("Using game folder %s (saved to settings).\n",
                                prepare::shown_path(args.game_dir).c_str());
                }
            }
        }
        if (!files.complete()) return 1;
    }
    if (args.play) return play_command(args, settings, switches);
    std::printf("Game files found in %s\n\n", prepare::shown_path(args.game_dir).c_str());
    print_usage();
    return 0;
}

}  // namespace

std::string game_dir_line(const std::string& dir) {
    std::error_code ec;
    // The error_code form does not throw when the path cannot be asked. Such a case has ec set and
    // a type other than not_found, so both tests below fail and no claim is made about the folder.
    const std::filesystem::file_status status = std::filesystem::status(dir, ec);
    // An empty name is quoted, or the line would read as a word left out.
    if (status.type() == std::filesystem::file_type::not_found)
        return "The folder " + (dir.empty() ? std::string("\"\"") : prepare::shown_path(dir)) +
               " does not exist.\n";
    if (!ec && !std::filesystem::is_directory(status))
        return prepare::shown_path(dir) + " is not a folder.\n";
    return {};
}

void print_usage() {
    // This text is a printf format, so a literal per cent sign added to it must be doubled. The
    // list of flags comes from flag_usage() and is not kept here.
    std::printf(
        "quorlix %s \xE2\x80\x94 native engine recreation of Tuskarion (1991, Zarvo)\n\nUsage:\n  quorlix "
        "[options]\n\nRuns game-file detection in game_dir.  With no mode flag it reports\nwhether the "
        "required files "
        "are present and prints this help; --play\nlaunches the game.  Original\nTuskarion game files are "
        "required "
        "(FILESA.CUR, FILESB.CUR,\nFILESA.VGA, FILESB.VGA, and TUSKARIO.EXE \xE2\x80\x94 or TUSK.SQZ as the "
        "GOG\n"
        "release ships it).  A GOG install root works directly as game_dir\n(data/TUSK is found).\n\n%s",
        kVersion, flag_usage().c_str());
    std::fflush(stdout);
}

// Both names count: a handheld launcher default still lays its "auto" pins
// under a desktop --profile that does not replace them all.
bool detect_panel(const CliArgs& args) {
    return names_handheld(args.profile) || names_handheld(args.default_profile);
}

// "1280x800" splits at index 4 into 1280 and 800. The text must not be null, as a string is built
// from it at once.
presentation::PanelSize parse_panel(const char* text) {
    const std::string value = text;
    const std::size_t x = value.find('x');
    presentation::PanelSize panel;
    if (x == std::string::npos || !formats::parse_whole_number(value.substr(0, x), panel.width) ||
        !formats::parse_whole_number(value.substr(x + 1), panel.height)) {
        // A fresh value, not `panel`: for "1280xabc" the width has already been stored when the
        // height fails.
        return {};
    }
    return panel;
}

std::string panel_line(presentation::PanelSize panel) {
    const presentation::PanelAuto a = presentation::panel_auto(panel);
    char line[128];
    // The fixed text takes at most 48 characters and three ints at most 11 each, 81 in all, so 128
    // bytes hold the line. An aspect that is not known is printed as widescreen.
    std::snprintf(line, sizeof line, "display: panel %dx%d (Enhanced auto: x%d, %s)\n", panel.width,
                  panel.height, a.scale, a.known && a.narrow ? "4:3" : "widescreen");
    return line;
}

int run(int argc, const char* const* argv) {
    presentation::keep_picture_memory_in_heap();
    const presentation::DevSwitches switches = presentation::read_dev_switches();
    enhance::set_upscale_threads_switch(presentation::text_or_null(switches.enhance.upscale_threads));
    remove_legacy_cache_dir(switches.startup.cache_dir, switches.host);
    CliArgs args;
    PlaySettings settings;
    const ParseOutcome parsed = parse_args(argc, argv, args, settings);
    // Help, version and refused arguments leave here, before play.json is read or the display is
    // touched.
    if (parsed.exit_now) {
        if (parsed.help) {
            print_usage();
            return 0;
        }
        if (parsed.version) {
            std::printf("quorlix %s (%s)\n", kVersion, build_identification().c_str());
            return 0;
        }
        return parsed.status;
    }
    // With no terminal to read the report, a GUI start means play. The render commands are tested
    // before the game path below, so they still win.
    if (!args.play && !args.list_midi_ports && launched_from_gui(switches.startup)) args.play = true;

    {
        const ConfigMap file = args.no_config ? ConfigMap{} : load_startup_config(switches.host);
        // The panel has to be known before layer_config works out the "auto" pins. Without a
        // handheld profile it stays unset and SDL video is not started for a probe.
        if (detect_panel(args)) {
            settings.panel =
                switches.startup.panel ? parse_panel(switches.startup.panel->c_str()) : probe_desktop();
            std::fputs(panel_line(settings.panel).c_str(), stderr);
        }
        const LayeredConfig layered = layer_config(file, args.profile, args.default_profile, settings.panel);
        for (const std::string& warning : layered.warnings) std::fputs(warning.c_str(), stderr);
        settings.family = layered.family;
        settings.game_dir = args.game_dir;
        merge_config(settings, layered.values);
        // Keeps the two records on the same folder when the saved one won the merge; the save
        // below and game_path read it from args.
        if (settings.game_dir_from_config) args.game_dir = settings.game_dir;
        // A save that fails does not stop the run; it just goes without the confirming line.
        if (args.save_config &&
            save_config_file(switches.host, config_to_save(file, args.profile, settings, args.game_dir))) {
            std::printf("Saved settings to %s\n", prepare::shown_path(config_path(switches.host)).c_str());
            std::fflush(stdout);
        }
    }

    // The tools come before game_path, so its check for missing game files cannot stop them. With
    // several given, the first in this order runs.
    if (!args.render_audio.empty()) return render_audio_command(args, settings, switches);
    if (!args.render_sfx.empty()) return render_sfx_command(args, settings);
    if (args.list_midi_ports) return list_midi_ports_command();
    return game_path(args, settings, switches);
}

int main_entry(int argc, const char* const* argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // Empties standard output first, so what the run already said comes before the error when
        // both go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "quorlix: %s\n", prepare::shown_text(e.what()).c_str());
    } catch (...) {
        std::fflush(stdout);
        std::fputs("quorlix: an unknown error ended the run\n", stderr);
    }
    return 1;
}

}  // namespace quorlix::app
