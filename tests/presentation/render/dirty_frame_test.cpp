/*
 * Checks that redrawing only the changed parts of a frame gives the same pixels as drawing it
 * whole. Scene holds a background and a list of placed sprites, and hands DirtyFrame one callback
 * that wraps a pixel buffer in a scaled target and another that blits the sprites into it. Tests
 * change the scene between calls on one DirtyFrame, which remembers the previous composition, then
 * check the returned region and compare the frame with a reference composition. The last test
 * covers the numbered picture dump and its index file.
 */
#include "presentation/render/dirty_frame.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "enhance/hd_asset_cache.h"
#include "presentation/render/sprite_blit.h"
#include "tests/presentation/render/render_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

using namespace test_render;

const std::string kRetro = "retro";
constexpr int kScale = 2;
constexpr int kW = 96 * kScale;
constexpr int kH = 64 * kScale;

// Positions are in unscaled pixels, so x = 10 lands at frame column 20 with kScale = 2. The sprite
// field indexes Scene::sprites.
struct Placed {
    int sprite = 0;
    float x = 0;
    float y = 0;
    bool mirror = false;
};

// A scene of sprites over a busy background, drawn through HD targets.
struct Scene {
    // Declared before the cache, which is given its address: members are destroyed in reverse
    // order, so the counters outlive the cache.
    enhance::UpscaleStats cache_stats;
    enhance::HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    std::vector<formats::Rgb> palette = test_palette();
    std::vector<formats::Sprite> sprites = {solid_sprite(8, 6, 3), sprite_of({"1.2.", ".34.", "5..6"}),
                                            sprite_of({"77777", "7...7", "77777"})};
    std::vector<Placed> placed;
    std::vector<std::uint8_t> background;

    // Fills the background with an uneven byte pattern (0, 221, 187, ...), so pixels restored from
    // the wrong place or not restored at all show up in a comparison, as they would not on a flat
    // colour.
    Scene() : background(static_cast<std::size_t>(kW * kH * 4)) {
        for (std::size_t i = 0; i < background.size(); ++i) {
            background[i] = static_cast<std::uint8_t>((i * 7919U) >> 3);
        }
    }

    // The callback captures this, so the Scene must stay alive and in place while a composition
    // runs.
    DirtyFrame::MakeTarget make_target() {
        return [this](std::uint8_t* pixels) {
            RenderTarget t;
            t.pixels = pixels;
            t.width = kW;
            t.height = kH;
            t.scale = kScale;
            t.cache = &cache;
            t.scaler = &kRetro;
            return t;
        };
    }

    // Reads the sprite list when called, so changes to placed take effect at the next composition.
    // List order is drawing order.
    DirtyFrame::Draw draw() {
        return [this](RenderTarget& t) {
            for (const Placed& p : placed) {
                blit_sprite(t, sprites[static_cast<std::size_t>(p.sprite)], palette, p.x, p.y, p.mirror);
            }
        };
    }

    // Returns null when the whole frame was composed, otherwise the redrawn region, which is empty
    // when nothing changed. The key stands for the background's content, so a test that edits the
    // background passes a new one.
    const std::vector<DirtyRect>* compose(DirtyFrame& frame, std::uint64_t key = 1, bool incremental = true,
                                          std::span<const DirtyRect> extras = {}) {
        return frame.compose({background, key, kW, kH}, make_target(), draw(), extras, incremental, nullptr);
    }

    std::vector<std::uint8_t> whole(DirtyFrame& frame) {
        return frame.reference(background, make_target(), draw(), {});
    }
};

TEST(DirtyFrame, FirstAndRekeyedCompositionsAreWhole) {
    Scene scene;
    scene.placed = {{0, 10, 10}, {1, 40, 20}};
    DirtyFrame frame;
    double copy_seconds = 0.0;
    EXPECT_EQ(frame.compose({scene.background, 1, kW, kH}, scene.make_target(), scene.draw(), {}, true,
                            &copy_seconds),
              nullptr);
    EXPECT_GE(copy_seconds, 0.0);
    EXPECT_EQ(frame.frame(), scene.whole(frame));
    // Guards against both compositions agreeing merely because neither drew a sprite.
    EXPECT_NE(frame.frame(), scene.background);
    // Same key: incremental, and nothing moved.
    const auto before = frame.frame();
    const std::vector<DirtyRect>* region = scene.compose(frame);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(region->empty());
    EXPECT_EQ(frame.frame(), before);
    // A new background key composes whole.
    scene.background[0] ^= 0xff;
    EXPECT_EQ(scene.compose(frame, 2), nullptr);
    EXPECT_EQ(frame.frame(), scene.whole(frame));
}

TEST(DirtyFrame, AMovedSpriteRedrawsItsOldAndNewPlace) {
    Scene scene;
    scene.placed = {{0, 10, 10}, {2, 60, 40}};
    DirtyFrame frame;
    scene.compose(frame);
    scene.placed[0].x = 30;
    const std::vector<DirtyRect>* region = scene.compose(frame);
    ASSERT_NE(region, nullptr);
    // The 8 by 6 sprite covers 16 by 12 frame pixels: x = 10 gives columns 20 to 36, x = 30 gives
    // 60 to 76. The sprite that stayed put adds nothing.
    EXPECT_EQ(*region, (std::vector<DirtyRect>{{20, 20, 36, 32}, {60, 20, 76, 32}}));
    EXPECT_EQ(frame.frame(), scene.whole(frame));
}

TEST(DirtyFrame, IncrementalFalseMakesThisAndTheNextCompositionWhole) {
    Scene scene;
    scene.placed = {{0, 10, 10}};
    DirtyFrame frame;
    scene.compose(frame);
    EXPECT_NE(scene.compose(frame), nullptr);
    EXPECT_EQ(scene.compose(frame, 1, false), nullptr);
    EXPECT_EQ(scene.compose(frame), nullptr);
    EXPECT_NE(scene.compose(frame), nullptr);
}

TEST(DirtyFrame, ABackgroundOfTheWrongSizeIsCopiedAsFarAsItGoes) {
    Scene scene;
    DirtyFrame frame;
    scene.compose(frame);
    const std::vector<std::uint8_t> shorter(100, 42);
    // The key and frame size are unchanged, yet the short background still forces a whole
    // composition. With no sprites placed, bytes from 100 on keep what the first composition left
    // there.
    EXPECT_EQ(frame.compose({shorter, 1, kW, kH}, scene.make_target(), scene.draw(), {}, true, nullptr),
              nullptr);
    ASSERT_EQ(frame.frame().size(), scene.background.size());
    EXPECT_EQ(frame.frame()[99], 42);
    EXPECT_EQ(frame.frame()[100], scene.background[100]);
}

// The strong check: over random motion (sprites moving, appearing and
// vanishing, HUD boxes coming and going) every incremental composition
// equals a whole composition of the same scene.
TEST(DirtyFrame, IncrementalCompositionEqualsWholeCompositionOverRandomMotion) {
    // The fixed seed makes a failing tick repeatable.
    std::mt19937 rng(144);
    Scene scene;
    for (int i = 0; i < 6; ++i) {
        // Starting at -5 lets sprites hang over the left and top edges, which exercises clipping.
        scene.placed.push_back({static_cast<int>(rng() % 3), static_cast<float>(rng() % 90) - 5.0F,
                                static_cast<float>(rng() % 60) - 5.0F, rng() % 2 == 0});
    }
    DirtyFrame frame;
    int incremental = 0;
    for (int tick = 0; tick < 120; ++tick) {
        for (Placed& p : scene.placed) {
            // The cast to int comes before the subtraction because the generator's result is
            // unsigned and would wrap below zero. Steps run from -3 to 3.
            if (rng() % 3 == 0) p.x += static_cast<float>(static_cast<int>(rng() % 7) - 3);
            if (rng() % 3 == 0) p.y += static_cast<float>(static_cast<int>(rng() % 5) - 2);
            if (rng() % 10 == 0) p.mirror = !p.mirror;
        }
        if (rng() % 8 == 0 && scene.placed.size() > 1)
            scene.placed.erase(scene.placed.begin() + rng() % scene.placed.size());
        if (rng() % 8 == 0) scene.placed.push_back({static_cast<int>(rng() % 3), 20.0F, 20.0F, false});
        std::vector<DirtyRect> extras;
        // Extras are given in frame pixels, not in the sprites' unscaled ones.
        if (rng() % 4 == 0) add_dirty(extras, {100, 4, 140, 20}, kW, kH);
        // Ticks 39, 79 and 119 ask for a whole composition, and the one after each is whole too.
        const std::vector<DirtyRect>* region = scene.compose(frame, 7, tick % 40 != 39, extras);
        if (region != nullptr) ++incremental;
        // Checked on every tick, since stale pixels would carry over into later frames and hide
        // where the error began.
        ASSERT_EQ(frame.frame(), scene.whole(frame)) << "tick " << tick;
    }
    // Tick 0, the three forced ticks and the two that follow within the loop are whole, leaving
    // 114 of 120. The bound keeps the test from passing on whole compositions alone.
    EXPECT_GT(incremental, 100);
}

TEST(DirtyFrame, DirtySwitchOffComposesEveryFrameWhole) {
    // Answers the lookup from a fixed value, so the real environment plays no part.
    const auto switches = [](const char* value) {
        return read_dev_switches([value](const char* name) -> const char* {
                   return std::string_view(name) == "QUORLIX_DIRTY" ? value : nullptr;
               })
            .render;
    };
    const bool on = dirty_on(switches("0"));
    Scene scene;
    DirtyFrame frame;
    EXPECT_EQ(scene.compose(frame, 1, on), nullptr);
    EXPECT_EQ(scene.compose(frame, 1, on), nullptr);
    EXPECT_FALSE(on);
    EXPECT_TRUE(dirty_on(switches("2x")));
    EXPECT_TRUE(dirty_on(switches(nullptr)));
}

// Highest number among the dumped pictures, or -1 when there are none. The prefix is ten
// characters long, so the four digits start at offset 10: steady_ws_0002.bmp gives 2.
int dump_number(const std::filesystem::path& dir) {
    int found = -1;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("steady_ws_", 0) == 0) found = std::max(found, std::stoi(name.substr(10, 4)));
    }
    return found;
}

TEST(DirtyFrame, SteadyDumpNumbersEveryCallAndIndexesWhatItWrote) {
    test::TempDir dir;
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    DumpCount number;
    dump_steady_wide(dir.path().string(), number, pixels, 2, 1);
    const int first = dump_number(dir.path());
    ASSERT_GE(first, 0);
    testing::internal::CaptureStderr();
    dump_steady_wide((dir.path() / "missing").string(), number, pixels, 2, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("dump: could not write "), std::string::npos);
    dump_steady_wide(dir.path().string(), number, pixels, 2, 1);
    dump_steady_wide(std::nullopt, number, pixels, 2, 1);
    dump_steady_wide("", number, pixels, 2, 1);
    // A frame whose picture could not be written is not listed.
    dump_steady_wide(dir.path().string(), number, std::span(pixels).first(4), 2, 1);
    // The failed write to the missing folder used up number 1, so the second good picture is
    // number 2.
    EXPECT_EQ(dump_number(dir.path()), first + 2);
    EXPECT_EQ(first, 0);
    // Four calls took numbers 0 to 3, the two failures included; the null and empty folders took
    // none.
    EXPECT_EQ(number.next, 4) << "an unset folder takes no number";

    std::ifstream index(dir.path() / "frames.txt");
    std::string name;
    unsigned long long counter = 0;
    int lines = 0;
    while (index >> name >> counter) ++lines;
    EXPECT_EQ(lines, 2);

    char file[32];
    std::snprintf(file, sizeof file, "steady_ws_%04d.bmp", first);
    SDL_Surface* read = SDL_LoadBMP((dir.path() / file).c_str());
    ASSERT_NE(read, nullptr);
    // On a little-endian machine this format stores bytes as R, G, B, A, the order of the input
    // pixels.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(read, SDL_PIXELFORMAT_ABGR8888, 0);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 2);
    EXPECT_EQ(rgba->h, 1);
    const auto* px = static_cast<const std::uint8_t*>(rgba->pixels);
    EXPECT_EQ(std::vector<std::uint8_t>(px, px + 8), pixels);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(read);
}

}  // namespace
}  // namespace quorlix::presentation
