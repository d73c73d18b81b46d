// The level-3 trunk descent as it is shown: leaving screen 17 for 18 the
// player rides the trunk (screen 17's first sixteen tiles) down the shaft; in
// the Enhanced look the camera pans down to screen 18; the trunk lands there
// trailing smoke, and its tiles become part of screen 18's. The turn has
// already made the change (systems/trunk_descent.h: the landing's digits,
// screen 18 bound with the trunk in its collision); the scene runs on its
// own frame loop inside the level tick, drawing the ride from the state the
// change began with and the landing from the state now, and binds screen
// 18's drawing.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "core/state.h"
#include "formats/mat.h"
#include "prepare/exe_tiles.h"
#include "presentation/base/game_options.h"
#include "presentation/level/level_fx.h"
#include "presentation/level/loaded.h"
#include "presentation/render/frame.h"
#include "presentation/render/frame_presenter.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/level_surface.h"
#include "systems/trunk_descent.h"

namespace quorlix::presentation {

class WidescreenPresenter;

// The descent as a level view shows it: its frames go to `sink` (the view's
// frame presenter), or, while the view's widescreen presenter `wide` is
// active, onto the wide canvas; `surface` has the window polled for events
// and the dump switch. Without a surface (tests) no window is polled. The
// options are read for the Enhanced look, whose descent ends with the smoke
// tail in `fx`.
// bundle: the window and the wide presenter are fixed at construction and absent in tests
class TrunkDescentScene {
public:
    TrunkDescentScene(LevelFrameSink& sink, const GameOptions& options, LevelFx& fx, int tick_ms,
                      LevelSurface* surface = nullptr, WidescreenPresenter* wide = nullptr);

    // Plays the descent of a change from `from_screen` that the turn has
    // made; false when the window was asked to close during it.
    bool play(Loaded& level, int from_screen) const;

    LevelFrameSink& sink;
    const GameOptions& options;
    LevelFx& fx;
    const int tick_ms;
    LevelSurface* const surface;      // none in tests
    WidescreenPresenter* const wide;  // none in tests
};

// Ticks of smoke the Enhanced descent leaves behind.
inline constexpr int kDescentTailTicks = 36;

using systems::kTrunkTiles;
using systems::roll_descent_digits;
using systems::trunk_tile;

inline constexpr int kRideDrop = 172;    // pixels the trunk sinks
inline constexpr int kRideFrames = 176;  // the classic ride, the last four standing still
inline constexpr int kPanFrames = 36;
inline constexpr int kLandingFrames = 84;
inline constexpr int kLandingDrop = 80;  // the trunk falls into place from this far above

// The Enhanced ride's length: until the topmost of the trunk's tiles and the
// player (`top_y`) reaches the bottom edge, at most the classic drop.
int ride_length(bool enhanced, int top_y);

// Whether the ride goes on into frame `w`.
bool ride_continues(int length, int w);

// The smallest y of the player and the trunk's placements.
int trunk_top(const std::vector<prepare::TilePlacement>& screen17, int player_y);

// One sprite the landing draws.
struct SceneSprite {
    int sprite = 0;  // object sheet index
    int x = 0;
    int y = 0;

    bool operator==(const SceneSprite&) const = default;
};

// The smoke puffs of landing frame `f`, in drawing order.
std::vector<SceneSprite> landing_puffs(int f, const std::array<std::int32_t, 40>& digits, bool enhanced);

// Draws placements from index `first` on, with the trunk's tile numbers,
// natively; with `extend`, the columns are continued to the top edge.
void blit_screen_tiles(FrameBuffer& frame, const std::vector<prepare::TilePlacement>& placements,
                       std::size_t first, const std::vector<formats::Sprite>& tile_sprites,
                       std::span<const formats::Rgb> palette, bool extend);

// Makes the trunk part of the bound screen's drawing: its tiles into the tile
// list, right after the synthetic prefix.
void install_trunk(Loaded& level, const std::vector<prepare::TilePlacement>& screen17);

// Frame dump under `QUORLIX_DUMP_DESCENT` (a folder): "descent_%04d.png",
// numbered by `dumps.descent` (the session's), which it advances; a frame
// that cannot be written is said through `dumps`.
void dump_descent_frame(const OptionalText& folder, DumpNumbers& dumps, const std::uint8_t* pixels,
                        int width);

}  // namespace quorlix::presentation
