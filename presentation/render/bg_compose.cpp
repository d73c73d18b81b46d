/*
 * Draws the still part of a level screen, a backdrop with tiles over it, and keeps upscaled copies
 * so that HD frames need not make them again. A picture is composed at the game's own size,
 * upscaled as a whole and stored under a hash of its inputs. Wide pictures add margins filled from
 * neighbour screens, continued tiles or plain colour, and have a cache of their own. The two
 * warmers prepare such pictures in small steps ahead of use and store them under the same keys the
 * drawing code looks up. The cache functions return references into the caches, so callers must
 * use the pixels before entries are stored or trimmed.
 */
#include "presentation/render/bg_compose.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/game_tables.h"
#include "core/object_type.h"
#include "enhance/hd_asset_cache.h"
#include "enhance/upscale.h"
#include "formats/hash.h"
#include "presentation/render/margin_fill.h"
#include "presentation/render/sprite_blit.h"

namespace quorlix::presentation {

namespace {

constexpr int kWidth = core::kScreenWidth;
constexpr int kHeight = core::kScreenHeight;
constexpr std::size_t kRowBytes = static_cast<std::size_t>(kWidth) * 4U;
constexpr int kSecretClipRows = 169;
constexpr int kTopRows = 9;
constexpr int kCaveExitSprite = 142;

// Sign-extends, so a negative number becomes a very large one and does not collide with small
// positive values in the hash.
std::uint64_t widened(std::int64_t v) {
    return static_cast<std::uint64_t>(v);
}

// Without `blend` the source alpha is ignored. With it, 200 over 100 at alpha 128 gives (200 * 128
// + 100 * 127) / 255 = 150, and alpha 0 leaves the target pixel as it was. A written pixel comes
// out opaque.
void put_pixel(std::uint8_t* out, const std::uint8_t* src, bool blend) {
    const unsigned a = src[3];
    if (!blend || a == 255) {
        std::memcpy(out, src, 3);
    } else if (a == 0) {
        return;
    } else {
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<std::uint8_t>((src[c] * a + out[c] * (255U - a)) / 255U);
    }
    out[3] = 255;
}

// Rows 0 .. rows-1 of the picture become copies of the rows below them in
// reverse order (row i takes row 2 * rows - 1 - i).
void mirror_top_rows(std::uint8_t* pixels, int width, int rows) {
    // The picture must have at least 2 * rows rows. With 9, row 0 takes row 17 and row 8 takes row
    // 9, so the source and target rows do not overlap and memcpy is enough.
    const std::size_t stride = static_cast<std::size_t>(width) * 4U;
    for (int i = 0; i < rows; ++i) {
        std::memcpy(pixels + static_cast<std::size_t>(i) * stride,
                    pixels + static_cast<std::size_t>(2 * rows - 1 - i) * stride, stride);
    }
}

// Composes afresh without looking at the cache, which lets the verify mode use it to check a
// stored picture.
enhance::Rgba upscaled_static_bg(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                                 const std::string& profile, enhance::UpscaleStats& stats) {
    const std::vector<std::uint8_t> rgba = compose_static_bg(state, assets);
    return enhance::upscale_rgba(rgba, kWidth, kHeight, scale, profile, stats);
}

}  // namespace

void store_static_bg(BgCaches& caches, std::uint64_t key, enhance::Rgba pixels, BgPlace place) {
    auto& entries = caches.statics;
    // New entries go to the front and the surplus leaves at the back. Hits are moved to the front
    // as well, so the entry unused for longest is dropped first. The `false` marks the entry as
    // not yet verified.
    entries.push_front({key, std::move(pixels), false, place});
    while (entries.size() > kStaticBgCacheSize) entries.pop_back();
}

void trim_bg_caches(BgCaches& caches, BgPlace bound, bool wide_shown) {
    // Keeps the bound screen and its two neighbours: at screen 12 the pictures of 11, 12 and 13
    // stay. Another level is far whatever its screen number.
    const auto far = [bound](BgPlace place) {
        return place.level != bound.level || place.screen < bound.screen - 1 ||
               place.screen > bound.screen + 1;
    };
    if (wide_shown) {
        // While wide pictures are shown the normal ones are dropped altogether, near or far.
        caches.statics.clear();
    } else {
        std::erase_if(caches.statics, [&](const StaticBgEntry& e) { return far(e.place); });
    }
    std::erase_if(caches.wides, [&](const WideBgEntry& e) { return far(e.place); });
}

// Hashes the inputs of the picture rather than the screen number, so screens with equal inputs
// share an entry. An input added to the drawing must be mixed in here too, or an old picture would
// be served for the new state.
std::uint64_t static_bg_key(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                            const std::string& profile) {
    using formats::hash_mix;
    std::uint64_t h = formats::kHashStart;
    h = hash_mix(h, widened(state.level));
    h = hash_mix(h, state.in_cave != 0 ? 1U : 0U);
    // Adding 1 turns -1 into 0. The value is widened first, so the largest 32-bit number does not
    // overflow.
    h = hash_mix(h, widened(std::int64_t{state.cave_id} + 1));
    h = hash_mix(h, state.in_secret != 0 ? 1U : 0U);
    h = hash_mix(h, widened(scale));
    for (char c : profile) h = hash_mix(h, static_cast<std::uint8_t>(c));
    h = hash_mix(h, assets.show_background ? 1U : 0U);
    h = hash_mix(h, widened(std::int64_t{assets.fill_colour} + 1));
    for (const formats::Rgb& c : assets.palette) {
        h = hash_mix(h, c.r);
        h = hash_mix(h, c.g);
        h = hash_mix(h, c.b);
    }
    for (const LevelRenderAssets::TileDraw& t : assets.tiles) {
        h = hash_mix(h, widened(std::int64_t{t.sprite} + 1));
        // The cast makes negative positions well defined: -8 is mixed in as 65528.
        h = hash_mix(h, static_cast<std::uint16_t>(t.x));
        h = hash_mix(h, static_cast<std::uint16_t>(t.y));
    }
    return h;
}

void blit_full_rgba(RenderTarget& target, std::span<const std::uint8_t> rgba, int rows, bool blend) {
    // Limits the rows to whole ones present in `rgba`, so a short buffer draws fewer rows instead
    // of being read past its end.
    rows = std::min(rows, static_cast<int>(rgba.size() / kRowBytes));
    if (rows <= 0) return;
    const std::size_t stride = static_cast<std::size_t>(target.width) * 4U;
    if (target.hd()) {
        const enhance::HdAsset& up = target.cache->get(rgba.first(static_cast<std::size_t>(rows) * kRowBytes),
                                                       kWidth, rows, target.scale, *target.scaler, true);
        // The smaller of both sizes, so neither the upscaled picture nor the target is overrun
        // when they differ.
        const int w = std::min(up.width, target.width);
        const int h = std::min(up.height, target.height);
        const std::size_t up_stride = static_cast<std::size_t>(up.width) * 4U;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* out = target.pixels + static_cast<std::size_t>(y) * stride;
            const std::uint8_t* src = up.rgba.data() + static_cast<std::size_t>(y) * up_stride;
            for (int x = 0; x < w; ++x) put_pixel(out + x * 4, src + x * 4, blend);
        }
        return;
    }
    const int w = std::min(kWidth, target.width);
    const int h = std::min(rows, target.height);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = target.pixels + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(y) * kRowBytes;
        for (int x = 0; x < w; ++x) {
            // No partial mixing natively: only fully transparent pixels are skipped.
            if (blend && src[x * 4 + 3] == 0) continue;
            std::memcpy(out + x * 4, src + x * 4, 3);
            out[x * 4 + 3] = 255;
        }
    }
}

void draw_bg_base(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets) {
    const formats::Pc1Image& picture = assets.background;
    // A picture of another width cannot be read row by row as a screen, so it is treated like a
    // hidden background and the flat fill is used.
    if (assets.show_background && picture.width == kWidth) {
        // Starts as zeros, so a picture with too few pixels leaves its missing rows black; the
        // blit ignores alpha and makes them opaque.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4U, 0);
        const std::size_t n =
            std::min<std::size_t>(picture.pixels.size(), static_cast<std::size_t>(kWidth) * kHeight);
        indexed_to_rgba(std::span(picture.pixels).first(n), picture.palette, rgba, n);
        blit_full_rgba(target, rgba, kHeight, false);
    } else {
        // Black unless `fill_colour` is a valid palette index; a negative value means black as
        // well.
        formats::Rgb fill{0, 0, 0};
        if (assets.fill_colour >= 0 && static_cast<std::size_t>(assets.fill_colour) < assets.palette.size()) {
            fill = assets.palette[static_cast<std::size_t>(assets.fill_colour)];
        }
        const std::size_t bytes =
            static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4U;
        // One 4-byte pattern through a local pointer: byte stores through the
        // target's field reload it at every byte (a window-sized frame at x6).
        const std::uint8_t pixel[4] = {fill.r, fill.g, fill.b, 255};
        std::uint8_t* const out = target.pixels;
        for (std::size_t i = 0; i < bytes; i += 4) std::memcpy(out + i, pixel, 4);
    }
    // The strip is laid over the base in caves, in secrets and wherever no background is shown. It
    // is blended, so its transparent pixels let the base through.
    if (!assets.top_strip.empty() &&
        (state.in_cave != 0 || state.in_secret != 0 || !assets.show_background)) {
        blit_full_rgba(target, assets.top_strip, static_cast<int>(assets.top_strip.size() / kRowBytes), true);
    }
}

void draw_bg_tiles(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets) {
    // Drawn in list order, so later tiles cover earlier ones.
    for (const LevelRenderAssets::TileDraw& t : assets.tiles) {
        // Tile numbers outside the sheet (level-3 cave entries can be negative) are skipped.
        if (t.sprite < 0 || static_cast<std::size_t>(t.sprite) >= assets.tile_sprites.size()) continue;
        blit_sprite(target, assets.tile_sprites[static_cast<std::size_t>(t.sprite)], assets.palette,
                    static_cast<float>(t.x), static_cast<float>(t.y), false);
    }
    // What follows applies to caves only.
    if (state.in_cave == 0) return;
    const std::optional<std::int32_t> size = state.tables.cave_size(state.cave_id);
    if (!size || assets.object_sprites.size() <= static_cast<std::size_t>(kCaveExitSprite)) return;
    // The exit is painted only while the screen's entities include one.
    const bool has_exit =
        std::any_of(state.entities.begin(), state.entities.end(),
                    [](const core::Entity& e) { return e.type == core::ObjectType::cave_exit; });
    if (has_exit) {
        // The place follows from the cave's size: a size of 320 puts the exit at column 297.
        blit_sprite(target, assets.object_sprites[kCaveExitSprite], assets.palette,
                    static_cast<float>(*size - 23), 115.0F, false);
    }
}

std::vector<std::uint8_t> compose_static_bg(const core::SystemsState& state,
                                            const LevelRenderAssets& assets) {
    FrameBuffer frame = make_frame(kWidth, kHeight);
    RenderTarget target = target_over(frame);
    draw_bg_base(target, state, assets);
    draw_bg_tiles(target, state, assets);
    // Done after the tiles, so that the copied rows include them.
    if (assets.vector_hud_tiles && assets.show_background)
        mirror_top_rows(frame.pixels.data(), kWidth, kTopRows);
    // The move is needed because a member of a local object is not moved out by a plain return.
    return std::move(frame.pixels);
}

const enhance::Rgba& static_bg_pixels(BgCaches& caches, const core::SystemsState& state,
                                      const LevelRenderAssets& assets, int scale, const std::string& profile,
                                      enhance::UpscaleStats& stats, std::uint64_t* key_out) {
    // Found or made, the wanted entry ends up at the front of the cache, which is what the return
    // at the end relies on.
    const std::uint64_t key = static_bg_key(state, assets, scale, profile);
    if (key_out != nullptr) *key_out = key;
    auto& entries = caches.statics;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [key](const StaticBgEntry& e) { return e.key == key; });
    if (found == entries.end()) {
        store_static_bg(caches, key, upscaled_static_bg(state, assets, scale, profile, stats),
                        {state.level, state.screen});
    } else {
        // In verify mode the first hit of an entry builds the picture once more and compares it
        // with the stored one. Later hits of that entry skip this cost.
        if (caches.verify && !found->verified) {
            found->verified = true;
            const bool same = upscaled_static_bg(state, assets, scale, profile, stats) == found->pixels;
            std::fprintf(stderr, "bg-cache-verify: 320 screen %d %s\n", state.screen,
                         same ? "ok" : "MISMATCH");
        }
        // Moved out before the erase, which would destroy it, then put back at the front as the
        // most recently used.
        StaticBgEntry hit = std::move(*found);
        entries.erase(found);
        entries.push_front(std::move(hit));
    }
    return entries.front().pixels;
}

void draw_background(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets,
                     const BackgroundHook& hook) {
    // A secret screen leaves a lower clip behind. It is opened first so that the background covers
    // the full height.
    target.clip_bottom = kClipOpen;
    const int scale = target.scale;
    // The stored picture fits only a target of exactly the scaled screen size. A hook draws
    // between base and tiles, which a finished picture has no room for, so it takes the direct
    // way.
    if (target.hd() && !hook && target.width == kWidth * scale && target.height == kHeight * scale) {
        // Without the run's caches the same picture is made and not kept.
        BgCaches unkept;
        BgCaches& caches = target.backgrounds != nullptr ? *target.backgrounds : unkept;
        // Refers into `caches`, which may be the local `unkept`, so the pixels are copied out
        // before this block ends.
        const enhance::Rgba& pixels =
            static_bg_pixels(caches, state, assets, scale, *target.scaler, target.cache->counters());
        const std::size_t bytes =
            static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4U;
        std::memcpy(target.pixels, pixels.data(), std::min(bytes, pixels.size()));
    } else {
        draw_bg_base(target, state, assets);
        if (hook) hook(target);
        draw_bg_tiles(target, state, assets);
        // The mirror reads twice the rows it writes: at scale 3 it fills rows 0 to 26 from rows 27
        // to 53, so the target needs at least 54.
        if (assets.vector_hud_tiles && assets.show_background && target.height >= 2 * kTopRows * scale) {
            mirror_top_rows(target.pixels, target.width, kTopRows * scale);
        }
    }
    // Set after the background is complete, so it limits only what is drawn later: at scale 3
    // nothing below row 507.
    if (state.in_secret != 0) target.clip_bottom = kSecretClipRows * scale;
}

StaticBgWarmer::StaticBgWarmer(BgCaches& caches, const core::SystemsState& state,
                               const LevelRenderAssets& assets, int scale, const std::string& profile,
                               enhance::UpscaleStats& stats)
    : caches_(caches), key_(static_bg_key(state, assets, scale, profile)), place_{state.level, state.screen} {
    const auto& entries = caches_.statics;
    // With the picture already in the cache nothing is composed, and `step()` returns at once.
    if (std::any_of(entries.begin(), entries.end(),
                    [this](const StaticBgEntry& e) { return e.key == key_; })) {
        done_ = true;
        return;
    }
    // Composing is done here in one go; only the slower upscaling is spread over the steps. The
    // pixels are kept until the upscaler has finished with them.
    rgba_ = std::make_unique<std::vector<std::uint8_t>>(compose_static_bg(state, assets));
    upscaler_ = std::make_unique<enhance::LazyUpscaler>(*rgba_, kWidth, kHeight, scale, profile, stats);
}

void StaticBgWarmer::step() {
    if (done_) return;
    constexpr int kColumnsPerStep = 48;
    // Moves on 48 columns a call and ends exactly at the width. For 320 columns the steps end at
    // 48, 96, 144, 192, 240, 288 and 320, seven calls in all.
    column_ = column_ < kWidth - kColumnsPerStep ? column_ + kColumnsPerStep : kWidth;
    upscaler_->ensure(0, column_);
    if (column_ < kWidth) return;
    done_ = true;
    const auto& entries = caches_.statics;
    // The drawing code may have stored the same picture between two steps, so it is looked for
    // again to avoid a duplicate.
    if (std::none_of(entries.begin(), entries.end(),
                     [this](const StaticBgEntry& e) { return e.key == key_; })) {
        store_static_bg(caches_, key_, std::move(upscaler_->output()), place_);
    }
    // The upscaler goes before the pixels it was built on.
    upscaler_.reset();
    rgba_.reset();
}

// ---------------------------------------------------------------------------
// Wide backgrounds.

namespace {

constexpr int kWaterTile = 7;
// Mixed into the wide key so that it differs from the normal key it is built from.
constexpr std::uint64_t kWideKeyTag = 0x57494445;  // "WIDE"

bool valid_tile(const LevelRenderAssets& assets, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < assets.tile_sprites.size();
}

const formats::Sprite& tile_sprite(const LevelRenderAssets& assets, int index) {
    return assets.tile_sprites[static_cast<std::size_t>(index)];
}

// An index outside the sheet draws nothing, so callers can pass tile numbers unchecked.
void draw_tile(RenderTarget& target, const LevelRenderAssets& assets, int index, int x, int y) {
    if (!valid_tile(assets, index)) return;
    blit_sprite(target, tile_sprite(assets, index), assets.palette, static_cast<float>(x),
                static_cast<float>(y), false);
}

// A native target over a wide canvas whose game picture starts at column `margin`.
RenderTarget canvas_target(std::vector<std::uint8_t>& canvas, int width, int margin) {
    // With `x_offset` at the margin, game column 0 lands on canvas column `margin`, and negative
    // columns reach into the left margin. The target points into `canvas`, which must not be
    // resized while it is in use.
    RenderTarget t;
    t.pixels = canvas.data();
    t.width = width;
    t.height = kHeight;
    t.x_offset = margin;
    return t;
}

bool has_tile_at(const std::vector<LevelRenderAssets::TileDraw>& tiles, int index, int x, int y) {
    return std::any_of(tiles.begin(), tiles.end(), [&](const LevelRenderAssets::TileDraw& t) {
        return t.sprite == index && t.x == x && t.y == y;
    });
}

// Runs of identical tiles that reach a screen edge continue into a margin
// that shows no neighbour.
void continue_tile_runs(RenderTarget& target, const core::SystemsState& state,
                        const LevelRenderAssets& assets, int margin, bool have_left, bool have_right,
                        bool dark_right) {
    const auto& tiles = assets.tiles;
    for (const LevelRenderAssets::TileDraw& t : tiles) {
        if (!valid_tile(assets, t.sprite)) continue;
        // Drawn once more on the wide canvas, because the centre picture was cut at the screen
        // edges. A tile that sticks out now shows its rest in an open margin.
        draw_tile(target, assets, t.sprite, t.x, t.y);
        const int tw = tile_sprite(assets, t.sprite).width;
        // A tile without width continues nothing (and would never get anywhere).
        if (tw <= 0) continue;
        // A neighbour counts only if it is the same sprite exactly one tile width away in the same
        // row. Without one on the far side an edge tile is not a run and is not continued, except
        // in level 7.
        const bool r = has_tile_at(tiles, t.sprite, t.x + tw, t.y);
        const bool l = has_tile_at(tiles, t.sprite, t.x - tw, t.y);
        // Sprites 24 and 25 stay out of a right margin that is meant to be dark.
        const bool kept_dark = dark_right && (t.sprite == 24 || t.sprite == 25);
        // Quirk: level 7's wall rows run through every screen edge, so even a lone edge tile continues.
        if (!have_right && !r && t.x + tw >= kWidth && (state.level == 7 || l) && !kept_dark) {
            // Steps on by the tile width until the margin is full. A tile 16 wide at 304 with a
            // margin of 53 is repeated at 320, 336, 352 and 368.
            for (int x = t.x + tw; x < margin + kWidth; x += tw) draw_tile(target, assets, t.sprite, x, t.y);
        }
        if (!have_left && !l && t.x <= 0 && (state.level == 7 || r)) {
            // The left side works the same way: from column 0, copies go to -16, -32, -48 and -64,
            // the last one partly off the canvas.
            for (int prev = t.x; prev > -margin; prev -= tw)
                draw_tile(target, assets, t.sprite, prev - tw, t.y);
        }
    }
}

void draw_shifted(RenderTarget& target, const LevelRenderAssets& assets, TileSpan tiles, int dx) {
    for (const LevelRenderAssets::TileDraw& t : tiles) draw_tile(target, assets, t.sprite, t.x + dx, t.y);
}

// The limits are canvas columns with the margin included, unlike the tile positions, which count
// from the game picture's edge.
void set_clip(RenderTarget& target, int left, int right) {
    target.clip_left = left;
    target.clip_right = right;
}

void draw_seam_lists(std::vector<std::uint8_t>& out, int width, int margin, const LevelRenderAssets& assets,
                     const SeamTiles& seams) {
    RenderTarget target = canvas_target(out, width, margin);
    // Seam tiles of the neighbours may show only inside the screen. A left neighbour's tile at
    // 312, 16 wide, lands at -8, so its right half appears in the first 8 columns.
    set_clip(target, margin, margin + kWidth);
    draw_shifted(target, assets, seams.left_seam, -kWidth);
    draw_shifted(target, assets, seams.right_seam, kWidth);
    // Bridge tiles may also cover the margin on their own side, so the clip is opened there and
    // kept closed at the far edge of the screen.
    set_clip(target, -kClipOpen, margin + kWidth);
    draw_shifted(target, assets, seams.left_bridges, -kWidth);
    set_clip(target, margin, kClipOpen);
    draw_shifted(target, assets, seams.right_bridges, kWidth);
    // Without neighbour tiles nothing was covered, and the redraw below can be left out.
    if (seams.empty()) return;
    // The screen's own tiles go back over what the neighbours' tiles covered.
    set_clip(target, margin, margin + kWidth);
    // Tiles before `base_tile_count` are not redrawn, so the neighbours' tiles stay on top of
    // those. A negative count is taken as 0 and redraws the whole list.
    const auto from = static_cast<std::size_t>(std::max(assets.base_tile_count, 0));
    for (std::size_t i = from; i < assets.tiles.size(); ++i) {
        const auto& t = assets.tiles[i];
        draw_tile(target, assets, t.sprite, t.x, t.y);
    }
}

std::uint64_t static_wide_bg_key(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                                 const std::string& profile, int margin, const WidePeek& peek) {
    using formats::hash_mix;
    // Builds on the normal key, then adds what affects the margins. Unlike the normal key it holds
    // the screen number, which decides several of the special cases in the composition.
    std::uint64_t h = static_bg_key(state, assets, scale, profile);
    h = hash_mix(h, kWideKeyTag);
    h = hash_mix(h, widened(state.screen));
    h = hash_mix(h, peek.generation);
    h = hash_mix(h, widened(margin));
    // 0 stands for no neighbour, and adding 1 keeps a neighbour that is screen 0 apart from that.
    h = hash_mix(h, peek.left != nullptr ? widened(std::int64_t{peek.left_screen} + 1) : 0U);
    h = hash_mix(h, peek.right != nullptr ? widened(std::int64_t{peek.right_screen} + 1) : 0U);
    h = hash_mix(h, peek.backdrop != nullptr ? 1U : 0U);
    for (const TileSpan list :
         {peek.seams.left_seam, peek.seams.right_seam, peek.seams.left_bridges, peek.seams.right_bridges}) {
        // The length goes in ahead of the tiles, so that the same tiles divided differently among
        // the four lists give another key.
        h = hash_mix(h, list.size());
        for (const LevelRenderAssets::TileDraw& t : list) {
            h = hash_mix(h, static_cast<std::uint32_t>(t.sprite));
            // Packs both positions into one number, x in the upper half and y in the lower. The
            // casts to 32 bits keep a negative y from spilling into x.
            h = hash_mix(
                h, (std::uint64_t{static_cast<std::uint32_t>(t.x)} << 32U) | static_cast<std::uint32_t>(t.y));
        }
    }
    return h;
}

// Shared by the cache lookup, its verify check and the warmer, so that they compose from the same
// inputs in the same way.
std::vector<std::uint8_t> compose_wide_bg(const core::SystemsState& state, const LevelRenderAssets& assets,
                                          int margin, const WidePeek& peek) {
    std::vector<std::uint8_t> canvas;
    compose_static_wide_bg_native(state, assets, margin, peek.left, peek.right, peek.backdrop, canvas,
                                  peek.seams);
    return canvas;
}

const enhance::Rgba& store_wide_bg(BgCaches& caches, std::uint64_t key, int margin, enhance::Rgba pixels,
                                   BgPlace place) {
    auto& entries = caches.wides;
    // The newest entry goes to the front. Hits do not move wide entries, so the picture stored
    // longest ago is the first to be dropped, even if it was used recently.
    entries.push_front({key, margin, std::move(pixels), false, place});
    while (entries.size() > kWideBgCacheSize) entries.pop_back();
    return entries.front().pixels;
}

std::deque<WideBgEntry>::iterator find_wide(BgCaches& caches, std::uint64_t key, int margin) {
    auto& entries = caches.wides;
    return std::find_if(entries.begin(), entries.end(),
                        [&](const WideBgEntry& e) { return e.key == key && e.margin == margin; });
}

}  // namespace

// Builds the wide canvas in layers: centre and margins, plain colour for empty margins, continued
// tile runs, end water, the neighbours' seam tiles and last the mirrored top rows. Each layer
// covers the ones before it, so their order matters.
void compose_static_wide_bg_native(const core::SystemsState& state, const LevelRenderAssets& assets,
                                   int margin, const FrameBuffer* left, const FrameBuffer* right,
                                   const FrameBuffer* backdrop, std::vector<std::uint8_t>& out,
                                   const SeamTiles& seams) {
    // With a margin of 53 a screen 320 wide becomes a canvas of 426.
    const int w = kWidth + 2 * margin;
    FrameBuffer centre = make_frame(kWidth, kHeight);
    RenderTarget centre_target = target_over(centre);
    draw_bg_base(centre_target, state, assets);
    draw_bg_tiles(centre_target, state, assets);

    // Quirk: level 1 ends in water on screens 18 and 19; level 3's screens 9 and 17 end at the dark
    // tree shaft and trunk descent; level 7's bridge screens draw their own full rows.
    const bool water = state.level == 1 && (state.screen == 18 || state.screen == 19);
    // Holds only while there is no right neighbour to show in that margin.
    const bool dark_right = state.level == 3 && right == nullptr && (state.screen == 9 || state.screen == 17);
    const bool wide_seven = state.level == 7 && state.screen >= 10 && state.screen <= 12;
    compose_widescreen(out, margin, centre, left, right,
                       MarginFill{.first_row = 0,
                                  .backdrop = backdrop,
                                  .plain_mirror = false,
                                  .fade = 1.0F,
                                  .wrap = state.in_secret == 0,
                                  .hud_rows = backdrop != nullptr && water,
                                  .black_bottom_left = false,
                                  .black_bottom_right = dark_right});
    // The steps below write by computed offsets, so a canvas of any other size is left as it is.
    if (w <= 0 || out.size() != static_cast<std::size_t>(w) * kHeight * 4U) return;
    const std::size_t stride = static_cast<std::size_t>(w) * 4U;

    // Without a background picture, a margin that has no neighbour gets the void colour. This
    // comes before the tile runs, which are then drawn over it.
    if (!assets.show_background && state.in_secret == 0 && state.screen < 100 && margin > 0) {
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * stride;
            if (left == nullptr) {
                for (int x = 0; x < margin; ++x) std::memcpy(row + x * 4, kVoidPx, 4);
            }
            if (right == nullptr) {
                for (int x = margin + kWidth; x < w; ++x) std::memcpy(row + x * 4, kVoidPx, 4);
            }
        }
    }

    if (!(left != nullptr && right != nullptr) && !wide_seven) {
        RenderTarget target = canvas_target(out, w, margin);
        // Closes the margin that already shows a neighbour, so that continued tiles cannot paint
        // over it.
        set_clip(target, left != nullptr ? margin : 0, right != nullptr ? margin + kWidth : w);
        continue_tile_runs(target, state, assets, margin, left != nullptr, right != nullptr, dark_right);
    }
    if (water && right == nullptr) continue_l1_end_water(state, assets, margin, w, out);
    draw_seam_lists(out, w, margin, assets, seams);
    // Last, and over the full canvas width, so the copied rows include the margins and the tiles
    // added above.
    if (assets.vector_hud_tiles && assets.show_background) mirror_top_rows(out.data(), w, kTopRows);
}

void continue_l1_end_water(const core::SystemsState& state, const LevelRenderAssets& assets, int x_offset,
                           int width, std::vector<std::uint8_t>& canvas) {
    // Quirk: only level 1 ends in water (screens 18 and 19) that runs on past its last screen.
    if (state.level != 1 || (state.screen != 18 && state.screen != 19)) return;
    if (assets.tile_sprites.size() <= static_cast<std::size_t>(kWaterTile)) return;
    // The canvas comes from the caller, so its size is checked before anything is drawn into it.
    if (width <= 0 || canvas.size() < static_cast<std::size_t>(width) * kHeight * 4U) return;
    std::vector<int> xs;
    int d = 0;
    for (const auto& t : assets.tiles) {
        if (t.sprite != kWaterTile) continue;
        xs.push_back(t.x);
        // Ends up as the height of the last water tile in the list, and the new tiles are laid at
        // that height.
        d = t.y;
    }
    if (xs.empty()) return;
    std::sort(xs.begin(), xs.end());
    const formats::Sprite& water = tile_sprite(assets, kWaterTile);
    // Starts at the sprite's width and shrinks to the smallest gap between water tiles: a sprite
    // 32 wide placed at 256, 272 and 288 gives a step of 16. Equal positions make a gap of 0 and
    // are ignored.
    int step = water.width;
    for (std::size_t i = 1; i < xs.size(); ++i) {
        const int gap = xs[i] - xs[i - 1];
        if (gap > 0 && gap < step) step = gap;
    }
    // A water sprite without width must still move on.
    step = std::max(step, 1);

    // The row used to look for solid tiles beside the water: 9 below its top, held at 199, the
    // last row. A top of 180 gives 189.
    const int row = d >= 190 ? 199 : d + 9;
    int limit = 0;
    bool any = false;
    for (const auto& t : assets.tiles) {
        if (t.sprite == kWaterTile || !valid_tile(assets, t.sprite)) continue;
        const formats::Sprite& s = tile_sprite(assets, t.sprite);
        if (t.y <= row && row < t.y + s.height) {
            // Finds the rightmost edge of the other tiles that cross that row; the water may show
            // only from there on.
            limit = any ? std::max(limit, t.x + s.width) : t.x + s.width;
            any = true;
        }
    }
    // With no such tile, or with one that reaches the screen edge, the water starts at the edge.
    if (!any || limit >= kWidth) limit = kWidth;

    RenderTarget target = canvas_target(canvas, width, x_offset);
    set_clip(target, limit + x_offset, width);
    // Goes on from the last water tile until the canvas ends. With that tile at 304, a step of 16,
    // an offset of 53 and a width of 426, tiles go to 320, 336, 352 and 368.
    for (int u = xs.back() + step; x_offset + u < width; u += step)
        draw_tile(target, assets, kWaterTile, u, d);
}

const enhance::Rgba& get_static_wide_bg_hd(BgCaches& caches, const core::SystemsState& state,
                                           const LevelRenderAssets& assets, int scale,
                                           const std::string& profile, int margin, const WidePeek& peek,
                                           enhance::UpscaleStats& stats, std::uint64_t* key_out) {
    const std::uint64_t key = static_wide_bg_key(state, assets, scale, profile, margin, peek);
    if (key_out != nullptr) *key_out = key;
    const int w = kWidth + 2 * margin;
    const auto found = find_wide(caches, key, margin);
    if (found != caches.wides.end()) {
        // As for normal pictures, the comparison is made once per entry.
        if (caches.verify && !found->verified) {
            found->verified = true;
            const bool same = enhance::upscale_rgba(compose_wide_bg(state, assets, margin, peek), w, kHeight,
                                                    scale, profile, stats) == found->pixels;
            std::fprintf(stderr, "bg-cache-verify: screen %d %s\n", state.screen, same ? "ok" : "MISMATCH");
        }
        // Valid while the entry stays in the cache, so it must not be kept across a store or a
        // trim.
        return found->pixels;
    }
    std::vector<std::uint8_t> canvas = compose_wide_bg(state, assets, margin, peek);
    return store_wide_bg(caches, key, margin,
                         enhance::upscale_rgba(canvas, w, kHeight, scale, profile, stats),
                         {state.level, state.screen});
}

// Only notes the inputs. The key, the composition and the upscaler wait for the first `advance()`
// with progress above 0, so a warmer that is not advanced costs little.
WideBgWarmer::WideBgWarmer(BgCaches& caches, const core::SystemsState& state, const LevelRenderAssets& assets,
                           int scale, std::string profile, int margin, const WidePeek& peek,
                           enhance::UpscaleStats& stats)
    : caches_(caches),
      state_(state),
      assets_(assets),
      scale_(scale),
      profile_(std::move(profile)),
      margin_(margin),
      peek_(peek),
      stats_(&stats) {}

int WideBgWarmer::cursor() const {
    // Returns 0 before the work begins and again once it is finished, because the upscaler is
    // released at the end.
    return upscaler_ ? upscaler_->progress : 0;
}

// `progress` is the share of the width that should be ready by now, not an amount to add; 1.0 or
// more finishes the picture in this call.
void WideBgWarmer::advance(double progress) {
    constexpr int kMinColumns = 48;
    if (progress <= 0.0 || done_) return;
    if (!upscaler_) {
        key_ = static_wide_bg_key(state_, assets_, scale_, profile_, margin_, peek_);
        // The picture is already stored, so there is nothing to prepare.
        if (find_wide(caches_, key_, margin_) != caches_.wides.end()) {
            done_ = true;
            return;
        }
        rgba_ = std::make_unique<std::vector<std::uint8_t>>(compose_wide_bg(state_, assets_, margin_, peek_));
        upscaler_ = std::make_unique<enhance::LazyUpscaler>(*rgba_, kWidth + 2 * margin_, kHeight, scale_,
                                                            profile_, *stats_);
    }
    const int total = upscaler_->width();
    // A reference to the upscaler's own counter, so the assignment below is what carries the
    // position over to the next call.
    int& cursor = upscaler_->progress;
    if (cursor < total) {
        int target = total;
        if (progress < 1.0) {
            const int t = static_cast<int>(total * progress);
            // Saves up small amounts of work. Of 426 columns, 0.25 asks for 106 and is done; 0.3
            // then asks for 127, just 21 more, and waits. The final stretch is exempt, so the
            // picture can be completed.
            if (t < total && t - cursor < kMinColumns) return;
            target = std::min(t, total);
        }
        upscaler_->ensure(cursor, target);
        cursor = target;
        if (cursor < total) return;
    }
    done_ = true;
    // The inputs may have changed while the steps ran. The result is stored only if they still
    // give the key from the start and no one else has stored that picture; otherwise it is thrown
    // away.
    const std::uint64_t again = static_wide_bg_key(state_, assets_, scale_, profile_, margin_, peek_);
    if (again == key_ && find_wide(caches_, key_, margin_) == caches_.wides.end()) {
        store_wide_bg(caches_, key_, margin_, std::move(upscaler_->output()), {state_.level, state_.screen});
    }
    // Released in this order because the upscaler was built on the pixels in `rgba_`.
    upscaler_.reset();
    rgba_.reset();
}

}  // namespace quorlix::presentation
