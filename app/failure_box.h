// A failure that ends the program, shown in a message box as well when the
// program was started from a desktop, where nobody reads standard error.
#pragma once

#include <string>

#include "app/box_glyphs.h"

namespace quorlix::app {

// The box's message: the lines said on standard error, and for a value
// refused in play.json (`config_key` not empty) which file (`config_file`)
// and key to fix, as `glyphs` shows them.
std::string failure_box_text(const std::string& said, const std::string& config_key,
                             const std::string& config_file, const BoxGlyphs& glyphs);

// Shows the box and waits for the player to close it; nothing when no box
// can be shown (standard error already has the message).
void show_failure_box(const std::string& text);

}  // namespace quorlix::app
