// Scripted menu input of a platform level or boss fight
// ("QUORLIX_MENU_SCRIPT"): one token per tick, before the tick's events.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorlix::presentation {

struct ReportFormService;

struct MenuScript {
    std::vector<std::string> tokens;
    std::size_t next = 0;
    int shot_count = 0;
    std::string shot_dir = ".";
    std::string pending_shot;  // the path the last "shot" token asked for
    bool quit = false;

    void load_from_env();
    bool has_tokens() const { return !tokens.empty(); }
};

// Runs at most one token; true when the caller is to stop.
bool drive_menu_script(MenuScript& script, ReportFormService* form);

}  // namespace quorlix::presentation
