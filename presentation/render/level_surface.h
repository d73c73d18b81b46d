// The drawing surface of a level or boss fight on the game window: the
// streaming textures finished frames are uploaded into, the vector-text
// renderer and window-resolution text overlay of the Enhanced look, and the
// bookkeeping that lets a presenter upload only the rectangles that changed
// since the texture last received the same frame buffer. The level's display
// owner makes one per level run and makes a new one on an in-place display
// rebuild. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "enhance/enhanced_hud.h"
#include "enhance/hd_text.h"
#include "presentation/base/dev_switches.h"
#include "presentation/render/frame.h"
#include "presentation/render/output_stretch.h"
#include "presentation/render/text_overlay.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/window_output.h"

namespace quorlix::presentation {

class FrameStats;

// The level's quicksave toast, borrowed field by field from the loaded level.
// bundle: borrowed field by field from the loaded level; a boss fight has no toast
struct SaveToastRef {
    const bool* shown = nullptr;
    const bool* ok = nullptr;
    const std::uint32_t* until = nullptr;  // SDL millisecond tick at which it ends
    const bool* load = nullptr;            // set: a quickload failed; null or clear: a save
    const bool* settings = nullptr;        // set: a setting could not be saved
    const std::string* text = nullptr;     // not empty: the message itself (a written bug report)

    // Shown, and its end still ahead of `now`.
    bool active(std::uint32_t now) const {
        return shown != nullptr && ok != nullptr && until != nullptr && *shown && *until > now;
    }
    // "Saved", "Save failed", "Load failed", "Settings not saved" or the
    // text; call only while `active`.
    const char* message() const {
        if (text != nullptr && !text->empty()) return text->c_str();
        if (settings != nullptr && *settings) return "Settings not saved";
        if (load != nullptr && *load) return "Load failed";
        return *ok ? "Saved" : "Save failed";
    }
};

// What a texture holds: the identity of the frame buffer whose pixels it
// received whole (null when none), its pixel format, and with dirty
// verification a copy of its bytes.
// bundle: `source` is an identity to compare, never read through
struct UploadState {
    const void* source = nullptr;
    Uint32 format = SDL_PIXELFORMAT_ABGR8888;
    std::vector<std::uint8_t> shadow;
    bool shadow_valid = false;
    // What changed in the texture since the surface's output last showed
    // it (the cpu path's stretch): the rectangles, or all of it.
    std::vector<DirtyRect> unshown;
    bool unshown_whole = true;
};

// The renderer and the logical size the surface draws for; 0 by 0 is no
// logical scaling. The overlay restores this size after drawing in output pixels.
// bundle: the renderer of the surface that owns it, absent without a window in tests
struct OverlayTarget {
    SDL_Renderer* renderer = nullptr;
    int width = 0;
    int height = 0;
};

// Greedy reduction of a dirty list: the first pair (in list order) whose
// bounding box adds at most 4096 pixels to their two areas is replaced by the
// box, and the pass starts over, until no pair qualifies. Empty rectangles
// cover nothing and are dropped first.
std::vector<DirtyRect> merge_dirty_rects(std::span<const DirtyRect> rects);

// Full-width row bands {0, y0, row_width, y1} of the rectangles sorted by y0;
// a band starting at or above the previous band's end extends it.
std::vector<DirtyRect> dirty_row_bands(std::span<const DirtyRect> rects, int row_width);

// Width times height in 64 bits; 0 for an empty rectangle.
std::int64_t rect_area(const DirtyRect& rect);

// Appends the toast's shadow (black, at x + 1, 41) and message (at x, 40):
// in (235, 235, 235) when `ok`, else in (210, 55, 45), centred on 320 by its
// width measured with `text`.
void append_save_toast(enhance::EnhancedHudLayout& layout, const enhance::HdText& text,
                       const std::string& message, bool ok);

// bundle: owns its textures, none until each is made; the window and renderer are the session's,
// none without a window in tests; `stats` is the level's, lent once the level's view has made them;
// `output_shows` is an identity to compare, never read through
struct LevelSurface {
    // How a frame given to `upload` is sized: in game pixels (upscaled on
    // upload at scale 2 or more) or already at output size.
    enum class Res { native, output };

    RenderServices& services;  // the session's; outlives the surface
    SDL_Window* window;
    SDL_Renderer* renderer;
    bool hd;
    int scale;
    const std::string& hd_profile;  // the owner's string; outlives the surface
    enhance::HdText text;           // a font only with hd and when one was found
    TextOverlay overlay;
    OverlayTarget overlay_target;
    SDL_Texture* texture = nullptr;  // 320 * scale by 200 * scale, in `texture_format`
    SDL_Texture* wide_texture = nullptr;
    int wide_width = 0;                                // game pixels; 0 while there is no wide texture
    Uint32 texture_format = SDL_PIXELFORMAT_ABGR8888;  // the renderer's own where it has one
    UploadState main_state;
    UploadState wide_state;
    RenderSwitches switches;    // as the surface was made with
    bool dirty_verify = false;  // QUORLIX_DIRTY_VERIFY
    std::uint64_t checked = 0;
    std::uint64_t mismatches = 0;
    std::uint64_t partial = 0;
    FrameStats* stats = nullptr;  // the level's frame statistics, borrowed; none yet
    SaveToastRef toast;           // set by the level view; empty in boss fights
    // The cpu path: the level textures are stretched by the program, so that
    // only what changed is stretched again, straight into the window's
    // surface, which is sent as the rectangles that changed (`window_output`,
    // none without a window). Where that does not apply, into a window-sized
    // copy of the level texture last shown, shown 1:1 through the renderer.
    bool software = false;
    bool window_direct = true;  // the window surface may be written (tests turn it off)
    std::unique_ptr<WindowOutput> window_output;
    std::uint64_t overlay_uploads_seen = 0;
    SDL_Texture* output = nullptr;
    const SDL_Texture* output_shows = nullptr;  // the level texture the output holds
    StretchPlan output_plan;

    // Makes the main texture and, with hd, loads the vector font from the
    // program's base folder, or the QUORLIX_FONT switch's file first (a
    // missing font is reported and vector text is off).
    LevelSurface(RenderServices& services_in, SDL_Window* window_in, SDL_Renderer* renderer_in, bool hd_in,
                 int scale_in, std::string_view font_file, const std::string& hd_profile_in, LogicalDims dims,
                 const DevSwitches& dev = {});
    ~LevelSurface();
    LevelSurface(const LevelSurface&) = delete;
    LevelSurface& operator=(const LevelSurface&) = delete;

    // From now on the surface and its text overlay count into `frame_stats`,
    // the statistics of the level or fight drawn on it.
    void count_into(FrameStats& frame_stats);

    // A whole frame of `width` game pixels by 200: the main texture for 320,
    // the wide texture (made or remade to that width) for any other width.
    void upload(std::span<const std::uint8_t> rgba, int width, Res res);

    // Only the rectangles (output pixels) when the texture still holds an
    // earlier state of this same frame buffer (`source`); otherwise, with a
    // null list, or when they cover more than half the texture, the whole frame.
    void upload_dirty(std::span<const std::uint8_t> rgba, int width, const std::vector<DirtyRect>* rects,
                      const void* source);

    // With dirty verification: compares the texture's copy with the frame.
    void verify_dirty(std::span<const std::uint8_t> rgba, int width);

    // The enhanced HUD for the state with the quicksave toast; empty unless
    // the surface is HD with a vector font.
    std::optional<enhance::EnhancedHudLayout> hud_layout(const core::SystemsState& state);
    std::optional<enhance::EnhancedHudLayout> hud_layout(const core::SystemsState& state, std::uint32_t now);

    bool has_vector_text() const { return hd && text.loaded(); }

    // The wide texture for a canvas `width` game pixels wide, remade (and its
    // upload state cleared) when the width changed; null when it cannot be made.
    SDL_Texture* wide_texture_for(int width);

    // Whether the dirty-rectangle paths may be taken (`QUORLIX_DIRTY`).
    bool dirty_on() const;

    // `show_texture` of one of the surface's textures; on the cpu path,
    // stretched to the whole output by the program.
    void show(SDL_Texture* shown, const SDL_Rect* dest);

    // On the cpu path straight into the window surface: `show` of the
    // texture of `width` game pixels as an upload of `picture` (RGBA bytes,
    // at output size) would leave it, rows [patch.first_row, patch_end) from
    // `patch`. The texture keeps what it held; its next upload is whole.
    // False when the path does not apply: the caller uploads and shows.
    bool show_rgba(int width, RgbaRows picture, RgbaRows patch, int patch_end);
    // The cpu path writes the window surface itself (where the formats allow).
    bool writes_window() const {
        return software && !services.sharp.enabled && window_output != nullptr && window_direct;
    }

    // Presents the frame: on the cpu path, when its picture went straight
    // into the window surface, by sending the window what changed; otherwise
    // `present_output`.
    void present();

    // The level turned the renderer's vsync on (or not): the cpu path's own
    // presents wait for the refresh the renderer simulates.
    void set_refresh_wait(bool on);

private:
    SDL_Texture* texture_for(int width, UploadState*& state);
    SDL_Texture*& texture_slot(int width);
    void whole_upload(int width, UploadState& state, std::span<const std::uint8_t> rgba, const void* source);
    // Puts one rectangle of the frame (rows of `pitch` bytes) into the texture.
    void put_rect(SDL_Texture* target, const UploadState& state, const SDL_Rect& area,
                  const std::uint8_t* pixels, int pitch);
    // False when the cpu path's stretch does not apply (the caller shows the
    // texture through the renderer).
    bool show_stretched(SDL_Texture* shown, UploadState& state);
};

}  // namespace quorlix::presentation
