/*
 * Exercises the overlay that carries text over the picture, first its row and rectangle helpers on
 * plain byte buffers, then a TextOverlay on an SDL renderer. A frame starts with begin, which
 * takes a key and returns whether the caller must draw; the caller then paints into the canvas,
 * and flush brings the result to the output. Drawn rows become flags, the flags half-open row
 * runs, and the runs column rectangles, so one helper feeds the next. The renderer tests mostly
 * clear the output and read it back, so they judge what is really shown.
 */
#include "presentation/render/text_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

using test::ScopedEnv;
using test_render::read_output;
using test_render::SdlRig;

// One byte per row, 1 for the listed rows and 0 for the rest, the same form that scan_rows fills
// in. The listed rows are not checked here, so each must lie in 0 to rows - 1.
std::vector<std::uint8_t> flags(int rows, std::initializer_list<int> set) {
    std::vector<std::uint8_t> f(static_cast<std::size_t>(rows), 0);
    for (int r : set) f[static_cast<std::size_t>(r)] = 1;
    return f;
}

// Runs are half open. Rows 10 and 26 leave 11 to 25 empty, 15 rows, and become the single run 10
// to 27; rows 10 and 27 leave 16 empty, and the run splits in two.
TEST(OverlayRows, CopiedRunsBridgeGapsOfUpToFifteenRows) {
    struct Case {
        // The list only refers to its elements. They live as long as the cases array because they
        // are written in its own initialiser; a copied Case would not extend their life.
        std::initializer_list<int> rows;
        std::vector<RowRun> runs;
    };
    const Case cases[] = {
        {{10, 25}, {{10, 26}}},            // a gap of 14
        {{10, 26}, {{10, 27}}},            // a gap of 15
        {{10, 27}, {{10, 11}, {27, 28}}},  // a gap of 16
        {{0, 1, 2, 40, 50, 99}, {{0, 3}, {40, 51}, {99, 100}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // In the fourth case rows 40 and 50 are 9 empty rows apart and join, while 2 to 40 and 50
        // to 99 are too far apart. The last run ends at 100, one past the last row.
        EXPECT_EQ(blit_runs(flags(100, c.rows)), c.runs);
    }
}

TEST(OverlayRows, UploadRunsCoverRowsDrawnNowAndBefore) {
    // Row 12 is in both lists and row 13 only in the second, yet 10 to 13 form one run. Rows that
    // only the earlier frame drew must be uploaded too, or their old text would stay in the
    // texture.
    EXPECT_EQ(upload_runs(flags(60, {10, 11, 12}), flags(60, {12, 13, 40})),
              (std::vector<RowRun>{{10, 14}, {40, 41}}));
    EXPECT_EQ(upload_runs(flags(60, {}), flags(60, {})), std::vector<RowRun>{});
    // The edges need no special care from the caller: row 59 of 60 gives a run ending at 60. The
    // runs come out in row order, whichever list a row came from.
    EXPECT_EQ(upload_runs(flags(60, {59}), flags(60, {0})), (std::vector<RowRun>{{0, 1}, {59, 60}}));
}

TEST(OverlayRows, ScanFlagsDrawnRowsAndHashesWordsThenBytes) {
    // 3 pixels a row: one 8-byte word and 4 more bytes.
    std::vector<std::uint8_t> pixels(3 * 4 * 4, 0);
    // Row 1 starts at byte 12, and its offset 11 lies past the 8-byte word; row 3 starts at byte
    // 36, which lies inside its word. So one mark tests each part of a row.
    pixels[12 + 11] = 9;  // row 1, its last byte
    pixels[36] = 1;       // row 3, its first byte
    std::vector<std::uint8_t> rows;
    std::uint64_t hash = 0;
    scan_rows(pixels, 3, 4, rows, &hash);
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{0, 1, 0, 1}));
    // The expected hash is worked out step by step, five steps a row: one word, then four bytes.
    // Blank rows take part as well: the xor with 0 changes nothing, but the multiplication still
    // happens, so the place of a drawn row counts.
    std::uint64_t h = 0x14650fb0739d0383ULL;
    for (int row = 0; row < 4; ++row) {
        const std::uint8_t* p = &pixels[static_cast<std::size_t>(row) * 12];
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);  // little-endian machines only, like the hash's definition
        h = (h ^ word) * 0x100000001b3ULL;
        for (int i = 8; i < 12; ++i) h = (h ^ p[i]) * 0x100000001b3ULL;
    }
    EXPECT_EQ(hash, h);
    std::vector<std::uint8_t> no_hash_rows;
    // The hash is optional: with a null pointer the row flags must come out the same.
    scan_rows(pixels, 3, 4, no_hash_rows, nullptr);
    EXPECT_EQ(no_hash_rows, rows);
}

// Marked rows let the scan pass over the others without reading them. Those others must still
// enter the hash as zeros, or the hash of a partial scan could not be compared with that of a
// whole one.
TEST(OverlayRows, ScanOfTheMarkedRowsAgreesWithTheWholeScan) {
    // Marked rows: every drawn row and some blank ones; the rest are blank.
    // Widths with and without a remainder after the 8-byte words.
    std::mt19937 rng(5);
    // These are 12, 16 and 68 bytes a row: one word and 4 bytes, exactly two words, and eight
    // words and 4 bytes.
    for (const int width : {3, 4, 17}) {
        for (int round = 0; round < 20; ++round) {
            const int height = 1 + static_cast<int>(rng() % 60);
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0);
            std::vector<std::uint8_t> marked(static_cast<std::size_t>(height), 0);
            for (int y = 0; y < height; ++y) {
                // 0 leaves the row unmarked and blank, 1 marks it but leaves it blank, 2 and 3
                // mark it and set one byte.
                const unsigned pick = rng() % 4;
                if (pick == 0) continue;
                marked[static_cast<std::size_t>(y)] = 1;
                if (pick == 1) continue;
                const std::size_t at = (static_cast<std::size_t>(y) * width + rng() % width) * 4 + rng() % 4;
                // The value runs from 1 to 255; a 0 would leave the row blank after all.
                pixels[at] = static_cast<std::uint8_t>(1 + rng() % 255);
            }
            std::vector<std::uint8_t> whole;
            std::vector<std::uint8_t> part;
            std::uint64_t whole_hash = 0;
            std::uint64_t part_hash = 0;
            scan_rows(pixels, width, height, whole, &whole_hash);
            scan_rows(pixels, width, height, part, &part_hash, &marked);
            ASSERT_EQ(part, whole) << width << " " << round;
            ASSERT_EQ(part_hash, whole_hash) << width << " " << round;
        }
    }
    // An unmarked row is never read.
    std::vector<std::uint8_t> pixels(4 * 3 * 4, 0);
    // Byte 12 opens row 1, while only rows 0 and 2 are marked, so the row stays unflagged although
    // it is drawn. A caller that forgets to mark a drawn row therefore loses it.
    pixels[12] = 7;
    const std::vector<std::uint8_t> marked = flags(4, {0, 2});
    std::vector<std::uint8_t> rows;
    scan_rows(pixels, 3, 4, rows, nullptr, &marked);
    EXPECT_EQ(rows, flags(4, {}));
}

TEST(OverlayRows, CopiedRectanglesHoldEveryDrawnPixelInBridgedColumnBlocks) {
    // 200 wide: six whole 32-column blocks and 8 columns more.
    constexpr int kWidth = 200;
    constexpr int kHeight = 30;
    struct Case {
        const char* what;
        std::vector<int> columns;  // drawn in row 12
        std::vector<DirtyRect> rects;
    };
    // Column 40 lies in block 1, columns 32 to 64. Columns 0 and 100 lie in blocks 0 and 3 with
    // two empty blocks between, so one rectangle covers 0 to 128; column 130 lies in block 4,
    // three blocks are empty, and the rectangle splits. Block 6 would reach 224 but is cut at the
    // width, 200.
    const Case cases[] = {
        {"one pixel", {40}, {{32, 10, 64, 20}}},
        {"a gap of two blocks is bridged", {0, 100}, {{0, 10, 128, 20}}},
        {"a gap of three is not", {0, 130}, {{0, 10, 32, 20}, {128, 10, 160, 20}}},
        {"the last block ends at the width", {199}, {{192, 10, 200, 20}}},
        {"nothing drawn", {}, {}},
    };
    // Only row 12 is drawn, yet the rectangles are as high as the whole run, 10 to 20: columns are
    // narrowed, rows are not.
    const RowRun run{10, 20};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
        // Only the fourth byte of the pixel is set, so a pixel counts as drawn even when its
        // colour bytes are 0.
        for (const int x : c.columns) pixels[(static_cast<std::size_t>(12) * kWidth + x) * 4 + 3] = 1;
        EXPECT_EQ(overlay_rects(pixels, kWidth, std::span(&run, 1)), c.rects) << c.what;
    }
    // Random sparse text: every drawn byte lies in a rectangle of its run.
    std::mt19937 rng(8);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, 0);
        for (int n = 0; n < 12; ++n) pixels[rng() % pixels.size()] = static_cast<std::uint8_t>(1 + rng() % 255);
        std::vector<std::uint8_t> rows;
        scan_rows(pixels, kWidth, kHeight, rows, nullptr);
        // The same chain as for a real frame: flags from the scan, runs from the flags, rectangles
        // from the runs.
        const std::vector<RowRun> runs = blit_runs(rows);
        const std::vector<DirtyRect> rects = overlay_rects(pixels, kWidth, runs);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (pixels[i] == 0) continue;
            // Undoes the byte index: i / 4 is the pixel number, its remainder by the width is the
            // column and its quotient the row.
            const int x = static_cast<int>(i / 4 % kWidth);
            const int y = static_cast<int>(i / 4 / kWidth);
            ASSERT_TRUE(std::any_of(rects.begin(), rects.end(), [&](const DirtyRect& r) {
                // Being inside some rectangle is not enough; the rectangle must also span exactly
                // the rows of one run, so a rectangle cut short in height fails here.
                const bool whole_run = std::any_of(runs.begin(), runs.end(), [&](const RowRun& u) {
                    return u.first == r.y0 && u.end == r.y1;
                });
                return whole_run && x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
            })) << round << " at " << x << "," << y;
        }
    }
}

TEST(OverlayRows, AddedRectanglesStaySortedWithoutRepeatsAndJoinPastTheLimit) {
    std::vector<DirtyRect> into{{0, 10, 5, 12}};
    // The three additions are a new rectangle, a repeat of the one already held, and one with x0
    // equal to x1, which is empty. Only the first is kept, and it goes in front because its top
    // row, 2, is above 10.
    add_rects(into, std::vector<DirtyRect>{{3, 2, 4, 3}, {0, 10, 5, 12}, {7, 7, 7, 9}});
    EXPECT_EQ(into, (std::vector<DirtyRect>{{3, 2, 4, 3}, {0, 10, 5, 12}}));
    std::vector<DirtyRect> many;
    for (int i = 0; i < 65; ++i) many.push_back({i, i, i + 2, i + 1});
    // The two held rectangles and 65 new ones make 67, which is past the limit, so all are joined
    // into their bounding box. The last new one, at i = 64, ends at column 66 and row 65 and sets
    // the far corner.
    add_rects(into, many);
    EXPECT_EQ(into, (std::vector<DirtyRect>{{0, 0, 66, 65}}));
}

// Paints opaque bars on the given rows of the overlay, through its canvas.
void draw_rows(TextOverlay& overlay, int first, int end, std::uint8_t shade) {
    // Columns 5 to 60 include column 10, where shown_rows looks, and the blue of 200 keeps the bar
    // visible to it for any shade.
    enhance::fill_rect(overlay.canvas(), 5, first, 60, end, {shade, 30, 200});
}

// Counts uploads and copies by watching what reaches the output.
struct OverlayRig {
    // Declared first so that it is destroyed last: the overlay's texture belongs to this renderer
    // and must not outlive it.
    SdlRig rig{320, 200};
    enhance::HdText text;
    TextOverlay overlay;
    std::uint64_t skipped = 0;
    // Shared by the four timing hooks, so a test can tell that time was recorded but not by which
    // step.
    double ms = 0.0;

    // The overlay is given pointers to this object's own fields, so an OverlayRig must stay where
    // it was built; a copy would report into the old one.
    OverlayRig() {
        overlay.skipped = &skipped;
        overlay.clear_ms = &ms;
        overlay.scan_ms = &ms;
        overlay.upload_ms = &ms;
        overlay.blit_ms = &ms;
        overlay.ms_per_count = 1.0;
        overlay.timing = true;
    }

    // Black has no blue, so after this shown_rows sees only what a later flush puts there.
    void clear_output() {
        SDL_SetRenderDrawColor(rig.renderer(), 0, 0, 0, 255);
        SDL_RenderClear(rig.renderer());
    }

    // Rows of the output holding overlay pixels.
    std::vector<int> shown_rows() {
        const FrameBuffer out = read_output(rig.renderer());
        std::vector<int> rows;
        for (int y = 0; y < out.height; ++y) {
            // One sample a row is enough: byte 2, the blue of column 10, which draw_rows covers.
            if (out.pixels[(static_cast<std::size_t>(y) * out.width + 10) * 4 + 2] != 0) rows.push_back(y);
        }
        return rows;
    }
};

// Half open like RowRun, so the numbers passed to draw_rows can be reused as the expected rows;
// empty when end is not above first.
std::vector<int> range(int first, int end) {
    std::vector<int> r;
    for (int y = first; y < end; ++y) r.push_back(y);
    return r;
}

TEST(TextOverlay, SameKeyShowsThePreviousOverlayWithoutDrawing) {
    OverlayRig o;
    REQUIRE_RIG(o.rig);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 77));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    draw_rows(o.overlay, 10, 20, 100);
    o.clear_output();
    o.overlay.flush(o.rig.renderer(), 0, 0);
    EXPECT_EQ(o.shown_rows(), range(10, 20));
    EXPECT_EQ(o.skipped, 0U);

    // Same key and size: nothing to draw, the cached rows are shown again.
    EXPECT_FALSE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 77));
    EXPECT_TRUE(o.overlay.reuse);
    // Wiping the output first proves that the rows come from this flush and are not left over from
    // the one before.
    o.clear_output();
    o.overlay.flush(o.rig.renderer(), 0, 0);
    EXPECT_EQ(o.shown_rows(), range(10, 20));
    EXPECT_EQ(o.skipped, 1U);

    // Key 0 never counts as unchanged.
    EXPECT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 0));
    EXPECT_FALSE(o.overlay.reuse);
    // The key before this one was 0 as well, so equal keys alone do not bring reuse. Callers can
    // pass 0 to have every frame drawn.
    EXPECT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 0));
    EXPECT_GT(o.ms, 0.0) << "timings go to the statistics hooks";
}

TEST(TextOverlay, RowsDrawnBeforeAreClearedAndUploadedAgain) {
    OverlayRig o;
    REQUIRE_RIG(o.rig);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 1));
    draw_rows(o.overlay, 10, 21, 100);
    o.overlay.flush(o.rig.renderer(), 0, 0);
    ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 2));
    // The rows drawn last time were cleared by begin.
    EXPECT_EQ(o.overlay.pixels[(static_cast<std::size_t>(15) * 320 + 10) * 4 + 2], 0);
    draw_rows(o.overlay, 40, 51, 100);
    // Until the flush, rows_uploaded still describes the frame before, rows 10 to 20. The flush
    // needs it to know which old rows to blank in the texture.
    EXPECT_EQ(upload_runs(flags(200, {}), o.overlay.rows_uploaded), (std::vector<RowRun>{{10, 21}}));
    o.clear_output();
    o.overlay.flush(o.rig.renderer(), 0, 0);
    EXPECT_EQ(o.shown_rows(), range(40, 51));
    // The record now holds the new rows alone; rows 10 to 20 went up blank and need no further
    // upload.
    EXPECT_EQ(blit_runs(o.overlay.rows_uploaded), (std::vector<RowRun>{{40, 51}}));
}

TEST(TextOverlay, ResizingRecreatesTheTextureAndUploadsWhole) {
    OverlayRig o;
    REQUIRE_RIG(o.rig);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 5));
    draw_rows(o.overlay, 30, 40, 90);
    o.overlay.flush(o.rig.renderer(), 0, 0);
    SDL_SetWindowSize(o.rig.window(), 400, 300);
    ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 5)) << "the same key at a new size draws";
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    // A new texture holds nothing of the old one, so the flag stays false until the flush has
    // filled it whole.
    EXPECT_FALSE(o.overlay.uploaded);
    EXPECT_EQ(o.overlay.pixels.size(), 400U * 300U * 4U);
    int tw = 0;
    SDL_QueryTexture(o.overlay.texture, nullptr, nullptr, &tw, nullptr);
    EXPECT_EQ(tw, 400);
    // Rows 250 to 260 lie below the old height of 200, so they can appear only if both the pixels
    // and the texture have grown.
    draw_rows(o.overlay, 250, 260, 90);
    o.clear_output();
    o.overlay.flush(o.rig.renderer(), 0, 0);
    EXPECT_TRUE(o.overlay.uploaded);
    EXPECT_EQ(o.shown_rows(), range(250, 260));
}

TEST(TextOverlay, CopiesAreInOutputPixelsAndTheLogicalSizeComesBack) {
    OverlayRig o;
    REQUIRE_RIG(o.rig);
    // Logical 160x100 on a 320x200 output doubles what is copied. If flush left that on, rows 10
    // to 12 would appear at 20 to 24.
    SDL_RenderSetLogicalSize(o.rig.renderer(), 160, 100);
    int w = 0;
    int h = 0;
    ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 0));
    EXPECT_EQ(w, 320) << "the overlay is as big as the output, not the logical size";
    draw_rows(o.overlay, 10, 12, 80);
    // The last two arguments are the logical size that flush puts back after copying; the tests
    // that use none pass 0, 0.
    o.overlay.flush(o.rig.renderer(), 160, 100);
    int lw = 0;
    int lh = 0;
    SDL_RenderGetLogicalSize(o.rig.renderer(), &lw, &lh);
    EXPECT_EQ(lw, 160);
    EXPECT_EQ(lh, 100);
    EXPECT_EQ(o.shown_rows(), range(10, 12));
}

TEST(TextOverlay, VerifyReportsAKeyThatMissedAnInput) {
    OverlayRig o;
    REQUIRE_RIG(o.rig);
    o.overlay.timing = false;
    o.overlay.verify = true;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 9));
    draw_rows(o.overlay, 10, 20, 100);
    o.overlay.flush(o.rig.renderer(), 0, 0);
    // The same key while the text changed: redrawn under verify, and reported.
    ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 9));
    // The key did match, yet begin returned true: under verify the caller draws anyway, which
    // gives flush new bytes to compare with the old.
    EXPECT_TRUE(o.overlay.key_unchanged);
    draw_rows(o.overlay, 60, 70, 100);
    testing::internal::CaptureStderr();
    o.clear_output();
    o.overlay.flush(o.rig.renderer(), 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "overlay-verify: a key claimed UNCHANGED but the drawn bytes differ -- that key is missing an "
              "input.\n");
    EXPECT_EQ(o.shown_rows(), range(60, 70)) << "the new text is shown";
    // Honest keys over many random frames: never a report, always what was drawn.
    std::mt19937 rng(17);
    // Reading the captured text ended the first capture, and gtest allows one at a time, so a
    // second can start here.
    testing::internal::CaptureStderr();
    int first = 60;
    for (int i = 0; i < 100; ++i) {
        // About two frames in three keep first and so repeat the key. Those frames are the ones
        // that verify compares.
        const bool change = rng() % 3 == 0;
        if (change) first = static_cast<int>(rng() % 180);
        // The key is built from first, the one value the drawing depends on, so equal keys mean
        // equal pixels. As first stays below 180, the ten rows fit in the 200.
        ASSERT_TRUE(o.overlay.begin(o.rig.renderer(), o.text, w, h, 1000 + static_cast<unsigned>(first)));
        draw_rows(o.overlay, first, first + 10, 100);
        o.clear_output();
        o.overlay.flush(o.rig.renderer(), 0, 0);
        ASSERT_EQ(o.shown_rows(), range(first, first + 10)) << i;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Copied through its rectangles, the overlay leaves the output exactly as a
// copy of the whole overlay texture does, over any picture.
TEST(TextOverlay, TheCopiedRectanglesShowWhatTheWholeOverlayWould) {
    OverlayRig o;
    REQUIRE_RIG(o.rig);
    SDL_Renderer* r = o.rig.renderer();
    std::mt19937 rng(23);
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(320) * 200 * 4);
    for (std::uint8_t& b : picture) b = static_cast<std::uint8_t>(rng());
    SDL_Texture* under = SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 320, 200);
    ASSERT_NE(under, nullptr);
    SDL_UpdateTexture(under, nullptr, picture.data(), 320 * 4);
    int w = 0;
    int h = 0;
    for (std::uint64_t key = 1; key <= 3; ++key) {
        ASSERT_TRUE(o.overlay.begin(r, o.text, w, h, key));
        // Pieces of text far apart on the same rows, and half-transparent edges.
        const enhance::Canvas canvas = o.overlay.canvas();
        for (int piece = 0; piece < 3; ++piece) {
            const int x0 = static_cast<int>(rng() % 300U);
            const int y0 = static_cast<int>(rng() % 190U);
            for (int y = y0; y < y0 + 8; ++y) {
                for (int x = x0; x < std::min(320, x0 + 15); ++x) {
                    std::uint8_t* p = canvas.at(x, y);
                    p[0] = static_cast<std::uint8_t>(rng());
                    p[3] = static_cast<std::uint8_t>(x == x0 ? 100 : 255);
                }
            }
        }
        SDL_RenderCopy(r, under, nullptr, nullptr);
        o.overlay.flush(r, 0, 0);
        const FrameBuffer ours = read_output(r);
        // The picture is laid down again so that the half-transparent edges blend over the same
        // background as before, not over text already shown.
        SDL_RenderCopy(r, under, nullptr, nullptr);
        SDL_RenderCopy(r, o.overlay.texture, nullptr, nullptr);
        const FrameBuffer whole = read_output(r);
        ASSERT_EQ(ours.pixels, whole.pixels) << "key " << key;
        // A piece is 15 columns wide and touches at most two neighbouring 32-column blocks, which
        // make one rectangle, so three pieces give at most three.
        EXPECT_LT(o.overlay.copy_rects.size(), 4U) << "the pieces' blocks, not whole rows";
    }
    SDL_DestroyTexture(under);
}

TEST(TextOverlay, NoRendererNoOverlay) {
    enhance::HdText text;
    TextOverlay overlay;
    int w = -1;
    int h = -1;
    EXPECT_FALSE(overlay.begin(nullptr, text, w, h, 3));
    EXPECT_EQ(overlay.texture, nullptr);
    // These two calls have no expectation of their own: it is enough that they return when there
    // is neither a renderer nor a texture.
    overlay.flush(nullptr, 0, 0);
    overlay.blit_rows(nullptr, 0, 0);
}

}  // namespace
}  // namespace quorlix::presentation
