// Headless boss fights through the built program, as a scripted run plays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/fixture_game.h"
#include "tests/support/png_io.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

// std::getline drops the newline, and text that ends with one gives no extra empty element. A
// trace of 100 newline-ended records therefore yields 100 strings, which is what the line counts
// below rely on. A blank line inside the text would still count as an element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}


// One synthetic game folder for the whole program.
const fs::path& game_folder() {
    // Built on the first call and kept until the process exits, so the returned reference stays
    // valid for each test. Runs share this folder but get a home of their own.
    static const std::unique_ptr<test::TempDir> dir = [] {
        auto d = std::make_unique<test::TempDir>();
        test::write_fixture_game(d->path());
        return d;
    }();
    return dir->path();
}

// The parameter is the level as text, because it goes onto the command line and into the expected
// messages unchanged.
class BossPlay : public ::testing::TestWithParam<const char*> {};

TEST_P(BossPlay, AHundredFramesWriteAHundredTraceLines) {
    const std::string level = GetParam();
    test::TempDir home;
    const std::string trace = (home / "t.jsonl").string();
    const test::RunResult r = test::run_quorlix({"--game-dir", game_folder().string(), "--play", "--level",
                                                 level, "--play-frames", "100", "--trace", trace},
                                                home.path(), test::kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("game: level " + level + " (internal " + level + ")"), std::string::npos) << r.err;
    const std::vector<std::string> lines = lines_of(test::read_text(trace));
    // Must stop the test here: front() and back() below are undefined on an empty vector.
    ASSERT_EQ(lines.size(), 100U);
    // rfind with position 0 can match only at the start, so this is a prefix test. Frames count
    // from 0, which makes the hundredth record frame 99.
    EXPECT_EQ(lines.front().rfind("{\"frame\":0,\"screen\":0,", 0), 0U);
    EXPECT_EQ(lines.back().rfind("{\"frame\":99,\"screen\":0,", 0), 0U);
}

INSTANTIATE_TEST_SUITE_P(EveryFight, BossPlay, ::testing::Values("2", "4", "6"));

TEST(BossPlayReplay, TheCheckedInReplayWinsLevelTwoByPlay) {
    test::TempDir home;
    const fs::path& game = game_folder();
    const std::string replay =
        std::string(QUORLIX_SOURCE_DIR) + "/tests/presentation/golden/boss_level2_win.jsonl";
    const std::string trace = (home / "t.jsonl").string();
    // A copy, so the variable added next does not reach the other tests that use kHeadless.
    auto env = test::kHeadless;
    env.push_back({"QUORLIX_STOP_AFTER_LEVEL", "1"});
    const test::RunResult r = test::run_quorlix(
        {"--game-dir", game.string(), "--play", "--level", "2", "--replay", replay, "--trace", trace},
        home.path(), env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("game: level 3"), std::string::npos) << r.err;
    const std::vector<std::string> lines = lines_of(test::read_text(trace));
    ASSERT_FALSE(lines.empty());
    // The last record pins the exact end of the fight. The comma after 3 keeps a value such as 30
    // from matching.
    EXPECT_NE(lines.back().find("\"energy\":272,\"lives\":3,"), std::string::npos) << lines.back();
}

// The fight's picture at tick 6 after the script's keys (one a tick), and
// whether any quicksave file was left.
struct KeyedShot {
    std::optional<test::RgbaImage> picture;
    bool saved = false;
};

// The picture is empty when it could not be read, so callers check it before use. The home belongs
// to this one run, so a quicksave found there can only be its own.
KeyedShot shot_after(const std::string& script, const std::vector<std::string>& look) {
    test::TempDir home;
    const fs::path shot = home / "s.png";
    std::vector<std::string> args = {"--game-dir", game_folder().string(), "--play",      "--level",
                                     "2",          "--play-shot",          shot.string(), "--play-shot-frame",
                                     "6"};
    args.insert(args.end(), look.begin(), look.end());
    auto env = test::kHeadless;
    env.push_back({"QUORLIX_MENU_SCRIPT", script});
    const test::RunResult r = test::run_quorlix(args, home.path(), env);
    EXPECT_EQ(r.status, 0) << r.err;
    KeyedShot out{test::read_png(shot), false};
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
        if (entry.path().filename() == "quicksave.sav") out.saved = true;
    }
    return out;
}

// A fight has no quicksave: F6 and F9 save and load nothing, and say so where
// the level's toast would: the picture differs from the same tick without
// the key only in the toast's rows.
TEST(BossPlayQuicksave, TheQuicksaveKeysSaveNothingAndSaySoOnScreen) {
    const std::vector<std::string> kLooks[] = {{}, {"--enhanced", "--render-scale", "2"}};
    for (const std::vector<std::string>& look : kLooks) {
        SCOPED_TRACE(look.empty() ? "classic" : "enhanced");
        // Both scripts have nine steps, and only the first differs: a wait in the plain run, the
        // key in the other. Any changed pixel then comes from the key.
        const std::string rest = " wait wait wait wait wait wait wait wait";
        const KeyedShot plain = shot_after("wait" + rest, look);
        ASSERT_TRUE(plain.picture);
        for (const char* key : {"key:F6", "key:F9"}) {
            SCOPED_TRACE(key);
            const KeyedShot keyed = shot_after(std::string(key) + rest, look);
            ASSERT_TRUE(keyed.picture);
            EXPECT_FALSE(keyed.saved);
            const test::RgbaImage& a = *plain.picture;
            const test::RgbaImage& b = *keyed.picture;
            // The loop indexes both pixel buffers with an offset computed from the first picture,
            // so the sizes must agree.
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            // Starting values for an empty range: with no differing pixel, bottom stays -1 and the
            // check after the loop fails.
            int top = a.height;
            int bottom = -1;
            for (int y = 0; y < a.height; ++y) {
                for (int x = 0; x < a.width; ++x) {
                    // Rows lie one after another, four bytes a pixel. The cast comes first so the
                    // product is computed in size_t.
                    const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4U;
                    if (!std::equal(&a.pixels[at], &a.pixels[at] + 4, &b.pixels[at])) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            ASSERT_GE(bottom, 0) << "the key showed nothing";
            // Rows 28 to 45 of 200: the toast's text on its baseline at row 40.
            EXPECT_GE(top, a.height * 28 / 200);
            // The limits scale with the picture: at 400 rows they are 56 and 90. Multiplying
            // before dividing keeps the precision.
            EXPECT_LE(bottom, a.height * 45 / 200);
        }
    }
}

}  // namespace
}  // namespace quorlix
