// The desktop dialog offered when a GUI launch finds the game files
// incomplete: the player picks the game folder and a look.
#pragma once

#include <optional>
#include <string>

namespace quorlix::app {

// The chosen folder (already saved with the style into play.json), or none
// when the player cancelled; fills `preset` with the chosen profile name.
std::optional<std::string> first_run_dialog(const std::string& game_dir, const std::string& problems,
                                            std::string* preset, const std::string& family);

}  // namespace quorlix::app
