#include "app/failure_box.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_support.h"

namespace quorlix::app {
namespace {

// The box says what standard error said, in plain ASCII, and for a value
// refused in play.json which file and key to fix.
TEST(FailureBox, TextIsWhatWasSaidPlusTheKeyToFix) {
    const test::ConfigHome home;
    const std::string file = home.file().string();
    struct Case {
        std::string said;
        std::string key;
        std::string text;
    };
    const Case cases[] = {
        {"game: FILESA.CUR is cut short\ngame: could not load level data from /g\n", "",
         "game: FILESA.CUR is cut short\ngame: could not load level data from /g"},
        {"quorlix: display_mode in " + file + " must be 'gpu' or 'cpu' (got 'gpx')\n", "display_mode",
         "quorlix: display_mode in " + file +
             " must be 'gpu' or 'cpu' (got 'gpx')\n\nFix or remove the "
             "\"display_mode\" line in\n  " +
             file + "\nthen start Quorlix again."},
        {"quorlix: cannot read the game files in /g\n  bad\nmost likely truncated \xE2\x80\x94 or corrupt.\n",
         "", "quorlix: cannot read the game files in /g\n  bad\nmost likely truncated - or corrupt."},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_box_text(c.said, c.key, file), c.text) << c.said;
}

}  // namespace
}  // namespace quorlix::app
