// Diagnostics through the built program on the synthetic game folder: the
// scripted bug-report key writes report folders whose pictures netpbm reads
// back, and the display re-initialisation self-test writes its result line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/support/external_tool.h"
#include "tests/support/png_io.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;


// The defaulted comparison also serves std::optional<Size>: two empty values are equal, and an
// empty one differs from every real size. The picture checks below rely on that to fail when a
// file is missing.
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The size netpbm reads from a PNG file; nothing when it cannot read it.
std::optional<Size> netpbm_size(const fs::path& png, const fs::path& scratch) {
    // The report folder's name is part of the scratch name because two folders hold pictures with
    // the same names and share one scratch directory: "2026-03-01_142501_L1_S12" and
    // "screenshot.png" give "2026-03-01_142501_L1_S12_screenshot.pnm".
    const fs::path pnm =
        scratch / (png.parent_path().filename().string() + "_" + png.stem().string() + ".pnm");
    // The shell creates the output file before the tool runs, so its presence proves nothing; the
    // exit status tells whether the picture, missing ones included, could be read.
    if (test::run_shell("pngtopnm " + test::shell_quote(png) + " > " + test::shell_quote(pnm) +
                        " 2>/dev/null") != 0) {
        return std::nullopt;
    }
    // A raw PNM header is the magic, width and height as text separated by white space, so stream
    // extraction reads it and stops before the pixel bytes.
    std::istringstream in(test::read_text(pnm));
    std::string magic;
    Size size;
    in >> magic >> size.width >> size.height;
    // P6 is raw colour and P5 raw grey. Any other magic, or a size that is not a number, counts as
    // unreadable.
    if (!in || (magic != "P6" && magic != "P5")) return std::nullopt;
    return size;
}

// A root that was not created yields an empty list, since iterating it would throw; a run that
// wrote no report can therefore be checked as zero folders.
std::vector<fs::path> folders_in(const fs::path& root) {
    std::vector<fs::path> out;
    if (!fs::is_directory(root)) return out;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_directory()) out.push_back(entry.path());
    }
    // Directory iteration has no defined order, so sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// The renderer output a report names in its display table.
std::optional<Size> renderer_output(const std::string& md) {
    const std::string row = "| Renderer output | ";
    const std::size_t at = md.find(row);
    if (at == std::string::npos) return std::nullopt;
    // Reading starts right after the label: for "640x400 |" it takes 640, the character 'x' and
    // 400, and stops at the space. Text that does not begin with a number fails the stream and
    // gives nothing.
    std::istringstream in(md.substr(at + row.size()));
    Size size;
    char x = 0;
    in >> size.width >> x >> size.height;
    if (!in || x != 'x') return std::nullopt;
    return size;
}

// "2026-03-01_142501_L1_S12", with "-2" for the second folder of a second.
bool is_folder_name(const std::string& name) {
    // In this pattern 'd' stands for one digit and every other character for itself. A name no
    // longer than the pattern is refused, because at least one digit of the screen number must
    // follow the 'S'.
    const std::string shape = "dddd-dd-dd_dddddd_L1_S";
    if (name.size() <= shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // The cast matters: isdigit is undefined for negative values, which a plain char can hold
        // for bytes above 127.
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        if (shape[i] == 'd' ? !digit : name[i] != shape[i]) return false;
    }
    std::string rest = name.substr(shape.size());
    // "12-2" is cut to "12" and passes. A bare "-2" is too short to be cut, so it keeps its '-'
    // and fails the digit check, as does any other suffix such as "-3".
    if (rest.size() > 2 && rest.compare(rest.size() - 2, 2, "-2") == 0) rest.resize(rest.size() - 2);
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

// Bug-report key, back (the save question), confirm (Apply), then a tick of
// play, twice: two reports a few ticks apart, normally in the same second.
constexpr const char* kTwoReports = "f5 esc enter wait f5 esc enter wait";

// Runs the same script in both looks and checks each report folder against three sources: the path
// printed on standard output, the text of report.md, and the picture sizes netpbm reads. A wrong
// folder count stops the test before the folders are examined.
TEST(DiagnosticsPlay, ScriptedBugReportsWriteTheirOwnFoldersWithPicturesAtTheirSizes) {
    if (!test::have_tool("pngtopnm")) GTEST_SKIP() << "netpbm is not installed";
    const struct {
        const char* look;
        std::vector<std::string> extra;
        // Whether the look should also write screenshot_presented.png. Where it does, the
        // picture's size must match the renderer output named in the same report; where it does
        // not, the file must be absent.
        bool as_shown;
    } kLooks[] = {{"classic", {}, false}, {"enhanced", {"--enhanced", "--render-scale", "2"}, true}};
    for (const auto& look : kLooks) {
        SCOPED_TRACE(look.look);
        // Each look gets its own home, so the count of two folders below covers a single run.
        test::TempDir home;
        const fs::path bugs = home / "bugs";
        std::vector<std::string> args = {"--game-dir", kGame, "--play", "--level", "1"};
        args.insert(args.end(), look.extra.begin(), look.extra.end());
        auto env = test::kHeadless;
        env.emplace_back("QUORLIX_MENU_SCRIPT", kTwoReports);
        env.emplace_back("QUORLIX_BUG_DIR", bugs.string());
        const test::RunResult r = test::run_quorlix(args, home.path(), env);
        EXPECT_EQ(r.status, 0) << r.err;

        const std::vector<fs::path> folders = folders_in(bugs);
        ASSERT_EQ(folders.size(), 2U) << r.out << r.err;
        for (const fs::path& folder : folders) {
            SCOPED_TRACE(folder.string());
            // The newline is part of the search: without it "..._S12" would also be found inside
            // the line for "..._S12-2", and a missing line for the first folder would go
            // unnoticed.
            EXPECT_NE(r.out.find("bug report: " + folder.string() + "\n"), std::string::npos) << r.out;
            EXPECT_TRUE(is_folder_name(folder.filename().string()));
            const std::string md = test::read_text(folder / "report.md");
            // rfind with position 0 can match only at the start, so this is a prefix test; the
            // screen number that follows is left open.
            EXPECT_EQ(md.rfind("# Bug report - L1 (int.1) screen ", 0), 0U) << md;
            EXPECT_NE(md.find("**Tag:** collision\n"), std::string::npos);
            for (const char* name :
                 {"screenshot.png", "screenshot_collision.png", "screenshot_entities.png"}) {
                // These three keep the game's own 320x200 in both looks, even at render scale 2. A
                // missing or unreadable picture gives an empty size and fails here too.
                EXPECT_EQ(netpbm_size(folder / name, home.path()), (Size{320, 200})) << name;
            }
            const std::optional<Size> output = renderer_output(md);
            ASSERT_TRUE(output) << md;
            const std::optional<Size> presented =
                netpbm_size(folder / "screenshot_presented.png", home.path());
            if (look.as_shown) {
                EXPECT_EQ(presented, output);
            } else {
                EXPECT_FALSE(presented);
            }
        }
    }
}

// Near-white pixels in the toast's rows (the text sits on row 40 of 200).
int toast_band_light(const test::RgbaImage& image) {
    int count = 0;
    // The band scales with the picture: rows 30 to 41 at a height of 200, rows 60 to 83 at 400.
    // The multiplication comes before the division so that integer rounding does not collapse it.
    for (int y = image.height * 30 / 200; y < image.height * 42 / 200; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4U];
            if (p[0] >= 240 && p[1] >= 240 && p[2] >= 240) ++count;
        }
    }
    return count;
}

// A written report is named where the player looks, not only on standard
// output: the level's toast shows its folder; a discarded one shows nothing.
TEST(DiagnosticsPlay, AWrittenReportIsNamedOnScreen) {
    // Index 0 holds the shot of the applied report and index 1 that of the discarded one. The two
    // runs differ in a single key: "right" moves the choice off Apply before "enter".
    std::optional<test::RgbaImage> shots[2];
    std::string out;
    for (const bool apply : {true, false}) {
        test::TempDir home;
        auto env = test::kHeadless;
        env.emplace_back("QUORLIX_MENU_SCRIPT",
                         apply ? "f5 esc enter wait shot wait" : "f5 esc right enter wait shot wait");
        env.emplace_back("QUORLIX_MENU_SCRIPT_DIR", (home / "shots").string());
        env.emplace_back("QUORLIX_BUG_DIR", (home / "bugs").string());
        // The shots folder has to exist before the run, since a scripted screenshot into a missing
        // folder is not written and fails the run.
        fs::create_directories(home / "shots");
        const test::RunResult r =
            test::run_quorlix({"--game-dir", kGame, "--play", "--level", "1"}, home.path(), env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(folders_in(home / "bugs").size(), apply ? 1U : 0U) << r.out << r.err;
        // Scripted shots are numbered from 000, and each script takes one.
        shots[apply ? 0 : 1] = test::read_png(home / "shots" / "000.png");
        if (apply) out = r.out;
    }
    ASSERT_TRUE(shots[0]);
    ASSERT_TRUE(shots[1]);
    EXPECT_NE(out.find("bug report: "), std::string::npos) << out;
    const int named = toast_band_light(*shots[0]);
    const int discarded = toast_band_light(*shots[1]);
    // The level's own light pixels fall in the same band, so the shots are compared with each
    // other instead of with a fixed count: with 50 in the discarded shot, the other needs at least
    // 251.
    EXPECT_GT(named, discarded + 200) << named << " " << discarded;
}

// No QUORLIX_BUG_DIR is added here, unlike in the neighbouring tests, so the folder has to come
// from play.json. Its name contains a space, which must survive along with the expanded tilde.
TEST(DiagnosticsPlay, TheConfiguredReportFolderTakesEffectWithItsTildeExpanded) {
    test::TempDir home;
    test::write_text(home / "xdg/quorlix/play.json", "{\"bug_report_dir\": \"~/my reports\"}");
    auto env = test::kHeadless;
    env.emplace_back("QUORLIX_MENU_SCRIPT", "f5 esc enter quit");
    const test::RunResult r =
        test::run_quorlix({"--game-dir", kGame, "--play", "--level", "1"}, home.path(), env);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<fs::path> folders = folders_in(home / "my reports");
    ASSERT_EQ(folders.size(), 1U) << r.out << r.err;
    EXPECT_TRUE(fs::exists(folders.front() / "report.md"));
    // A report in the configured folder must not come with a second folder at this other place.
    EXPECT_FALSE(fs::exists(home / "quorlix" / "bug_reports"));
}

TEST(DiagnosticsPlay, ABossFightReportHasTheArenaFactsAndOnlyTheGamePicture) {
    test::TempDir home;
    const fs::path bugs = home / "bugs";
    auto env = test::kHeadless;
    env.emplace_back("QUORLIX_MENU_SCRIPT", "wait wait f5 esc enter quit");
    env.emplace_back("QUORLIX_BUG_DIR", bugs.string());
    const test::RunResult r =
        test::run_quorlix({"--game-dir", kGame, "--play", "--level", "2"}, home.path(), env);
    EXPECT_EQ(r.status, 0) << r.err;

    std::vector<fs::path> fights;
    for (const fs::path& folder : folders_in(bugs)) {
        // Only folders named for screen 0 of level 2 are counted. The match also accepts a "-2"
        // suffix, so a second arena report written in the same second would break the count of
        // one.
        if (folder.filename().string().find("_L2_S0") != std::string::npos) fights.push_back(folder);
    }
    ASSERT_EQ(fights.size(), 1U) << r.out << r.err;
    const fs::path& folder = fights.front();
    const std::string md = test::read_text(folder / "report.md");
    EXPECT_EQ(md.rfind("# Bug report - L2 (int.2) screen 0 - f5\n", 0), 0U) << md;
    // The two "wait" steps before f5 make the fight frame 2; adding or removing one changes that
    // row.
    for (const char* row : {"| Screen | n/a (boss arena) |\n", "| Active entities | n/a (boss arena) |\n",
                            "| Boss health | 317 (won at 272) |\n", "| Fight frame | 2 |\n"}) {
        EXPECT_NE(md.find(row), std::string::npos) << row << md;
    }
    // The report's text must not name a picture that its folder lacks, so both the text and the
    // files are checked.
    EXPECT_EQ(md.find("screenshot_collision.png"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "screenshot.png"));
    EXPECT_FALSE(fs::exists(folder / "screenshot_collision.png"));
    EXPECT_FALSE(fs::exists(folder / "screenshot_entities.png"));
}

// In a turn the bug-report form comes before the pause menu: a pause that
// opens while the form is up (the boss fight's pause shot opens it at tick 60,
// the tick the form opens on here) waits until the report is written, and
// only then is the paused picture taken and the run ended.
TEST(DiagnosticsPlay, AFormOpenWhenThePauseOpensIsServedFirst) {
    test::TempDir home;
    const fs::path bugs = home / "bugs";
    const fs::path shot = home / "paused.png";
    std::string script;
    // Sixty waits place f5 at tick 60, which the report confirms below as fight frame 60. The
    // count has to stay in step with the tick at which the pause shot opens the menu.
    for (int tick = 0; tick < 60; ++tick) script += "wait ";
    script += "f5 esc enter wait wait wait";
    auto env = test::kHeadless;
    env.emplace_back("QUORLIX_MENU_SCRIPT", script);
    env.emplace_back("QUORLIX_BUG_DIR", bugs.string());
    env.emplace_back("QUORLIX_BOSS_PAUSE_SHOT", shot.string());
    const test::RunResult r =
        test::run_quorlix({"--game-dir", kGame, "--play", "--level", "2"}, home.path(), env);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<fs::path> folders = folders_in(bugs);
    ASSERT_EQ(folders.size(), 1U) << r.out << r.err;
    const std::string md = test::read_text(folders.front() / "report.md");
    EXPECT_NE(md.find("| Fight frame | 60 |\n"), std::string::npos) << md;
    EXPECT_TRUE(fs::exists(shot)) << r.err;
}

// "W H x0 y0 x1 y1 n0 n1 h0 h1 enhanced smooth profile".
struct ReinitLine {
    // In the order above: 0-1 are W and H, 2-3 the first position, 4-5 the second, 6-7 the entity
    // counts, 8-9 the hashes, 10 enhanced and 11 smooth.
    std::vector<long long> numbers;
    std::string profile;
};

std::optional<ReinitLine> read_reinit_line(const fs::path& file) {
    const std::string text = test::read_text(file);
    // Exactly one newline, at the very end, is required, so a cut-off line or a second result
    // appended to the first is refused.
    if (text.empty() || text.back() != '\n' || std::count(text.begin(), text.end(), '\n') != 1)
        return std::nullopt;
    std::istringstream in(text);
    ReinitLine line;
    for (int i = 0; i < 12; ++i) {
        long long v = 0;
        // A value that does not fit in a long long fails the extraction as well, so an oversized
        // hash gives no line instead of a clamped number.
        if (!(in >> v)) return std::nullopt;
        line.numbers.push_back(v);
    }
    if (!(in >> line.profile)) return std::nullopt;
    return line;
}

// Rebuilds the display during a 40-frame run and compares the state written from before and after.
// The cases cover no change of look, a switch each way, and both switches set at once, where
// classic takes precedence.
TEST(DiagnosticsPlay, ReinitSelfTestKeepsThePlayerAndEveryEntity) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        // The value expected in field 10 once the display is rebuilt, whatever look the run
        // started in.
        int enhanced_after;
    } kCases[] = {
        {"as configured", {}, {}, 0},
        {"to enhanced", {}, {{"QUORLIX_REINIT_ENHANCED", "1"}}, 1},
        {"enhanced to classic", {"--enhanced"}, {{"QUORLIX_REINIT_CLASSIC", "1"}}, 0},
        {"classic wins", {}, {{"QUORLIX_REINIT_CLASSIC", "1"}, {"QUORLIX_REINIT_ENHANCED", "1"}}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        const fs::path result = home / "reinit.txt";
        std::vector<std::string> args = {"--game-dir", kGame,           "--play", "--level",
                                         "1",          "--play-frames", "40"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto env = test::kHeadless;
        env.insert(env.end(), c.env.begin(), c.env.end());
        env.emplace_back("QUORLIX_REINIT_TEST", result.string());
        const test::RunResult r = test::run_quorlix(args, home.path(), env);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("display: rebuilt in place at scale "), std::string::npos) << r.err;

        const std::optional<ReinitLine> line = read_reinit_line(result);
        ASSERT_TRUE(line) << test::read_text(result) << r.err;
        const std::vector<long long>& n = line->numbers;
        EXPECT_GT(n[0], 0);
        EXPECT_GT(n[1], 0);
        EXPECT_EQ(n[2], n[4]) << "x";
        EXPECT_EQ(n[3], n[5]) << "y";
        // Without this check, a level with no entities would pass the next two comparisons with
        // nothing to compare.
        EXPECT_GT(n[6], 0) << "the level has entities";
        EXPECT_EQ(n[6], n[7]) << "entity count";
        EXPECT_EQ(n[8], n[9]) << "entity hash";
        EXPECT_EQ(n[10], c.enhanced_after);
        EXPECT_FALSE(line->profile.empty());
    }
}

// The performance line in every look: the shot with it differs from the shot
// without it only in one colour, inside the line's place in the game picture
// as the window shows it.
TEST(DiagnosticsPlay, DebugPerfShowsItsFiguresInEveryLook) {
    struct Look {
        const char* name;
        int width;     // of the shot
        // In widescreen, render scale 2 makes the 474-pixel canvas 948 wide, and the window
        // enlarges it by 540 / 400 = 1.35, so one game pixel covers 2 * 1.35 = 2.7 shot pixels.
        double scale;  // shot pixels a game pixel
        // The 320-pixel game picture is centred on the canvas: (474 - 320) / 2 = 77.
        int margin;    // game pixels left of the game picture
        std::vector<std::string> args;
    };
    const std::string font = std::string(QUORLIX_SOURCE_DIR) + "/assets/fonts/FreckleFace-Regular.ttf";
    const Look looks[] = {{"classic", 320, 1.0, 0, {}},
                          {"enhanced",
                           640,
                           2.0,
                           0,
                           {"--enhanced", "--hd-profile", "retro", "--render-scale", "2", "--window",
                            "640x400", "--transitions", "classic"}},
                          // A canvas of 474 game pixels, 948x400 shown 1.35 times larger.
                          {"widescreen",
                           1280,
                           2.7,
                           77,
                           {"--enhanced", "--hd-profile", "retro", "--render-scale", "2", "--aspect",
                            "widescreen", "--window", "1280x540", "--transitions", "classic"}}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        test::TempDir home;
        std::array<std::optional<test::RgbaImage>, 2> shots;
        // Both runs use the same arguments, start screen and shot frame; --debug-perf is the one
        // difference, so any changed pixel is put down to it.
        for (std::size_t with = 0; with < 2; ++with) {
            const fs::path shot = home / (std::to_string(with) + ".png");
            std::vector<std::string> args = {
                "--game-dir", kGame,           "--play",      "--level",           "1",  "--start-screen",
                "3",          "--play-shot",   shot.string(), "--play-shot-frame", "40", "--music-device",
                "none",       "--sfx-backend", "none"};
            args.insert(args.end(), look.args.begin(), look.args.end());
            if (with == 1) args.emplace_back("--debug-perf");
            std::vector<std::pair<std::string, std::string>> env = test::kHeadless;
            env.emplace_back("QUORLIX_FONT", font);
            const test::RunResult r = test::run_quorlix(args, home.path(), env);
            ASSERT_EQ(r.status, 0) << r.err;
            shots[with] = test::read_png(shot);
            ASSERT_TRUE(shots[with].has_value()) << r.err;
        }
        const test::RgbaImage& plain = *shots[0];
        const test::RgbaImage& perf = *shots[1];
        const double s = look.scale;
        ASSERT_EQ(plain.width, look.width);
        ASSERT_EQ(perf.width, plain.width);
        // Equal sizes are asserted before the scan because one index is used to read both
        // pictures.
        ASSERT_EQ(perf.height, plain.height);
        int changed = 0;
        // Counts changed pixels beyond the left, top or bottom limit; the right side is open. For
        // widescreen the limits are (77 + 2) * 2.7 - 1 = 212.3, 189 * 2.7 - 1 = 509.3 and 197 *
        // 2.7 + 1 = 532.9, which leaves columns from 213 and rows 510 to 532.
        int outside = 0;
        std::array<std::uint8_t, 3> colour{};
        int colours = 0;
        for (int y = 0; y < perf.height; ++y) {
            for (int x = 0; x < perf.width; ++x) {
                const std::size_t i = (static_cast<std::size_t>(y) * perf.width + x) * 4;
                // Three bytes are compared, so a difference in alpha alone does not count as a
                // change.
                if (std::equal(&perf.pixels[i], &perf.pixels[i] + 3, &plain.pixels[i])) continue;
                const std::array<std::uint8_t, 3> c{perf.pixels[i], perf.pixels[i + 1], perf.pixels[i + 2]};
                // Counts switches of colour along the scan, not distinct colours: A A B A gives 3.
                // The result is 1 exactly when all changed pixels share one colour. The first
                // changed pixel is counted by its position, because black would equal the zeroed
                // start value.
                if (changed++ == 0 || c != colour) ++colours;
                colour = c;
                // The glyphs stand on game row 197, at most 8 rows high, from
                // game column 2 of the picture (a shot pixel of slack for a
                // scale that is not whole).
                outside += x < (look.margin + 2) * s - 1 || y < 189 * s - 1 || y >= 197 * s + 1;
            }
        }
        // The minimum grows with the area of a game pixel: more than 40 at scale 1, 160 at scale 2
        // and about 292 at 2.7.
        EXPECT_GT(changed, 40 * s * s) << "the figures are drawn";
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(colours, 1) << "in one colour";
    }
}

}  // namespace
}  // namespace quorlix
