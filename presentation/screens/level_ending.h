// The end of a level: a completed platform level fades its last frame to
// black, switches to the bonus tune and runs the score tally as a text
// screen; after a boss fight the tally runs alone (the fight has its own
// fade). Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/level/loaded.h"
#include "presentation/render/screen_presenter.h"
#include "presentation/screens/text_screen.h"

namespace quorlix::presentation {

class SdlAudio;

struct LevelTally {
    ScreenPresenter* screen = nullptr;
    const TextScreenDeps* text_deps = nullptr;
    bool hd = false;  // run the text screen in HD
    int* lives = nullptr;
    std::int64_t* score = nullptr;
    int level = 0;  // shown, and odd levels earn a life
    const std::vector<formats::Sprite>* font = nullptr;
    const std::vector<formats::Rgb>* palette = nullptr;
    const PresentFn* present = nullptr;  // the classic present of the text page
    SdlAudio* audio = nullptr;
    const std::string* game_dir = nullptr;
    bool sfx = false;
    OptionalText dump_folder;  // the "QUORLIX_DUMP_TALLY" switch
};

struct PlatformEnding {
    Loaded* loaded = nullptr;
    SDL_Window* window = nullptr;
    FrameBuffer* frame = nullptr;  // the level view's last frame
    ScreenPresenter* screen = nullptr;
    const TextScreenDeps* text_deps = nullptr;
    const PresentFn* present = nullptr;  // the view's screen present
    SdlAudio* audio = nullptr;
    const std::string* game_dir = nullptr;
    bool sfx = false;
    int frame_ms = 55;
    bool hd = false;
    int level = 0;
    OptionalText fade_dump;   // the "QUORLIX_DUMP_LEVEL_FADE" switch
    DumpNumbers* dumps = nullptr;  // the session's numbering; none numbers this fade from 0
    OptionalText tally_dump;  // the "QUORLIX_DUMP_TALLY" switch
};

// Fade, bonus tune, tally. False when the player quits during the fade or the
// tally, or when the level-fade dump was asked for; else the tally's result.
// (x, y) is where the last frame shows the player.
bool play_platform_ending(const PlatformEnding& ending, int x, int y);

// The bonus tune (when the audio plays music) and the tally as a text screen.
bool play_level_tally(const LevelTally& tally);

// Into `folder` (the "QUORLIX_DUMP_LEVEL_FADE" switch; nothing when unset):
// the picture as "levelfade_%04d.png", numbered by `number`, which it advances.
void dump_level_fade(const OptionalText& folder, int& number, const std::uint8_t* pixels, int width,
                     int height);

}  // namespace quorlix::presentation
