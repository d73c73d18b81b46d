// Start-up: from the command line and the saved configuration to exactly one
// run mode (a tool, the "files found" report, or the game).
#pragma once

#include <string>

#include "app/settings.h"
#include "presentation/base/profiles.h"

namespace quorlix::app {

// The process exit status for these arguments.
int run(int argc, const char* const* argv);

// `run` behind the last-resort handler: an escaping exception becomes one
// "quorlix: " line and status 1.
int main_entry(int argc, const char* const* argv);

// The line said before the missing-files report when the game folder does
// not exist or is no folder; empty otherwise (also when it cannot be asked).
std::string game_dir_line(const std::string& dir);

// The whole help text on standard output.
void print_usage();

// True when --profile or --default-profile names a handheld profile.
bool detect_panel(const CliArgs& args);

// QUORLIX_PANEL as "WxH" (lower-case x); {0, 0} unless both halves are whole
// numbers.
presentation::PanelSize parse_panel(const char* text);

// "display: panel WxH (Enhanced auto: xS, aspect)\n".
std::string panel_line(presentation::PanelSize panel);

}  // namespace quorlix::app
