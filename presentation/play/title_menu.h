// The title of a game: the intro (the publisher's logo, the title music and
// two title pictures), the picture that waits for the fire key, then the
// main menu drawn over that picture, one frame every 55 ms. The menu ends
// with a start level (Start Game), a loaded quicksave with its level
// (Continue), or the wish to quit, handed back as a `TitleChoice`.
//
// Its options screens stage and apply settings as in a level; an Apply
// rebuilds the window, renderer and audio in place through the session's
// pipeline, after which the title remakes its picture texture and vector
// font at the new scale and restarts its music on a reopened device.
//
// Test runs follow "QUORLIX_MENU_SCRIPT" (screenshots into
// "QUORLIX_MENU_SCRIPT_DIR"); "QUORLIX_MAINMENU_SHOT" saves one picture of
// the menu and quits. Main thread only.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/cur.h"
#include "formats/mat.h"
#include "formats/pc1.h"
#include "presentation/base/game_options.h"
#include "presentation/input/fire_press.h"
#include "presentation/level/save_state.h"
#include "presentation/render/frame.h"
#include "presentation/screens/fade.h"
#include "presentation/ui/session_link.h"

namespace quorlix::presentation {

struct InputDevices;

// How the title ends: nothing chosen (the game starts at level 1), a start
// level from Start Game, or Continue's quicksave with its level; or the
// wish to quit.
struct TitleChoice {
    int start_level = 0;  // 0, or a level above 1 for Start Game, or the save's level
    std::optional<SaveState> save;
    bool quit = false;
};

// Runs the intro and the main menu with the game session's pipeline and its
// working options (`options`, which applied settings change); `base` holds
// the start-up options (game folder, quicksave path). `hd` and `scale` are
// the session's look, changed only by a pipeline rebuild. Unreadable
// archives (`prepare::GameFileError`) and malformed pictures
// (`formats::Pc1Error`) leave as those exceptions, with the title's texture
// and music released.
TitleChoice run_title_menu(SessionLink& pipe, InputDevices& input, GameOptions& options,
                           const GameOptions& base, const bool& hd, const int& scale);

// What the intro and the menu present through: a streaming texture of the
// picture at the HD scale, owned (destroyed on every way out).
// bundle: owns its texture, made and remade at the HD scale
struct TitlePresenter {
    // Everything handed in belongs to the game session and outlives the title.
    TitlePresenter(SessionLink& pipe_in, InputDevices& input_in, GameOptions& options_in, const bool& hd_in,
                   const int& scale_in)
        : pipe(pipe_in), input(input_in), options(options_in), hd(hd_in), scale(scale_in) {}
    ~TitlePresenter();
    TitlePresenter(const TitlePresenter&) = delete;
    TitlePresenter& operator=(const TitlePresenter&) = delete;

    SessionLink& pipe;
    InputDevices& input;
    GameOptions& options;  // the session's working options
    const bool& hd;
    const int& scale;
    SDL_Texture* texture = nullptr;
    bool skipped = false;  // the back action was pressed during the intro
    // The window was closed or a rebuild failed: the title ends and the game with it.
    bool quit = false;
    // Fire presses seen by the intro's event reads and not yet looked at.
    PressLatch fire;

    // (Re)creates the texture at the current HD scale; false when SDL could not.
    bool create_texture();
    void destroy_texture();
    // The intro's present callback: events, the picture, a 55 ms wait;
    // false when the intro is to end (back pressed, window closed).
    bool present_intro(const FrameBuffer& frame);
    // The intro's look at the fire keys after a frame: a press since the
    // last look (a tap shorter than a frame included) or a key held now.
    bool fire_pressed();
};

// The title's own run of the test script.
struct TitleScript {
    std::vector<std::string> tokens;
    std::size_t next = 0;
    int shot_count = 0;
    std::string shot_dir = ".";

    static TitleScript from(const PlaySwitches& switches);
};

// A fire key or button is held (attack, confirm without Alt, the pad's
// confirm or jump buttons).
bool fire_held(const InputDevices& input);

// The logo, the music, the two title pictures and the fire-wait picture;
// an automated run hears the music and sees none of the pictures. A fire
// press ends a picture's hold, also one made during a fade or between
// two frames.
void play_intro(TitlePresenter& presenter, const formats::CurArchive& vga, SdlAudio* audio,
                const std::vector<std::uint8_t>* music, bool automated);

// The fire-wait picture through `present`: its fade-in, then, while a fire
// key held from before it is still down, one frame at a time, then frames
// until a fire press. Presses count from its first frame on; `going` ends
// the wait early (quit or skip).
void wait_for_fire(TitlePresenter& presenter, const formats::Pc1Image& picture, const PresentFn& present,
                   const std::function<bool()>& going);

// The menu's pictures, loaded once after the intro.
struct MenuArt {
    FrameBuffer background;                // BULLE.PC1 as RGBA
    std::vector<formats::Sprite> font;     // CHARSET1.MAT
    std::vector<formats::Sprite> sprites;  // L1SPR.MAT; sprite 33 is the cursor
    std::vector<formats::Rgb> palette;     // FOND1.PC1's, the cursor's colours
};

}  // namespace quorlix::presentation
