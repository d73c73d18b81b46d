// The last step on the game path: ask for the look once if none was chosen,
// build the game options and hand over to the game session.
#pragma once

#include <exception>
#include <string>

#include "app/settings.h"
#include "presentation/base/dev_switches.h"

namespace quorlix::app {

// The exit status of the run.
int play_command(const CliArgs& args, PlaySettings& settings, const presentation::DevSwitches& switches);

// What the player is told when the game ends on an exception: a game file
// that failed to read is named with the advice to copy it again; anything
// else is said as it is, without that advice.
std::string play_failure_text(const std::string& game_dir, const std::exception& e);

// The Classic/Enhanced question: "hd", "dos", or empty when it could not be
// asked. QUORLIX_FIRSTRUN_PRESET answers it without a box.
std::string ask_preset(const presentation::StartupSwitches& switches);

// The built-in profile a style answer stands for in the family: its enhanced
// or classic member, else the desktop one, else the first profile.
const char* style_profile_name(const std::string& family, const std::string& preset);

// The GUI-launch rule: the switches first, then whether a terminal started us.
bool launched_from_gui(const presentation::StartupSwitches& switches);

}  // namespace quorlix::app
