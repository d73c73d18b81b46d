// The owner a level loop or boss loop keeps for the whole run of a level:
// the level surface on the game window, the view's dependencies and the view,
// reopened at the current settings after an in-place display rebuild.
#pragma once

#include <memory>

#include "presentation/base/game_options.h"
#include "presentation/render/level_surface.h"
#include "presentation/render/texture_present.h"
#include "presentation/ui/session_link.h"
#include "presentation/ui/settings_rules.h"

namespace quorlix::presentation {

// The logical size every new level surface is made with: none, the view
// sets its own.
LogicalDims no_logical_size(const GameOptions& options);

// bundle: `dims` is a plain function the boss level swaps in; the rest is constructed
template <class View, class Deps>
struct Display {
    SessionLink& pipeline;
    GameOptions& options;
    LogicalDims (*dims)(const GameOptions&) = no_logical_size;
    std::unique_ptr<LevelSurface> surface;
    std::unique_ptr<Deps> deps;
    std::unique_ptr<View> view;

    Display(SessionLink& pipe, GameOptions& opts) : pipeline(pipe), options(opts) {}
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display() {
        view.reset();
        deps.reset();
        surface.reset();
    }

    // A new surface for the current options; the old one goes only after the
    // new one exists.
    void open_surface() {
        const bool hd = options.enhanced && options.hd_profile != "native";
        const int scale = hd_scale_for(options.enhanced, options.hd_profile, options.render_scale);
        auto fresh = std::make_unique<LevelSurface>(pipeline.services(), pipeline.sdl_window(),
                                                    pipeline.renderer(), hd, scale, options.font_file,
                                                    options.hd_profile, dims(options), options.dev);
        surface = std::move(fresh);
    }
};

}  // namespace quorlix::presentation
