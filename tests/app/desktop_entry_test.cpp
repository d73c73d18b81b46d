// The desktop entry the program ships, and the README's line that installs
// it for the current user.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/app/app_support.h"
#include "tests/support/external_tool.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = QUORLIX_SOURCE_DIR;

// The keys of the entry's one group; "" holds the group header.
std::map<std::string, std::string> entry_keys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            keys[""] += line;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

TEST(DesktopEntry, StartsTheProgramWithoutAShell) {
    const auto keys = entry_keys(test::read_text(kSource / "assets/quorlix.desktop"));
    EXPECT_EQ(keys.at(""), "[Desktop Entry]");
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "Quorlix");
    EXPECT_EQ(keys.at("Terminal"), "false");
    EXPECT_EQ(keys.at("Exec"), "quorlix");
    EXPECT_EQ(keys.at("Icon"), "quorlix");
}

// The README's install line, run as written from the repository's folder:
// the entry lands in the user's applications folder, naming the built
// program and the window icon by their full paths.
TEST(DesktopEntry, TheReadmeLineInstallsItForTheUser) {
    const std::string readme = test::read_text(kSource / "README.md");
    const std::size_t start = readme.find("`mkdir -p ~/.local/share/applications");
    ASSERT_NE(start, std::string::npos);
    const std::string line = readme.substr(start + 1, readme.find('`', start + 1) - start - 1);
    test::TempDir home;
    ASSERT_EQ(test::run_shell("cd " + test::shell_quote(kSource) + " && HOME=" +
                              test::shell_quote(home.path()) + " sh -c " + test::shell_quote(line)),
              0)
        << line;
    const auto keys = entry_keys(test::read_text(home / ".local/share/applications/quorlix.desktop"));
    EXPECT_EQ(keys.at("Exec"), (kSource / "build/release/quorlix").string());
    EXPECT_EQ(keys.at("Icon"), (kSource / "assets/icon/window_icon.png").string());
    EXPECT_TRUE(fs::is_regular_file(keys.at("Icon")));
    EXPECT_EQ(keys.at("Name"), "Quorlix");
}

}  // namespace
}  // namespace quorlix
