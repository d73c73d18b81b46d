/*
 * Checks the text of the failure box by passing recorded error output, a settings key and a file
 * path through failure_box_text and comparing the whole result. One glyph table, loaded from the
 * shipped font, serves all the cases and decides which characters survive. The paths are built as
 * strings under a temporary configuration home, and the cases need no window.
 */
#include "app/failure_box.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_support.h"

namespace quorlix::app {
namespace {

std::string shipped_noto() {
    return std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/NotoSans-Regular.ttf";
}

// The box says what standard error said, and for a value refused in
// play.json which file and key to fix; its font's letters are kept and a '?'
// marks each one it lacks, so the file named is the one to fix.
TEST(FailureBox, TextIsWhatWasSaidPlusTheKeyToFix) {
    const test::ConfigHome home;
    const std::string file = home.file().string();
    const std::string xdg_u = (home.root() / "xdg\xC3\xBC" / "quorlix" / "play.json").string();
    // One character written as three UTF-8 bytes. The expected path below has a single '?' for it,
    // so marking goes by character and not by byte.
    const std::string xdg_cjk = (home.root() / "\xE6\xB8\xB8" / "quorlix" / "play.json").string();
    const std::string xdg_marked = (home.root() / "?" / "quorlix" / "play.json").string();
    struct Case {
        std::string said;
        // Empty when no setting is to blame; the expected text then has no advice on what to fix,
        // and the file path is not mentioned.
        std::string key;
        std::string text;
        std::string file;
    };
    // Besides the advice, the expected texts pin two smaller changes: the final newline is
    // dropped, and a long dash becomes a plain '-'.
    const Case cases[] = {
        {"game: FILESA.CUR is cut short\ngame: could not load level data from /g\n", "",
         "game: FILESA.CUR is cut short\ngame: could not load level data from /g", file},
        {"quorlix: display_mode in " + file + " must be 'gpu' or 'cpu' (got 'gpx')\n", "display_mode",
         "quorlix: display_mode in " + file +
             " must be 'gpu' or 'cpu' (got 'gpx')\n\nFix or remove the "
             "\"display_mode\" line in\n  " +
             file + "\nthen start Quorlix again.",
         file},
        {"quorlix: cannot read the game files in /g\n  bad\nmost likely truncated \xE2\x80\x94 or corrupt.\n",
         "", "quorlix: cannot read the game files in /g\n  bad\nmost likely truncated - or corrupt.", file},
        {"quorlix: display_mode in " + xdg_u + " must be 'gpu' or 'cpu' (got 'gpx')\n", "display_mode",
         "quorlix: display_mode in " + xdg_u +
             " must be 'gpu' or 'cpu' (got 'gpx')\n\nFix or remove the \"display_mode\" line in\n  " + xdg_u +
             "\nthen start Quorlix again.",
         xdg_u},
        {"quorlix: scale in " + xdg_cjk + " is no number\n", "scale",
         "quorlix: scale in " + xdg_marked + " is no number\n\nFix or remove the \"scale\" line in\n  " +
             xdg_marked + "\nthen start Quorlix again.",
         xdg_cjk},
    };
    const BoxGlyphs glyphs(shipped_noto().c_str(), true);
    for (const Case& c : cases) {
        EXPECT_EQ(failure_box_text(c.said, c.key, c.file, glyphs), c.text) << c.said;
    }
}

}  // namespace
}  // namespace quorlix::app
