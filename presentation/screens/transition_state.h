// What a screen change hands to the transition that shows it, what the level
// loop lends every transition, and the shell each transition player runs
// in: the level's drawing means, whether the window closed, and the frame
// loop's pacing. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "core/state.h"
#include "enhance/hd_asset_cache.h"
#include "presentation/base/dev_switches.h"
#include "presentation/input/replay.h"
#include "presentation/render/frame.h"
#include "presentation/render/level_render_assets.h"
#include "presentation/render/render_services.h"
#include "presentation/screens/transition_rules.h"

namespace quorlix::presentation {

// The pending transition of a level view: set by the screen change, played
// and reset by `play_screen_transition` within the same tick.
struct TransitionState {
    FrameBuffer frame;  // the outgoing picture at the level frame's size (no pixels between transitions)
    TransitionKind kind = TransitionKind::none;
    char dir = 'R';
    // The outgoing picture as native widescreen canvases, filled only while
    // the widescreen presenter is active (none is, in the 320-wide path).
    std::vector<std::uint8_t> wide;
    bool use_wide = false;
    bool panorama = false;
    std::vector<std::uint8_t> slide_wide;
    bool slide_wide_ready = false;
    // The secret exit's arc: the player's x in the room, and where he arrives.
    int slide_x0 = 0;
    int slide_x1 = 0;
    int slide_y1 = 0;
};

// A transition state for a level frame of the given size. The outgoing frame
// holds no pixels until a screen change draws it: at x6 it is some 9 MB that
// the first frame of a level need not fill.
TransitionState make_transition_state(int width, int height);

// Frees the outgoing pictures once their transition has played; the next
// screen change draws them anew.
void release_transition_buffers(TransitionState& ts);

// What the level loop lends each transition: its pacing and options.
struct TransitionEnv {
    std::uint32_t tick_ms = 55;
    bool smooth = false;       // the options ask for smooth transitions
    bool unthrottled = false;  // the run waits for nothing
};

// What a transition asks of the level it plays over: the frame presenter's
// present, drawing targets, and the level's other surface screens. The game's
// is made over the level and its frame presenter (transition_player.cpp);
// tests record the frames.
class TransitionHost {
public:
    virtual ~TransitionHost() = default;
    // Shows one finished frame (with the enhanced HUD layout, at once).
    virtual void present(FrameBuffer& frame) = 0;
    // A drawing target over a frame: HD when the surface is and the frame is
    // 320 x scale wide, else native.
    virtual RenderTarget target(FrameBuffer& frame) = 0;
    // Another surface screen at 320x200 into `out`: its assets kept in
    // `keep` (or none), extra tiles (or none), the stored entities as left,
    // the monsters at their posts.
    virtual void compose_static(int screen, FrameBuffer& out, LevelRenderAssets* keep,
                                const std::vector<LevelRenderAssets::TileDraw>* extra, bool live_entities,
                                bool post_monsters) = 0;
    // A surface screen's native wide static background (backdrop or none).
    virtual void compose_wide_native(int screen, int margin, const FrameBuffer* backdrop,
                                     std::vector<std::uint8_t>& out) = 0;
    // A surface screen's render assets and a preview state for it.
    virtual void build_assets(int screen, LevelRenderAssets& assets, core::SystemsState& state) = 0;
};

// The plain values of one transition: the loop's pacing, the surface's
// scale and developer switches, the level's screen count and where the
// secret exit's arc runs.
struct TransitionValues {
    TransitionEnv env;
    int scale = 1;
    int screen_count = 0;
    int slide_x0 = 0;
    int slide_x1 = 0;
    int slide_y1 = 0;
    OptionalText dump_folder;  // QUORLIX_DUMP_TRANSITION
    bool ws_debug = false;     // QUORLIX_WS_DEBUG
};

// What a transition draws over its pictures: the state shown and the
// level's assets.
struct TransitionScene {
    const core::SystemsState& state;
    const LevelRenderAssets& assets;
};

// The means of one transition over the level: the host it plays through,
// the window polled after every frame (none when headless), the HD sprites,
// the session's dump numbering and the draw log (or none). It keeps the
// frame pacing and whether the window was asked to close.
class TransitionShell {
public:
    TransitionShell(TransitionHost& host, SDL_Window* window, enhance::HdAssetCache& cache,
                    const std::string& hd_profile, DumpNumbers& dumps, StreamedOutput* draw_log,
                    const TransitionValues& values);

    TransitionHost& host() const { return host_; }
    const TransitionValues& values() const { return values_; }
    const TransitionEnv& env() const { return values_.env; }
    enhance::HdAssetCache& cache() const { return cache_; }
    const std::string& hd_profile() const { return hd_profile_; }
    StreamedOutput* draw_log() const { return draw_log_; }
    // The window was asked to close: the transition ends early.
    bool window_closed() const { return window_closed_; }

    // Dumps a frame under the dump folder (when one is set), numbered by the
    // session's `counter`; see `dump_frame`.
    void dump(const char* name, int kind, int DumpNumbers::*counter, const std::uint8_t* pixels, int width,
              int height);

    // After a presented frame: sleeps what is left of the frame delay
    // (unless unthrottled), then reads the window's events. False, with
    // `window_closed` set, when the window is to close.
    bool pace_and_poll();

private:
    TransitionHost& host_;
    SDL_Window* window_;
    enhance::HdAssetCache& cache_;
    const std::string& hd_profile_;
    DumpNumbers& dumps_;
    StreamedOutput* draw_log_;
    TransitionValues values_;
    std::uint32_t last_present_ms_ = 0;  // millisecond tick of the last paced frame; 0 none yet
    bool window_closed_ = false;
};

// Developer dump of a transition frame under `QUORLIX_DUMP_TRANSITION` (a
// folder): "<folder>/<name>_k<kind>_<nnnn>.bmp", or "<name>_<nnnn>.bmp" for
// a negative kind, numbered by `dumps`' `counter`, which it advances; a
// frame that cannot be written is said through `dumps`.
void dump_frame(const OptionalText& folder, const char* name, int kind, DumpNumbers& dumps,
                int DumpNumbers::*counter, const std::uint8_t* pixels, int width, int height);

// The part of a `width` x `height` frame that a `src_width` x `src_height`
// picture pasted at (x, y) covers, clipped; empty when x0 >= x1 or y0 >= y1.
struct PastedRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool operator==(const PastedRect&) const = default;
};
PastedRect pasted_rect(int width, int height, int src_width, int src_height, int x, int y);

// Fills every pixel of the RGBA frame outside the two rectangles with opaque
// black: a slide's frame is the two pictures pasted over black, and the
// pictures cover most of it.
void fill_black_around(std::span<std::uint8_t> pixels, int width, int height, const PastedRect& a,
                       const PastedRect& b);

// The dump file name (exposed for tests).
std::string transition_dump_name(const std::string& folder, const char* name, int kind, int number);

}  // namespace quorlix::presentation
