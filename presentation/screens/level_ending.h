// The end of a level: a completed platform level fades its last frame to
// black, switches to the bonus tune and runs the score tally as a text
// screen; after a boss fight the tally runs alone (the fight has its own
// fade). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/mat.h"
#include "presentation/render/frame.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/screen_presenter.h"
#include "presentation/screens/text_screen.h"
#include "systems/score_tally.h"

namespace quorlix::presentation {

class SdlAudio;

// Where the tally's text screen is drawn and heard.
// bundle: references a level's end lends for one call; the audio is none in a run without sound
struct LevelTally {
    ScreenPresenter& screen;
    const TextScreenDeps& text_deps;
    const std::vector<formats::Sprite>& font;
    const std::vector<formats::Rgb>& palette;
    const PresentFn& present;  // the classic present of the text page (and of the fade)
    const std::string& game_dir;
    SdlAudio* audio = nullptr;  // may be none
    bool hd = false;            // run the text screen in HD
    bool sfx = false;
    OptionalText dump_folder;  // the "QUORLIX_DUMP_TALLY" switch
};

// Fades `last_frame` to black, then the bonus tune and `tally` counted on
// the tally's screen. False when the player quits during the fade or the
// tally, or when the level-fade dump (`fade_dump`, the
// "QUORLIX_DUMP_LEVEL_FADE" switch) was asked for; else the tally's result.
// `tally` is counted only when the fade ran to its end. The dumped pictures
// are numbered on through `dumps` (the session's numbering).
bool play_platform_ending(const LevelTally& screen, const FrameBuffer& last_frame,
                          const OptionalText& fade_dump, DumpNumbers& dumps, systems::ScoreTally& tally);

// The bonus tune (when the audio plays music) and `tally` counted as a text
// screen.
bool play_level_tally(const LevelTally& screen, systems::ScoreTally& tally);

// Into `folder` (the "QUORLIX_DUMP_LEVEL_FADE" switch; nothing when unset):
// the picture as "levelfade_%04d.png", numbered by `dumps.level_fade`, which
// it advances; a picture that cannot be written is said through `dumps`.
void dump_level_fade(const OptionalText& folder, DumpNumbers& dumps, const std::uint8_t* pixels, int width,
                     int height);

}  // namespace quorlix::presentation
