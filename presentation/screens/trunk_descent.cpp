#include "presentation/screens/trunk_descent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/rng.h"
#include "presentation/level/screen_binding.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/screen_tiles.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/texture_present.h"
#include "presentation/unthrottled.h"
#include "systems/level_steps.h"

namespace quorlix::presentation {

namespace {

constexpr std::size_t kDecorationSprite = 31;
constexpr std::size_t kPlayerSprite = 0;
constexpr int kPuffSmall = 85;
constexpr int kPuffMiddle = 86;
constexpr int kGroundY = 185;

int g_descent_dumps = 0;

// Shows the scene's frames and holds its frame rate.
class DescentPresenter {
public:
    explicit DescentPresenter(const DescentCtx& ctx) : ctx_(ctx), delay_ms_(ctx.tick_ms) {}

    void set_delay(int ms) { delay_ms_ = ms; }

    // False when the window is asked to close.
    bool present(const FrameBuffer& frame, bool hud) {
        const std::uint32_t start = SDL_GetTicks();
        if (!poll_screen_events(window())) return false;
        dump_descent_frame(frame.pixels.data(), frame.width);
        if (ctx_.present) {
            FrameBuffer copy = frame;
            ctx_.present(copy, hud, true);
        }
        if (!g_unthrottled.load()) {
            const std::uint32_t spent = SDL_GetTicks() - start;
            const auto delay = static_cast<std::uint32_t>(std::max(delay_ms_, 0));
            if (spent < delay) SDL_Delay(delay - spent);
        }
        return true;
    }

    SDL_Window* window() const { return ctx_.surface != nullptr ? ctx_.surface->window : nullptr; }

private:
    const DescentCtx& ctx_;
    int delay_ms_;
};

FrameBuffer black_frame() {
    FrameBuffer frame = make_frame(320, 200);
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    return frame;
}

// The scene's decorations over opaque black.
FrameBuffer scene_base(const LevelRenderAssets& assets) {
    FrameBuffer frame = black_frame();
    if (assets.tile_sprites.size() > kDecorationSprite) {
        blit_sprite(frame, assets.tile_sprites[kDecorationSprite], assets.palette, 0, 9, false);
        blit_sprite(frame, assets.tile_sprites[kDecorationSprite], assets.palette, 160, 9, false);
    }
    return frame;
}

// The trunk and its rider, `dy` pixels below their own places.
void draw_trunk(FrameBuffer& frame, const std::vector<prepare::TilePlacement>& screen17,
                const LevelRenderAssets& assets, const core::SystemsState& s, int dy) {
    const std::size_t n = std::min(kTrunkTiles, screen17.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int t = trunk_tile(screen17[i].tile);
        if (t < 0 || static_cast<std::size_t>(t) >= assets.tile_sprites.size()) continue;
        blit_sprite(frame, assets.tile_sprites[static_cast<std::size_t>(t)], assets.palette, screen17[i].x,
                    screen17[i].y + dy, false);
    }
    if (assets.object_sprites.size() > kPlayerSprite) {
        blit_sprite(frame, assets.object_sprites[kPlayerSprite], assets.palette, s.x, s.y + dy, false);
    }
}

void draw_landing_extras(FrameBuffer& frame, const LevelRenderAssets& assets, int f,
                         const std::array<std::int32_t, 40>& digits, bool enhanced) {
    for (const SceneSprite& puff : landing_puffs(f, digits, enhanced)) {
        if (puff.sprite < 0 || static_cast<std::size_t>(puff.sprite) >= assets.object_sprites.size())
            continue;
        blit_sprite(frame, assets.object_sprites[static_cast<std::size_t>(puff.sprite)], assets.palette,
                    puff.x, puff.y, false);
    }
    if (!assets.tile_sprites.empty())
        blit_sprite(frame, assets.tile_sprites[0], assets.palette, 16, kGroundY, false);
    if (assets.tile_sprites.size() >= 2) {
        for (int x : {32, 80, 128})
            blit_sprite(frame, assets.tile_sprites[1], assets.palette, x, kGroundY, false);
    }
}

// Rows off..199 of the shaft, then rows 0..off-1 of the arrival.
void pan_rows(FrameBuffer& frame, const FrameBuffer& shaft, const FrameBuffer& arrival, int off) {
    const std::size_t row = 320 * 4;
    const std::size_t upper = static_cast<std::size_t>(200 - off) * row;
    std::memcpy(frame.pixels.data(), shaft.pixels.data() + static_cast<std::size_t>(off) * row, upper);
    std::memcpy(frame.pixels.data() + upper, arrival.pixels.data(), static_cast<std::size_t>(off) * row);
}

}  // namespace

int trunk_tile(int tile) {
    switch (tile) {
        case 4:
            return 28;
        case 19:
            return 31;
        case 28:
            return 29;
        case 29:
            return 30;
        default:
            return tile;
    }
}

int ride_length(bool enhanced, int top_y) {
    if (!enhanced) return kRideDrop;
    return std::min(200 - top_y, kRideDrop);
}

bool ride_continues(int length, int w) {
    if (length < kRideDrop && w >= length) return false;
    return w < kRideFrames;
}

int trunk_top(const std::vector<prepare::TilePlacement>& screen17, int player_y) {
    int top = player_y;
    const std::size_t n = std::min(kTrunkTiles, screen17.size());
    for (std::size_t i = 0; i < n; ++i) top = std::min(top, screen17[i].y);
    return top;
}

std::array<std::int32_t, 40> roll_descent_digits() {
    std::array<std::int32_t, 40> digits{};
    for (auto& d : digits) d = core::global_rng_draw() % 10;
    return digits;
}

std::vector<SceneSprite> landing_puffs(int f, const std::array<std::int32_t, 40>& d, bool enhanced) {
    const int q = f / 4;
    const int b = q % 2;
    const int h = static_cast<int>(((static_cast<std::uint32_t>(q) * 489905U) >> 16) % 8U);
    const auto digit = [&](int i) { return i >= 0 && i < 40 ? d[static_cast<std::size_t>(i)] : 0; };
    std::vector<SceneSprite> out;
    if (f < kLandingDrop) {
        out.push_back({kPuffSmall + b, 49, digit(2 * q) + 175});
        out.push_back({kPuffMiddle + b, 65, digit(2 * q + 1) + 170});
        out.push_back({kPuffSmall + b, 79, 178});
        if (enhanced) {
            out.push_back({kPuffMiddle - b, 33, 182 ^ h});
            out.push_back({kPuffSmall + b, 95, 173 + (h ^ 5)});
            out.push_back({kPuffMiddle - b, 111, 177 + (h ^ 5)});
        }
    } else if (enhanced) {
        out.push_back({kPuffSmall + b, 33, 175 + h});
        out.push_back({kPuffMiddle - b, 49, 179 - h});
        out.push_back({kPuffSmall + b, 65, 182 ^ h});
        out.push_back({kPuffMiddle - b, 79, 173 + (h ^ 6)});
        out.push_back({kPuffSmall + b, 95, 175 + (h ^ 5)});
        out.push_back({kPuffMiddle - b, 111, 177 + (h ^ 5)});
    }
    return out;
}

void blit_screen_tiles(FrameBuffer& frame, const std::vector<prepare::TilePlacement>& placements,
                       std::size_t first, const std::vector<formats::Sprite>& tile_sprites,
                       std::span<const formats::Rgb> palette, bool extend) {
    std::vector<TileDraw> tiles;
    for (std::size_t i = first; i < placements.size(); ++i) {
        const int t = trunk_tile(placements[i].tile);
        if (t < 0 || static_cast<std::size_t>(t) >= tile_sprites.size()) continue;
        tiles.push_back({t, placements[i].x, placements[i].y});
    }
    if (extend) tile_patterns::extend_columns_to_top(tiles, tile_sprites, 16);
    for (const TileDraw& tile : tiles) {
        if (tile.sprite < 0 || static_cast<std::size_t>(tile.sprite) >= tile_sprites.size()) continue;
        blit_sprite(frame, tile_sprites[static_cast<std::size_t>(tile.sprite)], palette, tile.x, tile.y,
                    false);
    }
}

void install_trunk(Loaded& level, const std::vector<prepare::TilePlacement>& screen17) {
    core::SystemsState& s = level.state();
    std::vector<TileDraw> trunk;
    const std::size_t n = std::min(kTrunkTiles, screen17.size());
    for (std::size_t i = 0; i < n; ++i) {
        const prepare::TilePlacement& p = screen17[i];
        const int t = trunk_tile(p.tile);
        if (t >= 0 && static_cast<std::size_t>(t) < level.shapes.size()) {
            stamp_shape(s.collision, level.shapes[static_cast<std::size_t>(t)], p.x, p.y);
        }
        trunk.push_back({t, p.x, p.y});
    }
    std::vector<TileDraw>& tiles = level.assets.tiles;
    const std::size_t at =
        std::min(tiles.size(), static_cast<std::size_t>(std::max(level.assets.base_tile_count, 0)));
    tiles.insert(tiles.begin() + static_cast<std::ptrdiff_t>(at), trunk.begin(), trunk.end());
}

void dump_descent_frame(const std::uint8_t* pixels, int width) {
    const char* folder = std::getenv("QUORLIX_DUMP_DESCENT");
    if (folder == nullptr) return;
    char name[32];
    std::snprintf(name, sizeof name, "/descent_%04d.png", g_descent_dumps++);
    save_rgba_image(pixels, width, 200, std::string(folder) + name);
}

void run_l3_trunk_descent_sequence(const DescentCtx& ctx) {
    if (ctx.level == nullptr) return;
    Loaded& level = *ctx.level;
    core::SystemsState& s = level.state();
    const bool enhanced = ctx.options != nullptr && ctx.options->enhanced;
    const auto& screens = level.tiles.screens;
    const std::size_t from = static_cast<std::size_t>(std::max(ctx.from_screen, 0));
    const std::vector<prepare::TilePlacement> screen17 =
        from < screens.size() ? screens[from].tiles : std::vector<prepare::TilePlacement>{};
    const bool ride = screens.size() >= 18 && screen17.size() >= kTrunkTiles;
    const bool landing = screens.size() >= 19 && screen17.size() >= kTrunkTiles;
    DescentPresenter presenter(ctx);
    bool stopped = false;

    FrameBuffer shaft = scene_base(level.assets);
    blit_screen_tiles(shaft, screen17, kTrunkTiles, level.assets.tile_sprites, level.assets.palette,
                      level.assets.vector_hud_tiles);
    if (ride) {
        const int length = ride_length(enhanced, trunk_top(screen17, s.y));
        FrameBuffer frame;
        for (int w = 0; ride_continues(length, w); ++w) {
            if (!poll_screen_events(presenter.window())) {
                stopped = true;
                break;
            }
            frame = shaft;
            draw_trunk(frame, screen17, level.assets, s, std::min(w, kRideDrop));
            if (!presenter.present(frame, false)) {
                stopped = true;
                break;
            }
        }
    }

    s.descent_digits = roll_descent_digits();
    systems::clear_screen_transients(s);
    bind_screen(level, s.screen);
    systems::finish_screen_change(s);

    if (!stopped && landing) {
        FrameBuffer arrival = scene_base(level.assets);
        blit_screen_tiles(arrival, screens[18].tiles, 0, level.assets.tile_sprites, level.assets.palette,
                          level.assets.vector_hud_tiles);
        if (enhanced) {
            FrameBuffer arrival_trunk = arrival;
            draw_trunk(arrival_trunk, screen17, level.assets, s, -kLandingDrop);
            presenter.set_delay(ctx.tick_ms / 3);
            FrameBuffer frame = black_frame();
            for (int k = 1; k <= kPanFrames && !stopped; ++k) {
                pan_rows(frame, shaft, arrival_trunk, k * 200 / kPanFrames);
                stopped = !presenter.present(frame, true);
            }
            presenter.set_delay(ctx.tick_ms);
        }
        for (int f = 0; f < kLandingFrames && !stopped; ++f) {
            if (!poll_screen_events(presenter.window())) {
                stopped = true;
                break;
            }
            FrameBuffer frame = arrival;
            draw_trunk(frame, screen17, level.assets, s, std::min(f, kLandingDrop) - kLandingDrop);
            draw_landing_extras(frame, level.assets, f, s.descent_digits, enhanced);
            stopped = !presenter.present(frame, false);
        }
    }

    if (stopped) {
        if (ctx.running != nullptr) *ctx.running = false;
        if (ctx.quit != nullptr) *ctx.quit = true;
        return;
    }
    if (screens.size() >= 18) install_trunk(level, screen17);
    if (enhanced && ctx.fx != nullptr) ctx.fx->tail = ctx.tail_ticks;
}

}  // namespace quorlix::presentation
