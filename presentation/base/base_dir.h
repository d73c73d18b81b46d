// The program's resource folder: where the fonts folder is looked for by the
// level surface, the title menu and the first-run dialog.
#pragma once

#include <string>

namespace quorlix::presentation {

// The folder SDL reports for the program without its trailing "/" and "\"
// (removed one by one while more than one character is left); "." when SDL
// gives no path or an empty one.
std::string sdl_base_dir();

// The same rule over a given base path (null or empty gives ".").
std::string trim_base_path(const char* path);

}  // namespace quorlix::presentation
