// Files of the player's that the program replaces keep the permissions the
// player gave them, through the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/app/app_support.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

// play.json made private and a quicksave only the group may also read: a
// --save-config and an F6 save replace both, and neither opens up.
TEST(PrivateFiles, ReplacedSettingsAndSaveKeepTheirPermissions) {
    test::TempDir home;
    const fs::path config = home / "xdg" / "quorlix" / "play.json";
    const fs::path save = home / "xdg" / "quorlix" / "saves" / "quicksave.sav";
    fs::create_directories(save.parent_path());
    test::write_text(config, "{\n  \"render_scale\": 3\n}\n");
    test::write_text(save, "an old save");
    ASSERT_EQ(::chmod(config.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(save.c_str(), 0640), 0);

    const auto r =
        test::run_quorlix({"--save-config", "--render-scale", "2", "--game-dir", QUORLIX_FIXTURE_GAME_DIR,
                           "--play", "--level", "1", "--music-device", "none", "--sfx-backend", "none"},
                          home.path(),
                          {{"SDL_AUDIODRIVER", "dummy"},
                           {"QUORLIX_UNTHROTTLED", "1"},
                           {"QUORLIX_NO_GUI", "1"},
                           {"QUORLIX_MENU_SCRIPT", "wait key:F6"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("save: game written to " + save.string() + "\n"), std::string::npos) << r.err;
    EXPECT_NE(test::read_text(config).find("\"render_scale\": 2"), std::string::npos);
    EXPECT_EQ(test::read_text(save).substr(0, 4), "QRSV");
    EXPECT_EQ(test::permission_bits(config), 0600U);
    EXPECT_EQ(test::permission_bits(save), 0640U);
}

}  // namespace
}  // namespace quorlix
