// The command line: 52 long flags in six groups, parsed by exact name into
// the run options and the file-backed settings (marking each key it sets).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace quorlix::app {

struct ParseOutcome {
    bool exit_now = false;
    int status = 0;  // 2 after an error; 0 for help and version
    bool help = false;
    bool version = false;
};

// Sections of the help text, in print order.
enum FlagGroup : int { kGeneral = 0, kDisplay, kAudio, kEnhanced, kConfig, kDev, kFlagGroupCount };

struct Flag {
    const char* name;   // matched byte for byte
    const char* alias;  // "-h", "-f" or nullptr
    int group;          // a FlagGroup
    const char* help;   // the flag's whole lines of the help text, or nullptr
    bool takes_value;
    // Given the flag's long name and the following argument (nullptr at the
    // end of the line): how many following arguments it consumed, or a
    // negative number after printing its own message.
    std::function<int(const char* name, const char* value)> handler;
};

// The table with handlers bound to the three objects.
std::vector<Flag> flag_table(CliArgs& args, PlaySettings& settings, std::string& sound_card_word);

ParseOutcome parse_args(int argc, const char* const* argv, CliArgs& args, PlaySettings& settings);

// The option section of the help text.
std::string flag_usage();

// A whole number for `flag`; prints the flag's message and leaves `out` alone
// when the text is not one.
bool num(const char* flag, const char* text, int& out);

}  // namespace quorlix::app
