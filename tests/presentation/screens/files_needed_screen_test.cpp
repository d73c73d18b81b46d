/*
 * Checks the screen that tells the player which game files are needed, from its layout to its
 * window. layout_files_needed picks a text size and places the lines, render_files_needed turns
 * such lines into pixels, and show_files_needed puts the picture up or saves it. The FilesNeeded
 * fixture loads a real font first, since the layout depends on measured widths. A layout leaves
 * text_ at the size it chose, so a width measured afterwards belongs to the last layout made.
 */
#include "presentation/screens/files_needed_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

// The tests address these by position: 0 is the title, 1 is empty, 3 is the folder and 5 the file
// problem. A line added or moved shifts the expected baselines and the lines replaced further
// down.
const std::vector<std::string> kLines = {"Quorlix - game files needed",
                                         "",
                                         "Copy your own Tuskarion (1991) game files into:",
                                         "/home/player/games/tusk",
                                         "",
                                         "  FILESA.CUR - missing or unreadable",
                                         "",
                                         "GOG's \"Tuskarion 1+2\" works; so do the original DOS files.",
                                         "",
                                         "Press any button to exit."};

class FilesNeeded : public testing::Test {
protected:
    // Set while the fixture is constructed, before SetUp, because read_dev_switches() takes the
    // font path from the environment there. It stays set for the whole test, so later reads see
    // the same font.
    test::ScopedEnv font_{"QUORLIX_FONT",
                          std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/NotoSans-Regular.ttf"};
    enhance::HdText text_;
    void SetUp() override {
        // A failed load ends the test here, before its body measures anything without a font.
        ASSERT_TRUE(text_.load(".", 1, enhance::kNotoFont, text_or_null(read_dev_switches().enhance.font)));
    }
};

TEST_F(FilesNeeded, FullHdOutputKeepsTheCapHeight) {
    const FilesNeededLayout layout = layout_files_needed(text_, kLines, 1920, 1080);
    EXPECT_EQ(layout.cap_height, 31);  // 1080 / 34
    // The layout leaves the font at the chosen size, and the widths measured below depend on that.
    EXPECT_EQ(text_.px(), 31);
    ASSERT_EQ(layout.lines.size(), kLines.size());
    // Line pitch 62 and the block centred: (1080 - 10 * 62) / 2 + 46 for the first.
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        // The pitch is twice the cap height, and the last of the ten lines lands on 276 + 9 * 62 =
        // 834.
        EXPECT_EQ(layout.lines[i].baseline, 276 + static_cast<int>(i) * 62) << i;
        EXPECT_EQ(layout.lines[i].x, (1920 - text_.measure(kLines[i])) / 2) << i;
    }
    EXPECT_EQ(layout.lines[1].x, 960);  // an empty line keeps its place
}

// A narrow output shrinks the text until the widest line takes at most nine
// tenths of it; a tiny one stops at 8 pixels and lets lines run over.
TEST_F(FilesNeeded, NarrowOutputShrinksTheText) {
    const FilesNeededLayout narrow = layout_files_needed(text_, kLines, 640, 1080);
    EXPECT_LT(narrow.cap_height, 31);
    EXPECT_GE(narrow.cap_height, 8);
    // Measured at the size the narrow layout has just set, so this has to come before the tiny
    // layout changes it.
    int widest = 0;
    for (const std::string& line : kLines) widest = std::max(widest, text_.measure(line));
    EXPECT_LE(widest, 576 + 20);  // the size rounds to whole pixels
    for (const auto& line : narrow.lines) EXPECT_GE(line.x, 0);

    const FilesNeededLayout tiny = layout_files_needed(text_, kLines, 100, 60);
    // 60 / 34 would give 1, so the minimum applies.
    EXPECT_EQ(tiny.cap_height, 8);
    // Centring gives a line wider than 100 pixels a negative x, so it runs over on both sides.
    EXPECT_LT(tiny.lines[2].x, 0);
}

TEST_F(FilesNeeded, PictureHasTheBackgroundAndTheTwoTextColours) {
    const std::vector<std::uint8_t> pixels = render_files_needed(text_, kLines, 640, 360);
    ASSERT_EQ(pixels.size(), 640U * 360U * 4U);
    // Counts exact matches with full alpha. A pixel blended between two colours counts for
    // neither, so the checks below are lower bounds.
    auto count = [&](enhance::Rgb c) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            n += pixels[i] == c.r && pixels[i + 1] == c.g && pixels[i + 2] == c.b && pixels[i + 3] == 255 ? 1
                                                                                                          : 0;
        }
        return n;
    };
    // Eight tenths of the 230400 pixels is 184320.
    EXPECT_GT(count(kFilesNeededBackground), 640U * 360U * 8U / 10U);
    EXPECT_GT(count(kFilesNeededTitle), 20U);
    EXPECT_GT(count(kFilesNeededText), 100U);
    // The title is the only gold: no gold below its line.
    const FilesNeededLayout layout = layout_files_needed(text_, kLines, 640, 360);
    // The scan starts at the baseline of the empty second line, a full pitch under the title's, so
    // the title's own descenders stay out of it.
    const int below = layout.lines[1].baseline;
    for (int y = below; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 640 + x) * 4];
            ASSERT_FALSE(p[0] == 255 && p[1] == 196 && p[2] == 64) << x << "," << y;
        }
    }
}

// The folder shows with every letter the font has, a '?' for each one it
// lacks and plain dashes: the picture is the one of that text.
TEST_F(FilesNeeded, TheFolderShowsWhatTheFontDrawsAndMarksTheRest) {
    // Three two-byte letters the font has, then two three-byte characters it lacks: the result has
    // one '?' for each character, not for each byte.
    const std::string folder =
        "/home/player/Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 \xE6\xB8\xB8\xE6\x88\x8F";
    EXPECT_EQ(files_needed_shown(text_, folder), U"/home/player/Spiele/T\u00FCsk\u00E4rion \u00F1 ??");
    // Replaces only the folder and the problem line, so two pictures can differ only through
    // those.
    const auto picture = [&](const std::string& line, const std::string& problem) {
        std::vector<std::string> lines = kLines;
        lines[3] = line;
        lines[5] = problem;
        return render_files_needed(text_, lines, 640, 360);
    };
    const std::vector<std::uint8_t> shown =
        picture(folder, "  FILESA.CUR \xE2\x80\x94 missing or unreadable");
    EXPECT_EQ(shown, picture("/home/player/Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 ??",
                             "  FILESA.CUR - missing or unreadable"));
    // Without this check the equality above would also hold if the accents were dropped in both
    // pictures.
    EXPECT_NE(shown, picture("/home/player/Spiele/Tuskarion n ??", "  FILESA.CUR - missing or unreadable"));
}

// The elapsed time has to be more than 700: at 700 a key is still ignored, at 701 it closes the
// screen. A quit request is exempt and works at 0. Releases, movement and window events do not
// close it even at 5000.
TEST(FilesNeededEvents, ButtonsCloseOnlyAfterTheGuard) {
    struct Case {
        std::uint32_t type;
        std::uint64_t elapsed;
        bool closes;
    };
    const Case cases[] = {
        {SDL_QUIT, 0, true},
        {SDL_KEYDOWN, 700, false},
        {SDL_KEYDOWN, 701, true},
        {SDL_MOUSEBUTTONDOWN, 100, false},
        {SDL_MOUSEBUTTONDOWN, 5000, true},
        {SDL_JOYBUTTONDOWN, 800, true},
        {SDL_CONTROLLERBUTTONDOWN, 800, true},
        {SDL_FINGERDOWN, 800, true},
        {SDL_KEYUP, 5000, false},
        {SDL_MOUSEMOTION, 5000, false},
        {SDL_WINDOWEVENT, 5000, false},
        {SDL_JOYAXISMOTION, 5000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files_needed_closes(c.type, c.elapsed), c.closes) << c.type << " " << c.elapsed;
}

// Without a font nothing is shown, and video is shut down again.
TEST(FilesNeededWindow, MissingFontShowsNothing) {
    // Both variables have to be set before read_dev_switches() runs in the call below.
    test::ScopedEnv font("QUORLIX_FONT", "/quorlix-test/no-font.ttf");
    test::ScopedEnv shot("QUORLIX_NOFILES_SHOT", "/quorlix-test/never.png");
    show_files_needed(kLines, read_dev_switches());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0U);
}

// The picture asked for and not written is said with its path and reason.
TEST_F(FilesNeeded, AShotThatCannotBeWrittenIsSaid) {
    const std::string shot = "/quorlix-test/no/such/folder/nofiles.png";
    const test::ScopedEnv switch_on("QUORLIX_NOFILES_SHOT", shot);
    // The capture has to start before the call that prints. No event is pushed, so the call has to
    // return by itself after the failed save.
    testing::internal::CaptureStderr();
    show_files_needed(kLines, read_dev_switches());
    const std::string said = testing::internal::GetCapturedStderr();
    // Looks for the message inside the output, so other lines on stderr do not fail the test.
    EXPECT_NE(
        said.find("files-needed: cannot save the screenshot to " + shot + ": No such file or directory\n"),
        std::string::npos)
        << said;
}

}  // namespace
}  // namespace quorlix::presentation
