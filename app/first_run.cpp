/*
 * Asks for the game folder in a loop that ends with a complete folder, a refusal or a box that
 * cannot be shown. Each pass takes its go-ahead from the box or from a scripted answer, obtains a
 * folder, and checks it for the game files before anything is saved. A miss changes at most the
 * text and the third button of the next box. The text builders do no asking themselves, and the
 * same problem lines feed both the box and the fallback window.
 */
#include "app/first_run.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string_view>

#include "app/config_file.h"
#include "app/folder_chooser.h"
#include "app/launch.h"
#include "app/layering.h"
#include "enhance/drawable_text.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"
#include "presentation/screens/files_needed_screen.h"

namespace quorlix::app {

namespace {

namespace fs = std::filesystem;

constexpr const char* kStorePage = "https://www.gog.com/en/games?query=Tuskarion";

// SDL reports these ids, not button positions: Quit stands first in `kButtons` but has id 2.
enum ButtonId : int { kLocate = 0, kGetGame = 1, kQuit = 2 };

// Escape quits; Return goes looking for the folder.
const SDL_MessageBoxButtonData kButtons[] = {
    {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kQuit, "Quit"},
    {0, kGetGame, "Get the game (GOG)"},
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kLocate, "Locate game folder\xE2\x80\xA6"},
};
// Without a chooser, "Locate" could only say so again: the button looks
// once more, in the game folder first.
constexpr const char* kCheckAgain = "Check again";

// `NoBox` is kept apart from `Quit` because only a box that failed to show leads to the fallback
// window.
enum class Choice { Locate, Quit, NoBox };

// The three-button box until the player locates or quits; the store button
// opens the page and asks again.
Choice ask_with_box(const std::string& text, bool no_chooser, const presentation::DevSwitches& switches) {
    const BoxGlyphs glyphs(presentation::text_or_null(switches.enhance.font), box_locale_is_utf8());
    const FirstRunBoxTexts texts = first_run_box_texts(text, glyphs, no_chooser);
    std::vector<SDL_MessageBoxButtonData> buttons(std::begin(kButtons), std::end(kButtons));
    // The buttons, title and message only borrow their characters from `texts`, which must outlive
    // every showing of the box. Labels are matched by position, so they have to keep the order of
    // `kButtons`.
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i].text = texts.labels[i].c_str();
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.window = nullptr;
    box.title = texts.title.c_str();
    box.message = texts.message.c_str();
    box.numbuttons = static_cast<int>(buttons.size());
    box.buttons = buttons.data();
    box.colorScheme = nullptr;
    for (;;) {
        // Closing the box without pressing a button makes SDL report -1, which the tests below
        // treat as quitting, like any other unknown id.
        int chosen = kQuit;
        if (SDL_ShowMessageBox(&box, &chosen) != 0) return Choice::NoBox;
        if (chosen == kLocate) return Choice::Locate;
        if (chosen != kGetGame) return Choice::Quit;
        SDL_OpenURL(kStorePage);
    }
}

// `QUORLIX_FIRSTRUN_DIR` stands in for the chooser; an empty value is no
// folder, as an empty chooser answer is.
ChosenFolder pick_folder(const presentation::StartupSwitches& switches) {
    // An unset switch falls through to the real chooser. A set but empty one reports a chooser
    // that was found and gave no folder, so the caller counts a miss instead of offering "Check
    // again".
    if (const presentation::OptionalText& dir = switches.firstrun_dir) {
        if (dir->empty()) return {true, std::nullopt};
        return {true, *dir};
    }
    return choose_folder();
}

// Said on the output as well, for runs where no box shows it.
void say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    // Piped output is usually buffered in blocks, and the next box may wait indefinitely, so the
    // line is pushed out now.
    std::fflush(stdout);
}

// Keeps the folder exactly as chosen: it is what the player will see in
// play.json, and what later runs resolve again.
std::string save_choice(const std::string& folder, const std::string& family, presentation::PanelSize panel,
                        const presentation::DevSwitches& switches) {
    const char* profile = style_profile_name(family, ask_preset(switches.startup));
    // Starting from the stored pairs keeps settings unrelated to this choice; a map holding only
    // the new keys would drop them on saving.
    ConfigMap map = load_config_file(switches.host);
    map["game_dir"] = folder;
    apply_profile(map, profile, panel);
    // The result is not passed on: after a failed save, which reports itself on standard error,
    // the folder still serves for this run.
    save_config_file(switches.host, map);
    return profile;
}

}  // namespace

// `problems` has to end in a line break, since the "\n" that follows it is what makes the blank
// line before the closing advice.
std::string first_dialog_text(const std::string& game_dir, const std::string& problems) {
    return "Quorlix needs your original Tuskarion (1991) game files \xE2\x80\x94\nthe engine ships no game "
           "content.\n\nNothing usable was found in:\n  " +
           prepare::shown_path(game_dir) + "\n" + problems +
           "\nA GOG copy of \"Tuskarion 1+2\" works out of the box; the\noriginal floppy-era DOS files work "
           "too.";
}

std::string incomplete_folder_text(const std::string& folder, const std::string& problems) {
    return "That folder does not hold a complete set:\n  " + prepare::shown_path(folder) + "\n" + problems +
           "\nSelect the folder that contains the game's data files.";
}

FirstRunBoxTexts first_run_box_texts(const std::string& text, const BoxGlyphs& glyphs, bool no_chooser) {
    // The loops here and in `ask_with_box` index one array by the size of the other, so a button
    // added to only one of them must not compile.
    static_assert(std::size(kButtons) == std::tuple_size_v<decltype(FirstRunBoxTexts::labels)>);
    FirstRunBoxTexts texts{glyphs.text("Quorlix \xE2\x80\x94 game files needed"), glyphs.text(text), {}};
    for (std::size_t i = 0; i < texts.labels.size(); ++i) texts.labels[i] = glyphs.text(kButtons[i].text);
    // Only the label changes. The button keeps the id `kLocate`, so pressing "Check again" comes
    // back as `Choice::Locate` and `first_run_dialog` tells the two apart by its own `no_chooser`.
    if (no_chooser) texts.labels[2] = kCheckAgain;
    return texts;
}

std::string no_chooser_text(const std::string& game_dir) {
    return "No folder chooser is installed (zenity or kdialog).\nCopy the game's data files into\n  " +
           prepare::shown_path(game_dir) +
           "\nand press \"Check again\". Or start Quorlix with --game-dir DIR,\nwhere DIR is the folder that "
           "holds them, or install one of the\nchoosers and press \"Check again\".";
}

std::string opening_box_text(const std::string& shown, const std::string& problems, bool no_chooser) {
    const std::string text = first_dialog_text(shown, problems);
    return no_chooser ? text + "\n\n" + no_chooser_text(shown) : text;
}

std::string shown_folder(const std::string& game_dir) {
    std::error_code ec;
    const fs::path shown = fs::absolute(game_dir, ec);
    // Normalising works on the text alone, without following links: from /srv/play, "../data"
    // becomes "/srv/data".
    return ec ? game_dir : shown.lexically_normal().string();
}

std::vector<std::string> files_needed_lines(const std::string& game_dir, const std::string& problems) {
    // The window asks its own font, once it has one, which characters it shows.
    const auto keep = [](std::string_view text) {
        // Accepting every character here leaves the font test to the window.
        return enhance::drawable_text(text, [](char32_t) { return true; });
    };
    std::vector<std::string> lines = {"Quorlix - game files needed", "",
                                      "Copy your own Tuskarion (1991) game files into:",
                                      keep(prepare::shown_path(shown_folder(game_dir))), ""};
    std::istringstream in(problems);
    for (std::string line; std::getline(in, line);) {
        // Blank lines are dropped so the problems stay one block; the empty first entry of the
        // tail then sets them off from the advice.
        if (!line.empty()) lines.push_back(keep(line));
    }
    for (const char* tail : {"", "GOG's \"Tuskarion 1+2\" works; so do the original DOS files.", "",
                             "Press any button to exit."}) {
        lines.emplace_back(tail);
    }
    return lines;
}

std::optional<std::string> first_run_dialog(const std::string& game_dir, const std::string& problems,
                                            std::string* preset, const std::string& family,
                                            presentation::PanelSize panel,
                                            const presentation::DevSwitches& switches) {
    // The folder as the player can find it, not as "." or a relative path.
    const std::string shown = shown_folder(game_dir);
    // Null means a player is answering through the box; otherwise no box is shown and each pass
    // reuses this same answer.
    const char* answer = presentation::text_or_null(switches.startup.firstrun_answer);
    // Misses are counted for players too, but only the scripted branch tests the count, so a
    // player may try as often as they like.
    int scripted_misses = 0;
    // A scripted folder stands in for the chooser; without either, the
    // first box already offers what can be done without one.
    bool no_chooser = !switches.startup.firstrun_dir.has_value() && !folder_chooser_installed();
    std::string text = opening_box_text(shown, problems, no_chooser);
    for (;;) {
        if (answer != nullptr) {
            if (std::string_view(answer) != "locate") return std::nullopt;
            // Tested before a try, so with a limit of 3 the passes at counts 0, 1 and 2 look for a
            // folder and the fourth gives up. Without it, an unchanging scripted folder would loop
            // forever.
            if (scripted_misses == kScriptedFolderTries) {
                std::fprintf(stderr, "first-run: no complete game folder after %d scripted tries\n",
                             kScriptedFolderTries);
                return std::nullopt;
            }
        } else {
            const Choice choice = ask_with_box(text, no_chooser, switches);
            if (choice == Choice::NoBox) {
                // This can also happen after earlier boxes were shown; the window still gets the
                // problems of the original game folder, not those of a folder picked since.
                presentation::show_files_needed(files_needed_lines(game_dir, problems), switches);
                return std::nullopt;
            }
            if (choice == Choice::Quit) return std::nullopt;
        }

        // "Check again": the player may have copied the files meanwhile.
        if (no_chooser && prepare::detect_game_files(shown).complete()) {
            // What was checked is the game folder as shown, so that same path is saved and
            // returned. When the check fails, control goes on to `pick_folder`, which looks for a
            // chooser again in case one was installed meanwhile.
            const std::string profile = save_choice(shown, family, panel, switches);
            if (preset != nullptr) *preset = profile;
            return shown;
        }
        const ChosenFolder chosen = pick_folder(switches.startup);
        // Renewed on every pass, because it decides both the third button's label and whether the
        // next pass checks the game folder first.
        no_chooser = !chosen.chooser_found;
        if (no_chooser) {
            text = no_chooser_text(shown);
            say(text);
            ++scripted_misses;
            continue;
        }
        const std::optional<std::string>& folder = chosen.folder;
        // A cancelled chooser leaves `text` alone, so the player returns to the message they had
        // before.
        if (!folder) {
            ++scripted_misses;
            continue;
        }
        // Checked before `save_choice`, so an incomplete folder never replaces the `game_dir`
        // already in play.json.
        const prepare::GameFiles files = prepare::detect_game_files(*folder);
        if (!files.complete()) {
            text = incomplete_folder_text(*folder, files.problems());
            say(text);
            ++scripted_misses;
            continue;
        }
        const std::string profile = save_choice(*folder, family, panel, switches);
        // `preset` may be null for a caller that does not need the look; it is written only on the
        // two successful ways out.
        if (preset != nullptr) *preset = profile;
        return folder;
    }
}

}  // namespace quorlix::app
