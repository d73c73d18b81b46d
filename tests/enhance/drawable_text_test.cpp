#include "enhance/drawable_text.h"

#include <gtest/gtest.h>

#include <string>

#include "enhance/hd_text.h"
#include "tests/enhance/text_fixtures.h"

namespace quorlix::test {
namespace {

using enhance::HdText;

class NotoText : public testing::Test {
protected:
    HdText noto_;
    enhance::GlyphTest shows_ = [this](char32_t c) { return noto_.shows(c); };
    void SetUp() override { ASSERT_TRUE(noto_.load_bytes(shipped_font(enhance::kNotoFont), 1)); }
};

// What the shipped face can draw decides; a character it lacks, and a byte
// that starts no character, leave a '?' where they stood, never a gap.
TEST_F(NotoText, KeepsWhatTheFontShowsAndMarksTheRest) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 \xE6\xB8\xB8\xE6\x88\x8F",
         "Spiele/T\xC3\xBCsk\xC3\xA4rion \xC3\xB1 ??"},
        {"/home/p/.config/xdg\xC3\xBC/quorlix/play.json", "/home/p/.config/xdg\xC3\xBC/quorlix/play.json"},
        {"  FILESA.CUR \xE2\x80\x94 missing or unreadable", "  FILESA.CUR - missing or unreadable"},
        {"a\xE2\x80\x93z", "a-z"},
        {"Locate\xE2\x80\xA6", "Locate..."},
        {"caf\xC3\xA9 \xCE\xA9 \xD0\x96 \xC5\x82\xC5\x91", "caf\xC3\xA9 \xCE\xA9 \xD0\x96 \xC5\x82\xC5\x91"},
        {"u\xCC\x88", "u\xCC\x88"},           // a combining diaeresis
        {"\xF0\x9F\x8E\xAE!", "?!"},          // four-byte character the face lacks
        {"a\xC2\xA0z", "a?z"},                // a no-break space looks like a space
        {"a\xE2\x80\x8Bz", "a?z"},            // a zero-width space looks like nothing
        {"\x80\x80y", "??y"},                 // stray continuation bytes
        {"cut \xE2\x80", "cut ??"},           // a sequence cut short at the end
        {"\xC0\xAF \xED\xA0\x80", "?? ???"},  // an overlong form, a surrogate
        {"tab\tand ~$'\"", "tab\tand ~$'\""},
    };
    for (const Case& c : cases) EXPECT_EQ(enhance::drawable_text(c.text, shows_), c.shown) << c.text;
}

// The window draws the code points themselves.
TEST_F(NotoText, CodePointsAreWhatTheWindowDraws) {
    EXPECT_EQ(enhance::drawable_code_points("T\xC3\xBCsk \xE6\xB8\xB8\xE2\x80\xA6", shows_),
              U"T\u00FCsk ?...");
    const auto nothing = [](char32_t) { return false; };
    EXPECT_EQ(enhance::drawable_text("xdg\xC3\xBC \xE2\x80\x94 ok", nothing), "xdg? - ok");
}

}  // namespace
}  // namespace quorlix::test
