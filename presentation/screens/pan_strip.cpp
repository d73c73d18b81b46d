// The panorama's strip: four screens side by side, their seams repaired.
#include <algorithm>
#include <cstring>
#include <limits>

#include "presentation/render/bg_compose.h"
#include "presentation/render/screen_tiles.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/widescreen_presenter.h"
#include "presentation/screens/wide_transition.h"

namespace quorlix::presentation {

namespace {

constexpr int kSlot = 320;
// Slot n covers columns 320 * n to 320 * n + 319 of the 1280-pixel strip.
constexpr int kStripWidth = 4 * kSlot;
constexpr int kHeight = 200;
// The rows of a margin fill that show the backdrop; the ground below mirrors.
constexpr int kBackdropRows = 152;

using Tiles = std::vector<LevelRenderAssets::TileDraw>;

// Columns of the strip, x1 excluded, where seam tiles were drawn and `repair` has to work.
struct Span {
    int x0;
    int x1;
};

struct Kept {
    int slot;
    LevelRenderAssets assets;
};

// Writes into a strip the caller has already sized to 1280 x 200 RGBA. The slots are filled first;
// `overhangs` and `bridges` then draw over the seams and note the touched columns in `spans_`, and
// `repair` reads those last. Another order would lose the seam tiles or leave columns unrepaired.
class StripBuilder {
public:
    StripBuilder(TransitionShell& shell, const WidescreenPresenter& wide, std::vector<std::uint8_t>& strip)
        : shell_(shell), wide_(wide), strip_(strip) {}

    void copy_slot(int slot, const FrameBuffer& picture, bool mirrored) {
        // A picture of another size leaves the slot as it was.
        if (picture.width != kSlot || picture.height != kHeight) return;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kSlot; ++x) {
                // Mirrored, column 0 reads column 319. The mirror of a screen therefore meets that
                // screen with the same column on both sides of the seam.
                const int from_x = mirrored ? kSlot - 1 - x : x;
                const std::size_t from = (static_cast<std::size_t>(y) * kSlot + from_x) * 4U;
                const std::size_t to = (static_cast<std::size_t>(y) * kStripWidth + slot * kSlot + x) * 4U;
                std::memcpy(strip_.data() + to, picture.pixels.data() + from, 4);
                if (mirrored) strip_[to + 3] = 255;
            }
        }
    }

    // Copies whole 320-pixel rows without checking the width, so `picture` must be 320 wide; rows
    // past its height are left alone.
    void copy_rows(int slot, const FrameBuffer& picture, int rows) {
        for (int y = 0; y < rows && y < picture.height; ++y) {
            std::memcpy(strip_.data() + (static_cast<std::size_t>(y) * kStripWidth + slot * kSlot) * 4U,
                        picture.pixels.data() + static_cast<std::size_t>(y) * kSlot * 4U, kSlot * 4U);
        }
    }

    FrameBuffer compose(int screen, bool live) const {
        FrameBuffer out = make_frame(kSlot, kHeight);
        shell_.host().compose_static(screen, out, nullptr, nullptr, live, false);
        return out;
    }

    // The incoming screen comes from the picture supplied by the caller; the others are composed
    // here, with `live` set for the outgoing screen alone.
    void fill(int slot, int screen, int outgoing, int incoming, const FrameBuffer& incoming_picture) {
        if (screen == incoming) {
            copy_slot(slot, incoming_picture, false);
        } else {
            copy_slot(slot, compose(screen, screen == outgoing), false);
        }
    }

    void mirror_slot(int slot, int screen) { copy_slot(slot, compose(screen, false), true); }

    // Composes the screen with a margin of m columns on each side and keeps only the margin that
    // touches it. With m = 53 the wide picture has 426 columns: the left margin lands in the
    // slot's columns 267 to 319, the right one, read from column 373 on, in columns 0 to 52. The
    // rest of the slot is not written.
    void steady_margin_slot(int slot, int screen, bool left_side) {
        const int m = wide_.margin;
        if (m <= 0) return;
        std::vector<std::uint8_t> wide;
        shell_.host().compose_wide_native(screen, m, wide_.fill_backdrop(), wide);
        const int w = kSlot + 2 * m;
        if (wide.size() != static_cast<std::size_t>(w) * kHeight * 4U) return;
        for (int y = 0; y < kHeight; ++y) {
            for (int i = 0; i < m; ++i) {
                const int from_x = left_side ? i : kSlot + m + i;
                const int to_x = slot * kSlot + (left_side ? kSlot - m + i : i);
                const std::size_t to = (static_cast<std::size_t>(y) * kStripWidth + to_x) * 4U;
                std::memcpy(strip_.data() + to, wide.data() + (static_cast<std::size_t>(y) * w + from_x) * 4U,
                            4);
                strip_[to + 3] = 255;
            }
        }
    }

    // The mirror fallback of levels 1 and 5, with the backdrop's upper rows.
    void mirror_fallback(int slot, int screen) {
        // The mirror goes first, since it fills all 200 rows and would cover the backdrop.
        mirror_slot(slot, screen);
        if (wide_.has_backdrop) copy_rows(slot, wide_.backdrop, kBackdropRows);
    }

    // Tile positions are relative to a screen; the offset moves them to its slot, while the clip
    // bounds the callers set are strip columns.
    RenderTarget target(int x_offset) {
        RenderTarget t;
        t.pixels = strip_.data();
        t.width = kStripWidth;
        t.height = kHeight;
        t.x_offset = x_offset;
        return t;
    }

    // Draws the tiles that cross one edge of the slot, clipped so that only the part outside it
    // appears. In slot 1 a 20-pixel-wide tile at x = 310 covers strip columns 630 to 649; with the
    // right side chosen, 640 to 649 are drawn and the span is 640 to 650.
    void overhangs(const Kept& kept, bool right_side) {
        const LevelRenderAssets& a = kept.assets;
        RenderTarget t = target(kSlot * kept.slot);
        if (right_side) {
            t.clip_left = kSlot * kept.slot + kSlot;
        } else {
            t.clip_right = kSlot * kept.slot;
        }
        int lo = std::numeric_limits<int>::max();
        int hi = std::numeric_limits<int>::min();
        for (const auto& tile : tile_patterns::seam_straddling_tiles(a.tiles, a.tile_sprites, right_side)) {
            if (tile.sprite < 0 || static_cast<std::size_t>(tile.sprite) >= a.tile_sprites.size()) continue;
            const formats::Sprite& sprite = a.tile_sprites[static_cast<std::size_t>(tile.sprite)];
            blit_sprite(t, sprite, a.palette, static_cast<float>(tile.x), static_cast<float>(tile.y), false);
            lo = std::min(lo, kSlot * kept.slot + tile.x);
            hi = std::max(hi, kSlot * kept.slot + tile.x + sprite.width);
        }
        // With no tile drawn, `lo` and `hi` keep their starting extremes and no span is added.
        if (lo > hi) return;
        const Span span = right_side ? Span{kSlot * kept.slot + kSlot, hi} : Span{lo, kSlot * kept.slot};
        if (span.x0 < span.x1) spans_.push_back(span);
    }

    // `a` must be the slot directly left of `b`: the bridging tiles use its coordinates, sprites
    // and palette. Nothing is clipped to one side, so a span may lie across the seam.
    void bridges(const Kept& a, const Kept& b) {
        RenderTarget t = target(kSlot * a.slot);
        int lo = std::numeric_limits<int>::max();
        int hi = std::numeric_limits<int>::min();
        const Tiles list =
            tile_patterns::seam_row_bridges(a.assets.tiles, a.assets.base_tile_count, b.assets.tiles,
                                            b.assets.base_tile_count, a.assets.tile_sprites);
        for (const auto& tile : list) {
            if (tile.sprite < 0 || static_cast<std::size_t>(tile.sprite) >= a.assets.tile_sprites.size())
                continue;
            const formats::Sprite& sprite = a.assets.tile_sprites[static_cast<std::size_t>(tile.sprite)];
            blit_sprite(t, sprite, a.assets.palette, static_cast<float>(tile.x), static_cast<float>(tile.y),
                        false);
            lo = std::min(lo, kSlot * a.slot + tile.x);
            hi = std::max(hi, kSlot * a.slot + tile.x + sprite.width);
        }
        if (lo < hi) spans_.push_back({lo, hi});
    }

    // Draws the tiles after the base ones again, so that they lie over the seam tiles. Each span
    // is cut at the slot borders, because every slot has its own tiles and palette: 630 to 670
    // becomes 630 to 640 in slot 1 and 640 to 670 in slot 2. A slot without a `Kept` entry is
    // skipped.
    void repair(const std::vector<Kept>& kept) {
        for (const Span& span : spans_) {
            for (const Kept& k : kept) {
                const int x0 = std::max(span.x0, kSlot * k.slot);
                const int x1 = std::min(span.x1, kSlot * k.slot + kSlot);
                if (x0 >= x1) continue;
                RenderTarget t = target(kSlot * k.slot);
                t.clip_left = x0;
                t.clip_right = x1;
                const LevelRenderAssets& a = k.assets;
                for (std::size_t i = static_cast<std::size_t>(std::max(a.base_tile_count, 0));
                     i < a.tiles.size(); ++i) {
                    const auto& tile = a.tiles[i];
                    if (tile.sprite < 0 || static_cast<std::size_t>(tile.sprite) >= a.tile_sprites.size())
                        continue;
                    blit_sprite(t, a.tile_sprites[static_cast<std::size_t>(tile.sprite)], a.palette,
                                static_cast<float>(tile.x), static_cast<float>(tile.y), false);
                }
            }
        }
    }

    bool any_span() const { return !spans_.empty(); }

private:
    TransitionShell& shell_;
    const WidescreenPresenter& wide_;
    std::vector<std::uint8_t>& strip_;
    std::vector<Span> spans_;
};

}  // namespace

std::vector<std::uint8_t> build_pan_strip(TransitionShell& shell, const WidescreenPresenter& wide,
                                          const TransitionScene& scene, int outgoing, int incoming,
                                          const FrameBuffer& incoming_picture) {
    // Starts as transparent black, which is what a slot or part of one keeps when its fill is
    // skipped.
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(kStripWidth) * kHeight * 4U, 0);
    const core::SystemsState& s = scene.state;
    const int level = s.level;
    // The two screens of the pan are neighbours, and the lower always takes slot 1. Going from 5
    // to 4 gives lo = 4, with the incoming screen in slot 1 and the outgoing one in slot 2.
    const int lo = std::min(outgoing, incoming);
    StripBuilder b(shell, wide, strip);
    b.fill(1, lo, outgoing, incoming, incoming_picture);
    b.fill(2, lo + 1, outgoing, incoming, incoming_picture);
    const PanNeighbours n = pan_neighbours(level, lo, s.in_secret != 0, shell.values().screen_count);
    // Quirk: a missing neighbour of levels 1 and 5 is the screen mirrored under the backdrop's sky;
    // levels 3 and 7 take the steady margin fill instead.
    const bool mirrors = level == 1 || level == 5;

    if (n.left >= 0) {
        b.fill(0, n.left, outgoing, incoming, incoming_picture);
    } else if (mirrors) {
        b.mirror_fallback(0, lo);
    } else {
        b.steady_margin_slot(0, lo, true);
    }
    if (n.right >= 0) {
        // Must stand before the `mirrors` case, which level 1 also meets.
        b.fill(3, n.right, outgoing, incoming, incoming_picture);
    } else if (level == 1 && lo + 1 == 18 && wide.has_backdrop) {
        // Quirk: level 1 ends on screen 18 in open water, which the backdrop shows beyond it.
        b.copy_rows(3, wide.backdrop, kHeight);
    } else if (mirrors) {
        b.mirror_fallback(3, lo + 1);
    } else {
        b.steady_margin_slot(3, lo + 1, false);
    }
    // Quirk: level 1's end water (screens 18 and 19) runs on into the strip's later slots.
    if (level == 1 && lo >= 16 && lo <= 19) {
        // The start column is the left edge of screen 18's slot: 960 for lo = 16, 640 for 17, 320
        // for 18 and 0 for 19. It runs after the fills, which would overwrite it, and before the
        // seam tiles.
        continue_l1_end_water(s, scene.assets, (19 - lo) * kSlot, kStripWidth, strip);
    }

    // Only slots that show a real screen are listed; a fallback fill has no tiles of its own to
    // draw.
    std::vector<std::pair<int, int>> entries{{1, lo}, {2, lo + 1}};
    if (n.left >= 0) entries.emplace_back(0, n.left);
    if (n.right >= 0) entries.emplace_back(3, n.right);
    std::vector<Kept> kept;
    for (const auto& [slot, screen] : entries) {
        Kept k{slot, {}};
        // A throwaway state for each screen keeps the scene's own state out of the building.
        core::SystemsState scratch;
        shell.host().build_assets(screen, k.assets, scratch);
        b.overhangs(k, true);
        b.overhangs(k, false);
        kept.push_back(std::move(k));
    }
    // `kept` is in the order 1, 2, 0, 3, so neighbours are found by slot number and not by
    // position.
    for (const Kept& a : kept) {
        for (const Kept& c : kept) {
            if (c.slot == a.slot + 1) b.bridges(a, c);
        }
    }
    b.repair(kept);
    // The seam tiles may have covered the player, so a box of up to 64 x 72 pixels is copied back.
    // At s.x = 100 and s.y = 80 it spans columns 84 to 147 and rows 56 to 127.
    if (b.any_span()) {
        // The player's surroundings as the incoming picture shows them.
        const int slot = incoming == lo ? 1 : 2;
        const int y0 = std::max(s.y, 24) - 24;
        const int y1 = std::min(std::min(s.y, 152) + 48, kHeight);
        const int x0 = std::max(s.x, 16) - 16;
        const int x1 = std::min(std::min(s.x, 272) + 48, kSlot);
        // The test on x0 and x1 also guards the copy length: s.x = 400 gives 384 and 320, whose
        // negative difference would become a huge size.
        if (incoming_picture.width == kSlot && incoming_picture.height == kHeight && x0 < x1) {
            for (int y = std::max(y0, 0); y < y1; ++y) {
                std::memcpy(
                    strip.data() + (static_cast<std::size_t>(y) * kStripWidth + slot * kSlot + x0) * 4U,
                    incoming_picture.pixels.data() + (static_cast<std::size_t>(y) * kSlot + x0) * 4U,
                    static_cast<std::size_t>(x1 - x0) * 4U);
            }
        }
    }
    return strip;
}

}  // namespace quorlix::presentation
