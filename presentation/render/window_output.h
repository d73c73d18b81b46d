// The cpu path's own output: a level texture stretched by the program
// straight into the window's surface (the surface SDL's software renderer
// draws into too) and sent to the window as the rectangles that changed
// instead of the whole surface. Between presents the surface holds the
// stretched picture with the text overlay blended over some rectangles;
// those are stretched again before the next picture, so the overlay is always
// blended over clean pixels. Whatever may have drawn into the surface or
// lost the window's content since this output's last present (a present of
// anyone else, a new or resized surface, an exposed, shown or restored
// window) makes the next picture whole. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "presentation/render/frame.h"
#include "presentation/render/output_stretch.h"
#include "presentation/render/present_output.h"
#include "presentation/render/present_pacing.h"
#include "presentation/render/text_overlay.h"

namespace quorlix::presentation {

// How the renderer copies `shown` onto its output, when that copy is one
// nearest-neighbour stretch `plan_stretch` reproduces: a 32-bit texture, laid
// out under the renderer's logical size at the plan's scale. `format` is the
// texture's pixel format.
struct RendererCopy {
    StretchPlan plan;
    Uint32 format = 0;
};
std::optional<RendererCopy> renderer_copy(SDL_Renderer* renderer, SDL_Texture* shown);

// bundle: `surface_` and `shows_` are identities of what was last written, none before the first
class WindowOutput {
public:
    WindowOutput(PresentOutput& presents, SDL_Window* window, SDL_Renderer* renderer);
    ~WindowOutput();
    WindowOutput(const WindowOutput&) = delete;
    WindowOutput& operator=(const WindowOutput&) = delete;

    // Stretches into the window surface what changed of `shown` (the texture
    // rectangles `unshown`, or all of it with `unshown_whole`) and the output
    // rectangles the overlay was blended over (`blended`, emptied). False when the path does not apply (no
    // surface, a surface or texture format other than the texture's own 32
    // bits, a renderer whose layout differs from the plan): the caller then
    // shows the texture through the renderer and `holds_frame` stays false.
    bool show(SDL_Texture* shown, std::span<const DirtyRect> unshown, bool unshown_whole,
              std::vector<DirtyRect>& blended);

    // `show` of a picture that is not in `shown`: the RGBA bytes an upload
    // would put there (its size), with the rows from `patch.first_row` to
    // `patch_end` taken from `patch` (none without pixels). The whole
    // picture is written; `shown` is left behind it, so the next `show` of
    // it is whole.
    bool show_rgba(SDL_Texture* shown, RgbaRows picture, RgbaRows patch, int patch_end,
                   std::vector<DirtyRect>& blended);

    // The picture of the frame being drawn went through `show`.
    bool holds_frame() const { return frame_; }

    // Sends the frame: what `show` wrote that the window does not hold yet
    // and the overlay's rectangles when they changed. `overlay` are the
    // rectangles the text overlay blended this frame (`add_rects`);
    // `overlay_changed` says whether it was uploaded again since the last present.
    void present(std::span<const DirtyRect> overlay, bool overlay_changed);

    // The next picture is stretched and sent whole.
    void invalidate() { whole_ = true; }
    // With dirty verification: after each present, a mirror that receives
    // only what was sent (what the window holds) is compared with the
    // surface; the first few stale pixels and, at the end, the count of
    // presents that left one are reported.
    bool verify = false;

    // What the last present sent: all of the surface, or these rectangles.
    bool sent_whole() const { return sent_whole_; }
    const std::vector<SDL_Rect>& sent() const { return sent_; }

    // The frame being drawn is not this output's (it was drawn through the
    // renderer).
    void drop_frame() { frame_ = false; }

    // Presents wait for the simulated refresh (the renderer's vsync was
    // switched on) or not.
    void set_refresh_wait(bool on);

private:
    static int watch(void* self, SDL_Event* event);
    void add(const DirtyRect& rect);

    PresentOutput& presents_;  // the session's, whose count says who else presented
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Uint32 window_id_ = 0;
    bool whole_ = true;   // the next picture is written and sent whole
    bool frame_ = false;  // this frame's picture went through `show`
    bool send_whole_ = false;
    SDL_Surface* surface_ = nullptr;      // the surface last written
    const SDL_Texture* shows_ = nullptr;  // the texture last stretched
    StretchPlan plan_;
    std::uint64_t presents_seen_ = 0;   // `presents_`' count after this output's last present
    std::vector<DirtyRect> overlay_;   // blended over the surface at the last present
    std::vector<DirtyRect> written_;   // written since the last present, not sent yet
    std::vector<DirtyRect> restored_;  // overlay rectangles written clean since the last present
    RefreshTimeline refresh_;
    bool sent_whole_ = false;
    std::vector<SDL_Rect> sent_;
    std::vector<std::uint32_t> mirror_;
    std::uint64_t verified_ = 0;
    std::uint64_t stale_ = 0;

    void check_sent();
    // The window surface and the stretch of `shown` onto it, when the path applies.
    SDL_Surface* target_for(SDL_Texture* shown, StretchPlan& plan, Uint32& format);
};

}  // namespace quorlix::presentation
