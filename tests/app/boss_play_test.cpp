// Headless boss fights through the built program, as a scripted run plays them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/fixture_game.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

const std::vector<std::pair<std::string, std::string>> kHeadless = {
    {"QUORLIX_NO_GUI", "1"}, {"QUORLIX_UNTHROTTLED", "1"}, {"SDL_AUDIODRIVER", "dummy"}};

// One synthetic game folder for the whole program.
const fs::path& game_folder() {
    static const std::unique_ptr<test::TempDir> dir = [] {
        auto d = std::make_unique<test::TempDir>();
        test::write_fixture_game(d->path());
        return d;
    }();
    return dir->path();
}

class BossPlay : public ::testing::TestWithParam<const char*> {};

TEST_P(BossPlay, AHundredFramesWriteAHundredTraceLines) {
    const std::string level = GetParam();
    test::TempDir home;
    const std::string trace = (home / "t.jsonl").string();
    const test::RunResult r = test::run_quorlix({"--game-dir", game_folder().string(), "--play", "--level",
                                                 level, "--play-frames", "100", "--trace", trace},
                                                home.path(), kHeadless);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("game: level " + level + " (internal " + level + ")"), std::string::npos) << r.err;
    const std::vector<std::string> lines = lines_of(test::read_text(trace));
    ASSERT_EQ(lines.size(), 100U);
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
    auto env = kHeadless;
    env.push_back({"QUORLIX_STOP_AFTER_LEVEL", "1"});
    const test::RunResult r = test::run_quorlix(
        {"--game-dir", game.string(), "--play", "--level", "2", "--replay", replay, "--trace", trace},
        home.path(), env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("game: level 3"), std::string::npos) << r.err;
    const std::vector<std::string> lines = lines_of(test::read_text(trace));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"energy\":272,\"lives\":3,"), std::string::npos) << lines.back();
}

}  // namespace
}  // namespace quorlix
