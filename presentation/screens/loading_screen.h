// The "Please Wait" screen shown before a level starts: 19 frames fading in,
// 9 held, 19 fading out.
#pragma once

#include <string>

#include "presentation/screens/text_screen.h"

namespace quorlix::presentation {

// The second line for a level number.
std::string loading_line(int level);

// True when every frame was presented; false as soon as a present returned
// false (the window is to close, or the frame dump finished).
bool show_loading_screen(int level, const TextPage& page);

}  // namespace quorlix::presentation
