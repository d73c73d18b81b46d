// Scripted menu input of a platform level or boss fight: the tokens of
// "QUORLIX_MENU_SCRIPT" played one per tick, before the tick's events, with
// what only levels and fights do besides the title: typing into the
// bug-report form's note and the note editor's Shift+Tab and Ctrl+Return.
// Each level and fight plays the script from its first token. Main thread
// only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorlix::presentation {

struct ReportFormService;

// At most this many bytes of a "type:" token reach the note editor at once.
inline constexpr std::size_t kScriptTypeBytes = 31;

struct MenuScript {
    std::vector<std::string> tokens;
    std::size_t next = 0;
    int shot_count = 0;
    std::string shot_dir = ".";
    std::string pending_shot;  // the path the last "shot" token asked for
    bool quit = false;

    // Replaces the tokens with the script's and takes the shot folder when
    // one is set; the counters are left alone (a fresh script loads once).
    void load_from_env();
    bool has_tokens() const { return !tokens.empty(); }
};

// The text a "type:" token types: from its sixth character on, "_" as a
// blank, cut to `kScriptTypeBytes` bytes without splitting a UTF-8 character.
std::string script_type_text(const std::string& token);

// Runs at most one token; true (with `quit` set) when the caller is to stop:
// a "quit" token, or a script that has run out.
bool drive_menu_script(MenuScript& script, ReportFormService* form);

}  // namespace quorlix::presentation
