// A real window under Xvfb resized to a tall, a wide and a squarer shape, in
// each look, before and after a display change applied from the pause menu:
// the picture stays inside the window, centred, in its aspect, as large as
// the look scales it (filling one direction, or at scale 1 the largest whole
// multiple that fits); stretched, it fills the window; in widescreen it is
// as wide as the window's shape allows. In the stretched and widescreen
// looks the vector HUD's two text rows stay inside the game area and apart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_support.h"
#include "tests/app/xvfb.h"
#include "tests/support/external_tool.h"

namespace quorlix {
namespace {

namespace fs = std::filesystem;

const std::string kGame = QUORLIX_FIXTURE_GAME_DIR;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

// Where a picture of logical size lw by lh lands in a window: the renderer's
// letterbox, or with whole-pixel scaling the largest whole multiple (at least 1).
Rect expected_picture(const Rect& window, int lw, int lh, bool whole) {
    Rect r = window;
    if (whole) {
        const int k = std::max(1, std::min(window.width / lw, window.height / lh));
        r.width = k * lw;
        r.height = k * lh;
    } else if (static_cast<long long>(window.height) * lw >= static_cast<long long>(window.width) * lh) {
        r.height = window.width * lh / lw;
    } else {
        r.width = window.height * lw / lh;
    }
    r.x = window.x + (window.width - r.width) / 2;
    r.y = window.y + (window.height - r.height) / 2;
    return r;
}

bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.width - b.width) <= 2 &&
           std::abs(a.height - b.height) <= 2;
}

class Screen {
public:
    Screen(const test::Xvfb& x, const fs::path& dir) : x_(x), dir_(dir) {}

    // Runs a command on the server's display; its standard output.
    std::string x_command(const std::string& command) const {
        const fs::path out = dir_ / "x_command.txt";
        test::run_shell("DISPLAY=" + x_.display() + " " + command + " > " + test::shell_quote(out) +
                        " 2>/dev/null");
        return test::read_text(out);
    }

    std::string window_id() const {
        std::istringstream in(x_command("xdotool search --onlyvisible --name '^Quorlix$'"));
        std::string id;
        std::string last;
        while (in >> id) last = id;
        return last;
    }

    Rect geometry(const std::string& window) const {
        std::istringstream in(x_command("xdotool getwindowgeometry --shell " + window));
        Rect r;
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") r.x = value;
            if (key == "Y") r.y = value;
            if (key == "WIDTH") r.width = value;
            if (key == "HEIGHT") r.height = value;
        }
        return r;
    }

    test::RgbPicture picture() const {
        const fs::path ppm = dir_ / "screen.ppm";
        test::run_shell("xwdtopnm " + test::shell_quote(dir_ / "Xvfb_screen0") + " > " +
                        test::shell_quote(ppm) + " 2>/dev/null");
        return test::read_ppm(ppm);
    }

    // The smallest rectangle holding every pixel of the screen that is not black.
    Rect lit_area() const { return lit_area(picture()); }

    static Rect lit_area(const test::RgbPicture& screen) {
        int x0 = screen.width;
        int y0 = screen.height;
        int x1 = -1;
        int y1 = -1;
        for (int y = 0; y < screen.height; ++y) {
            const std::uint8_t* row = &screen.pixels[static_cast<std::size_t>(y) * screen.width * 3];
            for (int x = 0; x < screen.width; ++x) {
                if (row[x * 3] <= 8 && row[x * 3 + 1] <= 8 && row[x * 3 + 2] <= 8) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        if (x1 < 0) return {};
        return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }

private:
    const test::Xvfb& x_;
    fs::path dir_;
};

enum class Fit {
    aspect,      // the logical size's aspect, letterboxed
    stretch,     // the whole window
    widescreen,  // the game's height, as wide as the window's shape allows
};

struct Shape {
    int lw;  // the logical size, in any unit
    int lh;
    bool whole;  // scale 1: whole-pixel scaling
    Fit fit = Fit::aspect;
    bool hud = false;  // the vector HUD's text rows are checked too
};

// The widescreen look's canvas for a window, in game pixels: the window's
// shape at the game's height, with side margins of at most 120.
int wide_canvas(const Rect& window) {
    const long across = std::lround(200.0 * window.width / window.height);
    return 320 + 2 * static_cast<int>(std::clamp<long>((across - 320) / 2, 0, 120));
}

// The whole picture in the window, and within it the part that shows the
// game's 320x200 (the centre of a widescreen canvas).
struct Placement {
    Rect picture;
    Rect game;
};

Placement expected_placement(const Rect& window, const Shape& shape) {
    if (shape.fit == Fit::stretch) return {window, window};
    if (shape.fit == Fit::aspect) {
        const Rect r = expected_picture(window, shape.lw, shape.lh, shape.whole);
        return {r, r};
    }
    const int canvas = wide_canvas(window);
    const Rect r = expected_picture(window, canvas, 200, false);
    Rect game = r;
    game.x = r.x + (canvas - 320) / 2 * r.width / canvas;
    game.width = 320 * r.width / canvas;
    return {r, game};
}

// The vector HUD's labels "Score" and "Food" start at the game area's left
// edge on baselines 10 and 21 of 200 with letters 8 game pixels high, in
// white (235, 235, 235). In the first six game pixels of the area (where
// no value or bar reaches) the rows holding that white form two runs (gaps
// within a letter shorter than two game pixels bridged): the upper one
// below the area's top (not cut off) and ending above the lower one (the
// rows do not overlap); and the leftmost HUD white lies at the area's left
// edge. Empty when that holds, else what is wrong.
std::string hud_rows_problem(const test::RgbPicture& screen, const Rect& game) {
    const auto white = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return false;
        const std::uint8_t* p = &screen.pixels[(static_cast<std::size_t>(y) * screen.width + x) * 3];
        return p[0] == 235 && p[1] == 235 && p[2] == 235;
    };
    const int band = game.width * 6 / 320;
    const int rows = game.height * 30 / 200;
    const int bridge = game.height * 2 / 200;
    std::vector<std::pair<int, int>> runs;  // first and last row, from the area's top
    int leftmost = screen.width;
    for (int y = 0; y < rows; ++y) {
        bool lit = false;
        for (int x = 0; x < band; ++x) lit = lit || white(game.x + x, game.y + y);
        if (lit && (runs.empty() || y - runs.back().second > bridge)) runs.emplace_back(y, y);
        if (lit) runs.back().second = y;
        for (int x = game.x - game.width / 4; x < game.x + band; ++x) {
            if (white(x, game.y + y)) leftmost = std::min(leftmost, x);
        }
    }
    std::ostringstream out;
    if (runs.size() != 2) {
        out << runs.size() << " runs of HUD rows:";
        for (const auto& [first, last] : runs) out << " " << first << ".." << last;
        return out.str();
    }
    if (runs[0].first < 1) out << "the top HUD row touches the area's top; ";
    if (std::abs(leftmost - game.x) > std::max(2, game.width / 320)) {
        out << "the HUD starts at x " << leftmost << ", not at the area's left edge " << game.x;
    }
    return out.str();
}

// Resizes the window to each size and waits until the picture has the
// expected place, for a few seconds at most; failures name the last place seen.
void check_sizes(const Screen& screen, const std::string& window, const Shape& shape, const char* when,
                 const std::vector<std::pair<int, int>>& sizes) {
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(std::string(when) + " " + std::to_string(w) + "x" + std::to_string(h));
        screen.x_command("xdotool windowsize " + window + " " + std::to_string(w) + " " + std::to_string(h));
        Rect place;
        Placement want;
        Rect win;
        std::string hud;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            win = screen.geometry(window);
            want = expected_placement(win, shape);
            const test::RgbPicture picture = screen.picture();
            place = Screen::lit_area(picture);
            hud = shape.hud ? hud_rows_problem(picture, want.game) : std::string();
        } while ((!near(place, want.picture) || !hud.empty()) && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(win.width, w);
        EXPECT_EQ(win.height, h);
        EXPECT_TRUE(near(place, want.picture))
            << "picture at " << place << ", wanted " << want.picture << " in window " << win;
        EXPECT_EQ(hud, "") << "in the game area " << want.game;
    }
}

// Waits for the game's window to settle (start-up and a rebuild replace it):
// the same visible window for over a second.
std::string wait_for_window(const Screen& screen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::string seen;
    int same = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string id = screen.window_id();
        same = !id.empty() && id == seen ? same + 1 : 0;
        seen = id;
        if (same >= 5) return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return {};
}

// Waits until the game has said `line` on standard error.
bool wait_for_line(const fs::path& err, const std::string& line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        if (test::read_text(err).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

TEST(WindowShape, ThePictureFitsEveryWindowShapeInEachLookAndAfterAnAppliedChange) {
    if (!test::have_tool("Xvfb") || !test::have_tool("xwdtopnm") || !test::have_tool("xdotool")) {
        GTEST_SKIP() << "needs Xvfb, xwdtopnm and xdotool";
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Shape before;
        const char* keys;  // pressed in the pause menu: a change, then Apply; null for none
        Shape after;
        std::vector<std::pair<int, int>> sizes = {{500, 900}, {1800, 500}, {900, 700}};
    };
    // A wide, short window first, then again after other shapes.
    const std::vector<std::pair<int, int>> kWideShortAgain = {
        {1800, 500}, {500, 900}, {1800, 500}, {900, 700}};
    // Pause, Options, Video; the upscaler one step; back out and Apply.
    const char* const kUpscalerLeft =
        "Escape Down Down Down Return Down Down Return Left Escape Escape Return";
    const char* const kUpscalerRight =
        "Escape Down Down Down Return Down Down Return Right Escape Escape Return";
    const Case cases[] = {
        {"classic", {"--aspect", "keep"}, {320, 200, true}, nullptr, {}},
        {"enhanced 4:3 to the mixed look",
         {"--enhanced", "--hd-profile", "retro", "--render-scale", "2", "--aspect", "4:3"},
         {4, 3, false},
         kUpscalerLeft,
         {320, 240, true}},
        {"mixed look 4:3 to enhanced",
         {"--enhanced", "--hd-profile", "native", "--render-scale", "2", "--aspect", "4:3"},
         {320, 240, true},
         kUpscalerRight,
         {4, 3, false}},
        {"enhanced stretch",
         {"--enhanced", "--hd-profile", "retro", "--render-scale", "2", "--aspect", "stretch"},
         {0, 0, false, Fit::stretch, true},
         nullptr,
         {},
         kWideShortAgain},
        {"enhanced widescreen",
         {"--enhanced", "--hd-profile", "retro", "--render-scale", "2", "--aspect", "widescreen"},
         {0, 0, false, Fit::widescreen, true},
         nullptr,
         {},
         kWideShortAgain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home;
        const test::Xvfb x(home.path(), "1900x1000x24");
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        const Screen screen(x, home.path());
        std::vector<std::string> args = {"--game-dir",
                                         kGame,
                                         "--play",
                                         "--level",
                                         "1",
                                         "--god",
                                         "--start-screen",
                                         "3",
                                         "--window",
                                         "640x480",
                                         "--display-mode",
                                         "cpu",
                                         "--music-device",
                                         "none",
                                         "--sfx-backend",
                                         "none",
                                         "--transitions",
                                         "classic"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        fs::create_directories(home / "game");
        const pid_t game = test::spawn_quorlix(args, home / "game", x.game_env());
        ASSERT_GT(game, 0);
        const bool playing = wait_for_line(home / "game" / "stderr.txt", "game: level 1");
        const std::string window = playing ? wait_for_window(screen) : std::string();
        if (!window.empty()) {
            // At the screen's corner, so that the widest and the tallest shapes stay on the screen.
            screen.x_command("xdotool windowmove " + window + " 0 0");
            check_sizes(screen, window, c.before, "before", c.sizes);
            if (c.keys != nullptr) {
                screen.x_command("xdotool windowfocus " + window);
                screen.x_command(std::string("xdotool key --delay 150 ") + c.keys);
                EXPECT_TRUE(wait_for_line(home / "game" / "stderr.txt", "display: rebuilt in place"));
                const std::string rebuilt = wait_for_window(screen);
                EXPECT_FALSE(rebuilt.empty()) << "the applied change makes a new window";
                if (!rebuilt.empty()) check_sizes(screen, rebuilt, c.after, "after", c.sizes);
            }
        }
        kill(game, SIGTERM);
        const test::RunResult r = test::finish_quorlix(game, home / "game");
        EXPECT_FALSE(window.empty()) << "no window; the game said:\n" << r.err;
    }
}

}  // namespace
}  // namespace quorlix
