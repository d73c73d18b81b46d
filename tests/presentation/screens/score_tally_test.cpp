/*
 * Checks the end-of-level score tally from its arithmetic up to its frame loop. The rules tests
 * call the step, finish and text functions directly; the screen tests run show_score_tally with a
 * Recorder or an HD present hook and compare frame counts, pictures and the tally's final lives
 * and score. Frame counts follow one timetable: a first frame, a hold of 72, one frame per count
 * step, a final frame and a second hold of 72. Keys and quit requests are injected after a chosen
 * frame, so the expected numbers depend on where in that timetable they fall.
 */
#include "presentation/screens/score_tally.h"

#include <gtest/gtest.h>

#include "enhance/hd_text.h"
#include "prepare/game_files.h"
#include "presentation/screens/tally_rules.h"
#include "presentation/ui/menu_draw.h"
#include "systems/score_tally.h"
#include "tests/presentation/screens/screen_test_support.h"
#include "tests/support/fixture_art.h"
#include "tests/support/mat_writer.h"

namespace quorlix::presentation {
namespace {

using systems::finish_tally;
using systems::kTallyBonus;
using systems::ScoreTally;
using systems::step_tally_bonus;
using systems::step_tally_lives;

using screens_test::Recorder;

// Loaded once and kept for the whole run, because the text pages are given the address of this
// vector.
const std::vector<formats::Sprite>& glyphs() {
    static const std::vector<formats::Sprite> g =
        formats::load_mat_sprites(test::mat_font_sheet(test::font_glyphs()), "CHARSET1.MAT");
    return g;
}

const std::vector<formats::Rgb>& palette() {
    static const std::vector<formats::Rgb> p = [] {
        // Only entry 15 has a readable colour. A line drawn with another entry would come out
        // nearly black and differ from tally_picture, which draws with entry 15.
        std::vector<formats::Rgb> out(16, formats::Rgb{1, 1, 1});
        out[15] = {240, 240, 200};
        return out;
    }();
    return p;
}

TEST(TallyRules, StepsFinishAndProbes) {
    int bonus = 5;
    std::int64_t score = 0;
    std::vector<int> seen;
    // Each step takes up to 2 bonus points and pays 20, even when a single point is left. So 5
    // goes to 3, 1 and 0, and three steps pay 60.
    while (bonus > 0) {
        step_tally_bonus(bonus, score);
        seen.push_back(bonus);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(score, 60);
    int lives = 3;
    // One step trades one life for 1000, on top of the 60 already scored.
    step_tally_lives(lives, score);
    EXPECT_EQ(std::make_pair(lives, score), std::make_pair(2, std::int64_t{1060}));
    struct Case {
        int bonus;
        int lives;
        std::int64_t gained;
    };
    // Finishing at once must pay what the single steps would. 240 points are 120 steps of 20, or
    // 2400, and 3 lives add 3000, which makes 5400. An odd point left over still pays a full 20,
    // as in the case of 1.
    for (const Case c : {Case{240, 3, 5400}, Case{5, 0, 60}, Case{0, 2, 2000}, Case{1, 0, 20}}) {
        int b = c.bonus;
        int l = c.lives;
        // Starting at 100 shows that the gain is added to the score and does not replace it.
        std::int64_t s = 100;
        finish_tally(b, l, s);
        EXPECT_EQ(s, 100 + c.gained) << c.bonus;
        EXPECT_EQ(std::make_pair(b, l), std::make_pair(0, 0));
    }
    // Each digit of the number becomes an 8 while the suffix stays as it is, so 500 gives three
    // eights and 3 gives one.
    EXPECT_EQ(widest(500, "  x  10"), "888  x  10");
    EXPECT_EQ(widest(3, "  x  1000"), "8  x  1000");
}

TEST(TallyRules, LinesAndRowsCapTheShownScore) {
    // The numbers are right-aligned in seven columns after the colon, so 500 and 3 end in the same
    // place. The score has six digits, padded with zeros, and stops at 999999.
    const std::vector<TallyLine> lines = tally_lines(3, 500, 3, 1234567);
    const std::vector<TallyLine> expected = {{"LEVEL 3", 132, 32},
                                             {"COMPLETED!", 120, 48},
                                             {"BONUS SCORE", 116, 72},
                                             {"BONUS :    500  x  10  ", 68, 96},
                                             {"LIFE  :      3  x  1000", 68, 120},
                                             {"SCORE : 999999", 104, 144}};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(tally_lines(1, 0, 0, 42).back().text, "SCORE : 000042");
    EXPECT_EQ(tally_lines(1, 0, 0, std::int64_t{5000000000}).back().text, "SCORE : 999999");
    // Later tests pick rows by index, so this order matters: 4 is the bonus value, 8 the score
    // value, and 9 and 10 are the probes.
    const std::vector<HdTextRow> rows = tally_rows(7, 12, 2, 1234567, "888  x  10", "8  x  1000");
    const std::vector<HdTextRow> want = {
        {32, "LEVEL 7", 0},   {48, "COMPLETED!", 0}, {72, "BONUS SCORE", 0}, {96, "BONUS:", 1},
        {96, "12  x  10", 2}, {120, "LIFE:", 1},     {120, "2  x  1000", 2}, {144, "SCORE:", 1},
        {144, "999999", 2},   {0, "888  x  10", 3},  {0, "8  x  1000", 3},
    };
    EXPECT_EQ(rows, want);
}

TEST(ScoreTally, LevelThreeWithTwoLivesEndsWithNineThousandAndThreeLives) {
    screens_test::start_sdl_events();
    Recorder rec;
    // std::ref makes the callback record into rec itself. A plain copy would collect the frames
    // and leave rec.frames empty.
    const PresentFn present = std::ref(rec);
    const TextPage page = make_text_page(&glyphs(), &palette(), &present, TextScreenHd{});
    ScoreTally tally(3, 2, 1000);
    EXPECT_TRUE(show_score_tally(tally, page));
    // Level 3 is odd and earns a life, so 2 becomes 3. The score is 1000 + 500 x 10 + 3 x 1000 =
    // 9000.
    EXPECT_EQ(tally.lives(), 3);
    EXPECT_EQ(tally.score(), 9000);
    // show, 72 held, 250 bonus steps, 3 lives, show, 72 held.
    EXPECT_EQ(rec.frames.size(), 1U + 72U + 250U + 3U + 1U + 72U);

    Recorder even;
    const PresentFn even_present = std::ref(even);
    // An even level earns no life: 500 x 10 + 2 x 1000 = 7000.
    ScoreTally even_tally(2, 2, 0);
    EXPECT_TRUE(
        show_score_tally(even_tally, make_text_page(&glyphs(), &palette(), &even_present, TextScreenHd{})));
    EXPECT_EQ(even_tally.lives(), 2);
    EXPECT_EQ(even_tally.score(), 7000);
}

// Draws the expected picture at the positions tally_lines gives. The heading is fixed at level 3,
// so it fits only tallies of that level.
FrameBuffer tally_picture(const char* bonus, const char* life, const char* score) {
    FrameBuffer f = screens_test::solid(320, 200, 0, 0, 0);
    const formats::Rgb c = palette()[15];
    draw_glyph_text(f, glyphs(), "LEVEL 3", 132, 32, c);
    draw_glyph_text(f, glyphs(), "COMPLETED!", 120, 48, c);
    draw_glyph_text(f, glyphs(), "BONUS SCORE", 116, 72, c);
    draw_glyph_text(f, glyphs(), bonus, 68, 96, c);
    draw_glyph_text(f, glyphs(), life, 68, 120, c);
    draw_glyph_text(f, glyphs(), score, 104, 144, c);
    return f;
}

TEST(ScoreTally, ConfirmDuringTheBonusCountConvertsEverythingAtOnce) {
    screens_test::start_sdl_events();
    Recorder rec;
    // Frame 203 is the count step that leaves 240 bonus points.
    rec.after = [](int n) {
        // n counts from 0, so 202 is the 203rd frame. The Recorder has already drained the queue
        // by then, which leaves the key for the tally's own event reading.
        if (n == 202) screens_test::push_key(SDLK_SPACE);
    };
    const PresentFn present = std::ref(rec);
    ScoreTally tally(3, 2, 1000);
    EXPECT_TRUE(show_score_tally(tally, make_text_page(&glyphs(), &palette(), &present, TextScreenHd{})));
    EXPECT_EQ(tally.score(), 9000);
    // The count runs the shown lives down to 0, but the tally keeps its 3 lives.
    EXPECT_EQ(tally.lives(), 3);
    // An assertion, because the lines below index frames up to 203.
    ASSERT_EQ(rec.frames.size(), 1U + 72U + 130U + 1U + 72U);
    EXPECT_EQ(rec.frames[0].pixels,
              tally_picture("BONUS :    500  x  10  ", "LIFE  :      3  x  1000", "SCORE : 001000").pixels);
    // Index 202 comes 130 steps after the hold: 500 - 130 x 2 = 240 points left, and 1000 + 130 x
    // 20 = 3600 scored.
    EXPECT_EQ(rec.frames[202].pixels,
              tally_picture("BONUS :    240  x  10  ", "LIFE  :      3  x  1000", "SCORE : 003600").pixels);
    // One frame pays the rest: 240 x 10 + 3 x 1000 = 5400 on top of 3600.
    EXPECT_EQ(rec.frames[203].pixels,
              tally_picture("BONUS :      0  x  10  ", "LIFE  :      0  x  1000", "SCORE : 009000").pixels);
}

TEST(ScoreTally, BackEndsTheHoldAndAltReturnDoesNot) {
    screens_test::start_sdl_events();
    Recorder rec;
    rec.after = [](int n) {
        // This falls inside the first hold, which must still run its full length.
        if (n == 3) screens_test::push_key(SDLK_RETURN, KMOD_LALT);
        if (n == 200) screens_test::push_key(SDLK_ESCAPE);
    };
    const PresentFn present = std::ref(rec);
    ScoreTally tally(2, 0, 0);
    EXPECT_TRUE(show_score_tally(tally, make_text_page(&glyphs(), &palette(), &present, TextScreenHd{})));
    // The first hold ran its 72 frames; Escape at frame 201 skipped the rest of the count.
    EXPECT_EQ(rec.frames.size(), 1U + 72U + 128U + 1U + 72U);
    // 128 steps paid 2560 and the skip paid the remaining 244 points as 2440. With no lives there
    // are no life frames.
    EXPECT_EQ(tally.score(), 5000);
}

TEST(ScoreTally, ClosingTheWindowEndsTheTallyWithFalse) {
    screens_test::start_sdl_events();
    // 10 falls in the first hold and 100 in the bonus count.
    for (int at : {10, 100}) {
        Recorder rec;
        rec.after = [at](int n) {
            if (n == at) screens_test::push_quit();
        };
        const PresentFn present = std::ref(rec);
        ScoreTally tally(1, 1, 0);
        EXPECT_FALSE(
            show_score_tally(tally, make_text_page(&glyphs(), &palette(), &present, TextScreenHd{})));
        // The frame after which the quit is pushed is the last one shown; index at makes at + 1
        // frames.
        EXPECT_EQ(rec.frames.size(), static_cast<std::size_t>(at + 1)) << at;
        // The life is earned and the points counted so far are kept.
        EXPECT_EQ(tally.lives(), 2) << at;
        // Counting starts at index 73. At 100 there have been 28 steps, or 560 points, and the
        // quit does not convert the rest.
        EXPECT_EQ(tally.score(), at < 73 ? 0 : 20 * (at - 72)) << at;
    }
    // With nothing to draw on, the tally ends at once: the life is earned, no point counted.
    ScoreTally undrawn(1, 1, 0);
    EXPECT_FALSE(show_score_tally(undrawn, make_text_page(&glyphs(), &palette(), nullptr, TextScreenHd{})));
    EXPECT_EQ(std::make_pair(undrawn.lives(), undrawn.score()), std::make_pair(2, std::int64_t{0}));
}

TEST(ScoreTally, EnhancedPresentsRowsOverNothingAndCapsTheScore) {
    screens_test::start_sdl_events();
    enhance::HdText text;
    ASSERT_TRUE(text.load_bytes(
        prepare::slurp_file(std::filesystem::path(QUORLIX_SOURCE_DIR) / "assets/fonts/NotoSans-Regular.ttf"),
        3));
    std::vector<std::vector<HdTextRow>> seen;
    TextScreenHd hooks;
    hooks.text = &text;
    hooks.scale = 3;
    // Hands the picture back unchanged, so the test needs no real upscaler.
    hooks.upscale = [](const std::vector<std::uint8_t>& p) { return p; };
    hooks.present = [&](const std::vector<std::uint8_t>& picture, int w, int h,
                        const std::vector<HdTextRow>& rows) {
        // The rows are shown over no picture at all, at three times 320x200.
        EXPECT_TRUE(picture.empty());
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(960, 600));
        seen.push_back(rows);
        return true;
    };
    ScoreTally tally(4, 0, 1234567);
    EXPECT_TRUE(show_score_tally(tally, make_text_page(&glyphs(), &palette(), nullptr, hooks)));
    // Only the shown text is capped; the tally itself goes on counting past 999999.
    EXPECT_EQ(tally.score(), 1234567 + 5000);
    ASSERT_EQ(seen.size(), 1U + 72U + 250U + 1U + 72U);
    EXPECT_EQ(seen.front()[8].text, "999999");
    EXPECT_EQ(seen.front()[9], (HdTextRow{0, "888  x  10", HdTextRow::probe}));
    EXPECT_EQ(seen.back()[4].text, "0  x  10");
}

TEST(TallyOverlay, ColumnsFollowTheMeasuredTextsAndProbesDrawNothing) {
    enhance::HdText text;
    ASSERT_TRUE(text.load_bytes(
        prepare::slurp_file(std::filesystem::path(QUORLIX_SOURCE_DIR) / "assets/fonts/NotoSans-Regular.ttf"),
        2));
    const std::vector<HdTextRow> rows = tally_rows(3, 500, 3, 1000, "888  x  10", "8  x  1000");
    // The label column is as wide as its widest label. The value column also allows for six eights
    // and for the probes, so it can be wider than the values shown.
    const int label = std::max({text.measure("BONUS:"), text.measure("LIFE:"), text.measure("SCORE:")});
    int value = text.measure("888888");
    for (const char* t : {"500  x  10", "3  x  1000", "001000", "888  x  10", "8  x  1000"}) {
        value = std::max(value, text.measure(t));
    }
    const RowColumns c = row_columns(640, text, rows);
    // Label, a gap of 32 and value are centred as one block on the 640 width. With a label of 100
    // and a value of 168 the block is 300 wide, so it starts at 170, the label ends at 270 and the
    // value starts at 302.
    EXPECT_EQ(c.label_right, label + 320 - (value + label + 32) / 2);
    EXPECT_EQ(c.value_x, c.label_right + 32);

    std::vector<std::uint8_t> pixels(640 * 400 * 4, 0);
    draw_tally_rows_overlay(enhance::canvas_over(pixels, 640, 400), text,
                            {{0, "888888888", HdTextRow::probe}});
    // The buffer began as zeros, so every byte still being zero means the probe row left no ink.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<long>(pixels.size()));
    // A label ends at the label column; its value starts at the value column.
    const std::vector<HdTextRow> drawn = {
        {100, "SCORE:", HdTextRow::label}, {100, "001000", HdTextRow::value}, rows[9], rows[10]};
    // Worked out again for these rows, because SCORE: is now the only label and the columns may
    // differ from c.
    const RowColumns d = row_columns(640, text, drawn);
    draw_tally_rows_overlay(enhance::canvas_over(pixels, 640, 400), text, drawn);
    int leftmost = 640;
    int rightmost = -1;
    int gap_ink = 0;
    for (int y = 150; y < 210; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Byte 3 of a pixel is its alpha. It started at 0, so a nonzero value marks ink.
            if (pixels[(static_cast<std::size_t>(y) * 640 + x) * 4 + 3] == 0) continue;
            leftmost = std::min(leftmost, x);
            rightmost = std::max(rightmost, x);
            // Two pixels on each side of the gap are left out as tolerance for glyph edges.
            if (x >= d.label_right + 2 && x < d.value_x - 2) ++gap_ink;
        }
    }
    EXPECT_EQ(gap_ink, 0);
    EXPECT_GE(leftmost, d.label_right - text.measure("SCORE:") - 2);
    EXPECT_LE(rightmost, d.value_x + text.measure("001000") + 2);
}

}  // namespace
}  // namespace quorlix::presentation
