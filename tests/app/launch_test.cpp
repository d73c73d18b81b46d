/*
 * Exercises the first-start style question and what play_command does with its answer. The
 * environment switches are set through scoped objects before read_dev_switches reads them, so an
 * answer is ready without opening a box. The fixture runs play_command under captured output and
 * returns the printed text with the changed settings, which the tests compare with the config file
 * on disk.
 */
#include "app/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/config_file.h"
#include "tests/app/app_support.h"

namespace quorlix::app {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(StyleChoice, PresetSwitchAnswersWithoutABox) {
    struct Case {
        const char* value;
        const char* preset;
    };
    // Matching is exact and case-sensitive: "HD" and "hd2" both fall back to "dos".
    for (const Case c :
         {Case{"hd", "hd"}, Case{"dos", "dos"}, Case{"HD", "dos"}, Case{"hd2", "dos"}, Case{"", "dos"}}) {
        ScopedEnv preset("QUORLIX_FIRSTRUN_PRESET", c.value);
        EXPECT_EQ(ask_preset(presentation::read_dev_switches().startup), c.preset) << c.value;
    }
}

// A GUI launch without a chosen style: the answer becomes the member of the
// settings' family, is saved over the file's other keys and is used at once.
class GuiStyleChoice : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, and the members are constructed in this order
    // before the body runs, so play() already finds the config home and the switches in place.
    test::ConfigHome home_;
    ScopedEnv no_gui_{"QUORLIX_NO_GUI", std::nullopt};
    ScopedEnv force_gui_{"QUORLIX_FORCE_GUI", "1"};
    ScopedEnv preset_{"QUORLIX_FIRSTRUN_PRESET", "hd"};

    struct Played {
        int status;
        std::string out;
        PlaySettings settings;
    };

    // Settings start from defaults with only the family set; play_command fills in the chosen
    // style, so the copy is returned after the call. Standard error is captured too and dropped.
    static Played play(const std::string& family) {
        CliArgs args;
        PlaySettings settings;
        settings.family = family;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = play_command(args, settings, presentation::read_dev_switches());
        testing::internal::GetCapturedStderr();
        return {status, testing::internal::GetCapturedStdout(), settings};
    }
};

TEST_F(GuiStyleChoice, HandheldFamilyTakesItsOwnMember) {
    // The volume seeded here must still be 80 after the save, which shows that the choice is
    // merged into the file rather than replacing it.
    test::write_text(home_.file(), "{\"music_volume\": 80}");
    const Played p = play("handheld");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // output begins with this text.
    EXPECT_EQ(p.out.rfind("Style choice (hd-handheld) saved to " + home_.file().string() + "\n", 0), 0U)
        << p.out;
    EXPECT_TRUE(p.settings.enhanced);
    EXPECT_EQ(p.settings.hd_profile, "xbrz");
    const ConfigMap saved = load_config_file(test::host_places());
    EXPECT_EQ(saved.at("hd_profile"), "xbrz");
    EXPECT_EQ(saved.at("music_volume"), "80");

    fs::remove(home_.file());
    EXPECT_EQ(play("console").out.rfind("Style choice (hd) saved to " + home_.file().string() + "\n", 0), 0U);
}

TEST_F(GuiStyleChoice, UnwritableFileStillUsesTheChoice) {
    fs::create_directories(home_.file() / "inside");  // nothing can be renamed over a folder
    const Played p = play("desktop");
    EXPECT_EQ(p.out.find("Style choice"), std::string::npos) << p.out;
    EXPECT_TRUE(p.settings.enhanced);
    // The same "hd" answer gives omniscale for the desktop family and xbrz for the handheld one.
    EXPECT_EQ(p.settings.hd_profile, "omniscale");
    EXPECT_TRUE(fs::is_directory(home_.file() / "inside"));
}

}  // namespace
}  // namespace quorlix::app
