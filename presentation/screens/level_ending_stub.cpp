// Stand-in until the level endings and the score tally are built: a
// completed level ends at once.
#include "presentation/screens/level_screens.h"

namespace quorlix::presentation {

bool play_platform_ending(const PlatformEnding&, int, int) {
    return true;
}

}  // namespace quorlix::presentation
