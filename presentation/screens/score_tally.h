// The score tally after a level: LEVEL n, "COMPLETED!", the bonus counting
// down into the score, the lives counted, a sound and a pause. Confirm or
// back ends the count or the pause early; closing the window ends the tally
// with false. Main thread only.
#pragma once

#include <SDL.h>

#include "presentation/screens/text_screen.h"
#include "systems/score_tally.h"

namespace quorlix::presentation {

class SdlAudio;

// What the tally makes of the pending events of one frame.
enum class TallyInput { none, quit, skip };

// Reads the pending events in order: a quit request ends the tally; Alt with
// Return or keypad Enter is put back for the presenter's own fullscreen
// toggle and ends the reading; a key of the confirm or back action skips.
TallyInput read_tally_events();

// Begins `tally` (an odd level's life), then shows it counting one step a
// picture; the count stays where it was when the tally ends early. True when
// it ran to its end or was skipped; false when the program is to quit or a
// present failed. The tally's sound effect plays on `audio` (none: a run
// without sound) with `sfx`.
bool show_score_tally(systems::ScoreTally& tally, const TextPage& page, SdlAudio* audio = nullptr,
                      bool sfx = false);

inline constexpr int kTallyHoldFrames = 72;

}  // namespace quorlix::presentation
