/*
 * Plays the scene in which a trunk carries the player down a shaft from one screen to the next,
 * drawn in 320x200 frames. TrunkDescentScene::play runs the ride over the old screen's picture,
 * binds the new screen's assets, pans down in the enhanced look, and then lowers the trunk into
 * place. The first kTrunkTiles placements of the old screen are the trunk, and the remaining ones
 * are the shaft around it. Each frame goes through DescentPresenter, which picks the wide or
 * classic output, paces it and reports a closing window. Only a scene that was not stopped adds
 * the trunk to the new screen's tiles.
 */
#include "presentation/screens/trunk_descent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "enhance/partial_upscale.h"
#include "prepare/shown_text.h"
#include "presentation/diagnostics/bug_report.h"
#include "presentation/input/keys.h"
#include "presentation/level/screen_binding.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/screen_tiles.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/widescreen_presenter.h"

namespace quorlix::presentation {

namespace {

constexpr std::size_t kDecorationSprite = 31;
constexpr std::size_t kPlayerSprite = 0;
// Consecutive sprites: adding a phase of 0 or 1 to the small one, or subtracting it from the
// middle one, gives the same pair in opposite order, so neighbouring puffs alternate.
constexpr int kPuffSmall = 85;
constexpr int kPuffMiddle = 86;
constexpr int kGroundY = 185;

// Shows the scene's frames and holds its frame rate. On a wide window the
// frames go into the middle of the screen's native wide background, whose
// margins pan with the picture.
class DescentPresenter {
public:
    // The scene and level are held by reference and must outlive the presenter. Without a surface
    // the dump numbers come from own_dumps_ and no dump folder is set.
    DescentPresenter(const TrunkDescentScene& scene, const Loaded& level)
        : scene_(scene),
          level_(level),
          dumps_(scene.surface != nullptr ? scene.surface->services.dumps : own_dumps_),
          delay_ms_(scene.tick_ms),
          dump_folder_(scene.surface != nullptr ? scene.surface->switches.dump_descent : OptionalText{}) {
        WidescreenPresenter* wide = scene.wide;
        LevelSurface* surface = scene.surface;
        // Settled once for the whole scene. The wide paths dereference the wide presenter and the
        // surface on the strength of this flag, so both null tests must stay in it.
        wide_ok_ = wide != nullptr && surface != nullptr && wide->active && surface->hd &&
                   surface->scale >= 2 && surface->wide_texture_for(wide->canvas_width) != nullptr;
    }

    void set_delay(int ms) { delay_ms_ = ms; }
    bool wide_ok() const { return wide_ok_; }

    // The bound screen's native wide background, read as screen `screen`.
    std::vector<std::uint8_t> wide_background(const core::SystemsState& s, int screen) const {
        // Left empty when the wide path is off; present then takes the classic branch.
        std::vector<std::uint8_t> out;
        if (!wide_ok_) return out;
        const WidescreenPresenter& wide = *scene_.wide;
        // Only the screen number is changed, and on a copy, so the level's own state is untouched.
        // The tiles come from the level's assets, which must still be those of the wanted screen
        // when this is called.
        core::SystemsState shown = s;
        shown.screen = screen;
        compose_static_wide_bg_native(
            shown, level_.assets, wide.margin, wide.has_left ? &wide.left_frame : nullptr,
            wide.has_right ? &wide.right_frame : nullptr, wide.fill_backdrop(), out, wide.seams());
        return out;
    }

    // The background behind the next frames, replaced by play as the scene moves on. It must hold
    // canvas_width x 200 RGBA pixels, or present falls back to the classic output.
    std::vector<std::uint8_t> wide_bg;

    // False when the window is asked to close.
    bool present(const FrameBuffer& frame, bool hud) {
        // Taken before polling and drawing, so their time counts towards the frame delay.
        const std::uint32_t start = SDL_GetTicks();
        if (!poll_screen_events(window())) return false;
        // The bug-report key asks for a screenshot of the wide scene, once per press.
        const bool key_down = builtin_key_held(Action::BugReport);
        // Reacts only to the change from up to down, so holding the key gives one shot. The
        // request stays pending through classic frames until a wide one is shown.
        if (key_down && !key_down_) shot_pending_ = true;
        key_down_ = key_down;
        WidescreenPresenter* wide = scene_.wide;
        const std::size_t canvas =
            wide != nullptr ? static_cast<std::size_t>(wide->canvas_width) * 200U * 4U : 0U;
        if (wide_ok_ && wide_bg.size() == canvas && frame.width == 320 && frame.height == 200) {
            // Works on a copy, because wide_bg also serves the following frames.
            std::vector<std::uint8_t> native = wide_bg;
            for (int y = 0; y < 200; ++y) {
                // Overwrites the middle 320 pixels of each row and leaves the margins. With a
                // canvas 400 wide and a margin of 40, row 2 starts at pixel 840, byte 3360.
                std::memcpy(
                    native.data() + (static_cast<std::size_t>(y) * wide->canvas_width + wide->margin) * 4U,
                    frame.pixels.data() + static_cast<std::size_t>(y) * 320U * 4U, 320U * 4U);
            }
            // Comes after the paste, which would otherwise cover whatever the bands put into the
            // middle.
            wide->reapply_seam_bands(native, false, false);
            // Dumped before upscaling and before the HUD goes on, so the file holds the native
            // canvas.
            dump_descent_frame(dump_folder_, dumps_, native.data(), wide->canvas_width);
            const LevelSurface& surface = *scene_.surface;
            // A copy: the HUD bars go on it, the upscaler keeps its frame.
            enhance::Rgba up = upscaler_.upscale(native, wide->canvas_width, 200, surface.scale,
                                                 surface.hd_profile, surface.services.upscale);
            // The last argument holds the flip back while a shot is pending: the picture is
            // captured first and then flipped by hand below.
            wide->present_transition(up, hud, true, !shot_pending_);
            if (shot_pending_) {
                shot_pending_ = false;
                save_shot();
                wide->flip();
            }
        } else {
            present_classic(frame, hud);
        }
        if (!scene_.options.unthrottled) {
            const std::uint32_t spent = SDL_GetTicks() - start;
            // A negative delay is raised to 0 before the cast, which would otherwise turn it into
            // a wait of weeks.
            const auto delay = static_cast<std::uint32_t>(std::max(delay_ms_, 0));
            // The comparison also guards the unsigned subtraction: a frame that took 60 ms of a 55
            // ms delay does not sleep at all.
            if (spent < delay) SDL_Delay(delay - spent);
        }
        return true;
    }

    // Needs a surface, which holds because only the wide branch of present calls it. A folder that
    // cannot be created raises no exception, and only a successful capture is reported, though the
    // number advances either way.
    void save_shot() {
        std::error_code error;
        const std::filesystem::path folder = bug_report_root(report_places(scene_.options));
        std::filesystem::create_directories(folder, error);
        char name[32];
        std::snprintf(name, sizeof name, "descent_ws_%03d.png", shot_count_++);
        const std::string path = (folder / name).string();
        if (capture_renderer_output(scene_.surface->renderer, path)) {
            std::fprintf(stderr, "[WS-SHOT] saved %s\n", prepare::shown_path(path).c_str());
        }
    }

    void present_classic(const FrameBuffer& frame, bool hud) {
        dump_descent_frame(dump_folder_, dumps_, frame.pixels.data(), frame.width);
        // The sink gets a copy, so the HUD cannot end up in the caller's frame, which the pan
        // reuses.
        FrameBuffer copy = frame;
        scene_.sink.present(copy, hud, true);
    }

    SDL_Window* window() const { return scene_.surface != nullptr ? scene_.surface->window : nullptr; }

private:
    const TrunkDescentScene& scene_;
    const Loaded& level_;
    DumpNumbers own_dumps_;  // the numbering without a surface
    DumpNumbers& dumps_;     // the session's dump numbers
    int delay_ms_;
    OptionalText dump_folder_;  // QUORLIX_DUMP_DESCENT
    bool wide_ok_ = false;
    enhance::IncrementalUpscaler upscaler_;
    bool key_down_ = false;
    bool shot_pending_ = false;
    int shot_count_ = 0;
};

// Rows 0 .. 199 - off of `top` from row off, then the first off rows of `bottom`, `width` wide.
void pan_wide_rows(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& top,
                   const std::vector<std::uint8_t>& bottom, int width, int off) {
    const std::size_t row = static_cast<std::size_t>(width) * 4U;
    // On a size mismatch, including empty backgrounds, out keeps its former content.
    if (top.size() != row * 200U || bottom.size() != top.size()) return;
    out.resize(top.size());
    // For off 50, rows 50 to 199 of top fill the first 150 rows and rows 0 to 49 of bottom the
    // last 50. The value of off must lie within 0 to 200, and out must be a different buffer from
    // both sources.
    const std::size_t split = static_cast<std::size_t>(200 - off) * row;
    std::memcpy(out.data(), top.data() + static_cast<std::size_t>(off) * row, split);
    std::memcpy(out.data() + split, bottom.data(), static_cast<std::size_t>(off) * row);
}

FrameBuffer black_frame() {
    FrameBuffer frame = make_frame(320, 200);
    // Sets only the alpha byte of each pixel; the black itself relies on make_frame returning
    // zeroed colours.
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    return frame;
}

// The scene's decorations over opaque black.
FrameBuffer scene_base(const LevelRenderAssets& assets) {
    FrameBuffer frame = black_frame();
    if (assets.tile_sprites.size() > kDecorationSprite) {
        // Drawn twice, once for each 160-pixel half of the frame.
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
        // Tiles without a usable sprite are skipped. The test for a negative value comes before
        // the cast, which would make it a huge index.
        const int t = trunk_tile(screen17[i].tile);
        if (t < 0 || static_cast<std::size_t>(t) >= assets.tile_sprites.size()) continue;
        blit_sprite(frame, assets.tile_sprites[static_cast<std::size_t>(t)], assets.palette, screen17[i].x,
                    screen17[i].y + dy, false);
    }
    // Drawn after the trunk, so the rider stands in front of it.
    if (assets.object_sprites.size() > kPlayerSprite) {
        blit_sprite(frame, assets.object_sprites[kPlayerSprite], assets.palette, s.x, s.y + dy, false);
    }
}

void draw_landing_extras(FrameBuffer& frame, const LevelRenderAssets& assets, int f,
                         const std::array<std::int32_t, 40>& digits, bool enhanced) {
    // The puffs go first, so the ground tiles drawn below cover their lower parts.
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
    // The row size is fixed, so all three frames must be 320x200. At off 200 nothing of the shaft
    // is left and the arrival fills the frame.
    const std::size_t row = 320 * 4;
    const std::size_t upper = static_cast<std::size_t>(200 - off) * row;
    std::memcpy(frame.pixels.data(), shaft.pixels.data() + static_cast<std::size_t>(off) * row, upper);
    std::memcpy(frame.pixels.data() + upper, arrival.pixels.data(), static_cast<std::size_t>(off) * row);
}

}  // namespace

int ride_length(bool enhanced, int top_y) {
    if (!enhanced) return kRideDrop;
    // In the enhanced look the ride ends once the topmost point has left the picture: a top at y
    // 60 needs 140 pixels, unless kRideDrop is smaller.
    return std::min(200 - top_y, kRideDrop);
}

bool ride_continues(int length, int w) {
    // Only a shortened ride stops at its length; a full one runs for kRideFrames, while play holds
    // the trunk's offset at kRideDrop.
    if (length < kRideDrop && w >= length) return false;
    return w < kRideFrames;
}

int trunk_top(const std::vector<prepare::TilePlacement>& screen17, int player_y) {
    // Starting from the player's y includes the rider in the minimum and gives a result for an
    // empty tile list.
    int top = player_y;
    const std::size_t n = std::min(kTrunkTiles, screen17.size());
    for (std::size_t i = 0; i < n; ++i) top = std::min(top, screen17[i].y);
    return top;
}

std::vector<SceneSprite> landing_puffs(int f, const std::array<std::int32_t, 40>& d, bool enhanced) {
    // The puffs change every fourth frame, and b flips between their two pictures.
    const int q = f / 4;
    const int b = q % 2;
    // A repeatable scatter from 0 to 7 that depends on the frame alone, so the same frame always
    // looks the same. For f = 4, q is 1, 489905 >> 16 is 7 and h is 7; for f = 8, h is 6. The
    // unsigned product may wrap without harm.
    const int h = static_cast<int>(((static_cast<std::uint32_t>(q) * 489905U) >> 16) % 8U);
    // Frames 76 to 79 use the last two digits, 38 and 39; from frame 80 on the index is out of
    // range and counts as 0.
    const auto digit = [&](int i) { return i >= 0 && i < 40 ? d[static_cast<std::size_t>(i)] : 0; };
    std::vector<SceneSprite> out;
    if (f < kLandingDrop) {
        out.push_back({kPuffSmall + b, 49, digit(2 * q) + 175});
        out.push_back({kPuffMiddle + b, 65, digit(2 * q + 1) + 170});
        out.push_back({kPuffSmall + b, 79, 178});
        if (enhanced) {
            // h is at most 7, so the exclusive or changes only the low three bits and y stays
            // within 176 to 183: h = 7 gives 177.
            out.push_back({kPuffMiddle - b, 33, 182 ^ h});
            out.push_back({kPuffSmall + b, 95, 173 + (h ^ 5)});
            out.push_back({kPuffMiddle - b, 111, 177 + (h ^ 5)});
        }
    } else if (enhanced) {
        // Once the trunk is down, only the enhanced look still has puffs; the classic one returns
        // an empty list.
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
    // Must run on the whole collected list before anything is drawn, because it works on columns
    // of tiles rather than single ones.
    if (extend) tile_patterns::extend_columns_to_top(tiles, tile_sprites, 16);
    for (const TileDraw& tile : tiles) {
        // Checked again, since the list may have been altered by the column extension.
        if (tile.sprite < 0 || static_cast<std::size_t>(tile.sprite) >= tile_sprites.size()) continue;
        blit_sprite(frame, tile_sprites[static_cast<std::size_t>(tile.sprite)], palette, tile.x, tile.y,
                    false);
    }
}

// Call this after the new screen's assets are bound, as it edits the tile list then in place.
void install_trunk(Loaded& level, const std::vector<prepare::TilePlacement>& screen17) {
    std::vector<TileDraw> trunk;
    const std::size_t n = std::min(kTrunkTiles, screen17.size());
    for (std::size_t i = 0; i < n; ++i) {
        trunk.push_back({trunk_tile(screen17[i].tile), screen17[i].x, screen17[i].y});
    }
    std::vector<TileDraw>& tiles = level.assets.tiles;
    // Clamped to the list, so a negative or too large base count still gives a valid position.
    // With 40 base tiles out of 50, the trunk goes in at index 40 and the last 10 move behind it.
    const std::size_t at =
        std::min(tiles.size(), static_cast<std::size_t>(std::max(level.assets.base_tile_count, 0)));
    tiles.insert(tiles.begin() + static_cast<std::ptrdiff_t>(at), trunk.begin(), trunk.end());
}

void dump_descent_frame(const OptionalText& folder, DumpNumbers& dumps, const std::uint8_t* pixels,
                        int width) {
    // Returns before the number is taken, so numbering advances only while dumping is on.
    if (!folder) return;
    char name[32];
    std::snprintf(name, sizeof name, "/descent_%04d.png", dumps.descent++);
    const std::string path = *folder + name;
    // The height is fixed, so pixels must hold width x 200 RGBA pixels. The result of the save is
    // passed on with the path.
    dumps.written(path, save_rgba_image(pixels, width, 200, path));
}

// Keeps references to the sink, options and effects, which must outlive the scene; surface and
// wide may be null.
TrunkDescentScene::TrunkDescentScene(LevelFrameSink& sink_in, const GameOptions& options_in, LevelFx& fx_in,
                                     int tick_ms_in, LevelSurface* surface_in, WidescreenPresenter* wide_in)
    : sink(sink_in),
      options(options_in),
      fx(fx_in),
      tick_ms(tick_ms_in),
      surface(surface_in),
      wide(wide_in) {}

bool TrunkDescentScene::play(Loaded& level, int from_screen) const {
    // The ride shows the state the change began with; the landing the state now.
    const core::SystemsState& ride_state = level.run.before_change();
    const core::SystemsState& s = level.state();
    const bool enhanced = options.enhanced;
    const auto& screens = level.tiles.screens;
    const std::size_t from = static_cast<std::size_t>(std::max(from_screen, 0));
    // A copy, because the trunk's tiles are still needed after the new screen is bound. A screen
    // number beyond the list gives an empty one, which turns off both ride and landing.
    const std::vector<prepare::TilePlacement> screen17 =
        from < screens.size() ? screens[from].tiles : std::vector<prepare::TilePlacement>{};
    const bool ride = screens.size() >= 18 && screen17.size() >= kTrunkTiles;
    // The landing reads screens[18] and so needs 19 screens, one more than the ride.
    const bool landing = screens.size() >= 19 && screen17.size() >= kTrunkTiles;
    DescentPresenter presenter(*this, level);
    bool stopped = false;
    // Must be composed before bind_screen_assets below, while the level still holds the old
    // screen's assets.
    const std::vector<std::uint8_t> bg17 = presenter.wide_background(ride_state, from_screen);
    presenter.wide_bg = bg17;

    FrameBuffer shaft = scene_base(level.assets);
    // Starts behind the trunk's tiles, so the shaft picture is empty of the trunk and can be the
    // base of every ride frame and of the pan.
    blit_screen_tiles(shaft, screen17, kTrunkTiles, level.assets.tile_sprites, level.assets.palette,
                      level.assets.vector_hud_tiles);
    if (ride) {
        const int length = ride_length(enhanced, trunk_top(screen17, ride_state.y));
        FrameBuffer frame;
        for (int w = 0; ride_continues(length, w); ++w) {
            if (!poll_screen_events(presenter.window())) {
                stopped = true;
                break;
            }
            // Starts each frame from the clean shaft; otherwise the trunk would leave a trail.
            frame = shaft;
            draw_trunk(frame, screen17, level.assets, ride_state, std::min(w, kRideDrop));
            if (!presenter.present(frame, false)) {
                stopped = true;
                break;
            }
        }
    }

    // Runs even after a stop, so the level still gets the new screen's assets. The wide cache is
    // refreshed next, and only then is the new background composed from both.
    bind_screen_assets(level, s.screen);
    if (wide != nullptr) wide->update_cache();
    const std::vector<std::uint8_t> bg18 = presenter.wide_background(s, s.screen);

    if (!stopped && landing) {
        FrameBuffer arrival = scene_base(level.assets);
        blit_screen_tiles(arrival, screens[18].tiles, 0, level.assets.tile_sprites, level.assets.palette,
                          level.assets.vector_hud_tiles);
        if (enhanced) {
            FrameBuffer arrival_trunk = arrival;
            // Raised by kLandingDrop, exactly where the first landing frame draws the trunk, so it
            // does not jump when the pan ends.
            draw_trunk(arrival_trunk, screen17, level.assets, s, -kLandingDrop);
            // Integer division: a 55 ms tick gives 18 ms per pan frame.
            presenter.set_delay(tick_ms / 3);
            FrameBuffer frame = black_frame();
            for (int k = 1; k <= kPanFrames && !stopped; ++k) {
                // Multiplying before dividing makes the last step land on exactly 200, the full
                // arrival picture.
                const int off = k * 200 / kPanFrames;
                pan_rows(frame, shaft, arrival_trunk, off);
                if (presenter.wide_ok() && wide != nullptr) {
                    pan_wide_rows(presenter.wide_bg, bg17, bg18, wide->canvas_width, off);
                }
                stopped = !presenter.present(frame, true);
            }
            presenter.set_delay(tick_ms);
        }
        // Needed in both looks: the classic one skips the pan and would otherwise keep the old
        // screen's margins.
        presenter.wide_bg = bg18;
        for (int f = 0; f < kLandingFrames && !stopped; ++f) {
            if (!poll_screen_events(presenter.window())) {
                stopped = true;
                break;
            }
            FrameBuffer frame = arrival;
            // The offset rises by one pixel a frame from -kLandingDrop to 0 and then stays there
            // for the remaining frames.
            draw_trunk(frame, screen17, level.assets, s, std::min(f, kLandingDrop) - kLandingDrop);
            draw_landing_extras(frame, level.assets, f, s.descent_digits, enhanced);
            stopped = !presenter.present(frame, false);
        }
    }

    // A stopped scene leaves before the trunk is installed and the tail is set.
    if (stopped) return false;
    if (screens.size() >= 18) install_trunk(level, screen17);
    if (enhanced) fx.tail = kDescentTailTicks;
    return true;
}

}  // namespace quorlix::presentation
