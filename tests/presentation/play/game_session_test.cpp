/*
 * Checks how a GameSession treats settings: persist() changes its live smooth-motion record and
 * passes the pair to the writer in its options, and a copy of those options still works once the
 * session is gone. A recording lambda takes the writer's place, so the tests see exactly what was
 * written.
 */
#include "presentation/play/game_session.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorlix::presentation {
namespace {

TEST(GameSession, ASavedSmoothSettingChangesItsLiveRecordThenIsWritten) {
    GameOptions base;
    std::vector<std::pair<std::string, std::string>> written;
    base.persist_setting = [&written](const std::string& key, const std::string& value) -> Result<> {
        written.emplace_back(key, value);
        return {};
    };
    GameSession session(base);
    SettingsStore& store = session;
    EXPECT_TRUE(store.persist("smooth_subframes", "7"));
    // 13 does not reach the live record, which stays at 7, but the writer still gets it.
    EXPECT_TRUE(store.persist("smooth_subframes", "13"));
    EXPECT_TRUE(store.persist("smooth_vsync", "off"));
    EXPECT_EQ(session.render.smooth.subframes, 7);
    EXPECT_TRUE(session.render.smooth.vsync_off);
    const std::vector<std::pair<std::string, std::string>> all{
        {"smooth_subframes", "7"}, {"smooth_subframes", "13"}, {"smooth_vsync", "off"}};
    EXPECT_EQ(written, all);
    const GameSession other(base);
    EXPECT_EQ(other.render.smooth.subframes, 0) << "each session has its own settings";
    EXPECT_EQ(&session.services(), &session.render) << "and lends them to what it runs";
}

// The options a session hands out carry the writer they were given, which
// borrows nothing of the session: a copy outlives it.
TEST(GameSession, ItsOptionsKeepTheGivenWriterWhichOutlivesTheSession) {
    GameOptions base;
    std::vector<std::pair<std::string, std::string>> written;
    base.persist_setting = [&written](const std::string& key, const std::string& value) -> Result<> {
        written.emplace_back(key, value);
        return {};
    };
    GameOptions copy;
    {
        // The inner block destroys the session before the copied writer is called; `written`
        // stands outside because the writer refers to it.
        const GameSession session(base);
        copy = session.options;
    }
    EXPECT_TRUE(copy.persist_setting("smooth_subframes", "7"));
    EXPECT_EQ(written, (std::vector<std::pair<std::string, std::string>>{{"smooth_subframes", "7"}}));
}

}  // namespace
}  // namespace quorlix::presentation
