// The synthetic game folder passes the program's own start-up check, so the
// whole program can be run against it.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/app_support.h"
#include "tests/support/fixture_game.h"

namespace quorlix {
namespace {

TEST(FixtureFolder, ProgramReportsItComplete) {
    test::TempDir home;
    const auto game = home / "game";
    test::write_fixture_game(game);
    const test::RunResult r =
        test::run_quorlix({"--game-dir", game.string()}, home.path(), {{"QUORLIX_NO_GUI", "1"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Game files found in " + game.string() + "\n\n", 0), 0U) << r.out;
}

}  // namespace
}  // namespace quorlix
