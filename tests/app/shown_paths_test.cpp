// Paths given on the command line as the messages of the built program show
// them: a terminal is never sent the control sequence or the bytes that are
// no UTF-8 a path may hold, only their escapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/shown_text.h"
#include "tests/app/app_support.h"

namespace quorlix {
namespace {

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;

// Each path lies in a folder that is not there, so each message names it;
// a run says the paths it reaches before it ends.
TEST(ShownPaths, PathsInMessagesAreEscaped) {
    test::TempDir home;
    const std::string folder = "x\033[31mRED\xFF\xFE";
    const auto path = [&](const std::string& name) { return (home / folder / name).string(); };
    const auto shown = [&](const std::string& name) {
        return home.path().string() + "/x\\x1b[31mRED\\xff\\xfe/" + name;
    };
    const std::vector<std::string> play = {"--game-dir",     kGame,  "--play",        "--level", "1",
                                           "--music-device", "none", "--sfx-backend", "none"};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {{"--game-dir", path("game")},
         {"The folder " + shown("game") + " does not exist.\n", "Missing in " + shown("game") + ":\n"}},
        {{"--replay", path("r.jsonl")},
         {"quorlix: cannot read --replay '" + shown("r.jsonl") + "': No such file or directory\n"}},
        {{"--play-shot", path("s.png")},
         {"game: could not write the screenshot " + shown("s.png") + ": No such file or directory\n"}},
        {{"--trace", path("t.jsonl")}, {"game: cannot write the trace file " + shown("t.jsonl") + ": "}},
        {{"--record-inputs", path("i.jsonl")},
         {"game: cannot write the input recording " + shown("i.jsonl") + ": "}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (c.args.front() != "--game-dir") args.insert(args.begin(), play.begin(), play.end());
        const auto r = test::run_quorlix(args, home.path(), test::kHeadless);
        const std::string said = r.out + r.err;
        // Shown escaped on a failure too, so the test's own log stays plain text.
        const std::string seen = prepare::shown_text(said);
        EXPECT_EQ(r.status, 1) << seen;
        for (const std::string& line : c.said)
            EXPECT_NE(said.find(line), std::string::npos) << prepare::shown_text(line) << " in " << seen;
        EXPECT_EQ(said.find('\x1b'), std::string::npos) << seen;
        EXPECT_EQ(said.find('\xFF'), std::string::npos) << seen;
    }
}

}  // namespace
}  // namespace quorlix
