// Stand-in until the game-over screen is built: nothing is shown.
#include "presentation/screens/end_screens.h"

namespace quorlix::presentation {

void show_game_over_screen(const std::string&, SdlAudio*, ScaledWindow&, int, const std::string&) {}

}  // namespace quorlix::presentation
