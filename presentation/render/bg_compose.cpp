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
#include "presentation/render/sprite_blit.h"

namespace quorlix::presentation {

namespace {

constexpr int kWidth = core::kScreenWidth;
constexpr int kHeight = core::kScreenHeight;
constexpr std::size_t kRowBytes = static_cast<std::size_t>(kWidth) * 4U;
constexpr int kSecretClipRows = 169;
constexpr int kTopRows = 9;
constexpr int kCaveExitSprite = 142;

std::deque<StaticBgEntry>& cache_entries() {
    static std::deque<StaticBgEntry> entries;
    return entries;
}

bool verify_switch() {
    static const bool on = std::getenv("QUORLIX_BG_CACHE_VERIFY") != nullptr;
    return on;
}

std::uint64_t widened(std::int64_t v) {
    return static_cast<std::uint64_t>(v);
}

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
    const std::size_t stride = static_cast<std::size_t>(width) * 4U;
    for (int i = 0; i < rows; ++i) {
        std::memcpy(pixels + static_cast<std::size_t>(i) * stride,
                    pixels + static_cast<std::size_t>(2 * rows - 1 - i) * stride, stride);
    }
}

std::vector<std::uint8_t> upscaled_static_bg(const core::SystemsState& state, const LevelRenderAssets& assets,
                                             int scale, const std::string& profile) {
    const std::vector<std::uint8_t> rgba = compose_static_bg(state, assets);
    return enhance::upscale_rgba(rgba, kWidth, kHeight, scale, profile);
}

}  // namespace

const std::deque<StaticBgEntry>& static_bg_cache() {
    return cache_entries();
}

void store_static_bg(std::uint64_t key, std::vector<std::uint8_t> pixels) {
    auto& entries = cache_entries();
    entries.push_front({key, std::move(pixels), false});
    while (entries.size() > kStaticBgCacheSize) entries.pop_back();
}

std::uint64_t static_bg_key(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                            const std::string& profile) {
    using formats::hash_mix;
    std::uint64_t h = formats::kHashStart;
    h = hash_mix(h, widened(state.level));
    h = hash_mix(h, state.in_cave != 0 ? 1U : 0U);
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
        h = hash_mix(h, static_cast<std::uint16_t>(t.x));
        h = hash_mix(h, static_cast<std::uint16_t>(t.y));
    }
    return h;
}

void blit_full_rgba(RenderTarget& target, std::span<const std::uint8_t> rgba, int rows, bool blend) {
    rows = std::min(rows, static_cast<int>(rgba.size() / kRowBytes));
    if (rows <= 0) return;
    const std::size_t stride = static_cast<std::size_t>(target.width) * 4U;
    if (target.hd()) {
        const enhance::HdAsset& up = target.cache->get(rgba.first(static_cast<std::size_t>(rows) * kRowBytes),
                                                       kWidth, rows, target.scale, *target.scaler, true);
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
    if (assets.show_background && picture.width == kWidth) {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4U, 0);
        const std::size_t n =
            std::min<std::size_t>(picture.pixels.size(), static_cast<std::size_t>(kWidth) * kHeight);
        indexed_to_rgba(std::span(picture.pixels).first(n), picture.palette, rgba, n);
        blit_full_rgba(target, rgba, kHeight, false);
    } else {
        formats::Rgb fill{0, 0, 0};
        if (assets.fill_colour >= 0 && static_cast<std::size_t>(assets.fill_colour) < assets.palette.size()) {
            fill = assets.palette[static_cast<std::size_t>(assets.fill_colour)];
        }
        const std::size_t bytes =
            static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4U;
        for (std::size_t i = 0; i < bytes; i += 4) {
            target.pixels[i] = fill.r;
            target.pixels[i + 1] = fill.g;
            target.pixels[i + 2] = fill.b;
            target.pixels[i + 3] = 255;
        }
    }
    if (!assets.top_strip.empty() &&
        (state.in_cave != 0 || state.in_secret != 0 || !assets.show_background)) {
        blit_full_rgba(target, assets.top_strip, static_cast<int>(assets.top_strip.size() / kRowBytes), true);
    }
}

void draw_bg_tiles(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets) {
    for (const LevelRenderAssets::TileDraw& t : assets.tiles) {
        // Tile numbers outside the sheet (level-3 cave entries can be negative) are skipped.
        if (t.sprite < 0 || static_cast<std::size_t>(t.sprite) >= assets.tile_sprites.size()) continue;
        blit_sprite(target, assets.tile_sprites[static_cast<std::size_t>(t.sprite)], assets.palette,
                    static_cast<float>(t.x), static_cast<float>(t.y), false);
    }
    if (state.in_cave == 0) return;
    const std::optional<std::int32_t> size = core::cave_size(state.cave_id);
    if (!size || assets.object_sprites.size() <= static_cast<std::size_t>(kCaveExitSprite)) return;
    const bool has_exit =
        std::any_of(state.entities.begin(), state.entities.end(),
                    [](const core::Entity& e) { return e.type == core::ObjectType::cave_exit; });
    if (has_exit) {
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
    if (assets.vector_hud_tiles && assets.show_background)
        mirror_top_rows(frame.pixels.data(), kWidth, kTopRows);
    return std::move(frame.pixels);
}

void draw_background(RenderTarget& target, const core::SystemsState& state, const LevelRenderAssets& assets,
                     const BackgroundHook& hook) {
    target.clip_bottom = kClipOpen;
    const int scale = target.scale;
    if (target.hd() && !hook && target.width == kWidth * scale && target.height == kHeight * scale) {
        const std::string& profile = *target.scaler;
        const std::uint64_t key = static_bg_key(state, assets, scale, profile);
        auto& entries = cache_entries();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [key](const StaticBgEntry& e) { return e.key == key; });
        if (found == entries.end()) {
            store_static_bg(key, upscaled_static_bg(state, assets, scale, profile));
        } else {
            if (verify_switch() && !found->verified) {
                found->verified = true;
                const bool same = upscaled_static_bg(state, assets, scale, profile) == found->pixels;
                std::fprintf(stderr, "bg-cache-verify: 320 screen %d %s\n", state.screen,
                             same ? "ok" : "MISMATCH");
            }
            StaticBgEntry hit = std::move(*found);
            entries.erase(found);
            entries.push_front(std::move(hit));
        }
        const std::vector<std::uint8_t>& pixels = entries.front().pixels;
        const std::size_t bytes =
            static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height) * 4U;
        std::memcpy(target.pixels, pixels.data(), std::min(bytes, pixels.size()));
    } else {
        draw_bg_base(target, state, assets);
        if (hook) hook(target);
        draw_bg_tiles(target, state, assets);
        if (assets.vector_hud_tiles && assets.show_background && target.height >= 2 * kTopRows * scale) {
            mirror_top_rows(target.pixels, target.width, kTopRows * scale);
        }
    }
    if (state.in_secret != 0) target.clip_bottom = kSecretClipRows * scale;
}

StaticBgWarmer::StaticBgWarmer(const core::SystemsState& state, const LevelRenderAssets& assets, int scale,
                               const std::string& profile)
    : key_(static_bg_key(state, assets, scale, profile)) {
    const auto& entries = cache_entries();
    if (std::any_of(entries.begin(), entries.end(),
                    [this](const StaticBgEntry& e) { return e.key == key_; })) {
        done_ = true;
        return;
    }
    rgba_ = std::make_unique<std::vector<std::uint8_t>>(compose_static_bg(state, assets));
    upscaler_ = std::make_unique<enhance::LazyUpscaler>(*rgba_, kWidth, kHeight, scale, profile);
}

void StaticBgWarmer::step() {
    if (done_) return;
    constexpr int kColumnsPerStep = 48;
    column_ = column_ < kWidth - kColumnsPerStep ? column_ + kColumnsPerStep : kWidth;
    upscaler_->ensure(0, column_);
    if (column_ < kWidth) return;
    done_ = true;
    const auto& entries = cache_entries();
    if (std::none_of(entries.begin(), entries.end(),
                     [this](const StaticBgEntry& e) { return e.key == key_; })) {
        store_static_bg(key_, std::move(upscaler_->output()));
    }
    upscaler_.reset();
    rgba_.reset();
}

}  // namespace quorlix::presentation
