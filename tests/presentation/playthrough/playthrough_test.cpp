// The whole synthetic game, level 1 to the win ending, from the checked-in
// replays: the traces, lives and score of every level are the recorded ones,
// and the first frame of every level looks as checked in.
#include "tests/presentation/playthrough/playthrough.h"

#include <gtest/gtest.h>

#include "presentation/play/boss_level.h"
#include "presentation/level/level_def.h"
#include "tests/presentation/level/level_fixture.h"
#include "tests/support/png_io.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;
using testing::fixture_folder;

const fs::path kReplays = fs::path(QUORLIX_SOURCE_DIR) / "tests/presentation/playthrough/replays";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(Playthrough, TheReplaysWinTheGameWithTheRecordedTracesLivesAndScores) {
    test::TempDir work;
    const testing::Playthrough p = testing::play_through(testing::playthrough_options(fixture_folder()),
                                                         testing::PlayMode::replay, kReplays, work.path());
    EXPECT_TRUE(p.won);
    EXPECT_FALSE(p.game_over);
    EXPECT_EQ(p.status, 0);
    ASSERT_EQ(p.levels.size(), static_cast<std::size_t>(testing::kGameLevels));
    for (int level = 1; level <= testing::kGameLevels; ++level) {
        EXPECT_EQ(p.levels[static_cast<std::size_t>(level - 1)].level, level);
    }
    // One line per level: its trace's hash and length and the carried lives
    // and score, as the recording run gave them.
    const std::vector<std::string> expected = lines_of(testing::slurp_text(kReplays / "summary.txt"));
    const std::vector<std::string> actual = lines_of(testing::summary_of(p));
    ASSERT_EQ(actual.size(), expected.size()) << testing::summary_of(p);
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]);
}

// The first frame of each level as `--play-shot` writes it, in the classic
// look and the enhanced one at scale 2 with the nearest profile. Level 1's
// and the arenas' classic frames are the ones their own tests check in.
struct ShotCase {
    int level;
    bool enhanced;
    const char* golden_layer;
    const char* golden;
};

constexpr ShotCase kShots[] = {
    {1, false, "presentation/level", "play_shot_classic.png"},
    {1, true, "presentation/level", "play_shot_enhanced_x2.png"},
    {2, false, "presentation", "boss_arena2_classic.png"},
    {2, true, "presentation/playthrough", "level2_enhanced_x2.png"},
    {3, false, "presentation/playthrough", "level3_classic.png"},
    {3, true, "presentation/playthrough", "level3_enhanced_x2.png"},
    {4, false, "presentation", "boss_arena4_classic.png"},
    {4, true, "presentation/playthrough", "level4_enhanced_x2.png"},
    {5, false, "presentation/playthrough", "level5_classic.png"},
    {5, true, "presentation/playthrough", "level5_enhanced_x2.png"},
    {6, false, "presentation", "boss_arena6_classic.png"},
    {6, true, "presentation/playthrough", "level6_enhanced_x2.png"},
    {7, false, "presentation/playthrough", "level7_classic.png"},
    {7, true, "presentation/playthrough", "level7_enhanced_x2.png"},
};

test::RgbaImage play_shot(const ShotCase& c) {
    const int scale = c.enhanced ? 2 : 1;
    testing::PlaythroughRig rig(scale);
    EXPECT_TRUE(rig.ok);
    test::TempDir dir;
    GameOptions options = testing::playthrough_options(fixture_folder());
    options.start_level = c.level;
    options.play_shot = (dir.path() / "s.png").string();
    options.play_shot_frame = 1;
    if (c.enhanced) {
        options.enhanced = true;
        options.hd_profile = "retro";
        options.render_scale = 2;
    }
    CarriedState carried;
    const int internal = internal_level_of(c.level).value_or(1);
    if (c.level % 2 == 0) {
        run_boss_level(options, internal, carried, rig.pipe, rig.input);
    } else {
        EXPECT_EQ(
            run_platform_level(options, c.level, internal, carried, rig.pipe, rig.input, std::nullopt).result,
            PlayResult::kStopped);
    }
    return test::read_png(options.play_shot).value_or(test::RgbaImage{});
}

TEST(Playthrough, FirstFrameOfEveryLevelClassicAndEnhanced) {
    // The vector HUD's font comes from the source tree, wherever the test runs.
    const test::ScopedEnv font("QUORLIX_FONT",
                               std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/FreckleFace-Regular.ttf");
    for (const ShotCase& c : kShots) {
        const test::RgbaImage shot = play_shot(c);
        EXPECT_EQ(shot.width, c.enhanced ? 640 : 320) << c.golden;
        EXPECT_EQ(test::compare_with_golden(test::golden_path(c.golden_layer, c.golden), shot), "")
            << c.golden;
    }
}

}  // namespace
}  // namespace quorlix::presentation
