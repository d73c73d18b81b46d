// A real X11 window: an Xvfb server of the test's own shows the game window,
// and what the presenter put there is read back twice, from the renderer and
// from the X server's own framebuffer file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro and Clang through __has_feature, so both are
// asked.
#define QUORLIX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own, because a preprocessor without __has_feature could
// not parse it in the same condition.
#define QUORLIX_LEAK_CHECKED 1
#endif
#endif
#ifdef QUORLIX_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include "presentation/render/frame_presenter.h"
#include "presentation/render/window.h"
#include "tests/presentation/render/presenter_fakes.h"
#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/device_node.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test_render::first_difference;
using test_render::random_frame;
using test_render::read_output;
using test_render::scaled_by;

// The 320x200 picture fits this screen four times: 1280 fills the width exactly and 800 lines fit
// into 1024. Five times would need 1600 pixels across.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

// An Xvfb on a display it picks itself (-displayfd), writing its screen to a
// file in `fbdir`; stopped when the object goes.
class Xvfb {
public:
    // Starts the server and waits for its display number. It reports no error: after any failure
    // display() stays empty, and the test skips itself.
    explicit Xvfb(const fs::path& fbdir) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            // The server's own messages go to the null device, so they do not mix with the test
            // output.
            const int null = test::open_system_null(O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            // The write end of the pipe stays open across the exec, so its number is still valid
            // in the server and can be passed as text.
            const std::string fd = std::to_string(fds[1]);
            const std::string screen =
                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-fbdir",
                   fbdir.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            // This is reached only when the exec fails. _exit leaves at once, without running the
            // exit handlers or flushing the buffers copied from the test process.
            _exit(127);
        }
        // The parent must give up its copy of the write end. Otherwise a server that dies would
        // never cause an end of file, and the loop below would wait for its full timeout.
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its display number once it is ready.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // Waits up to ten seconds for each byte. A newline, an end of file, an error or a timeout
        // ends the loop, and digits such as 99 become the display name :99.
        while (poll(&p, 1, 10000) == 1) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        // The check matters because kill with -1 would signal every process the user may signal.
        // The wait then collects the child, so no zombie stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would stop and wait for the same process a second time.
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The X11 libraries SDL loads (and D-Bus, for input methods) keep memory
// until the process ends, some of it in libraries unloaded again by then; the
// leak check ignores what is allocated while this lives.
class SystemLibraryLeaksIgnored {
public:
#ifdef QUORLIX_LEAK_CHECKED
    // In a build without the leak check the class is empty, which is why the test marks its object
    // as possibly unused.
    SystemLibraryLeaksIgnored() {
        __lsan_disable();
    }
    ~SystemLibraryLeaksIgnored() {
        __lsan_enable();
    }
#endif
};

// Reads four bytes, most significant first, without a bounds check, so the caller must know that
// at + 3 lies inside the data. The casts keep the shift by 24 out of the sign bit of an int.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// The X server's screen as RGBA, from its XWD framebuffer file (24-bit
// TrueColor in 32-bit pixels).
std::optional<FrameBuffer> read_xwd_screen(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The highest header field read below ends at byte 79, so this check covers them all. A
    // missing file gives no bytes and ends here as well.
    if (b.size() < 100) return std::nullopt;
    const std::uint32_t header = be32(b, 0);
    const std::uint32_t width = be32(b, 16);
    const std::uint32_t height = be32(b, 20);
    const std::uint32_t byte_order = be32(b, 28);
    const std::uint32_t bits = be32(b, 44);
    const std::uint32_t line = be32(b, 48);
    const std::uint32_t red = be32(b, 56);
    const std::uint32_t green = be32(b, 60);
    const std::uint32_t blue = be32(b, 64);
    const std::uint32_t colours = be32(b, 76);
    // The pixels follow the header and a colour table of 12 bytes per entry. With a header of 160
    // bytes and 256 colours, they start at 160 + 3072 = 3232.
    const std::size_t start = header + static_cast<std::size_t>(colours) * 12;
    // Other layouts are refused, since the loop below relies on 32-bit pixels with red, green and
    // blue in these places. The size check keeps each row inside the data.
    if (bits != 32 || red != 0xff0000 || green != 0xff00 || blue != 0xff ||
        b.size() < start + static_cast<std::size_t>(line) * height) {
        return std::nullopt;
    }
    FrameBuffer screen = make_frame(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are found by the file's own line length, which may be larger than width * 4.
            const std::uint8_t* p = &b[start + y * line + x * 4];
            // The header is read most significant byte first in any case; the byte order field,
            // where 0 means least significant first, applies only to the pixels.
            const std::uint32_t v = byte_order == 0
                                        ? (p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24))
                                        : be32(b, start + y * line + x * 4);
            std::uint8_t* out = &screen.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            // A value of 0x00123456 gives red 0x12, green 0x34 and blue 0x56. The top byte carries
            // no colour, so alpha is set to 255.
            out[0] = static_cast<std::uint8_t>(v >> 16);
            out[1] = static_cast<std::uint8_t>(v >> 8);
            out[2] = static_cast<std::uint8_t>(v);
            out[3] = 255;
        }
    }
    return screen;
}

// Copies a w by h part row by row. If the part does not lie wholly inside the frame, the result is
// a 0x0 frame and not a partial copy. At x0 = 0 a 1280 wide part fits a 1280 wide screen, while at
// x0 = 1 it does not.
FrameBuffer crop(const FrameBuffer& f, int x0, int y0, int w, int h) {
    FrameBuffer out = make_frame(w, h);
    for (int y = 0; y < h; ++y) {
        if (y0 + y < 0 || y0 + y >= f.height || x0 < 0 || x0 + w > f.width) return make_frame(0, 0);
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * w * 4],
                    &f.pixels[(static_cast<std::size_t>(y0 + y) * f.width + x0) * 4],
                    static_cast<std::size_t>(w) * 4);
    }
    return out;
}

TEST(RealWindow, ClassicFrameShowsScaledInAnX11Window) {
    [[maybe_unused]] const SystemLibraryLeaksIgnored x11_libraries;
    // Objects go in reverse order: the server, declared later, stops before the directory it
    // writes to goes, and the leak guard above is the last to go.
    const test::TempDir fbdir;
    const Xvfb server(fbdir.path());
    if (server.display().empty())
        GTEST_SKIP() << "no X server could be started (Xvfb missing or refused to run)";
    const ScopedEnv display("DISPLAY", server.display());
    const ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    // SDL may still be running on another driver from an earlier test. It has to stop so that the
    // next start reads the new environment.
    test_render::stop_video();
    testing::internal::CaptureStdout();
    const bool started = init_sdl_video(0);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started) << SDL_GetError();
    EXPECT_EQ(said, "video: driver x11\n");
    {
        WindowSpec spec;
        spec.software = true;
        const ScaledWindow made = create_scaled_window(spec);
        ASSERT_NE(made.renderer, nullptr) << SDL_GetError();
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(made.window, &w, &h);
        EXPECT_EQ(w, 1280);  // four times the picture fits the 1280x1024 screen
        EXPECT_EQ(h, 800);

        const std::string profile = "native";
        {
            // The surface and presenter live in this inner block, so they are gone before the
            // renderer and window they use are destroyed.
            RenderServices services;
            LevelSurface surface(services, made.window, made.renderer, false, 1, "", profile, {320, 200},
                                 presentation::read_dev_switches());
            LevelRenderAssets assets;
            core::SystemsState state;
            const std::vector<formats::Sprite> no_glyphs;
            test_render::FakeWideLink no_widescreen;
            test_render::FakeDecor no_decor;
            enhance::HdAssetCache cache;
            std::string no_shot;
            FramePresenter presenter(surface, no_widescreen, no_decor, cache, no_shot);
            // The presenter gets a copy to work on, and the expected picture is made from the
            // untouched original.
            const FrameBuffer original = random_frame(320, 200, 2024, 2);
            FrameBuffer frame = original;
            presenter.present({state, assets, no_glyphs}, frame, true, true);
            const FrameBuffer expected = scaled_by(original, 4);
            // The first comparison reads the renderer's output, which shows that scaling and
            // colours are right before the X server comes into play.
            EXPECT_EQ(first_difference(read_output(made.renderer), expected), "");

            // The server handles drawing requests in its own process, so it gets a moment to bring
            // its framebuffer file up to date.
            SDL_Delay(50);
            int x = 0;
            int y = 0;
            SDL_GetWindowPosition(made.window, &x, &y);
            const std::optional<FrameBuffer> screen = read_xwd_screen(fbdir / "Xvfb_screen0");
            ASSERT_TRUE(screen.has_value()) << "the framebuffer file is not 24-bit TrueColor XWD";
            // The file holds the whole 1280x1024 screen, so the window's part is cut out at the
            // position SDL reports. A wrong position would show up as a difference.
            EXPECT_EQ(first_difference(crop(*screen, x, y, 1280, 800), expected), "")
                << "window at " << x << "," << y;
        }
        SDL_DestroyRenderer(made.renderer);
        SDL_DestroyWindow(made.window);
    }
    // Video stops while the server still runs, so SDL can close its X11 connection in the normal
    // way.
    test_render::stop_video();
}

}  // namespace
}  // namespace quorlix::presentation
