// Stand-in until the win ending is built: nothing is shown.
#include "presentation/screens/end_screens.h"

namespace quorlix::presentation {

void show_win_ending(const std::string&, SdlAudio*, ScaledWindow&, int, const std::string&, bool, bool,
                     bool&) {}

}  // namespace quorlix::presentation
