/*
 * Builds a surface screen's tile list and finds the tiles that matter where two such screens meet.
 * The list starts with tiles the code supplies itself, then takes the table's placements, then is
 * adjusted in place: a gap closed, water moved, columns carried upward. List order is draw order,
 * so appended tiles end up in front, and the returned prefix length lets the seam bridging skip
 * the supplied tiles. The seam functions only read the lists they are given and return new ones.
 */
#include "presentation/render/screen_tiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace quorlix::presentation {

namespace {

using Sprites = std::vector<formats::Sprite>;

const formats::Sprite* sprite_at(const Sprites& sprites, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sprites.size()) return nullptr;
    return &sprites[static_cast<std::size_t>(index)];
}

// Both halves go through 32 bits first: a y of -1 would otherwise sign-extend and overwrite the x
// half.
std::uint64_t position_key(int x, int y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
}

constexpr int kRowXs[] = {0, 64, 128, 192, 256};

// Level 7's ceiling in the Enhanced look: a row of ceiling tiles above a
// screen whose top row holds at least three wide tiles, and the top row
// carried on to the left edge.
void add_l7_ceiling(const prepare::TileScreen& placements, std::vector<TileDraw>& out) {
    int wide = 0;
    std::optional<int> leftmost;
    for (const prepare::TilePlacement& p : placements.tiles) {
        if (p.y != 9) continue;
        if (p.tile == 7) ++wide;
        if (p.tile == 6 || p.tile == 7) leftmost = leftmost ? std::min(*leftmost, p.x) : p.x;
    }
    if (wide < 3) return;
    for (int x = 0; x <= 288; x += 48) out.push_back({4, x, -21});
    if (!leftmost || *leftmost <= 0) return;
    int d = *leftmost;
    // Steps left by 48 and stops exactly at 0: a leftmost tile at 100 adds tiles at 52, 4 and 0,
    // the last overlapping the one before it.
    for (;;) {
        const int e = d <= 48 ? 0 : d - 48;
        out.push_back({7, e, 9});
        if (e == 0) break;
        d = e;
    }
}

// Level 7's top row in the Enhanced look: a gap between the last wide tile
// and the first edge tile narrower than one edge tile is closed.
void close_l7_gap(const prepare::TileScreen& placements, std::vector<TileDraw>& out) {
    std::optional<int> first_edge;
    std::optional<int> wide_end;
    int wide = 0;
    for (const prepare::TilePlacement& p : placements.tiles) {
        if (p.y != 9) continue;
        if (p.tile == 3 || p.tile == 4) first_edge = first_edge ? std::min(*first_edge, p.x) : p.x;
        if (p.tile == 6 || p.tile == 7) {
            const int end = p.x + (p.tile == 6 ? 16 : 48);
            wide_end = wide_end ? std::max(*wide_end, end) : end;
        }
        if (p.tile == 7) ++wide;
    }
    if (wide < 3 || !first_edge || !wide_end || *wide_end >= *first_edge + 16) return;
    const int d = *wide_end;
    out.push_back({7, d, 9});
    // The edge tiles at and after the new tile stay in front of it.
    for (const prepare::TilePlacement& p : placements.tiles) {
        if (p.y == 9 && p.tile == 4 && p.x >= d) out.push_back({p.tile, p.x, p.y});
    }
}

// The topmost tile 7 sets the shift for the whole group. With it at y 150 and the line at 140, the
// shift is -10: a tile 16 at 160 goes to 150 and a tile 3 at 150 to 135. Every tile 7 lands on the
// line itself, whatever its y was. Without a tile 7 nothing moves.
void align_water(int water_line, std::vector<TileDraw>& out) {
    std::optional<int> top;
    for (const TileDraw& t : out) {
        if (t.sprite == 7) top = top ? std::min(*top, t.y) : t.y;
    }
    if (!top) return;
    const int shift = water_line - *top;
    for (TileDraw& t : out) {
        if (t.sprite == 16 || t.sprite == 17 || t.sprite == 18) {
            t.y += shift;
        } else if (t.sprite == 3) {
            t.y += shift - 5;
        } else if (t.sprite == 7) {
            t.y = water_line;
        }
    }
}

}  // namespace

// The order of the steps matters. The prefix is counted before the first placement is added, and
// what follows only appends or moves tiles, so the count stays right. Columns are extended last
// because they go by final positions, after the water has moved. A screen number outside the table
// adds no placements, but the tiles supplied for levels 3 and 7 are still listed.
int build_screen_tiles(const ScreenTileContext& ctx, int screen, std::vector<TileDraw>& out) {
    out.clear();
    const auto& screens = ctx.level_tiles.screens;
    const auto screen_at = [&screens](int s) -> const prepare::TileScreen* {
        if (s < 0 || static_cast<std::size_t>(s) >= screens.size()) return nullptr;
        return &screens[static_cast<std::size_t>(s)];
    };
    const prepare::TileScreen* own = screen_at(screen);

    // Quirk: the game draws some scenery itself rather than from the tile table: level 7's bridge on
    // screens 10 to 12 and its three wall rows elsewhere, level 3's trunk column in the tree shaft
    // (screens 10 and 11) and its two ceiling tiles on the other screens.
    if (ctx.level == 7) {
        if (screen >= 10 && screen <= 12) {
            for (int x : kRowXs) {
                out.push_back({29, x, 79});
                out.push_back({31, x, 40});
            }
        } else {
            if (ctx.enhanced) {
                // One row step of 63 above the first wall row: 9 - 63 = -54.
                for (int x : kRowXs) out.push_back({19, x, -54});
            }
            for (int y : {9, 72, 135}) {
                for (int x : kRowXs) out.push_back({19, x, y});
            }
            if (ctx.enhanced && own != nullptr) add_l7_ceiling(*own, out);
        }
    } else if (ctx.level == 3) {
        if (screen == 10 || screen == 11) {
            // The trunk column comes from the appended sheet.
            const int b = ctx.base_tile_count;
            // The column uses sprites b and b + 1, so at least two must follow the level's own
            // sheet; otherwise the column is left out.
            if (b >= 0 && ctx.tile_sprites.size() >= static_cast<std::size_t>(b) + 2U) {
                for (int y : {167, 128, 89, 50}) out.push_back({b, 98, y});
                out.push_back({b + 1, 98, 23});
            }
        } else {
            out.push_back({31, 0, 9});
            out.push_back({31, 160, 9});
        }
    }
    const int prefix = static_cast<int>(out.size());

    // Quirk: level 1's screen 11 shows the tiles of screen 10.
    const prepare::TileScreen* source = screen_at(ctx.level == 1 && screen == 11 ? 10 : screen);
    if (source != nullptr) {
        for (const prepare::TilePlacement& p : source->tiles) {
            if (p.tile < 0) continue;
            // Quirk: level 3's table numbers four tiles differently from its sheet (l3_tile).
            if (ctx.level == 3) {
                const std::optional<int> tile = l3_tile(p.tile);
                if (tile) out.push_back({*tile, p.x, p.y});
            } else {
                out.push_back({p.tile, p.x, p.y});
            }
        }
    }

    if (ctx.level == 7 && ctx.enhanced && own != nullptr && !own->tiles.empty()) close_l7_gap(*own, out);
    if (ctx.water_line >= 0 && screen >= 9 && screen <= 18) align_water(ctx.water_line, out);
    if (ctx.enhanced && !ctx.mirrored_top) tile_patterns::extend_columns_to_top(out, ctx.tile_sprites, 16);
    return prefix;
}

namespace tile_patterns {

// Only the tiles present on entry are examined; the ones appended here start no column of their
// own. A column qualifies when its top tile has nothing ending right above it and a tile of the
// same width starting right below it. Those two then alternate upward. Take a top tile A, 8 high,
// at y 16 over B, 6 high, at y 24: B goes to 10, A to 2 and B to -4, where the edge is passed.
void extend_columns_to_top(std::vector<TileDraw>& tiles, const Sprites& sprites, int max_depth) {
    const std::size_t count = tiles.size();
    std::unordered_set<std::uint64_t> bottoms;
    std::unordered_map<std::uint64_t, std::size_t> first_at;
    for (std::size_t i = 0; i < count; ++i) {
        const TileDraw& t = tiles[i];
        first_at.try_emplace(position_key(t.x, t.y), i);
        const formats::Sprite* s = sprite_at(sprites, t.sprite);
        if (s != nullptr && s->height > 0) bottoms.insert(position_key(t.x, t.y + s->height));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const TileDraw top_tile = tiles[i];  // copied: appending may move the list
        const formats::Sprite* own = sprite_at(sprites, top_tile.sprite);
        if (own == nullptr || own->height == 0 || top_tile.y < 1 || top_tile.y > max_depth) continue;
        // A tile already ends right above it.
        if (bottoms.contains(position_key(top_tile.x, top_tile.y))) continue;
        const auto below_at = first_at.find(position_key(top_tile.x, top_tile.y + own->height));
        if (below_at == first_at.end()) continue;
        const int below = tiles[below_at->second].sprite;
        const formats::Sprite* below_sprite = sprite_at(sprites, below);
        if (below_sprite == nullptr || below_sprite->width != own->width) continue;
        int top = top_tile.y;
        int k = 1;
        int s = below;
        // Each pass climbs by a positive height, so the loop ends once top is 0 or less.
        for (const formats::Sprite* sp = below_sprite; sp != nullptr && sp->height > 0 && top >= 1;
             sp = sprite_at(sprites, s)) {
            top -= sp->height;
            tiles.push_back({s, top_tile.x, top});
            s = (k % 2 == 1 || top_tile.sprite == below) ? top_tile.sprite : below;
            ++k;
        }
    }
}

namespace {

struct Size {
    int w = 0;
    int h = 0;
};

Size size_of(const Sprites& sprites, int index) {
    const formats::Sprite* s = sprite_at(sprites, index);
    return s == nullptr ? Size{} : Size{s->width, s->height};
}

std::vector<TileDraw> without_prefix(const std::vector<TileDraw>& tiles, int prefix) {
    const std::size_t skip = prefix <= 0 ? 0U : std::min(tiles.size(), static_cast<std::size_t>(prefix));
    return {tiles.begin() + static_cast<std::ptrdiff_t>(skip), tiles.end()};
}

// The match is exact in sprite and position; a shift of 320 brings a right-screen tile into the
// left screen's coordinates.
bool has_tile(const std::vector<TileDraw>& tiles, int sprite, int x, int y, int shift) {
    return std::any_of(tiles.begin(), tiles.end(),
                       [&](const TileDraw& t) { return t.sprite == sprite && t.y == y && t.x + shift == x; });
}

}  // namespace

// For each tile near the left screen's right edge, looks for the nearest tile of the same sprite
// and y on the right screen and fills the space between. With 32-pixel tiles, one at x 240 ends at
// r = 272; its match at x 16 on the right screen counts as e = 336, so the slots at 272 and 304
// are filled.
std::vector<TileDraw> seam_row_bridges(const std::vector<TileDraw>& left_tiles, int left_prefix,
                                       const std::vector<TileDraw>& right_tiles, int right_prefix,
                                       const Sprites& sprites) {
    const std::vector<TileDraw> left = without_prefix(left_tiles, left_prefix);
    const std::vector<TileDraw> right = without_prefix(right_tiles, right_prefix);
    std::vector<TileDraw> bridges;
    for (const TileDraw& q : left) {
        if (sprite_at(sprites, q.sprite) == nullptr) continue;
        const Size qs = size_of(sprites, q.sprite);
        const int w = qs.w;
        const int h = qs.h;
        if (w <= 0 || h <= 0 || q.y + h > 150) continue;
        const int r = q.x + w;
        // The tile must end within two of its widths before the seam; one that reaches 320 leaves
        // nothing to bridge on this side.
        if (r < 320 - 2 * w || r >= 320) continue;
        // The row continues inside the left screen.
        if (has_tile(left, q.sprite, r, q.y, 0)) continue;
        std::optional<int> e;
        for (const TileDraw& t : right) {
            if (t.sprite == q.sprite && t.y == q.y && t.x + 320 > r) {
                e = e ? std::min(*e, t.x + 320) : t.x + 320;
            }
        }
        // More than three tile widths between the ends is taken as two separate rows.
        if (!e || *e - r > 3 * w) continue;
        // A lone tile on each side is no row: one of the two ends needs a like neighbour directly
        // behind it.
        if (!has_tile(left, q.sprite, q.x - w, q.y, 0) && !has_tile(right, q.sprite, *e + w, q.y, 320))
            continue;
        // One single tile of whatever sprite has to cover the whole slot; two that cover half each
        // do not count.
        const auto covers = [&](const TileDraw& t, int shift, int s, int g) {
            const Size ts = size_of(sprites, t.sprite);
            const int x = t.x + shift;
            return x <= s && x + ts.w >= g && t.y <= q.y && t.y + ts.h >= q.y + h;
        };
        // Only whole slots are filled: with 32-pixel tiles, r = 272 and e = 340, the last 4 pixels
        // stay open.
        for (int s = r, g = r + w; g <= *e; s = g, g += w) {
            const bool covered = std::any_of(left.begin(), left.end(),
                                             [&](const TileDraw& t) { return covers(t, 0, s, g); }) ||
                                 std::any_of(right.begin(), right.end(),
                                             [&](const TileDraw& t) { return covers(t, 320, s, g); });
            if (!covered) bridges.push_back({q.sprite, s, q.y});
        }
    }
    return bridges;
}

std::vector<TileDraw> seam_straddling_tiles(const std::vector<TileDraw>& tiles, const Sprites& sprites,
                                            bool right_edge) {
    std::vector<TileDraw> out;
    for (const TileDraw& t : tiles) {
        const formats::Sprite* s = sprite_at(sprites, t.sprite);
        if (s == nullptr || s->width == 0) continue;
        const int end = t.x + s->width;
        // The copies keep their own screen's coordinates. At the right edge a 32-pixel tile at 300
        // ends at 332 and crosses, while one at 288 ends exactly at 320 and does not.
        const bool crosses = right_edge ? (t.x <= 319 && end > 320) : (t.x < 0 && end > 0);
        if (crosses) out.push_back(t);
    }
    return out;
}

}  // namespace tile_patterns

}  // namespace quorlix::presentation
