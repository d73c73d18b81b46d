// Stand-in until the loading screen is built: the level starts at once.
#include "presentation/screens/level_screens.h"

namespace quorlix::presentation {

bool show_loading_screen(const LoadingScreen&) {
    return true;
}

}  // namespace quorlix::presentation
