// The desktop dialog offered when a GUI launch finds the game files
// incomplete: the player picks the game folder and a look.
//
// Scripted runs answer it from the environment: `QUORLIX_FIRSTRUN_ANSWER`
// ("locate" picks a folder, anything else quits), `QUORLIX_FIRSTRUN_DIR` (the
// folder, in place of the chooser) and `QUORLIX_FIRSTRUN_PRESET` (the look).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/box_glyphs.h"
#include "presentation/base/dev_switches.h"
#include "presentation/base/profiles.h"

namespace quorlix::app {

// A scripted answer gives up after this many folders that were missing or
// incomplete, where a player would press Quit.
inline constexpr int kScriptedFolderTries = 3;

// The chosen folder (already saved with the style into play.json), or none
// when the player cancelled; fills `preset` with the chosen profile name.
// The style's "auto" pins follow the panel.
std::optional<std::string> first_run_dialog(const std::string& game_dir, const std::string& problems,
                                            std::string* preset, const std::string& family,
                                            presentation::PanelSize panel,
                                            const presentation::DevSwitches& switches);

// The message of the first box, and of the box after a folder that still
// lacks files (`problems` lines end in line breaks).
std::string first_dialog_text(const std::string& game_dir, const std::string& problems);
std::string incomplete_folder_text(const std::string& folder, const std::string& problems);
// The message of the box after "Locate" found no folder chooser to run, for
// the game folder as shown.
std::string no_chooser_text(const std::string& game_dir);

// The message of the first box: `first_dialog_text`, followed by
// `no_chooser_text` when no folder chooser is installed (its third button
// then checks again).
std::string opening_box_text(const std::string& shown, const std::string& problems, bool no_chooser);

// The game folder as the dialog shows it: made absolute and lexically
// normalised, or as given when it cannot be made absolute.
std::string shown_folder(const std::string& game_dir);

// What the three-button box shows for a dialog text: its title, message and
// button labels (Quit, store, Locate) as `glyphs` shows them. Without a
// folder chooser, the third button is "Check again".
struct FirstRunBoxTexts {
    std::string title;
    std::string message;
    std::array<std::string, 3> labels;
};
FirstRunBoxTexts first_run_box_texts(const std::string& text, const BoxGlyphs& glyphs,
                                     bool no_chooser = false);

// The fallback window's lines, top to bottom (the first is the title): the
// game folder and the problems with every character kept but the dashes and
// the ellipsis (`drawable_text`); the window puts a '?' for each character
// its font cannot show.
std::vector<std::string> files_needed_lines(const std::string& game_dir, const std::string& problems);

}  // namespace quorlix::app
