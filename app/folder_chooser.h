// The desktop's folder chooser, run as a program of its own: zenity, else
// kdialog, whichever is found on the PATH first. Each is started directly
// with its arguments as a list, never through a shell, and what it prints is
// read as a path, so no folder name can change what runs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorlix::app {

// What one run of a command gave.
struct CommandOutput {
    bool started = false;  // the program was found and started
    int status = -1;       // its exit status; -1 when it did not exit normally
    std::string line;      // the first line of its standard output, line feed kept, at most 4095 bytes
};

// Starts argv[0] (looked up on the PATH) with the other entries as its
// arguments, its error output discarded, and waits for it, reading its whole
// standard output meanwhile.
CommandOutput run_command(std::span<const std::string> argv);

// The chooser's answer: the line without its trailing carriage returns and
// line feeds; nothing for a failed or empty answer.
std::optional<std::string> chooser_answer(const CommandOutput& output);

// The chooser commands tried in order.
const std::vector<std::vector<std::string>>& folder_chooser_commands();

// Whether `name` is an executable file in a folder of the colon-separated
// list, as a spawn would find it.
bool program_on_path(const std::string& name, std::string_view path_list);
// Whether one of the chooser commands is on this process's PATH, so that
// "Locate" can run one.
bool folder_chooser_installed();

// What the chooser gave: the folder the player picked, or nothing when they
// cancelled or no chooser could be started. The first chooser that starts
// decides.
struct ChosenFolder {
    bool chooser_found = false;
    std::optional<std::string> folder;
};
ChosenFolder choose_folder();

}  // namespace quorlix::app
