// The enhanced level presented through its dirty paths (only the changed
// rectangles composed over the cached background and uploaded) against a
// whole composition of every frame, over a played level; and the 4:3 frame
// that the wide canvas leaves undrawn until something reads it.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <regex>
#include <string>

#include "presentation/level/level_fx.h"
#include "presentation/level/level_hooks.h"
#include "presentation/level/level_load.h"
#include "presentation/level/prev_frame.h"
#include "presentation/play/level_view.h"
#include "presentation/render/entity_draw.h"
#include "presentation/render/smooth_present.h"
#include "presentation/ui/cheat_picker.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/presentation/play/loop_rig.h"
#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

using testing::fixture_folder;

const std::string kFont = std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/FreckleFace-Regular.ttf";
const std::string kReplay =
    std::string(QUORLIX_SOURCE_DIR) + "/tests/presentation/level/replays/level1_walk.jsonl";

// No pause menu, form or picker over the level.
struct NothingCovers final : LevelCover {
    bool overlay_open() const override { return false; }
};

// With QUORLIX_DIRTY_VERIFY every frame that could take a dirty path is
// composed whole as well and compared with what the texture received.
TEST(DirtyCompose, EveryFrameOfAPlayedLevelEqualsAWholeComposition) {
    struct Case {
        const char* name;
        int window_width;
        int window_height;
        const char* aspect;
        bool smooth;
        const char* profile;
    };
    const Case cases[] = {
        {"4:3, sub-frames", 640, 400, "keep", true, "xbrz"},
        {"4:3, a frame per tick", 640, 400, "keep", false, "omniscale"},
        {"widescreen, sub-frames", 1280, 540, "widescreen", true, "omniscale"},
        {"widescreen, a frame per tick", 1280, 540, "widescreen", false, "xbrz"},
    };
    const test::ScopedEnv font("QUORLIX_FONT", kFont);
    const test::ScopedEnv verify("QUORLIX_DIRTY_VERIFY", "1");
    const test::ScopedEnv ticks("QUORLIX_SMOOTH_FRAMES", "200");
    const std::regex counts(R"(dirty-verify: checked=(\d+) partial=(\d+) mismatches=(\d+))");
    for (const Case& c : cases) {
        testing::LoopRig rig(2, c.window_width, c.window_height);
        ASSERT_TRUE(rig.ok) << c.name;
        GameOptions options = testing::loop_options();
        options.replay = kReplay;
        options.enhanced = true;
        options.hd_profile = c.profile;
        options.render_scale = 2;
        options.smooth_motion = c.smooth;
        options.aspect = c.aspect;
        options.font_file = "FreckleFace-Regular.ttf";
        rig.services.smooth.subframes = 4;
        ::testing::internal::CaptureStderr();
        rig.play(options);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("mismatch at"), std::string::npos) << c.name << "\n" << err;
        unsigned long checked = 0;
        unsigned long partial = 0;
        unsigned long mismatches = 0;
        for (std::sregex_iterator m(err.begin(), err.end(), counts), end; m != end; ++m) {
            checked += std::stoul((*m)[1]);
            partial += std::stoul((*m)[2]);
            mismatches += std::stoul((*m)[3]);
        }
        EXPECT_GE(checked, c.smooth ? 700UL : 180UL) << c.name << "\n" << err;
        EXPECT_GT(partial, checked / 2) << c.name << ": most frames upload only what changed";
        EXPECT_EQ(mismatches, 0UL) << c.name;
    }
}

// A level view on a wide window whose canvas shows the level, over level 1.
struct WideView {
    test::ScopedEnv font{"QUORLIX_FONT", kFont};
    test::ScopedEnv margin{"QUORLIX_WS_FORCE_MARGIN", "40"};
    test_render::SdlRig rig{800, 400};
    Loaded level;
    GameOptions options;
    std::unique_ptr<LevelSurface> surface;
    LevelFx fx;
    LevelDiag diag{presentation::read_dev_switches().play};
    CheatPicker picker;
    const NothingCovers cover{};
    std::unique_ptr<LevelView> view;

    // False (with a failure reported) when it cannot be made.
    bool make() {
        if (!rig.ok()) return false;
        EXPECT_TRUE(load_level(fixture_folder(), level, 1, 1));
        level.hd_cache.stats = &rig.services().upscale;
        options.enhanced = true;
        options.hd_profile = "retro";
        options.render_scale = 2;
        options.aspect = "widescreen";
        options.smooth_motion = true;
        options.unthrottled = true;
        surface = std::make_unique<LevelSurface>(rig.services(), rig.window(), rig.renderer(), true, 2,
                                                 "FreckleFace-Regular.ttf", options.hd_profile,
                                                 LogicalDims{800, 400}, presentation::read_dev_switches());
        EXPECT_TRUE(surface->has_vector_text());
        view = std::make_unique<LevelView>(*surface, LevelViewDeps{options, level, fx, diag, picker, cover});
        EXPECT_TRUE(view->wide.active);
        return !::testing::Test::HasFailure();
    }

    // Plays a tick and presents it with sub-frames, `hook` as the background's extra pass.
    void tick(int n, const BackgroundHook& hook) {
        core::SystemsState& s = level.state();
        const PrevFrame prev = PrevFrame::of(s);
        testing::play_turn(level,
                           core::FrameInputs{.right = 1, .attack = static_cast<std::uint8_t>(n % 5 == 0 ? 1 : 0)});
        const systems::ShownCounters shown = systems::ShownCounters::of(s);
        view->tick.compose(hook, shown);
        view->tick.advance_once(shown);
        view->tick.present(s, prev, hook, false, n, std::numeric_limits<double>::infinity());
    }

    // The last sub-frame as the 4:3 path draws it.
    FrameBuffer last_subframe(const BackgroundHook& hook) {
        FrameBuffer expected = make_frame(640, 400);
        RenderTarget t = target_over(expected);
        t.scale = 2;
        t.cache = &level.hd_cache;
        t.scaler = &surface->hd_profile;
        t.smooth = true;
        t.player_x = view->tick.smooth_x;
        t.player_y = view->tick.smooth_y;
        const core::SystemsState& last = view->tick.subframe_view;
        draw_background(t, last, level.assets, hook);
        draw_entities(t, last, level.assets, true);
        fx.draw(t, last, level.assets);
        return expected;
    }
};

// The 4:3 frame is not drawn while the wide canvas shows the level; read
// later (after the level moved on, as by a screen change), it is drawn from
// the state of the sub-frame it belongs to.
TEST(DirtyCompose, TheUndrawnFrameIsDrawnWhenReadAsItWouldHaveBeen) {
    WideView w;
    ASSERT_TRUE(w.make());
    for (int tick = 0; tick < 12; ++tick) w.tick(tick, {});
    ASSERT_TRUE(w.view->wide.shows_margins());
    for (const std::uint8_t byte : w.view->frame.pixels) ASSERT_EQ(byte, 0) << "the frame was drawn";
    const FrameBuffer expected = w.last_subframe({});
    testing::play_turn(w.level, core::FrameInputs{.right = 1});
    w.view->tick.ensure_frame();
    EXPECT_EQ(test_render::first_difference(w.view->frame, expected), "");
}

// With a background pass (the bubbles, which the next turn moves), the
// frame is drawn once by the end of its tick, as its last sub-frame shows
// it, and a reader after the next turn finds it so.
TEST(DirtyCompose, AFrameWithABackgroundPassIsDrawnByTheEndOfItsTick) {
    WideView w;
    ASSERT_TRUE(w.make());
    int shade = 0;
    const BackgroundHook hook = [&shade](RenderTarget& t) {
        for (int y = 20; y < 40; ++y) {
            for (int x = 0; x < 80; ++x) {
                std::uint8_t* p = t.pixels + (static_cast<std::size_t>(y) * t.width + x) * 4U;
                p[0] = static_cast<std::uint8_t>(shade);
                p[3] = 255;
            }
        }
    };
    for (int tick = 0; tick < 12; ++tick) {
        shade = 10 + 7 * tick;
        w.tick(tick, hook);
    }
    ASSERT_TRUE(w.view->wide.shows_margins());
    const FrameBuffer expected = w.last_subframe(hook);
    EXPECT_EQ(test_render::first_difference(w.view->frame, expected), "");
    shade = 200;
    testing::play_turn(w.level, core::FrameInputs{.right = 1});
    w.view->tick.ensure_frame();
    EXPECT_EQ(test_render::first_difference(w.view->frame, expected), "");
}

}  // namespace
}  // namespace quorlix::presentation
