// The About screen: word wrapping, the paragraphs of a build, and filling the
// title model's readouts.
#include "presentation/ui/about_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/base/build_info.h"

namespace quorlix::presentation {
namespace {

using Lines = std::vector<std::string>;

// wrap_into adds to a list the caller owns, so the list starts empty here and the result holds the
// lines of this one paragraph.
Lines wrapped(const std::string& paragraph, int width) {
    Lines lines;
    wrap_into(lines, paragraph, width);
    return lines;
}

TEST(AboutWrap, WordsJoinWithOneBlankAndBreakBeforeTheWidthIsPassed) {
    struct Case {
        const char* text;
        int width;
        Lines expected;
    };
    // Blanks, tabs, line ends and form feeds all separate words. At width 5 the long word gives
    // 01234, 56789 and abc; "abc de" would need 3 + 1 + 2 = 6 characters, so "de" starts a new
    // line.
    const Case cases[] = {
        {"a  b\n\tc \r\fd", 34, {"a b c d"}},
        {"", 10, {}},
        {" \n\t ", 10, {}},
        // Exactly the width stays one line; one more character wraps.
        {"abcdefghij klmnopqrstuv wxyz012345", 34, {"abcdefghij klmnopqrstuv wxyz012345"}},
        {"abcdefghij klmnopqrstuv wxyz0123456", 34, {"abcdefghij klmnopqrstuv", "wxyz0123456"}},
        // A long word closes the line being filled, is cut into pieces of
        // the width, and its remainder starts the next line.
        {"ab 0123456789abc de", 5, {"ab", "01234", "56789", "abc", "de"}},
        {"0123456789", 5, {"01234", "56789"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapped(c.text, c.width), c.expected) << c.text << " @" << c.width;
}

// Zero and negative widths both act as 1, and the blank in "ab c" leaves no line of its own.
TEST(AboutWrap, AWidthBelowOneIsOneCharacterALine) {
    EXPECT_EQ(wrapped("ab c", 0), (Lines{"a", "b", "c"}));
    EXPECT_EQ(wrapped("ab", -4), (Lines{"a", "b"}));
}

AboutBuild sample_build() {
    AboutBuild b;
    b.version = "0.9.11";
    // Two blanks stand before the day, as __DATE__ pads it; the wrapped text must show one.
    b.build = "rev 1a2b3c4, built Jan  1 2030 12:00:00";
    b.os = "Linux";
    b.arch = "x86-64";
    b.sdl = "SDL 2.32.10";
    b.features = {"MT-32", "MIDI out"};
    return b;
}

// With the year the second line would have 30 + 1 + 4 = 35 characters, so "2030" moves down.
// "Requires" would still fit after "Zarvo)." (24 + 1 + 8 = 33) but starts a line, because each
// paragraph is wrapped on its own.
TEST(AboutLines, TheBuildWrappedAtWidth34) {
    EXPECT_EQ(
        about_lines(sample_build(), 34),
        (Lines{"Quorlix 0.9.11", "Build rev 1a2b3c4, built Jan 1", "2030 12:00:00",
               "Linux x86-64, SDL 2.32.10", "Features: MT-32, MIDI out", "A native engine recreation of",
               "Tuskarion (1991, Zarvo).", "Requires your own game files."}));
}

TEST(AboutLines, EmptyPartsDropTheirText) {
    AboutBuild b = sample_build();
    b.build = "rev abc";
    b.arch.clear();
    b.sdl.clear();
    b.features.clear();
    const Lines lines = about_lines(b, 40);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[2], "Linux");
    // This line follows the system line directly, so the empty feature list left no line behind.
    // It has 39 characters; the next word would pass 40.
    EXPECT_EQ(lines[3], "A native engine recreation of Tuskarion");
}

TEST(AboutLines, ANarrowWidthKeepsTheFirstTwelveLines) {
    const Lines narrow = about_lines(sample_build(), 4);
    // Fatal on a mismatch, because the checks below index into the list.
    ASSERT_EQ(narrow.size(), kAboutMaxLines);
    EXPECT_EQ(narrow[0], "Quor");
    EXPECT_EQ(narrow[1], "lix");
    for (const std::string& line : narrow) EXPECT_LE(line.size(), 4U);
    // Width 0 cannot loop: it is taken as 1.
    EXPECT_EQ(about_lines(sample_build(), 0).size(), kAboutMaxLines);
}

TEST(AboutBuildInfo, NamesTheRunningBuild) {
    const AboutBuild b = about_build("SDL 2.0.1");
    // A literal, so it has to change together with the version the build reports.
    EXPECT_EQ(b.version, "0.9.11");
    EXPECT_EQ(b.sdl, "SDL 2.0.1");
    EXPECT_EQ(b.build, build_identification());
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(b.build.rfind("rev ", 0), 0U);
#if defined(__linux__) && !defined(__ANDROID__)
    EXPECT_EQ(b.os, "Linux");
#endif
#if defined(__x86_64__)
    EXPECT_EQ(b.arch, "x86-64");
#elif defined(__aarch64__)
    EXPECT_EQ(b.arch, "arm64");
#endif
    // This configuration links the SoundFont synth and host MIDI; the MT-32
    // emulation is always built.
    EXPECT_EQ(b.features, (std::vector<std::string>{"MT-32", "SoundFont", "MIDI out"}));
}

TEST(AboutFill, LinesGoIntoTheReadoutsAndTheRestDisappear) {
    MenuModel model = built_in_menu_model();
    const Lines lines = about_lines(sample_build(), 34);
    fill_about_screen(model, lines);
    const MenuScreen& about = *model.find("about");
    // One item more than the lines: the back entry stays last, behind the readouts that were
    // filled.
    ASSERT_EQ(about.items.size(), lines.size() + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(about.items[i].id, "about" + std::to_string(i));
        EXPECT_EQ(about.items[i].label, lines[i]);
    }
    EXPECT_EQ(about.items.back().kind, "back");
}

TEST(AboutFill, ReadoutsBeyondTheLinesKeepTheirLabelsAndAModelWithoutTheScreenIsUnchanged) {
    MenuModel model;
    MenuScreen& s = model.screens["about"];
    MenuItem kept;
    kept.kind = "readout";
    kept.label = "kept";
    MenuItem empty;
    empty.kind = "readout";
    MenuItem first = empty;
    s.items = {first, kept, empty};
    // One line for three readouts: the first takes it, the second survives through its own label,
    // and the third, with neither line nor label, is removed.
    fill_about_screen(model, {"one"});
    ASSERT_EQ(s.items.size(), 2U);
    EXPECT_EQ(s.items[0].label, "one");
    EXPECT_EQ(s.items[1].label, "kept");

    MenuModel other;
    other.screens["main"].title = "T";
    fill_about_screen(other, {"x"});
    EXPECT_EQ(other.screens.size(), 1U);
}

}  // namespace
}  // namespace quorlix::presentation
