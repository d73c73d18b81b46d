// The widescreen presenter over a level of the synthetic folder: the HD wide
// path against the native wide path upscaled with nearest copies, the
// neighbour screens in the margins, and previews that leave the live level
// untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "enhance/upscale.h"
#include "formats/hash.h"
#include "presentation/level/offscreen.h"
#include "presentation/level/screen_binding.h"
#include "presentation/render/frame_stats.h"
#include "presentation/screens/transition_player.h"
#include "presentation/screens/trunk_descent.h"
#include "tests/presentation/play/wide_rig.h"
#include "tests/presentation/render/presenter_fakes.h"
// After the views: the key actions' names would hide the report type.
#include "tests/presentation/play/loop_rig.h"
#include "tests/presentation/screens/screen_test_support.h"
#include "tests/support/byte_copy.h"
#include "tests/support/png_io.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using test_render::first_difference;
using test_render::read_output;
using testing::fixture_folder;

using testing::WideRig;
constexpr int kMargin = WideRig::kMargin;
constexpr int kCanvas = WideRig::kCanvas;
const std::string kRetro = "retro";

std::string entity_bytes(const core::SystemsState& s) {
    std::string out;
    for (const core::Entity& e : s.entities) {
        out.append(reinterpret_cast<const char*>(&e.type), sizeof e.type);
        for (const std::int32_t v : {e.x, e.y, e.prev_x, e.prev_y, e.sprite, e.state, std::int32_t{e.mirror},
                                     std::int32_t{e.visible}, std::int32_t{e.active}, e.tick_count, e.dir,
                                     e.anim, e.hits, e.counter, e.flags, e.lift, e.overlay_sprite})
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        for (const float v : {e.smooth.x, e.smooth.y})
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        out.append(reinterpret_cast<const char*>(e.walk_frames.data()), e.walk_frames.size() * 4);
    }
    return out;
}

TEST(WidescreenView, NeighbourScreensFillTheMargins) {
    WideRig r(1);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.wide->active);
    EXPECT_EQ(r.wide->margin, kMargin);
    EXPECT_EQ(r.wide->canvas_width, kCanvas);
    ASSERT_TRUE(r.wide->has_left);
    ASSERT_TRUE(r.wide->has_right);
    EXPECT_EQ(r.wide->left_screen, 0);
    EXPECT_EQ(r.wide->right_screen, 2);
    const FrameBuffer out = r.shown();
    // Above the ground the margins are the neighbours' edges next to this screen.
    FrameBuffer left = make_frame(320, 200);
    FrameBuffer right = make_frame(320, 200);
    compose_surface_screen_static(r.level, 0, left, nullptr, nullptr, false, false);
    compose_surface_screen_static(r.level, 2, right, nullptr, nullptr, false, false);
    int same = 0;
    int rows = 0;
    for (int y = 20; y < 150; y += 7) {
        ++rows;
        const auto* l = &out.pixels[static_cast<std::size_t>(y) * kCanvas * 4];
        const auto* r2 = &out.pixels[(static_cast<std::size_t>(y) * kCanvas + kMargin + 320) * 4];
        same += std::memcmp(l, &left.pixels[(static_cast<std::size_t>(y) * 320 + 320 - kMargin) * 4], 4) == 0;
        same += std::memcmp(r2, &right.pixels[static_cast<std::size_t>(y) * 320 * 4], 4) == 0;
    }
    EXPECT_GE(same, rows * 2 - 4) << "the margins show the neighbouring screens";
}

// A pause that shows nothing over the level.
struct NothingOver final : PausedOverlay {
    bool open() const override { return false; }
    void draw_native(FrameBuffer&, const std::vector<formats::Sprite>&, bool,
                     const LevelRenderAssets&) const override {}
    void draw_vector(enhance::Canvas, enhance::HdText&, const GameArea&) const override {}
};

// The paused frame is composed as the running one: where a margin wraps or
// mirrors the screen (no neighbour on that side), it takes the screen's
// background and never its sprites, which once came back as ghosts of the
// player and a monster in the margin of a pause that a resize had widened.
TEST(WidescreenView, APausedFrameHasTheMarginsOfTheRunningFrame) {
    WideRig r(1, 1, 0);
    ASSERT_TRUE(r.ok());
    ASSERT_FALSE(r.wide->has_left) << "the left margin wraps the screen";
    ASSERT_TRUE(r.wide->shows_margins());
    core::SystemsState& s = r.level.state();
    const auto drawn = std::find_if(s.entities.begin(), s.entities.end(), [](const core::Entity& e) {
        return e.active != 0 && e.visible != 0 && e.sprite >= 0;
    });
    ASSERT_NE(drawn, s.entities.end());
    // One at the top right, which the left margin wraps round to, and one at
    // the bottom left, which it mirrors (or takes from the backdrop above).
    core::Entity copy = *drawn;
    drawn->x = 292;
    drawn->y = 30;
    copy.x = 2;
    copy.y = 156;
    s.entities.push_back(copy);
    const FrameBuffer running = r.shown();

    test_render::FakeDecor decor;
    std::string no_shot;
    FramePresenter presenter(*r.surface, *r.wide, decor, r.level.hd_cache, no_shot);
    presenter.present_paused(r.level.frame_view(), NothingOver{}, nullptr);
    const FrameBuffer paused = read_output(r.rig.renderer());
    ASSERT_EQ(paused.width, running.width);
    ASSERT_EQ(paused.height, running.height);
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kCanvas * 4;
        differing += std::memcmp(&paused.pixels[row], &running.pixels[row], kMargin * 4) != 0;
    }
    EXPECT_EQ(differing, 0) << "rows of the left margin the pause drew otherwise";
}

// The HD path (cached upscaled wide background, incremental composition)
// against the native path upscaled with nearest copies: with the retro
// profile every upscale is a nearest copy, so the two agree pixel for pixel,
// still and while the level moves.
TEST(WidescreenView, HdWidePathEqualsTheNativePathUpscaled) {
    quorlix::enhance::UpscaleStats stats;
    WideRig hd(2);
    WideRig native(1);
    ASSERT_TRUE(hd.ok());
    ASSERT_TRUE(native.ok());
    const core::FrameInputs right{.right = 1};
    for (int frame = 0; frame < 12; ++frame) {
        const FrameBuffer big = hd.shown();
        const FrameBuffer small = native.shown();
        const FrameBuffer expected{
            kCanvas * 2, 400,
            test::byte_copy(enhance::upscale_rgba(small.pixels, kCanvas, 200, 2, kRetro, stats))};
        ASSERT_EQ(first_difference(big, expected), "") << "frame " << frame;
        for (WideRig* r : {&hd, &native}) {
            testing::play_turn(r->level, right, true);
        }
    }
}

// The upscaled wide backgrounds are keyed on the neighbours' generation, so a
// rebuild of the neighbour frames drops them all; the background made anew
// after it gives the same picture.
TEST(WidescreenView, ANeighbourRebuildDropsTheWideBackgroundsAndChangesNoPixel) {
    WideRig r(2);
    ASSERT_TRUE(r.ok());
    BgCaches caches;
    r.level.backgrounds = &caches;
    const FrameBuffer before = r.shown();
    ASSERT_EQ(caches.wides.size(), 1U);
    const std::uint64_t old_key = caches.wides.front().key;
    r.wide->update_cache();
    EXPECT_TRUE(caches.wides.empty());
    EXPECT_EQ(first_difference(r.shown(), before), "");
    ASSERT_EQ(caches.wides.size(), 1U);
    EXPECT_NE(caches.wides.front().key, old_key);
}

// Which transitions show only wide canvases, so that neither the level frame
// nor the 4:3 outgoing picture is needed for them.
TEST(WidescreenView, TransitionsOnTheWideCanvasAreKnownBeforeTheyPlay) {
    WideRig r(2);
    ASSERT_TRUE(r.ok());
    struct Case {
        TransitionKind kind;
        bool use_wide;
        bool slide_ready;
        bool presenter;
        bool wide;
    };
    const Case cases[] = {
        {TransitionKind::scroll, true, false, true, true},
        {TransitionKind::fade, true, false, true, true},
        {TransitionKind::scroll, false, false, true, false},
        {TransitionKind::fade, true, false, false, false},
        {TransitionKind::secret_enter, true, true, true, true},
        {TransitionKind::secret_exit, true, true, true, true},
        {TransitionKind::secret_enter, true, false, true, false},
        {TransitionKind::secret_exit, false, true, true, false},
    };
    for (const Case& c : cases) {
        TransitionState ts;
        ts.kind = c.kind;
        ts.use_wide = c.use_wide;
        ts.slide_wide_ready = c.slide_ready;
        EXPECT_EQ(transition_on_wide_canvas(ts, c.presenter ? r.wide.get() : nullptr), c.wide)
            << static_cast<int>(c.kind) << " " << c.use_wide << " " << c.slide_ready << " " << c.presenter;
    }
}

// Incremental HD frames against a whole composition, and the HUD text
// overlay against a redraw whenever its key claims nothing changed.
TEST(WidescreenView, IncrementalFramesEqualAWholeComposition) {
    const test::ScopedEnv verify("QUORLIX_DIRTY_VERIFY", "1");
    const test::ScopedEnv overlay("QUORLIX_OVERLAY_VERIFY", "1");
    WideRig r(2, 1, 1, true);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.surface->has_vector_text());
    r.wide_level.salt = formats::kGoldenRatio64;
    r.surface->dirty_verify = true;
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 8; ++frame) {
        r.shown();
        testing::play_turn(r.level, core::FrameInputs{.right = 1});
    }
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(report.find("MISMATCH"), std::string::npos) << report;
    EXPECT_EQ(report.find("stale"), std::string::npos) << report;
    EXPECT_EQ(report.find("overlay-verify"), std::string::npos) << report;
}

TEST(WidescreenView, NeighbourPreviewsLeaveTheLiveLevelAlone) {
    Loaded level;
    ASSERT_TRUE(load_level(fixture_folder(), level, 1, 1));
    for (int i = 0; i < 30; ++i) testing::play_turn(level, core::FrameInputs{.right = 1});
    const std::string before = entity_bytes(level.state());
    const int screen = level.state().screen;
    FrameBuffer out;
    LevelRenderAssets keep;
    for (const int other : {screen - 1, screen + 1, screen + 2}) {
        compose_surface_screen_static(level, other, out, &keep, nullptr, true, false);
        compose_surface_screen_static(level, other, out, nullptr, nullptr, false, true);
        (void)collect_spawn_post_monsters(level, other);
        std::vector<std::uint8_t> wide;
        compose_surface_screen_wide_native(level, other, kMargin, nullptr, wide);
        EXPECT_EQ(wide.size(), static_cast<std::size_t>(kCanvas) * 200 * 4);
    }
    EXPECT_EQ(entity_bytes(level.state()), before);
    EXPECT_EQ(level.state().screen, screen);
    {
        const SpawnPostPreview preview(level);
        (void)preview.woken();
    }
    EXPECT_EQ(entity_bytes(level.state()), before) << "the preview puts every woken monster back";
}

}  // namespace
}  // namespace quorlix::presentation

namespace quorlix::presentation {
namespace {

// The level-3 descent on a wide window: every frame fills the wide canvas,
// whose margins come from screen 17's and then screen 18's wide backgrounds.
TEST(WidescreenView, TheDescentFillsTheWideCanvasToItsEnd) {
    screens_test::start_sdl_events();
    testing::WideRig r(2, 3, 17);
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.wide->active);
    FrameStats stats;
    stats.enabled = true;
    r.wide->stats = &stats;
    auto& s = r.level.state();
    s.x = 120;
    s.y = 68;
    s.screen = 18;
    s.screen_changed = 1;
    LevelFx fx;
    screens_test::CountingSink classic;
    r.options.unthrottled = true;
    const TrunkDescentScene scene(classic, r.options, fx, 55, r.surface.get(), r.wide.get());
    // As the level loop makes it: the turn changes the screen, then the scene plays.
    systems::TurnReport turn;
    r.level.run.change_screen(17, level_geometry(r.level), turn, r.wide->active);
    ASSERT_TRUE(turn.descent);
    EXPECT_TRUE(scene.play(r.level, 17));
    EXPECT_EQ(classic.presents, 0) << "no frame fell back to the 320-wide presentation";
    EXPECT_EQ(fx.tail, 36);
    EXPECT_EQ(stats.present_calls, 132U + 36U + 84U);
    EXPECT_EQ(r.wide->left_screen, -1) << "screen 18's neighbours after the descent (17/18 is a closed seam)";
}

}  // namespace
}  // namespace quorlix::presentation

namespace quorlix::presentation {
namespace {

// The replay of level 1 in the Enhanced widescreen look: its screen changes
// pan along the level and its secret rooms slide, all on the wide canvas.
TEST(WidescreenView, TransitionsOfThePlayedLevelUseTheWideCanvas) {
    const test::ScopedEnv margin("QUORLIX_WS_FORCE_MARGIN", "40");
    const test::TempDir dumps;
    const test::ScopedEnv dump("QUORLIX_DUMP_TRANSITION", dumps.path().string());
    testing::LoopRig rig(2);
    ASSERT_TRUE(rig.ok);
    GameOptions options = testing::loop_options();
    options.enhanced = true;
    options.hd_profile = "retro";
    options.render_scale = 2;
    options.aspect = "widescreen";
    options.replay = std::string(QUORLIX_SOURCE_DIR) + "/tests/presentation/level/replays/level1_walk.jsonl";
    options.play_frames = 360;  // the first screen change, then a secret room entered
    rig.play(options);
    std::map<std::string, int> kinds;
    for (const auto& entry : std::filesystem::directory_iterator(dumps.path())) {
        const std::string name = entry.path().filename().string();
        const std::string kind = name.substr(0, name.find('_'));
        ++kinds[kind];
        SDL_Surface* picture = SDL_LoadBMP(entry.path().c_str());
        ASSERT_NE(picture, nullptr) << name;
        // The panorama dumps its native window, the wide player its upscaled frames.
        const int scale = kind == "ptrans" ? 1 : 2;
        EXPECT_EQ(picture->w, kCanvas * scale) << name;
        EXPECT_EQ(picture->h, 200 * scale) << name;
        SDL_FreeSurface(picture);
    }
    EXPECT_EQ(kinds["trans"], 0) << "no transition fell back to the 320-wide player";
    EXPECT_GE(kinds["ptrans"], 12) << "at least one panorama";
    EXPECT_GE(kinds["wtrans"], 12) << "at least one wide slide";
}

}  // namespace
}  // namespace quorlix::presentation
