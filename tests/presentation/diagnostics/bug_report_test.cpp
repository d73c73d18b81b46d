// The bug-report writer: the report text for a platform level and a boss
// fight, the entity table's limit and order, the folder's root and name
// rules, unique folders within one second, the fallback root, and the
// pictures read back from disk.
#include "presentation/diagnostics/bug_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>

#include "prepare/file_write.h"
#include "presentation/diagnostics/debug_overlays.h"
#include "tests/presentation/test_clock.h"
#include "tests/support/device_node.h"
#include "tests/support/external_tool.h"
#include "tests/support/png_io.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

// Binary mode keeps line ends as they are on disk, so reports compare byte for byte. A file that
// cannot be opened reads as an empty string, so it shows up as a mismatch against any expected
// text.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The type is a plain int so that tests can make entities whose number has no name, such as 17 and
// 42. The home position feeds the sort of the entity table, while x and y are what its rows print.
core::Entity entity(int type, int home_x, int home_y, int x, int y, int state, bool visible = true) {
    core::Entity e;
    e.type = static_cast<core::ObjectType>(type);
    e.home_x = home_x;
    e.home_y = home_y;
    e.x = x;
    e.y = y;
    e.state = state;
    e.visible = visible ? 1 : 0;
    return e;
}

// A clock stopped at 2026-03-01 14:25:01 local time.
const Clock& fixed_clock() {
    // Static because callers receive a reference, which has to stay valid after this function
    // returns. The time is filled in again on each call.
    static TestClock clock;
    clock.time = std::tm{};
    // std::tm counts years from 1900 and months from 0, so month 2 is March.
    clock.time.tm_year = 2026 - 1900;
    clock.time.tm_mon = 2;
    clock.time.tm_mday = 1;
    clock.time.tm_hour = 14;
    clock.time.tm_min = 25;
    clock.time.tm_sec = 1;
    return clock;
}

// Fixing the time and the build text makes folder names and report text predictable to the last
// character. The file writer stays the default one, so reports really reach the disk unless a test
// replaces it.
ReportSeams fixed_seams() {
    ReportSeams seams;
    seams.clock = fixed_clock();
    seams.build = [] { return std::string("rev abc1234, built test"); };
    return seams;
}

core::SystemsState platform_state() {
    core::SystemsState s;
    s.screen = 12;
    s.x = 140;
    s.y = 96;
    s.in_cave = 1;
    s.cave_id = 2;
    s.in_secret = 1;
    s.secret_id = 4;
    s.energy = 7;
    s.lives = 3;
    s.food = 12;
    // Too large for 32 bits, so a score cut short on its way into the report would show.
    s.score = 1234567890123;
    s.timer = 88;
    s.frame_counter = 40;
    s.god = 1;
    // An inactive entity must be neither counted nor listed: the state holds six entities, and the
    // report says five.
    core::Entity removed = entity(3, 0, 0, 0, 0, 0);
    removed.active = 0;
    // The list is not in table order. The report puts type 5 first, then the two of type 10 by
    // home x, 40 before 50, although they stand here the other way round.
    s.entities = {entity(10, 50, 20, 60, 100, 2), entity(5, 10, 10, 30, 40, 0, false),
                  entity(10, 40, 20, 70, 90, 1),  entity(17, 0, 0, 5, 6, 3),
                  entity(42, 0, 0, 1, 2, -1),     removed};
    return s;
}

// The places as start-up reads them, with no folder configured.
ReportPlaces places_now() {
    // The environment is read at this moment, so a ScopedEnv has to be in place before the call. A
    // report that already holds its places does not notice later changes until they are read
    // again.
    const DevSwitches dev = read_dev_switches();
    return {dev.play.bug_dir, "", dev.host};
}

BugReport platform_report(const core::SystemsState& s) {
    BugReport r;
    r.places = places_now();
    // The report keeps a pointer, so the state passed in must outlive it; a temporary would leave
    // it dangling.
    r.state = &s;
    // The two level numbers differ so that a mix-up shows: the heading prints L3 with int.5, and
    // the suspect routine follows the internal level, 5.
    r.display_level = 3;
    r.internal_level = 5;
    // The tag, how often it happens, and the player's text. The line break inside the text must
    // come through unchanged under "What happened", and "sometimes" ticks the matching box.
    r.annotations = {"visual", "sometimes", "Sprite flickers\nnear the ladder"};
    // Adds the "as seen" picture as the first entry of the screenshot list; the boss report, which
    // leaves this unset, has no such entry.
    r.as_shown = true;
    r.display.valid = true;
    r.display.output_w = 1920;
    r.display.output_h = 1080;
    r.display.logical_w = 640;
    r.display.logical_h = 400;
    r.display.fullscreen = true;
    r.display.hd = true;
    r.display.hd_scale = 2;
    r.display.aspect = "widescreen";
    r.display.upscale_threads = 4;
    return r;
}

// The closing part is the same for a platform level and a boss fight, so both expected texts are
// joined to it.
constexpr const char* kTail =
    "## Related findings\n\n(link any related notes or issues)\n\n"
    "## Resolution\n\n| Field | Value |\n|-------|-------|\n| Status | `open` |\n"
    "| Investigated by | (TBD) |\n| Root cause | (TBD) |\n| Fix commit | (TBD) |\n| Finding doc | (TBD) |\n";

TEST(BugReportText, PlatformLevel) {
    const core::SystemsState s = platform_state();
    // The whole report is compared, so a change to a row, its order or a blank line has to be made
    // here as well. The output ratio is 1920 / 1080 with six significant digits, 1.77778. The
    // heading ends in f5 even though the tag row says "visual".
    const std::string expected = std::string(R"(# Bug report - L3 (int.5) screen 12 - f5

**When:** 2026-03-01T14:25:01
**Engine:** quorlix 0.9.11 (rev abc1234, built test)
**Tag:** visual
**Reproducibility:** sometimes

## State summary

| Field | Value |
|-------|-------|
| Display level | 3 |
| Internal level | 5 |
| Screen | 12 |
| Player position | (140, 96) |
| Cave / secret | cave_idx=2 / secret_idx=4 |
| Energy / Lives | 7 / 3 |
| Food | 12 / 45 |
| Score | 1234567890123 |
| Timer | 88 |
| Frame counter | 40 |
| Active entities | 5 |
| God mode | yes |

## Display

| Field | Value |
|-------|-------|
| Renderer output | 1920x1080 (1.77778:1) |
| Logical size | 640x400 |
| Fullscreen | yes |
| HD | yes (scale 2) |
| Aspect setting | widescreen |
| Widescreen active | NO |
| Widescreen margin | 0  (0 = display not wider than 16:10) |
| Wide native width | 320 |
| Upscale threads | 4 |

## Screenshots

- ![as seen (HD/widescreen)](screenshot_presented.png)
- ![game (native)](screenshot.png)
- ![collision overlay](screenshot_collision.png)
- ![entity overlay](screenshot_entities.png)

## What happened

Sprite flickers
near the ladder

## Reproducibility

- [ ] Reproducible every time
- [x] Sometimes
- [ ] Once-off
- [ ] Unknown

## Suspect EXE function

Suggested: `FUN_2361_006c (Level5_Main - Icy Land, displays as L3)` - the active level main loop.

Other candidates by current state:
- (cave handler - FUN_2759_* family)
- (secret-area handler - TBD)
- `FUN_2A04_0003` (Objects_Update - entity dispatcher)
- `FUN_27f7_093d` (Monster_SharedStateMachine)

## Active entities

| obj_type | name | pos | state | visible |
|----------|------|-----|-------|---------|
| 0x05 | AncestorGhost | (30, 40) | 0 | no |
| 0x0a | RedDino | (70, 90) | 1 | yes |
| 0x0a | RedDino | (60, 100) | 2 | yes |
| 0x11 | UNKNOWN | (5, 6) | 3 | yes |
| 0x2a | UNKNOWN | (1, 2) | -1 | yes |

)") + kTail;
    EXPECT_EQ(report_markdown(platform_report(s), "2026-03-01T14:25:01", "rev abc1234, built test"),
              expected);
}

TEST(BugReportText, BossFight) {
    core::SystemsState s;
    s.x = 100;
    s.y = 150;
    s.lives = 2;
    s.score = 5000;
    s.level = 2;
    BugReport r;
    r.places = places_now();
    r.state = &s;
    r.display_level = 2;
    r.internal_level = 2;
    // In a boss report the screen, cave, food, timer, frame counter and entity count read "n/a
    // (boss arena)", while the heading still prints screen 0. The cave and secret candidates are
    // gone from the suspects, and the overlay pictures from the screenshots.
    r.boss = true;
    // The health row prints the winning value beside the current one, because this fight is won at
    // 272 and not at zero.
    r.boss_health = 317;
    r.boss_phase = "jaw 0, arm 0, stomp timer 0";
    r.fight_frame = 77;
    const std::string expected = std::string(R"(# Bug report - L2 (int.2) screen 0 - f5

**When:** 2026-03-01T14:25:01
**Engine:** quorlix 0.9.11 (rev abc1234, built test)
**Tag:** f5
**Reproducibility:** unknown

## State summary

| Field | Value |
|-------|-------|
| Display level | 2 |
| Internal level | 2 |
| Screen | n/a (boss arena) |
| Player position | (100, 150) |
| Cave / secret | n/a (boss arena) |
| Lives | 2 |
| Food | n/a (boss arena) |
| Score | 5000 |
| Timer | n/a (boss arena) |
| Frame counter | n/a (boss arena) |
| Active entities | n/a (boss arena) |

## Boss fight

| Field | Value |
|-------|-------|
| Boss health | 317 (won at 272) |
| Phase | jaw 0, arm 0, stomp timer 0 |
| Fight frame | 77 |

## Screenshots

- ![game (native)](screenshot.png)

## What happened

(describe the bug - what you expected, what you saw, how to reproduce)

## Reproducibility

- [ ] Reproducible every time
- [ ] Sometimes
- [ ] Once-off
- [x] Unknown

## Suspect EXE function

Suggested: `FUN_23cf_0a20 (Level2_BossMain - T-Rex)` - the active level main loop.

Other candidates by current state:
- `FUN_2A04_0003` (Objects_Update - entity dispatcher)
- `FUN_27f7_093d` (Monster_SharedStateMachine)

## Active entities

| obj_type | name | pos | state | visible |
|----------|------|-----|-------|---------|

)") + kTail;
    EXPECT_EQ(report_markdown(r, "2026-03-01T14:25:01", "rev abc1234, built test"), expected);

    r.boss_phase.clear();  // an empty phase prints a lone "-"
    EXPECT_NE(report_markdown(r, "", "").find("| Phase | - |\n"), std::string::npos);
}

// The table part of a report: everything from its header row to the blank line.
std::string entity_table(const std::string& md) {
    // The + 1 keeps the line break of the last row, so counting line breaks counts rows, the
    // header and its separator included. If the header is missing, find returns npos and substr
    // throws, which fails the test.
    const std::size_t from = md.find("| obj_type |");
    return md.substr(from, md.find("\n\n", from) - from + 1);
}

TEST(BugReportText, TwentyEntityRowsThenACountOfTheRest) {
    // 20 is the largest count listed in full; 25 goes past it and brings in the closing rows.
    for (const int count : {20, 25}) {
        core::SystemsState s;
        // Home x falls while x rises, so the entity made last must come first. With 25 entities
        // the last has i = 24 and home x 276, and the first row reads (24, 0).
        for (int i = 0; i < count; ++i) s.entities.push_back(entity(10, 300 - i, 0, i, 0, 0));
        BugReport r;
        r.places = places_now();
        r.state = &s;
        const std::string table = entity_table(report_markdown(r, "", ""));
        const auto rows = std::count(table.begin(), table.end(), '\n');
        // Sorted by spawn x: the entity spawned furthest left comes first.
        EXPECT_NE(table.find("| 0x0a | RedDino | (" + std::to_string(count - 1) + ", 0) |"),
                  std::string::npos);
        if (count == 20) {
            // 20 entities plus the header and the separator.
            EXPECT_EQ(rows, 22);
            EXPECT_EQ(table.find("..."), std::string::npos);
        } else {
            // The same 22 lines, plus the row of dots and the row that gives the number left out.
            EXPECT_EQ(rows, 24);
            EXPECT_NE(table.find("| ... | ... | ... | ... | ... |\n| (and 5 more not shown) |\n"),
                      std::string::npos);
            EXPECT_EQ(table.find("(0, 0)"), std::string::npos);  // the last five are the ones left out
        }
    }
}

TEST(BugReportText, SortIsStableOverAllFiveKeys) {
    core::SystemsState s;
    // The state serves as a label here, to tell the entities apart in the result. Type 8 comes
    // first (5), then home y 4 (4), then x 4 (3), then y 4 (6). The entities labelled 1 and 2 are
    // equal in type, home position and position, so they keep their order in the list.
    s.entities = {entity(9, 5, 5, 5, 5, 1), entity(9, 5, 5, 5, 5, 2), entity(9, 5, 5, 4, 9, 3),
                  entity(9, 5, 4, 9, 9, 4), entity(8, 9, 9, 9, 9, 5), entity(9, 5, 5, 5, 4, 6)};
    std::vector<int> order;
    for (const core::Entity* e : sorted_active_entities(s)) order.push_back(e->state);
    EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 6, 1, 2}));
}

TEST(BugReportText, NamesAndSuspectsOutsideTheirTables) {
    EXPECT_STREQ(entity_type_name(1), "Stairs");
    EXPECT_STREQ(entity_type_name(39), "MonsterL7B");
    // 17 is a gap between named types and 40 lies just past the last one; the others are out of
    // range on either side. EXPECT_STREQ compares the text, where EXPECT_EQ on two const char*
    // would compare addresses.
    for (const int type : {0, 17, 40, 255, -1}) EXPECT_STREQ(entity_type_name(type), "UNKNOWN") << type;
    EXPECT_STREQ(suspect_routine(1), "FUN_21f3_006f (Level1_Main)");
    EXPECT_STREQ(suspect_routine(7), "FUN_25b2_020b (Level7_Main - Volcanic)");
    // Levels 1 to 7 are the ends of the table, so the values just outside it and a negative one
    // must give the placeholder.
    for (const int level : {0, 8, -3}) EXPECT_STREQ(suspect_routine(level), "(unknown)") << level;
}

TEST(BugReportText, AnswersAndDisplayRowVariants) {
    core::SystemsState s;
    BugReport r;
    r.places = places_now();
    r.state = &s;
    r.annotations.repro = "Every";  // another case marks nothing
    std::string md = report_markdown(r, "", "");
    EXPECT_EQ(md.find("[x]"), std::string::npos);
    EXPECT_NE(md.find("**Reproducibility:** Every\n"), std::string::npos);

    r.display.valid = true;
    // A zero margin is explained by the first reason that holds: the aspect is not widescreen,
    // whatever HD says; then HD is off; then the display is not wide enough. A margin other than
    // zero is printed without a reason.
    struct Case {
        std::string aspect;
        bool hd;
        int margin;
        const char* row;
    } const kCases[] = {
        {"", false, 0, "| Widescreen margin | 0  (0 = widescreen not selected; Aspect is \"(unset)\") |\n"},
        {"keep", true, 0, "| Widescreen margin | 0  (0 = widescreen not selected; Aspect is \"keep\") |\n"},
        {"widescreen", false, 0, "| Widescreen margin | 0  (0 = widescreen needs enhanced/HD mode) |\n"},
        {"widescreen", true, 0, "| Widescreen margin | 0  (0 = display not wider than 16:10) |\n"},
        {"widescreen", true, 77, "| Widescreen margin | 77 |\n"},
    };
    // The same report is changed from case to case, so the checks after the loop see the last
    // case: widescreen, HD on, margin 77.
    for (const Case& c : kCases) {
        r.display.aspect = c.aspect;
        r.display.hd = c.hd;
        r.display.ws_margin = c.margin;
        EXPECT_NE(report_markdown(r, "", "").find(c.row), std::string::npos) << c.row;
    }
    md = report_markdown(r, "", "");  // no output height: ratio 0, no logical size
    EXPECT_NE(md.find("| Renderer output | 0x0 (0:1) |\n| Logical size | none (1:1) |\n"), std::string::npos);
    EXPECT_NE(md.find("| Aspect setting | widescreen |\n"), std::string::npos);
}

TEST(BugReportRoot, TildeRules) {
    const HostPlaces home{"/home/u", std::nullopt};
    // A tilde is replaced when it is the whole text or is followed by a slash or backslash, and
    // the separator stays as typed. A user name after it, or a tilde further along the path,
    // leaves the text alone.
    EXPECT_EQ(expand_tilde("~/reports", home), "/home/u/reports");
    EXPECT_EQ(expand_tilde("~", home), "/home/u");
    EXPECT_EQ(expand_tilde("~\\x", home), "/home/u\\x");
    EXPECT_EQ(expand_tilde("~bob/x", home), "~bob/x");
    EXPECT_EQ(expand_tilde("a/~/b", home), "a/~/b");
    EXPECT_EQ(expand_tilde("", home), "");
    // An empty home is treated like an absent one: the path stays as it is rather than turning
    // into "/x".
    EXPECT_EQ(expand_tilde("~/x", HostPlaces{"", std::nullopt}), "~/x");
    EXPECT_EQ(expand_tilde("~/x", HostPlaces{}), "~/x");
    // The places start-up read, not the environment of the moment.
    const ScopedEnv moved("HOME", "/elsewhere");
    EXPECT_EQ(expand_tilde("~/x", home), "/home/u/x");
}

TEST(BugReportRoot, FirstRuleThatApplies) {
    const HostPlaces home{"/home/u", std::nullopt};
    struct Case {
        OptionalText bug_dir;
        std::string configured;
        HostPlaces host;
        const char* root;
    };
    // The order is the folder from the environment, then the configured one, then a folder under
    // the home, and last a relative "bug_reports" when there is no home. A tilde that cannot be
    // expanded does not pass the choice on: "~bob/x" is used as it stands.
    const Case cases[] = {
        {"~/reports", "/configured", home, "/home/u/reports"},
        {"~bob/x", "", home, "~bob/x"},
        {"", "/configured", home, "/configured"},  // empty counts as unset
        {std::nullopt, "/configured", home, "/configured"},
        {std::nullopt, "", home, "/home/u/quorlix/bug_reports"},
        {std::nullopt, "", HostPlaces{"", std::nullopt}, "bug_reports"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bug_report_root(ReportPlaces{c.bug_dir, c.configured, c.host}), c.root) << c.root;
    }
}

FrameBuffer test_frame(int w, int h) {
    FrameBuffer f = make_frame(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &f.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
            // Red carries the column and green the row, so a picture that is shifted, flipped or
            // cut differs from the expected one. Columns past 255 wrap: x = 300 gives 44.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 90;
            p[3] = 255;
        }
    }
    return f;
}

// The RGB of a frame as a PNG without alpha reads back: alpha 255.
test::RgbaImage opaque(const FrameBuffer& f) {
    // The pixels are copied, so the frame handed in keeps its own alpha. They are four bytes each
    // with alpha last, which is why the loop starts at 3.
    test::RgbaImage image{f.width, f.height, f.pixels};
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

void expect_png(const fs::path& file, const test::RgbaImage& expected) {
    const std::optional<test::RgbaImage> read = test::read_png(file);
    // A fatal failure here leaves only this helper, not the test that called it; it keeps the
    // lines below from reading an empty optional.
    ASSERT_TRUE(read.has_value()) << file;
    EXPECT_EQ(read->width, expected.width);
    EXPECT_EQ(read->height, expected.height);
    // Comparing inside EXPECT_TRUE makes a mismatch print the file name instead of lists of pixel
    // bytes.
    EXPECT_TRUE(read->pixels == expected.pixels) << file;
}

TEST(BugReportFolder, WritesPicturesAndReportAndKeepsSameSecondReportsApart) {
    test::TempDir tmp;
    core::SystemsState s = platform_state();
    // One solid cell gives the collision overlay something to draw.
    core::set_solid(s.collision, 20, 30);
    const std::vector<formats::Sprite> sprites(12);
    const FrameBuffer frame = test_frame(640, 400);
    BugReport r = platform_report(s);
    r.places = places_now();
    r.frame = &frame;
    r.sprites = &sprites;
    // Set on the report itself, so this folder is used whatever the environment held when the
    // places were read.
    r.places.bug_dir = (tmp / "reports").string();

    testing::internal::CaptureStdout();
    const std::string first = write_bug_report(r, fixed_seams());
    // The clock stands still, so both reports ask for the same folder name and the second must
    // step aside to "-2" instead of overwriting the first.
    const std::string second = write_bug_report(r, fixed_seams());
    const std::string out = testing::internal::GetCapturedStdout();

    // Date and time, then the display level (3, not the internal 5), then the screen.
    const fs::path folder = tmp / "reports" / "2026-03-01_142501_L3_S12";
    EXPECT_EQ(first, folder.string());
    EXPECT_EQ(second, folder.string() + "-2");
    EXPECT_EQ(out, "bug report: " + first + "\nbug report: " + second + "\n");
    EXPECT_EQ(read_text(folder / "report.md"),
              report_markdown(r, "2026-03-01T14:25:01", "rev abc1234, built test"));
    EXPECT_EQ(read_text(fs::path(second) / "report.md"), read_text(folder / "report.md"));

    expect_png(folder / "screenshot.png", opaque(frame));
    FrameBuffer collision = frame;  // a 640-wide frame: overlays at scale 2
    // The scale is the frame width over the native 320: 640 / 320 = 2.
    draw_debug_collision(collision, s, 2);
    expect_png(folder / "screenshot_collision.png", opaque(collision));
    // Starts from the plain frame again, because each overlay picture shows its own marks and not
    // those of the other.
    FrameBuffer rings = frame;
    draw_debug_entities(rings, s, sprites, 2);
    expect_png(folder / "screenshot_entities.png", opaque(rings));
    EXPECT_FALSE(fs::exists(folder / "screenshot_presented.png"));  // only through the as-shown writer

    // A second reader that shares no code with read_png; on a machine without the tool this part
    // is passed over.
    if (test::have_tool("pngtopnm")) {
        const fs::path pnm = tmp / "shot.pnm";
        ASSERT_EQ(test::run_shell("pngtopnm " + test::shell_quote(folder / "screenshot.png") + " > " +
                                  test::shell_quote(pnm)),
                  0);
        // The header is 3 + 8 + 4 = 15 characters: the format, the size and the largest sample
        // value.
        EXPECT_EQ(read_text(pnm).substr(0, 15), "P6\n640 400\n255\n");
    }
}

TEST(BugReportFolder, BossReportsHaveOnlyTheGamePicture) {
    test::TempDir tmp;
    const ScopedEnv dir("QUORLIX_BUG_DIR", tmp.path().string());
    core::SystemsState s;
    const FrameBuffer frame = test_frame(320, 200);
    BugReport r;
    r.places = places_now();
    r.state = &s;
    r.frame = &frame;
    // A frame is supplied, but the boss flag keeps the collision and entity overlays from being
    // written.
    r.boss = true;
    r.display_level = r.internal_level = 4;
    testing::internal::CaptureStdout();
    const std::string folder = write_bug_report(r, fixed_seams());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fs::path(folder).filename(), "2026-03-01_142501_L4_S0");
    std::vector<std::string> files;
    for (const auto& f : fs::directory_iterator(folder)) files.push_back(f.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"report.md", "screenshot.png"}));
}

TEST(BugReportFolder, BlockedRootFallsBackThenFailsCleanly) {
    test::TempDir tmp;
    test::write_file(tmp / "blocked", {'x'});  // a file where the root folder should be
    // The chosen root lies below a plain file, so no folder can be made there.
    const ScopedEnv dir("QUORLIX_BUG_DIR", (tmp / "blocked" / "reports").string());
    // Keeps the fallback inside the temporary folder, so the test writes nothing into the user's
    // own configuration.
    const ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "config").string());
    core::SystemsState s;
    s.screen = 104;
    BugReport r;
    r.places = places_now();
    r.state = &s;
    r.display_level = 1;
    testing::internal::CaptureStdout();
    const std::string folder = write_bug_report(r, fixed_seams());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(folder, (tmp / "config" / "quorlix" / "bug_reports" / "2026-03-01_142501_L1_S104").string());
    EXPECT_TRUE(fs::exists(fs::path(folder) / "report.md"));

    {
        // Without XDG_CONFIG_HOME the fallback is .config under the home. Both variables return to
        // their former values at the end of this block, while the blocked report folder stays in
        // force.
        const ScopedEnv no_xdg("XDG_CONFIG_HOME", std::nullopt);
        const ScopedEnv home("HOME", (tmp / "home").string());
        // The report still holds the places read earlier, so the new environment counts only after
        // this line. The same goes for the next step below.
        r.places = places_now();
        testing::internal::CaptureStdout();
        const std::string in_home = write_bug_report(r, fixed_seams());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(
            in_home,
            (tmp / "home" / ".config" / "quorlix" / "bug_reports" / "2026-03-01_142501_L1_S104").string());
    }

    const ScopedEnv blocked_xdg("XDG_CONFIG_HOME", (tmp / "blocked" / "config").string());
    r.places = places_now();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string none = write_bug_report(r, fixed_seams());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // With the chosen root and the fallback both blocked, the caller gets an empty path and
    // standard output stays empty.
    EXPECT_EQ(none, "");
    EXPECT_EQ(out, "");
    EXPECT_EQ(
        err.rfind("bug capture: could not create " +
                      (tmp / "blocked" / "config" / "quorlix" / "bug_reports" / "2026-03-01_142501_L1_S104")
                          .string() +
                      ": ",
                  0),
        0U)
        << err;
}

// A report folder the player chose but that cannot be made: the report
// lands under the fallback and the refusal is said, not passed over.
TEST(BugReportFolder, ARefusedChosenRootIsSaid) {
    test::TempDir tmp;
    test::write_file(tmp / "file", {'x'});
    // The root itself is a plain file this time, so making a folder inside it fails with ENOTDIR,
    // the reason expected in the message.
    const ScopedEnv dir("QUORLIX_BUG_DIR", (tmp / "file").string());
    const ScopedEnv xdg("XDG_CONFIG_HOME", (tmp / "config").string());
    core::SystemsState s;
    s.screen = 7;
    BugReport r;
    r.places = places_now();
    r.state = &s;
    r.display_level = 2;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::string folder = write_bug_report(r, fixed_seams());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string name = "2026-03-01_142501_L2_S7";
    EXPECT_EQ(folder, (tmp / "config" / "quorlix" / "bug_reports" / name).string());
    EXPECT_EQ(err, "bug capture: could not create " + (tmp / "file" / name).string() + ": " +
                       std::strerror(ENOTDIR) + "\n");
    EXPECT_EQ(out, "bug report: " + folder + "\n");
    // The file standing in the way must keep its content.
    EXPECT_EQ(read_text(tmp / "file"), "x");
}

// A full disk under any one of the report's files: the failure is said with
// the file and the reason, nothing of the report stays, and no "bug report:"
// line claims it was saved.
TEST(BugReportFolder, AFileThatCannotBeWrittenFailsTheWholeReport) {
    test::TempDir devices;
    // A device on which every write fails as if the disk were full; the test is skipped where none
    // can be had.
    const fs::path full_device = test::device_node(devices.path(), test::Device::full);
    if (full_device.empty()) GTEST_SKIP() << "no full device here";
    core::SystemsState s = platform_state();
    const FrameBuffer frame = test_frame(320, 200);
    // The game picture, an overlay and the text, so that the cleanup is checked for failures in
    // different files of the report.
    for (const char* full : {"screenshot.png", "screenshot_entities.png", "report.md"}) {
        SCOPED_TRACE(full);
        test::TempDir tmp;
        const ScopedEnv dir("QUORLIX_BUG_DIR", (tmp / "reports").string());
        BugReport r = platform_report(s);
        r.places = places_now();
        r.frame = &frame;
        ReportSeams seams = fixed_seams();
        // Only the file under test is sent to the full device; the others are written normally,
        // which leaves something to clean up. The message must name the path that was asked for,
        // not the device.
        seams.write_file = [full, &full_device](const std::string& path,
                                                std::span<const std::uint8_t> bytes) {
            const bool on_full_disk = fs::path(path).filename() == full;
            return prepare::write_whole_file(on_full_disk ? full_device : fs::path(path), bytes);
        };
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::string folder = write_bug_report(r, seams);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(folder, "");
        EXPECT_EQ(out, "");
        const fs::path expected = tmp / "reports" / "2026-03-01_142501_L3_S12" / full;
        EXPECT_EQ(err,
                  "bug report: could not write " + expected.string() + ": " + std::strerror(ENOSPC) + "\n");
        // The root stays but must be empty, so the report's own folder has to go along with
        // whatever was already written into it. is_empty throws if the root itself is gone.
        EXPECT_TRUE(fs::is_empty(tmp / "reports"));
    }
}

TEST(BugReportFolder, AsShownCapturesTheRedrawnPictureBeforePresenting) {
    test::TempDir tmp;
    const ScopedEnv dir("QUORLIX_BUG_DIR", tmp.path().string());
    // A software renderer draws into this surface, so no window is needed. The presented picture
    // takes its size, 64 x 40, and not that of the 320 x 200 game frame.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 64, 40, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(target, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr);
    core::SystemsState s;
    const FrameBuffer frame = test_frame(320, 200);
    BugReport r;
    r.places = places_now();
    r.state = &s;
    r.frame = &frame;
    r.boss = true;
    int redraws = 0;
    // Stands in for the game's own drawing. The back buffer cannot be relied on after a present,
    // so the picture has to be drawn afresh and read before it is presented.
    const auto redraw = [&] {
        ++redraws;
        SDL_SetRenderDrawColor(renderer, 10, 200, 30, 255);
        SDL_RenderClear(renderer);
    };
    enhance::UpscaleStats upscale;
    DumpNumbers dumps;
    PresentOutput output(upscale, dumps);
    testing::internal::CaptureStdout();
    write_bug_report_as_shown(r, output, renderer, redraw, fixed_seams());  // not as shown: no redraw
    r.as_shown = true;
    // The first call left a report under the same second, so this one lands in the folder ending
    // in "-2".
    write_bug_report_as_shown(r, output, renderer, redraw, fixed_seams());
    testing::internal::GetCapturedStdout();
    // One redraw and one present for two reports: the first, not marked as shown, touches the
    // renderer in neither way.
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(output.presents(), 1U);
    const fs::path base = tmp / "2026-03-01_142501_L0_S0";
    EXPECT_FALSE(fs::exists(base / "screenshot_presented.png"));
    test::RgbaImage green{64, 40, {}};
    for (int i = 0; i < 64 * 40; ++i) green.pixels.insert(green.pixels.end(), {10, 200, 30, 255});
    expect_png(fs::path(base.string() + "-2") / "screenshot_presented.png", green);
    // The renderer draws into the surface, so it has to go before the surface is freed.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

}  // namespace
}  // namespace quorlix::presentation
