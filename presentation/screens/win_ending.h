// The win ending: the FIN.MDI song, the picture COOL3.PC1 and the caveman of
// COOL2.MAT rising from the bottom edge to his place; then a wait for a key
// and, in the Enhanced look, a fade to black with the music. It draws straight
// on the game window through a streaming texture of its own: 320x200 in the
// Classic look, the HD scale with an upscaled picture and HD sprites in the
// Enhanced one. Developer switches: `QUORLIX_ENDING_SKIP` (the step at which
// the rise is cut short), `QUORLIX_ENDING_SHOT` (a file path) and
// `QUORLIX_ENDING_SHOT_FRAME` (the step, or fade frame, it saves).
// Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "enhance/hd_asset_cache.h"
#include "formats/cur.h"
#include "formats/mat.h"
#include "presentation/base/dev_switches.h"
#include "presentation/base/failure.h"
#include "presentation/render/dirty_frame.h"
#include "presentation/render/frame.h"
#include "presentation/render/window.h"
#include "presentation/screens/end_screen_io.h"
#include "presentation/screens/win_ending_rise.h"

namespace quorlix::presentation {

class SdlAudio;

// The ending's pictures.
struct WinEndingScene {
    FrameBuffer background;             // COOL3.PC1, 320x200
    formats::Sprite caveman;            // the first sprite of COOL2.MAT
    std::vector<formats::Rgb> palette;  // COOL3.PC1's, for the caveman
};

// The scene from FILESA.VGA, or the failure that says why not (a member
// missing, a picture not 320 wide, a sheet without sprites). The picture
// reader's errors reach the caller.
Result<WinEndingScene> load_win_ending_scene(const formats::CurArchive& vga);

// Draws the scene with the caveman at a height into the ending's texture.
class EndingCanvas {
public:
    // `texture`: streaming ABGR8888, 320 * scale by 200 * scale (may be null:
    // nothing is uploaded). Upscales the background once at scale 2 or more.
    // Every upscale counts in `stats`, which outlives the canvas.
    EndingCanvas(const WinEndingScene& scene, SDL_Texture* texture, int scale, std::string profile,
                 enhance::UpscaleStats& stats);

    // The caveman at game position (64, y); at HD scales only the rectangles
    // that changed are uploaded.
    void show(int y);

    // The picture last drawn, output pixels; opaque black before any `show`.
    std::span<const std::uint8_t> last_frame() const;

    SDL_Texture* texture() const { return texture_; }
    int scale() const { return scale_; }
    int width() const { return 320 * scale_; }
    int height() const { return 200 * scale_; }

private:
    const WinEndingScene& scene_;
    SDL_Texture* texture_;
    int scale_;
    std::string profile_;
    enhance::HdAssetCache cache_;
    enhance::Rgba hd_background_;
    DirtyFrame dirty_;
    FrameBuffer native_;
    std::vector<std::uint8_t> black_;
    bool drawn_ = false;
};

// The developer switches, read once per ending.
struct EndingSwitches {
    int skip_step = -1;               // none below 0
    OptionalText shot_path;
    int shot_step = 0;
    bool no_vsync = false;       // QUORLIX_NO_VSYNC
    bool subframes_set = false;  // QUORLIX_SMOOTH_SUBFRAMES is set

    static EndingSwitches from(const DevSwitches& switches);
    // Whether the rise saves its screenshot: a path and no skip step.
    bool rise_shot() const { return shot_path && skip_step < 0; }
};

// How an ending went for the caller.
struct EndingOutcome {
    bool shot = false;    // the screenshot was saved
    bool closed = false;  // the window was closed
};

// The pacing of the rise: vsync sub-frames when smooth motion is on and the
// renderer accepts vsync (switching it on; never in an unthrottled run), else
// timer sub-frames; one frame a step without smooth motion.
RisePacing choose_rise_pacing(RenderServices& services, SDL_Renderer* renderer, bool smooth,
                              bool no_vsync_switch, bool unthrottled);

// Plays the rise on the window; fills `outcome` as frames close the window or
// take the screenshot.
RiseStep rise_caveman(EndingCanvas& canvas, ScaledWindow& window, RenderServices& services, bool smooth,
                      EndingOutcome& outcome, const EndingSwitches& switches, const ScreenPacing& clock = {});

// The whole ending; the music is faded out at its end. `quit` is set when the
// program is to end: the screenshot was saved or the window was closed.
// `audio` may be null. Errors of the archive and picture readers reach the
// caller.
void show_win_ending(const std::string& game_dir, SdlAudio* audio, ScaledWindow& window,
                     RenderServices& services, int scale, const std::string& hd_profile, bool smooth,
                     bool enhanced, bool& quit, const DevSwitches& switches, const ScreenPacing& clock = {});

}  // namespace quorlix::presentation
