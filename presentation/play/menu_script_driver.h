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

#include "presentation/base/dev_switches.h"
#include "presentation/ui/menu_script.h"

namespace quorlix::presentation {

struct ReportFormService;

// At most this many bytes of a "type:" token reach the note editor at once.
inline constexpr std::size_t kScriptTypeBytes = 31;

// The text a "type:" token types: from its sixth character on, "_" as a
// blank, cut to `kScriptTypeBytes` bytes without splitting a UTF-8 character.
std::string script_type_text(const std::string& token);

// Runs at most one token; true (with `quit` set) when the caller is to stop:
// a "quit" token, or a script that has run out.
bool drive_menu_script(MenuScript& script, gamepad::Gamepad& pad, ReportFormService* form);

}  // namespace quorlix::presentation
