// The bound screen's background: the level picture or a flat colour, the top
// strip where no picture provides one, an optional pass behind the tiles, and
// the screen's tiles. At HD scale a background without that pass is the same
// every tick, so it is composed once at 320x200, upscaled whole and kept in a
// small cache of static backgrounds that the game session owns for the whole
// run (most recently used first, at most 6, never cleared) and lends to its
// drawing targets; `StaticBgWarmer` fills that cache ahead of time,
// 48 source columns a step, for the screen the player is heading to.
//
// On a wide window the same file composes the wide background: the screen's
// background in the middle of a (320 + 2m) x 200 canvas whose margins show
// the neighbouring screens or a fill, with the tiles that continue past the
// screen's edges or cross its seams; at HD scale upscaled whole and kept in
// a second cache (newest first, at most 4, never cleared, no promotion on a
// hit), which `WideBgWarmer` fills while a transition plays.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/state.h"
#include "enhance/partial_upscale.h"
#include "presentation/render/frame.h"
#include "presentation/render/level_render_assets.h"

namespace quorlix::presentation {

using BackgroundHook = std::function<void(RenderTarget&)>;

// Draws the whole background of the bound screen into the target, the hook
// (may be empty) between the base picture and the tiles. Sets the target's
// `clip_bottom`: open, or 169 game rows in a secret room. An HD target of
// exactly 320x200 game pixels without a hook takes the cached path (the
// target's background caches; without them the same picture is made anew).
void draw_background(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets,
                     const BackgroundHook& hook);

// The key of a screen's upscaled static background: the level, cave and
// secret-room state, scale, profile, picture flag, fill colour, palette and
// tile list (not the screen number: screens that look alike share an entry).
std::uint64_t static_bg_key(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                            const std::string& profile);

// Where an upscaled background was made for: its level and screen (-1 for
// none known).
struct BgPlace {
    int level = -1;
    int screen = -1;

    bool operator==(const BgPlace&) const = default;
};

// One upscaled static background of the cache.
struct StaticBgEntry {
    std::uint64_t key = 0;
    enhance::Rgba pixels;   // 320 * scale by 200 * scale RGBA
    bool verified = false;  // checked once under QUORLIX_BG_CACHE_VERIFY
    BgPlace place{};
};

inline constexpr std::size_t kStaticBgCacheSize = 6;

// One upscaled wide background of the cache.
struct WideBgEntry {
    std::uint64_t key = 0;
    int margin = 0;
    enhance::Rgba pixels;
    bool verified = false;
    BgPlace place{};
};

inline constexpr std::size_t kWideBgCacheSize = 4;

// The run's upscaled backgrounds, owned by the game session.
struct BgCaches {
    std::deque<StaticBgEntry> statics;  // most recently used first
    std::deque<WideBgEntry> wides;      // newest first
    // The `QUORLIX_BG_CACHE_VERIFY` switch: each cached background is
    // composed again once and compared.
    bool verify = false;
};

// The upscaled static background of the bound screen from the cache (made
// and stored on a miss, moved to the front on a hit), as the cached path of
// `draw_background` copies it. The reference stays valid until the cache
// stores another background. A miss's upscale counts in `stats`.
const enhance::Rgba& static_bg_pixels(BgCaches& caches, const core::SystemsState& state,
                                      const LevelRenderAssets& assets, int scale, const std::string& profile,
                                      enhance::UpscaleStats& stats, std::uint64_t* key_out = nullptr);

// Pushes an entry at the front, dropping the least recently used beyond six.
void store_static_bg(BgCaches& caches, std::uint64_t key, enhance::Rgba pixels, BgPlace place = {});

// Drops the upscaled backgrounds the next frames cannot use, bounding the
// run's memory: every 4:3 one while the wide canvas is shown (the canvas
// draws from its own), and of either kind those not made for `bound`'s
// screen or its two neighbours on the same level. Only a cache miss can
// follow, never another picture. References handed out earlier are invalid
// afterwards.
void trim_bg_caches(BgCaches& caches, BgPlace bound, bool wide_shown);

// Upscales one screen's static background a few columns per step, then
// stores it in the cache. Done at once when the cache already holds it.
class StaticBgWarmer {
public:
    // The steps' upscales count in `stats`, which outlives the warmer.
    StaticBgWarmer(BgCaches& caches, const core::SystemsState& state, const LevelRenderAssets& assets,
                   int scale, const std::string& profile, enhance::UpscaleStats& stats);

    // 48 more source columns; the seventh step stores the picture.
    void step();

    bool done() const { return done_; }
    std::uint64_t key() const { return key_; }
    int column() const { return column_; }

private:
    BgCaches& caches_;
    std::uint64_t key_ = 0;
    BgPlace place_;
    // Held apart from the warmer so the upscaler's reference survives a move.
    std::unique_ptr<std::vector<std::uint8_t>> rgba_;
    std::unique_ptr<enhance::LazyUpscaler> upscaler_;
    int column_ = 0;
    bool done_ = false;
};

// The parts of the composition, also used by the wide backgrounds.
void draw_bg_base(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets);
void draw_bg_tiles(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets);
// The static background at 320x200 (no hook), top rows rebuilt when asked.
std::vector<std::uint8_t> compose_static_bg(const core::SystemsState& state, const LevelRenderAssets& assets);
// Draws a 320-wide RGBA picture of `rows` rows at the target's top-left,
// ignoring clipping and the x offset; upscaled through the cache on HD
// targets. With `blend`, transparent pixels are skipped (and partial alpha
// mixed on HD targets).
void blit_full_rgba(RenderTarget& target, std::span<const std::uint8_t> rgba, int rows, bool blend);

using TileSpan = std::span<const LevelRenderAssets::TileDraw>;

// The tiles that cross the seams between the centre screen and its margins
// (each list may be empty):
// - left_seam: the left neighbour's tiles reaching over its right edge,
//   drawn at (x - 320, y) inside the centre screen only;
// - right_seam: the right neighbour's, drawn at (x + 320, y), centre only;
// - left_bridges: at (x - 320, y), over the left margin and the centre;
// - right_bridges: at (x + 320, y), over the centre and the right margin.
struct SeamTiles {
    TileSpan left_seam{};
    TileSpan right_seam{};
    TileSpan left_bridges{};
    TileSpan right_bridges{};

    bool empty() const {
        return left_seam.empty() && right_seam.empty() && left_bridges.empty() && right_bridges.empty();
    }
};

// What the caller knows about the margins of a wide background.
// bundle: a value for one compose; the neighbour frames are borrowed for it and absent at a level's edges
struct WidePeek {
    const FrameBuffer* left = nullptr;  // the left neighbour's 320x200 static frame, or none
    int left_screen = -1;
    const FrameBuffer* right = nullptr;
    int right_screen = -1;
    const FrameBuffer* backdrop = nullptr;  // the level's picture as RGBA, or none
    SeamTiles seams{};
    std::uint64_t generation = 0;  // changes whenever the caller rebuilds its neighbour frames
};

// The native wide background of the bound screen: (320 + 2 * margin) x 200
// RGBA into `out`, without entities.
void compose_static_wide_bg_native(const core::SystemsState& state, const LevelRenderAssets& assets,
                                   int margin, const FrameBuffer* left, const FrameBuffer* right,
                                   const FrameBuffer* backdrop, std::vector<std::uint8_t>& out,
                                   const SeamTiles& seams);

// Level 1's end-of-level water (screens 18 and 19) continued across a canvas
// `width` pixels wide whose game picture starts at column `x_offset`.
void continue_l1_end_water(const core::SystemsState& state, const LevelRenderAssets& assets, int x_offset,
                           int width, std::vector<std::uint8_t>& canvas);

// The cached upscaled wide background ((320 + 2 * margin) * scale by
// 200 * scale RGBA), built on a miss; its key is written when asked. The
// reference stays valid until four more backgrounds are stored. Its
// upscales count in `stats`.
const enhance::Rgba& get_static_wide_bg_hd(BgCaches& caches, const core::SystemsState& state,
                                           const LevelRenderAssets& assets, int scale,
                                           const std::string& profile, int margin, const WidePeek& peek,
                                           enhance::UpscaleStats& stats, std::uint64_t* key_out);

// Upscales one wide background while a transition plays: each `advance`
// with the transition's progress (0 to 1) upscales source columns up to that
// fraction, at least 48 at a time, and the last stores the picture when its
// inputs have not changed meanwhile. The state, assets and the peek's frames
// and lists must outlive the warmer.
class WideBgWarmer {
public:
    // The upscales count in `stats`, which outlives the warmer.
    WideBgWarmer(BgCaches& caches, const core::SystemsState& state, const LevelRenderAssets& assets,
                 int scale, std::string profile, int margin, const WidePeek& peek,
                 enhance::UpscaleStats& stats);

    void advance(double progress);

    bool done() const { return done_; }
    std::uint64_t key() const { return key_; }
    // Source columns upscaled so far (0 before the first working call).
    int cursor() const;
    int margin() const { return margin_; }

private:
    BgCaches& caches_;
    const core::SystemsState& state_;
    const LevelRenderAssets& assets_;
    int scale_;
    std::string profile_;
    int margin_;
    WidePeek peek_;
    enhance::UpscaleStats* stats_;
    std::uint64_t key_ = 0;
    std::unique_ptr<std::vector<std::uint8_t>> rgba_;
    std::unique_ptr<enhance::LazyUpscaler> upscaler_;
    bool done_ = false;
};

}  // namespace quorlix::presentation
