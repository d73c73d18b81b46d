// Replays every input the fuzzer ever found troublesome (fuzz/regressions/<target>/)
// and the seed inputs the corpus tool writes, through the same harness bodies.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/fuzz_target.h"
#include "prepare/game_files.h"
#include "tests/support/fuzz_seeds.h"

namespace quorlix::fuzz {
namespace {

namespace fs = std::filesystem;

TEST(FuzzRegressions, EverySavedInputRunsClean) {
    const fs::path root = fs::path(QUORLIX_SOURCE_DIR) / "fuzz" / "regressions";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    int replayed = 0;
    for (const auto& folder : fs::directory_iterator(root)) {
        if (!folder.is_directory()) continue;
        const std::string target = folder.path().filename().string();
        ASSERT_TRUE(fuzz_targets().count(target)) << "no harness named " << target;
        const int before = replayed;
        for (const auto& file : fs::directory_iterator(folder.path())) {
            const std::vector<std::uint8_t> bytes = prepare::slurp_file(file.path());
            SCOPED_TRACE(file.path().string());
            fuzz_targets().at(target)(bytes.data(), bytes.size());
            ++replayed;
        }
        EXPECT_GT(replayed, before) << "an empty folder for " << target;
    }
    // The saved inputs are checked in; finding none means the replay looked in the wrong place.
    EXPECT_GT(replayed, 0);
    RecordProperty("replayed", replayed);
}

TEST(FuzzRegressions, SeedsAndEmptyInputRunCleanInEveryHarness) {
    const auto seeds = test::fuzz_seeds();
    ASSERT_FALSE(fuzz_targets().empty());
    for (const auto& [name, body] : fuzz_targets()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(seeds.count(name)) << "no seed inputs for this harness";
        body(nullptr, 0);
        const std::uint8_t one = 0xFF;
        body(&one, 1);
        if (auto it = seeds.find(name); it != seeds.end()) {
            EXPECT_FALSE(it->second.empty());
            for (const auto& seed : it->second) body(seed.data(), seed.size());
        }
    }
}

}  // namespace
}  // namespace quorlix::fuzz
