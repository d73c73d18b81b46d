// The bound screen's background: the level picture or a flat colour, the top
// strip where no picture provides one, an optional pass behind the tiles, and
// the screen's tiles. At HD scale a background without that pass is the same
// every tick, so it is composed once at 320x200, upscaled whole and kept in a
// small process-wide cache of static backgrounds (most recently used first,
// at most 6, never cleared); `StaticBgWarmer` fills that cache ahead of time,
// 48 source columns a step, for the screen the player is heading to.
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
// exactly 320x200 game pixels without a hook takes the cached path.
void draw_background(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets,
                     const BackgroundHook& hook);

// The key of a screen's upscaled static background: the level, cave and
// secret-room state, scale, profile, picture flag, fill colour, palette and
// tile list (not the screen number: screens that look alike share an entry).
std::uint64_t static_bg_key(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                            const std::string& profile);

// One upscaled static background of the cache.
struct StaticBgEntry {
    std::uint64_t key = 0;
    std::vector<std::uint8_t> pixels;  // 320 * scale by 200 * scale RGBA
    bool verified = false;             // checked once under QUORLIX_BG_CACHE_VERIFY
};

inline constexpr std::size_t kStaticBgCacheSize = 6;

// The cache, most recently used first (for inspection).
const std::deque<StaticBgEntry>& static_bg_cache();

// Pushes an entry at the front, dropping the least recently used beyond six.
void store_static_bg(std::uint64_t key, std::vector<std::uint8_t> pixels);

// Upscales one screen's static background a few columns per step, then
// stores it in the cache. Done at once when the cache already holds it.
class StaticBgWarmer {
public:
    StaticBgWarmer(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                   const std::string& profile);

    // 48 more source columns; the seventh step stores the picture.
    void step();

    bool done() const { return done_; }
    std::uint64_t key() const { return key_; }
    int column() const { return column_; }

private:
    std::uint64_t key_ = 0;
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

}  // namespace quorlix::presentation
