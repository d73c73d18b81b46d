/*
 * Frames are sent to a LevelSurface's textures, drawn back through the renderer and compared with
 * the pixels that went in. Dirty uploads send only the listed rectangles, and only while the
 * texture is known to hold the same buffer and the list covers at most half of it; otherwise the
 * whole frame goes. The surface remembers that buffer in its state's source, which a plain upload
 * or a recreated texture clears. Environment switches are read while the surface is constructed,
 * so each ScopedEnv has to come before it. The last tests cover the missing font report and the
 * toast drawn over the HUD.
 */
#include "presentation/render/level_surface.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "enhance/upscale.h"
#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/byte_copy.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

using test::ScopedEnv;
using test_render::first_difference;
using test_render::random_frame;
using test_render::read_output;
using test_render::SdlRig;

// The scaling profile for tests that are not about upscaling; the one that is passes "smooth".
const std::string kNearest = "native";

// Built from the source tree's path, so the HUD test does not depend on a font installed on the
// machine.
std::string shipped_font() {
    return std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/NotoSans-Regular.ttf";
}

TEST(DirtyUpload, GreedyMergeOfRectangles) {
    // Rectangles are x0, y0, x1, y1 with the far edges exclusive, so 0 to 64 and 64 to 128 touch
    // without sharing a column.
    struct Case {
        const char* name;
        std::vector<DirtyRect> in;
        std::vector<DirtyRect> out;
    };
    // In the chain, 0-100 and 200-300 have a gap between them. Joining 100-200 to the first gives
    // 0-200, which now touches 200-300, so pairs already passed over have to be tried again. The
    // empty case drops both a zero-width rectangle and one whose far edge lies before its near
    // edge.
    const Case cases[] = {
        {"side by side", {{0, 0, 64, 64}, {64, 0, 128, 64}}, {{0, 0, 128, 64}}},
        {"far apart", {{0, 0, 10, 10}, {100, 100, 110, 110}}, {{0, 0, 10, 10}, {100, 100, 110, 110}}},
        // The outer two do not merge until the middle one has joined the first.
        {"chain", {{0, 0, 100, 100}, {200, 0, 300, 100}, {100, 0, 200, 100}}, {{0, 0, 300, 100}}},
        {"empty ones dropped", {{5, 5, 5, 9}, {0, 0, 8, 8}, {9, 3, 2, 4}}, {{0, 0, 8, 8}}},
        {"none", {}, {}},
        // Merges go to the first rectangle of the first pair that qualifies.
        {"order kept",
         {{500, 500, 600, 600}, {0, 0, 10, 10}, {10, 0, 20, 10}},
         {{500, 500, 600, 600}, {0, 0, 20, 10}}},
    };
    for (const Case& c : cases) {
        // Vectors compare element by element, so the order of the result is checked along with its
        // contents.
        EXPECT_EQ(merge_dirty_rects(c.in), c.out) << c.name;
    }
}

TEST(DirtyUpload, RowBands) {
    // Rows 20-30 and 10-20 touch and become one band across the full width, although the lower one
    // is listed first.
    EXPECT_EQ(dirty_row_bands(std::vector<DirtyRect>{{5, 20, 9, 30}, {100, 10, 120, 20}}, 640),
              (std::vector<DirtyRect>{{0, 10, 640, 30}}));
    // Row 20 is clean, and a gap of a single row is enough to keep two bands.
    EXPECT_EQ(dirty_row_bands(std::vector<DirtyRect>{{0, 10, 5, 20}, {0, 21, 5, 30}}, 640),
              (std::vector<DirtyRect>{{0, 10, 640, 20}, {0, 21, 640, 30}}));
    // Rows 21-30 lie inside 10-50, so the band has to keep the larger end, 50, and not take the
    // end of the last rectangle joined.
    EXPECT_EQ(dirty_row_bands(std::vector<DirtyRect>{{0, 10, 5, 50}, {0, 21, 5, 30}, {0, 60, 1, 61}}, 320),
              (std::vector<DirtyRect>{{0, 10, 320, 50}, {0, 60, 320, 61}}));
}

// Repaints a random rectangle of the frame in a random colour and returns it.
DirtyRect repaint(FrameBuffer& frame, std::mt19937& rng) {
    std::uniform_int_distribution<int> x(0, frame.width - 1);
    std::uniform_int_distribution<int> y(0, frame.height - 1);
    std::uniform_int_distribution<int> size(1, 40);
    DirtyRect r{x(rng), y(rng), 0, 0};
    // Clipped at the frame's edge: x0 = 630 with a size of 40 ends at 640. The corner lies inside
    // the frame and the size is at least 1, so the rectangle is never empty.
    r.x1 = std::min(frame.width, r.x0 + size(rng));
    r.y1 = std::min(frame.height, r.y0 + size(rng));
    // Only the low 24 bits are used, one byte for each colour; alpha stays opaque.
    const std::uint32_t colour = rng();
    for (int yy = r.y0; yy < r.y1; ++yy) {
        for (int xx = r.x0; xx < r.x1; ++xx) {
            std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(yy) * frame.width + xx) * 4];
            p[0] = static_cast<std::uint8_t>(colour);
            p[1] = static_cast<std::uint8_t>(colour >> 8);
            p[2] = static_cast<std::uint8_t>(colour >> 16);
            p[3] = 255;
        }
    }
    return r;
}

// The parameter is a value for QUORLIX_DIRTY_UPLOAD, so the same repaints run through each way of
// grouping rectangles.
class DirtyVerify : public testing::TestWithParam<const char*> {};

TEST_P(DirtyVerify, RandomPartialUploadsMatchTheFrame) {
    const ScopedEnv verify("QUORLIX_DIRTY_VERIFY", "1");
    const ScopedEnv mode("QUORLIX_DIRTY_UPLOAD", GetParam());
    SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    std::string err;
    {
        // Captured only to keep the missing font report off the test's output.
        testing::internal::CaptureStderr();  // no font here
        LevelSurface surface(rig.services(), rig.window(), rig.renderer(), true, 2, "none.ttf", kNearest,
                             {640, 400}, presentation::read_dev_switches());
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(surface.dirty_verify);
        FrameBuffer frame = random_frame(640, 400, 3, 8);
        // A null list uploads the whole frame and records it as the texture's source. Without this
        // first call, the first pass of the loop could not be partial.
        surface.upload_dirty(frame.pixels, 320, nullptr, &frame);
        std::mt19937 rng(99);
        for (int i = 0; i < 100; ++i) {
            std::vector<DirtyRect> changed;
            // One to four rectangles a pass. Even widened to full rows, four of at most 40 rows
            // cover at most 160 of the 400, which is under half, so all 100 uploads stay partial.
            const int n = 1 + i % 4;
            for (int k = 0; k < n; ++k) changed.push_back(repaint(frame, rng));
            surface.upload_dirty(frame.pixels, 320, &changed, &frame);
            surface.verify_dirty(frame.pixels, 320);
        }
        EXPECT_EQ(surface.checked, 100U);
        EXPECT_EQ(surface.partial, 100U);
        EXPECT_EQ(surface.mismatches, 0U);
        // The texture itself, not only its copy, holds the frame.
        show_texture(rig.services().sharp, rig.renderer(), surface.texture, nullptr);
        EXPECT_EQ(first_difference(read_output(rig.renderer()), frame), "");
        // The summary is printed when the surface is destroyed at the end of this block. Capture
        // therefore starts inside the block and is read after it.
        testing::internal::CaptureStderr();
    }
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "dirty-verify: checked=100 partial=100 mismatches=0\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, DirtyVerify, testing::Values("merge", "bands"));

// Fills a rectangle of the frame with one colour.
void paint(FrameBuffer& frame, const DirtyRect& r, std::uint8_t shade) {
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x) {
            std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * frame.width + x) * 4];
            // Two different shades always differ in this byte, so painting over an area with a new
            // shade changes each of its pixels.
            p[0] = shade;
            p[1] = static_cast<std::uint8_t>(255 - shade);
            p[2] = 7;
            p[3] = 255;
        }
    }
}

TEST(DirtyUpload, VerificationCatchesAMissingRectangle) {
    const ScopedEnv verify("QUORLIX_DIRTY_VERIFY", "1");
    SdlRig rig(320, 200);
    REQUIRE_RIG(rig);
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), false, 1, "", kNearest, {320, 200},
                         presentation::read_dev_switches());
    FrameBuffer frame = random_frame(320, 200, 4);
    surface.upload_dirty(frame.pixels, 320, nullptr, &frame);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 7; ++i) {
        // Listed in the upload below, while the second rectangle is painted but left out of the
        // list, as a caller with a bug would do.
        const DirtyRect told{0, 0, 10, 10};
        // Each pass starts one pixel further in, so pixel (50, 60), painted in the first pass and
        // never listed, is not painted again. It stays stale and is the first one found in every
        // pass, which is why all the messages give the same position.
        const DirtyRect forgotten{50 + i, 60 + i, 70, 80};
        // The largest shades are 40 * 6 = 240 and 241, so they fit in a byte and no two passes
        // share one.
        paint(frame, told, static_cast<std::uint8_t>(40 * i));
        paint(frame, forgotten, static_cast<std::uint8_t>(40 * i + 1));
        const std::vector<DirtyRect> list{told};
        surface.upload_dirty(frame.pixels, 320, &list, &frame);
        surface.verify_dirty(frame.pixels, 320);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // All seven passes are counted, although printing stops after five.
    EXPECT_EQ(surface.mismatches, 7U);
    // Only the first five are printed; the copy keeps what the texture got, so
    // each stale pixel is the newly forgotten rectangle's first.
    EXPECT_EQ(err,
              "dirty-verify: mismatch at present 1, first stale pixel x=50 y=60\n"
              "dirty-verify: mismatch at present 2, first stale pixel x=50 y=60\n"
              "dirty-verify: mismatch at present 3, first stale pixel x=50 y=60\n"
              "dirty-verify: mismatch at present 4, first stale pixel x=50 y=60\n"
              "dirty-verify: mismatch at present 5, first stale pixel x=50 y=60\n");
}

TEST(DirtyUpload, WhenTheWholeFrameIsUploadedInstead) {
    const ScopedEnv verify("QUORLIX_DIRTY_VERIFY", "1");
    SdlRig rig(320, 200);
    REQUIRE_RIG(rig);
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), false, 1, "", kNearest, {320, 200},
                         presentation::read_dev_switches());
    FrameBuffer frame = random_frame(320, 200, 8);
    FrameBuffer other = random_frame(320, 200, 9);
    surface.upload_dirty(frame.pixels, 320, nullptr, &frame);
    EXPECT_EQ(surface.main_state.source, &frame);

    // 320 * 100 = 32000 of the frame's 64000 pixels, exactly half.
    const std::vector<DirtyRect> half{{0, 0, 320, 100}};
    surface.upload_dirty(frame.pixels, 320, &half, &frame);
    EXPECT_EQ(surface.partial, 1U) << "exactly half is a partial upload";
    // The second rectangle adds two pixels, 32002 in all, which is just over the limit. The
    // partial counter standing still is what shows a whole upload.
    const std::vector<DirtyRect> more{{0, 0, 320, 100}, {0, 100, 2, 101}};
    surface.upload_dirty(frame.pixels, 320, &more, &frame);
    EXPECT_EQ(surface.partial, 1U) << "more than half is a whole upload";

    // Another buffer's pixels go in whole, whatever the list says.
    const std::vector<DirtyRect> small{{0, 0, 4, 4}};
    surface.upload_dirty(other.pixels, 320, &small, &other);
    EXPECT_EQ(surface.partial, 1U);
    EXPECT_EQ(surface.main_state.source, &other);
    // The list named only a 4 by 4 corner, so finding all of the other buffer here proves that the
    // rest was sent too.
    show_texture(rig.services().sharp, rig.renderer(), surface.texture, nullptr);
    EXPECT_EQ(first_difference(read_output(rig.renderer()), other), "");

    // After a plain upload the next dirty upload is whole too.
    surface.upload(frame.pixels, 320, LevelSurface::Res::native);
    // A plain upload does not record where its pixels came from, so a later list of changes has
    // nothing to build on.
    EXPECT_EQ(surface.main_state.source, nullptr);
    surface.upload_dirty(other.pixels, 320, &small, &other);
    EXPECT_EQ(surface.partial, 1U);
    // Had only the small corner been sent, the rest would still hold the first frame and this
    // would count a mismatch.
    surface.verify_dirty(other.pixels, 320);
    EXPECT_EQ(surface.mismatches, 0U);
}

TEST(LevelSurfaceUpload, NativeFramesAreUpscaledOnUpload) {
    quorlix::enhance::UpscaleStats stats;
    SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    const std::string profile = "smooth";
    testing::internal::CaptureStderr();
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), true, 2, "none.ttf", profile,
                         {640, 400}, presentation::read_dev_switches());
    testing::internal::GetCapturedStderr();
    const FrameBuffer frame = random_frame(320, 200, 12, 5);
    surface.upload(frame.pixels, 320, LevelSurface::Res::native);
    show_texture(rig.services().sharp, rig.renderer(), surface.texture, nullptr);
    // The expected picture comes from calling the upscaler directly with the same profile and
    // factor. The test thus checks that upload applies it, not how the scaling looks.
    FrameBuffer expected{640, 400,
                         test::byte_copy(enhance::upscale_rgba(frame.pixels, 320, 200, 2, profile, stats))};
    EXPECT_EQ(first_difference(read_output(rig.renderer()), expected), "");
    // Already at output size: uploaded as it is.
    const FrameBuffer big = random_frame(640, 400, 13);
    // The width stays 320 although the buffer is 640 across: it counts native pixels, and
    // Res::output says that the bytes are already scaled.
    surface.upload(big.pixels, 320, LevelSurface::Res::output);
    show_texture(rig.services().sharp, rig.renderer(), surface.texture, nullptr);
    EXPECT_EQ(first_difference(read_output(rig.renderer()), big), "");
}

TEST(LevelSurfaceUpload, WideWidthsRecreateTheWideTexture) {
    SdlRig rig(800, 200);
    REQUIRE_RIG(rig);
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), false, 1, "", kNearest, {0, 0},
                         presentation::read_dev_switches());
    EXPECT_EQ(surface.wide_texture, nullptr);
    // Kept to show that wide frames leave the main texture alone and use one of their own.
    SDL_Texture* main = surface.texture;
    // Going up to 400 and back to 360 makes the texture change size in both directions, so one
    // that only ever grew would fail.
    for (const int width : {360, 400, 360}) {
        SCOPED_TRACE(width);
        const FrameBuffer frame = random_frame(width, 200, static_cast<unsigned>(width));
        surface.upload(frame.pixels, width, LevelSurface::Res::native);
        ASSERT_NE(surface.wide_texture, nullptr);
        EXPECT_EQ(surface.wide_width, width);
        int w = 0;
        SDL_QueryTexture(surface.wide_texture, nullptr, nullptr, &w, nullptr);
        EXPECT_EQ(w, width);
        EXPECT_EQ(surface.texture, main);
        // Drawn at its own size in the left part of the 800-pixel output, so pixels can be
        // compared without scaling.
        const SDL_Rect left{0, 0, width, 200};
        show_texture(rig.services().sharp, rig.renderer(), surface.wide_texture, &left);
        const FrameBuffer out = read_output(rig.renderer());
        // Sampling every thirteenth row, 0 to 195, compares 16 rows. Each row of the output starts
        // 800 pixels after the last, each row of the frame only width pixels.
        for (int y = 0; y < 200; y += 13) {
            EXPECT_EQ(std::memcmp(&out.pixels[(static_cast<std::size_t>(y) * 800) * 4],
                                  &frame.pixels[static_cast<std::size_t>(y) * width * 4],
                                  static_cast<std::size_t>(width) * 4),
                      0);
        }
    }
    // Recreating it forgets what it held: the next dirty upload is whole.
    const FrameBuffer frame = random_frame(400, 200, 1);
    // The loop ended at 360, so this upload first recreates the texture at 400 and then records
    // its source.
    surface.upload_dirty(frame.pixels, 400, nullptr, &frame);
    EXPECT_EQ(surface.wide_state.source, &frame);
    // The new texture holds none of the old pixels. If source survived, a partial upload would
    // leave everything outside its rectangles undefined.
    surface.wide_texture_for(440);
    EXPECT_EQ(surface.wide_state.source, nullptr);
}

TEST(LevelSurfaceFont, MissingFontIsReportedAndVectorTextIsOff) {
    SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    // Unset for the test, so a font named in the developer's own environment cannot be found
    // instead.
    const ScopedEnv font("QUORLIX_FONT", std::nullopt);
    testing::internal::CaptureStderr();
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), true, 2, "Missing-Face.ttf", kNearest,
                         {640, 400}, presentation::read_dev_switches());
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start, so this checks the first line and lets more
    // text follow.
    EXPECT_EQ(
        err.rfind("hd-text: font \"Missing-Face.ttf\" not found - vector text/HUD disabled for this run.\n",
                  0),
        0U)
        << err;
    EXPECT_NE(err.find("and place it at fonts/Missing-Face.ttf.\n"), std::string::npos) << err;
    EXPECT_FALSE(surface.has_vector_text());
    EXPECT_FALSE(surface.hud_layout(core::SystemsState{}).has_value());
    // The classic look never loads a font and says nothing.
    testing::internal::CaptureStderr();
    // The same missing font with the fifth argument false: silence shows that it was not looked
    // for.
    LevelSurface classic(rig.services(), rig.window(), rig.renderer(), false, 1, "Missing-Face.ttf", kNearest,
                         {320, 200}, presentation::read_dev_switches());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(classic.hud_layout(core::SystemsState{}).has_value());
}

TEST(LevelSurfaceHud, QuicksaveToastWhileItsEndIsAhead) {
    SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    const ScopedEnv font("QUORLIX_FONT", shipped_font());
    LevelSurface surface(rig.services(), rig.window(), rig.renderer(), true, 2, "NotoSans-Regular.ttf",
                         kNearest, {640, 400}, presentation::read_dev_switches());
    // Asserted because the layouts below are dereferenced without a check, and hud_layout returns
    // nothing when there is no font.
    ASSERT_TRUE(surface.has_vector_text());
    const core::SystemsState state;
    // The number of texts without a toast. The toast's entries are added at the end, so its shadow
    // is at index plain and its text at plain + 1.
    const std::size_t plain = surface.hud_layout(state, 1000)->texts.size();

    bool shown = true;
    bool ok = false;
    std::uint32_t until = 2500;
    // The toast holds pointers to these locals, so changing one takes effect at the next
    // hud_layout call without setting the toast again.
    surface.toast = {&shown, &ok, &until};
    const enhance::EnhancedHudLayout layout = *surface.hud_layout(state, 1000);
    ASSERT_EQ(layout.texts.size(), plain + 2);
    // The shadow comes first in the list, one pixel right and down, so that the text is drawn over
    // it.
    const auto& shadow = layout.texts[plain];
    const auto& text = layout.texts[plain + 1];
    EXPECT_EQ(text.text, "Save failed");
    EXPECT_EQ(shadow.text, "Save failed");
    const int width = surface.text.measure("Save failed");
    // Centred on the 320-pixel layout, with the half pixel dropped: a width of 81 gives (320 - 81)
    // / 2 = 119.
    EXPECT_EQ(text.x, (320 - width) / 2);
    EXPECT_EQ(text.y, 40);
    EXPECT_EQ(shadow.x, text.x + 1);
    EXPECT_EQ(shadow.y, 41);
    EXPECT_EQ(shadow.colour, (formats::Rgb{0, 0, 0}));
    EXPECT_EQ(text.colour, (formats::Rgb{210, 55, 45}));
    ok = true;
    // 2499 is the last time at which the toast still shows, as its end of 2500 is exclusive.
    const enhance::EnhancedHudLayout saved = *surface.hud_layout(state, 2499);
    EXPECT_EQ(saved.texts.back().text, "Saved");
    EXPECT_EQ(saved.texts.back().colour, (formats::Rgb{235, 235, 235}));
    bool load = true;  // a failed quickload: its own words, the failure's colours and place
    ok = false;
    // With ok false, this flag changes only the wording; colour, centring and row stay those of a
    // failed save.
    surface.toast.load = &load;
    const enhance::EnhancedHudLayout failed = *surface.hud_layout(state, 1000);
    ASSERT_EQ(failed.texts.size(), plain + 2);
    EXPECT_EQ(failed.texts.back().text, "Load failed");
    EXPECT_EQ(failed.texts.back().colour, (formats::Rgb{210, 55, 45}));
    EXPECT_EQ(failed.texts.back().x, (320 - surface.text.measure("Load failed")) / 2);
    EXPECT_EQ(failed.texts.back().y, 40);
    EXPECT_EQ(failed.texts[plain].text, "Load failed");
    load = false;
    EXPECT_EQ(surface.hud_layout(state, 1000)->texts.back().text, "Save failed");
    bool settings = true;  // a setting play.json refused: also a failure
    surface.toast.settings = &settings;
    const enhance::EnhancedHudLayout refused = *surface.hud_layout(state, 1000);
    EXPECT_EQ(refused.texts.back().text, "Settings not saved");
    EXPECT_EQ(refused.texts.back().colour, (formats::Rgb{210, 55, 45}));
    EXPECT_EQ(refused.texts.back().x, (320 - surface.text.measure("Settings not saved")) / 2);
    settings = false;
    // shown is still true here, so the time alone removes the toast.
    EXPECT_EQ(surface.hud_layout(state, 2500)->texts.size(), plain) << "gone once its end is reached";
    shown = false;
    // The reverse case: the time is well before the end, but the cleared flag hides the toast.
    EXPECT_EQ(surface.hud_layout(state, 1000)->texts.size(), plain);
}

}  // namespace
}  // namespace quorlix::presentation
