/*
 * Draws indexed sprites into an RGBA target, at native size or through the upscaler. The native
 * path decodes the sprite and copies it pixel by pixel. The HD path looks up an upscaled copy
 * under a key made from the undecoded sprite, and only when none is found builds the RGBA picture,
 * gets it upscaled and remembers its key in the target's cache. Placing and clipping come after
 * that, so one cached copy serves the sprite wherever it is drawn.
 */
#include "presentation/render/sprite_blit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "enhance/hd_asset_cache.h"
#include "formats/hash.h"

namespace quorlix::presentation {

namespace {

using formats::IndexedPixel;
using formats::Rgb;
using formats::Sprite;

// Part of the source key, so that the plain, mirrored and keyed pictures of one sprite are looked
// up separately.
enum class Variant : std::uint64_t { plain = 0, mirrored = 1, keyed = 2 };

// Shown for an opaque pixel whose index lies past the palette's end.
constexpr Rgb kMagenta{255, 0, 255};
// Positions from damaged state are held far outside any frame, where the
// arithmetic below cannot overflow.
constexpr long kFarAway = 1L << 29;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int rounded(float v) {
    const long r = std::lroundf(v);
    return static_cast<int>(std::clamp(r, -kFarAway, kFarAway));
}

Rgb colour_or(Palette palette, std::uint8_t index, Rgb fallback) {
    return index < palette.size() ? palette[index] : fallback;
}

void put(std::uint8_t* p, Rgb c) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 255;
}

// Takes the sprite's planes as stored, so a repeated draw of a plain or mirrored sprite needs no
// decoding. Scale, scaler and bleed are mixed in because each of them also goes into the upscale.
std::uint64_t sprite_source_key(const Sprite& sprite, Palette palette, Variant variant,
                                const RenderTarget& target, bool bleed) {
    using formats::hash_mix;
    std::uint64_t h = formats::kHashStart;
    h = hash_mix(h, static_cast<std::uint64_t>(variant));
    h = hash_mix(h, sprite.width);
    h = hash_mix(h, sprite.height);
    h = hash_mix(h, sprite.kind);
    for (std::uint8_t b : sprite.planes) h = hash_mix(h, b);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i < palette.size()) {
            const Rgb c = palette[i];
            h = hash_mix(h, (std::uint64_t{c.r} << 16) | (std::uint64_t{c.g} << 8) | c.b);
        } else {
            // All ones cannot equal a 24-bit colour, so a missing entry hashes differently from
            // one of any real colour.
            h = hash_mix(h, ~std::uint64_t{0});
        }
    }
    h = hash_mix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(target.scale)));
    for (char c : *target.scaler) h = hash_mix(h, static_cast<std::uint8_t>(c));
    return hash_mix(h, bleed ? 1U : 0U);
}

// The most used colour index among the opaque pixels (0-15); the lower index
// wins a tie, and a sprite without counted pixels keys index 0.
std::uint8_t key_colour(const std::vector<IndexedPixel>& pixels) {
    std::array<int, 16> counts{};
    for (const IndexedPixel& p : pixels) {
        if (p.opaque != 0 && p.index < 16) ++counts[p.index];
    }
    std::uint8_t best = 0;
    for (std::uint8_t i = 1; i < 16; ++i) {
        if (counts[i] > counts[best]) best = i;
    }
    return best;
}

// Nothing is checked here: rect must already lie inside both the target and the asset placed at
// px, py. The source position follows from the difference, so with px at -6 a rect starting at 0
// reads from asset column 6.
void write_hd_block(RenderTarget& target, const enhance::HdAsset& asset, int px, int py,
                    const DirtyRect& rect) {
    const std::size_t stride = static_cast<std::size_t>(target.width) * 4U;
    const std::size_t asset_stride = static_cast<std::size_t>(asset.width) * 4U;
    for (int oy = rect.y0; oy < rect.y1; ++oy) {
        std::uint8_t* out =
            target.pixels + static_cast<std::size_t>(oy) * stride + static_cast<std::size_t>(rect.x0) * 4U;
        const std::uint8_t* src = asset.rgba.data() + static_cast<std::size_t>(oy - py) * asset_stride +
                                  static_cast<std::size_t>(rect.x0 - px) * 4U;
        for (int ox = rect.x0; ox < rect.x1; ++ox, out += 4, src += 4) {
            const unsigned a = src[3];
            if (a == 0) continue;
            if (a == 255) {
                out[0] = src[0];
                out[1] = src[1];
                out[2] = src[2];
            } else {
                for (int c = 0; c < 3; ++c) {
                    // Source over target, in integers: 200 at alpha 128 over 100 gives (25600 +
                    // 12700) / 255 = 150.
                    out[c] = static_cast<std::uint8_t>((src[c] * a + out[c] * (255U - a)) / 255U);
                }
            }
            out[3] = 255;
        }
    }
}

void blit_hd_block(RenderTarget& target, const enhance::HdAsset& asset, float x, float y, std::uint64_t key) {
    // The offset is added before scaling and so counts in native pixels, while the clip bounds
    // below are compared with scaled positions.
    const int px = rounded((x + static_cast<float>(target.x_offset)) * static_cast<float>(target.scale));
    const int py = rounded(y * static_cast<float>(target.scale));
    const int w = std::min(std::min(target.clip_right, target.width) - px, asset.width);
    if (w <= 0) return;
    const int lead = px < 0 ? -px : 0;
    // The columns cut off on the left, by the target's edge or the clip, whichever cuts more.
    // Given room on the right, an asset 40 wide at px -10 loses 10 columns; with clip_left at 5 it
    // loses 15, and the rect runs from 5 to 30.
    const int skip = target.clip_left > 0 ? std::max(lead, target.clip_left - px) : lead;
    if (skip >= w) return;
    const DirtyRect rect{px + skip, std::max(py, 0), px + w,
                         std::min(std::min(target.clip_bottom, target.height), py + asset.height)};
    if (rect.y0 >= rect.y1) return;
    // Logged before the two restrictions below, so the log holds the full clipped rectangle even
    // when only part of it, or nothing, is written.
    if (target.blit_log != nullptr) target.blit_log->push_back({key, px, py, rect});
    if (target.record_only) return;
    if (target.restrict_rects == nullptr) {
        write_hd_block(target, asset, px, py, rect);
        return;
    }
    // These rectangles must not overlap one another, or partly transparent pixels there are
    // blended twice.
    for (const DirtyRect& r : *target.restrict_rects) {
        const DirtyRect part{std::max(r.x0, rect.x0), std::max(r.y0, rect.y0), std::min(r.x1, rect.x1),
                             std::min(r.y1, rect.y1)};
        if (!part.empty()) write_hd_block(target, asset, px, py, part);
    }
}

// The HD path shared by both blits: find the upscaled copy through the
// source key, or build the RGBA picture, key it by content and upscale it.
template <typename MakeRgba>
void blit_hd(RenderTarget& target, const Sprite& sprite, Palette palette, float x, float y, Variant variant,
             bool bleed, const MakeRgba& make_rgba) {
    enhance::HdAssetCache& cache = *target.cache;
    const std::uint64_t source = sprite_source_key(sprite, palette, variant, target, bleed);
    // Both lookups must succeed. A source key whose asset is not in the cache falls through to a
    // rebuild, which also renews the entry.
    if (auto known = cache.source_keys.find(source); known != cache.source_keys.end()) {
        if (auto asset = cache.assets.find(known->second); asset != cache.assets.end()) {
            blit_hd_block(target, asset->second, x, y, source);
            return;
        }
    }
    const std::vector<std::uint8_t> rgba = make_rgba();
    // Keyed by the finished pixels, so different sources that give the same picture under the same
    // settings come to the same content key.
    const std::uint64_t content =
        enhance::hd_asset_key(rgba, sprite.width, sprite.height, target.scale, *target.scaler, bleed);
    cache.source_keys[source] = content;
    const enhance::HdAsset& asset =
        cache.get_keyed(content, rgba, sprite.width, sprite.height, target.scale, *target.scaler, bleed);
    blit_hd_block(target, asset, x, y, source);
}

// The native path: opaque pixels (but the key index, when given) copied at
// the rounded position.
void blit_native(RenderTarget& target, const Sprite& sprite, const std::vector<IndexedPixel>& pixels,
                 Palette palette, float x, float y, bool mirror, int skipped_index) {
    const int x0 = rounded(x);
    const int y0 = rounded(y);
    const int w = sprite.width;
    const std::size_t stride = static_cast<std::size_t>(target.width) * 4U;
    for (int r = 0; r < sprite.height; ++r) {
        const int dy = y0 + r;
        if (dy < 0 || dy >= target.height || dy >= target.clip_bottom) continue;
        const IndexedPixel* row = pixels.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
        for (int c = 0; c < w; ++c) {
            // Mirroring turns only the source column: at w = 10, target column 0 reads column 9.
            const IndexedPixel p = row[mirror ? w - 1 - c : c];
            if (p.opaque == 0 || p.index == skipped_index) continue;
            const int dx = x0 + c + target.x_offset;
            if (dx < 0 || dx >= target.width || dx < target.clip_left || dx >= target.clip_right) continue;
            put(target.pixels + static_cast<std::size_t>(dy) * stride + static_cast<std::size_t>(dx) * 4U,
                colour_or(palette, p.index, kMagenta));
        }
    }
}

}  // namespace

void indexed_to_rgba(std::span<const std::uint8_t> indices, Palette palette, std::span<std::uint8_t> out,
                     std::size_t count) {
    // The shortest of the three limits wins: 100 indices, a count of 80 and 256 output bytes give
    // 64 pixels. An index past the palette turns black here, not magenta.
    const std::size_t n = std::min({indices.size(), count, out.size() / 4U});
    for (std::size_t i = 0; i < n; ++i) put(&out[i * 4U], colour_or(palette, indices[i], Rgb{0, 0, 0}));
}

std::vector<std::uint8_t> sprite_to_rgba(const Sprite& sprite, Palette palette, bool mirror) {
    const int w = sprite.width;
    const int h = sprite.height;
    // Starts zeroed, so a skipped transparent pixel stays black with alpha 0.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U, 0);
    const std::vector<IndexedPixel> pixels = sprite.decode_indexed();
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const IndexedPixel p = pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) +
                                          static_cast<std::size_t>(mirror ? w - 1 - c : c)];
            if (p.opaque == 0) continue;
            put(&out[(static_cast<std::size_t>(r) * static_cast<std::size_t>(w) +
                      static_cast<std::size_t>(c)) *
                     4U],
                colour_or(palette, p.index, kMagenta));
        }
    }
    return out;
}

void blit_sprite(RenderTarget& target, const Sprite& sprite, Palette palette, float x, float y, bool mirror) {
    if (sprite.width == 0 || sprite.height == 0) return;
    if (!target.hd()) {
        // -1 equals no palette index, so no colour is left out.
        blit_native(target, sprite, sprite.decode_indexed(), palette, x, y, mirror, -1);
        return;
    }
    blit_hd(target, sprite, palette, x, y, mirror ? Variant::mirrored : Variant::plain, true,
            [&] { return sprite_to_rgba(sprite, palette, mirror); });
}

void blit_sprite(FrameBuffer& frame, const Sprite& sprite, Palette palette, int x, int y, bool mirror) {
    RenderTarget target = target_over(frame);
    blit_sprite(target, sprite, palette, static_cast<float>(x), static_cast<float>(y), mirror);
}

// The most used opaque colour counts as background: with 60 pixels of index 0, 30 of index 4 and
// 10 of index 7, index 0 is not drawn. Finding it takes the decoded pixels, so this blit decodes
// even when the upscaled copy is already cached.
void blit_sprite_keyed(RenderTarget& target, const Sprite& sprite, Palette palette, float x, float y) {
    if (sprite.width == 0 || sprite.height == 0) return;
    const std::vector<IndexedPixel> pixels = sprite.decode_indexed();
    const std::uint8_t key = key_colour(pixels);
    if (!target.hd()) {
        blit_native(target, sprite, pixels, palette, x, y, false, key);
        return;
    }
    blit_hd(target, sprite, palette, x, y, Variant::keyed, false, [&] {
        // Transparent pixels carry the key colour, not black, for the upscaler to read.
        const Rgb key_rgb = colour_or(palette, key, Rgb{0, 0, 0});
        std::vector<std::uint8_t> rgba(pixels.size() * 4U);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            std::uint8_t* p = &rgba[i * 4U];
            const IndexedPixel px = pixels[i];
            if (px.opaque != 0 && px.index != key) {
                put(p, colour_or(palette, px.index, kMagenta));
            } else {
                p[0] = key_rgb.r;
                p[1] = key_rgb.g;
                p[2] = key_rgb.b;
                p[3] = 0;
            }
        }
        return rgba;
    });
}

}  // namespace quorlix::presentation
