/*
 * Pictures are written to a temporary folder through the save, encode, capture and steady-dump
 * calls, then checked by their raw bytes or by decoding them with other code. The file name's
 * ending picks the format: a PNG keeps only colour, while any other name gives a BMP that keeps
 * alpha as well. The failure tests check that the result is false, that the folder stays empty and
 * which reason comes back. Each of those tests uses a TempDir of its own, so an emptiness check
 * sees only what that test wrote.
 */
#include "presentation/render/image_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/presentation/render/sdl_rig.h"
#include "tests/support/device_node.h"
#include "tests/support/external_tool.h"
#include "tests/support/png_io.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test_render::random_frame;

// Binary mode and stream buffer iterators keep each byte as stored, including whitespace and line
// ends. A file that cannot be opened gives an empty vector, so callers assert the size before they
// index.
std::vector<std::uint8_t> file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing file gives an empty string, which the index test then sees as zero lines.
std::string file_text(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The frame with alpha varied, to show that the PNG keeps colour only.
FrameBuffer translucent_frame() {
    FrameBuffer f = random_frame(37, 23, 41);
    // Alpha is the fourth byte of each pixel, hence the start at 3. The values wrap at 256: i = 3
    // gives 21, i = 7 gives 49, and i = 39 gives 273, stored as 17.
    for (std::size_t i = 3; i < f.pixels.size(); i += 4) f.pixels[i] = static_cast<std::uint8_t>(i * 7);
    return f;
}

// The dot belongs to the ending, so a bare "png" is refused. "png", "a.b" and the empty name are
// shorter than the four characters compared, and ".png" is exactly that long.
TEST(ImageDump, PngOnlyForNamesEndingInPngInAnyCase) {
    EXPECT_TRUE(png_path("shot.png"));
    EXPECT_TRUE(png_path("shot.PNG"));
    EXPECT_TRUE(png_path("dir/shot.Png"));
    EXPECT_TRUE(png_path(".png"));
    EXPECT_FALSE(png_path("shot.png.bmp"));
    EXPECT_FALSE(png_path("png"));
    EXPECT_FALSE(png_path("a.b"));
    EXPECT_FALSE(png_path("shot.pngx"));
    EXPECT_FALSE(png_path(""));
}

TEST(ImageDump, PngIsEightBitRgbThatNetpbmReadsBack) {
    const TempDir dir;
    const FrameBuffer frame = translucent_frame();
    const fs::path file = dir / "shot.PNG";
    ASSERT_TRUE(save_rgba_image(frame.pixels.data(), frame.width, frame.height, file.string()));
    const std::vector<std::uint8_t> bytes = file_bytes(file);
    // A PNG starts with 8 signature bytes, then the header chunk's length and type (4 + 4) and the
    // width and height (4 + 4). That puts the bit depth at offset 24 and the colour type at 25.
    ASSERT_GT(bytes.size(), 26U);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 2) << "colour type: RGB, no alpha";
    // Skipping leaves the test here, after the header checks, so those still run on a machine
    // without netpbm.
    if (!test::have_tool("pngtopam")) GTEST_SKIP() << "netpbm is not installed";
    const fs::path pam = dir / "shot.ppm";
    ASSERT_EQ(test::run_shell("pngtopam " + test::shell_quote(file) + " > " + test::shell_quote(pam)), 0);
    const std::vector<std::uint8_t> got = file_bytes(pam);
    const std::string header = "P6\n37 23\n255\n";
    ASSERT_GE(got.size(), header.size());
    ASSERT_EQ(std::string(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(header.size())), header);
    // The expected bytes are the frame with every fourth one dropped: 37 * 23 * 3 = 2553 of them.
    // Comparing whole vectors also catches missing or extra bytes at the end.
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
        rgb.insert(rgb.end(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                   frame.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    EXPECT_EQ(std::vector<std::uint8_t>(got.begin() + static_cast<std::ptrdiff_t>(header.size()), got.end()),
              rgb);
}

// Decoded again by another library (stb_image, whose inflate is its own), every
// picture comes back pixel for pixel: rows padded past the picture, several
// output chunks of zlib (random bytes barely compress), one row, one column.
TEST(ImageDump, EncodedPngsDecodeToTheRowsGiven) {
    const TempDir dir;
    struct Case {
        int width;
        int height;
        // Bytes from the start of one row to the next, at least 3 * width. The 3 by 2 case uses 9
        // bytes of each 16-byte row and leaves 7 as padding.
        int stride;
        bool random;
    };
    const Case cases[] = {{1, 1, 3, true},        {3, 2, 16, true},        {37, 23, 111, true},
                          {400, 300, 1200, true}, {640, 400, 1921, false}, {1, 50, 7, true},
                          {90, 1, 270, false}};
    // Kept outside the loop, so each case continues the sequence, while the fixed start makes
    // every run use the same bytes.
    std::uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " stride " << c.stride);
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(c.stride) *
                                       static_cast<std::size_t>(c.height));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition. The top byte is the one used
            // below, since the low bits of such a generator repeat after short periods.
            seed = seed * 1664525U + 1013904223U;
            const std::size_t x = i % static_cast<std::size_t>(c.stride);
            const std::size_t y = i / static_cast<std::size_t>(c.stride);
            // The plain pattern makes flat blocks of 30 bytes (10 pixels) by 7 rows: x = 60, y = 7
            // gives (2 + 1) * 40 = 120. Padding is filled too, so padding bytes that leaked into
            // the picture would show up as wrong pixels.
            rows[i] = c.random ? static_cast<std::uint8_t>(seed >> 24)
                               : static_cast<std::uint8_t>((x / 30 + y / 7) * 40);
        }
        const std::vector<std::uint8_t> png = encode_png_rgb(rows.data(), c.width, c.height, c.stride);
        ASSERT_FALSE(png.empty());
        const fs::path file = dir / "rows.png";
        {
            // The end of this block closes the stream, so the whole file is on disk before
            // read_png opens it. Each case overwrites the file of the one before.
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        }
        const std::optional<test::RgbaImage> back = test::read_png(file);
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(back->width, c.width);
        ASSERT_EQ(back->height, c.height);
        bool same = true;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The source steps by stride with 3 bytes a pixel, the decoded picture is packed
                // with 4. For x = 2, y = 1 in the 3 by 2 case, in is 16 + 6 = 22 and got is (3 +
                // 2) * 4 = 20.
                const std::size_t in = static_cast<std::size_t>(y) * static_cast<std::size_t>(c.stride) +
                                       static_cast<std::size_t>(x) * 3U;
                const std::size_t got = (static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                                         static_cast<std::size_t>(x)) *
                                        4U;
                // Collected in one flag, so a bad picture gives one failure instead of one for
                // each pixel. Alpha must read 255 because the file holds none.
                same = same && back->pixels[got] == rows[in] && back->pixels[got + 1] == rows[in + 1] &&
                       back->pixels[got + 2] == rows[in + 2] && back->pixels[got + 3] == 255;
            }
        }
        EXPECT_TRUE(same);
    }
    // A valid pixel, so that each call below has exactly one bad argument.
    const std::uint8_t pixel[3] = {1, 2, 3};
    EXPECT_TRUE(encode_png_rgb(nullptr, 1, 1, 3).empty());
    EXPECT_TRUE(encode_png_rgb(pixel, 0, 1, 3).empty());
    EXPECT_TRUE(encode_png_rgb(pixel, 1, 0, 3).empty());
    EXPECT_TRUE(encode_png_rgb(pixel, 1, 1, 2).empty()) << "rows shorter than the picture";
}

TEST(ImageDump, OtherNamesGiveABmpInTheSurfacesOwnFormat) {
    const TempDir dir;
    const FrameBuffer frame = translucent_frame();
    // The last two names show that a .png in the middle does not count and that a name without an
    // ending is accepted.
    for (const char* name : {"shot.bmp", "shot.png.bmp", "abc"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        ASSERT_TRUE(save_rgba_image(frame.pixels.data(), frame.width, frame.height, file.string()));
        const std::vector<std::uint8_t> bytes = file_bytes(file);
        ASSERT_GT(bytes.size(), 2U);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        SDL_Surface* loaded = SDL_LoadBMP(file.string().c_str());
        ASSERT_NE(loaded, nullptr) << SDL_GetError();
        // The loaded BMP may order its channels differently. ABGR8888 is R, G, B, A in memory on a
        // little-endian machine, the order of the frame's bytes.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
        ASSERT_NE(rgba, nullptr);
        EXPECT_EQ(rgba->w, 37);
        EXPECT_EQ(rgba->h, 23);
        bool same = true;
        for (int y = 0; y < 23; ++y) {
            // Compared row by row because the surface's pitch may be larger than the 37 * 4 = 148
            // bytes of a row. The fourth byte is included, so alpha is checked as well.
            same = same && std::memcmp(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                                       &frame.pixels[static_cast<std::size_t>(y) * 37 * 4], 37 * 4) == 0;
        }
        EXPECT_TRUE(same) << "the alpha channel is kept in a BMP";
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(loaded);
    }
}

TEST(ImageDump, FailedWritesAreFailuresAndLeaveNothingBehind) {
    const TempDir dir;
    const FrameBuffer frame = random_frame(64, 64, 2);
    const std::uint8_t* px = frame.pixels.data();
    EXPECT_FALSE(save_rgba_image(px, 64, 64, (dir / "missing" / "shot.png").string()));
    EXPECT_FALSE(save_rgba_image(px, 64, 64, (dir / "missing" / "shot.bmp").string()));
    // Also shows that saving does not create the missing folder.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_FALSE(save_surface_image(nullptr, (dir / "shot.png").string()));
    EXPECT_FALSE(save_rgba_image(nullptr, 64, 64, (dir / "shot.png").string()));
    EXPECT_FALSE(save_rgba_image(px, 0, 64, (dir / "shot.png").string()));
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // Each failure carries its own reason back, whatever failed before it.
    EXPECT_EQ(save_rgba_image(nullptr, 64, 64, (dir / "shot.png").string()).error, "no picture");
    EXPECT_FALSE(save_rgba_image(px, 64, 64, (dir / "missing" / "shot.png").string()).error.empty());
    // This save succeeds and leaves a file, so it has to stay after the emptiness checks. The
    // empty error shows that the failure just before it did not linger.
    EXPECT_EQ(save_rgba_image(px, 64, 64, (dir / "shot.png").string()).error, "");
    EXPECT_EQ(encode_rgba_png(px, 0, 64).error, "no picture");
}

TEST(ImageDump, AFullDiskIsAFailure) {
    // Names ending in .png and in anything else, both reaching the full device.
    const TempDir dir;
    const fs::path full = test::device_node(dir.path(), test::Device::full);
    if (full.empty()) GTEST_SKIP() << "no full device here";
    // The links give one device both kinds of name, so the PNG and the BMP writer each meet the
    // failing write.
    fs::create_symlink(full, dir / "full.png");
    fs::create_symlink(full, dir / "full.bmp");
    const FrameBuffer frame = random_frame(64, 64, 2);
    EXPECT_FALSE(save_rgba_image(frame.pixels.data(), 64, 64, (dir / "full.png").string()));
    EXPECT_FALSE(save_rgba_image(frame.pixels.data(), 64, 64, (dir / "full.bmp").string()));
    // symlink_status does not follow links, so this looks at the node itself: a failed save must
    // not have removed or replaced it.
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full)));
}

TEST(ImageDump, LongFolderNamesAreUsedWhole) {
    const TempDir dir;
    // Each pass adds a separator and 60 characters, so single names stay short while the whole
    // path reaches 700. A path cut off on the way would fail to save or leave nothing at the full
    // name.
    fs::path folder = dir.path();
    while (folder.string().size() < 700) folder /= std::string(60, 'd');
    fs::create_directories(folder);
    const FrameBuffer frame = random_frame(8, 8, 1);
    const fs::path file = folder / "shot.png";
    ASSERT_TRUE(save_rgba_image(frame.pixels.data(), 8, 8, file.string()));
    EXPECT_TRUE(fs::exists(file));
}

TEST(ImageDump, CaptureTakesTheWholeOutputAndKeepsTheLogicalSize) {
    test_render::SdlRig rig(640, 400);
    REQUIRE_RIG(rig);
    // Half the real output in each direction, so the texture drawn below fills 640 by 400 with
    // every pixel doubled. A capture of only the logical area would have the wrong size.
    SDL_RenderSetLogicalSize(rig.renderer(), 320, 200);
    const FrameBuffer frame = random_frame(320, 200, 31);
    SDL_Texture* texture =
        SDL_CreateTexture(rig.renderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    SDL_UpdateTexture(texture, nullptr, frame.pixels.data(), 1280);
    SDL_RenderCopy(rig.renderer(), texture, nullptr, nullptr);
    const TempDir dir;
    const fs::path file = dir / "out.png";
    ASSERT_TRUE(capture_renderer_output(rig.renderer(), file.string()));
    int lw = 0;
    int lh = 0;
    // Read after the capture, which must leave the renderer's logical size as it found it.
    SDL_RenderGetLogicalSize(rig.renderer(), &lw, &lh);
    EXPECT_EQ(lw, 320);
    EXPECT_EQ(lh, 200);
    const std::optional<test::RgbaImage> png = test::read_png(file);
    ASSERT_TRUE(png.has_value());
    const FrameBuffer expected = test_render::scaled_by(frame, 2);
    EXPECT_EQ(test_render::first_difference(FrameBuffer{png->width, png->height, png->pixels}, expected), "");
    EXPECT_FALSE(capture_renderer_output(rig.renderer(), (dir / "no" / "out.png").string()));
    EXPECT_FALSE(capture_renderer_output(nullptr, file.string()));
    SDL_DestroyTexture(texture);
}

TEST(ImageDump, SteadyDumpsAreNumberedWithAnIndexLine) {
    const TempDir dir;
    const OptionalText dump = dir.path().string();
    const FrameBuffer frame = random_frame(16, 10, 6);
    // Starting at 5 shows that the numbers come from this counter: three dumps take 5, 6 and 7 and
    // leave next at 8.
    DumpCount number{5};
    for (int i = 0; i < 3; ++i) maybe_dump_steady(dump, number, frame.pixels.data(), 16, 10);
    std::istringstream index(file_text(dir / "frames.txt"));
    std::string name;
    unsigned long long counter = 0;
    int first = -1;
    int lines = 0;
    while (index >> name >> counter) {
        ASSERT_EQ(name.size(), std::string("steady_fb_0000.bmp").size()) << name;
        ASSERT_EQ(name.rfind("steady_fb_", 0), 0U) << name;
        // The prefix is 10 characters long and the number takes the next four, so
        // "steady_fb_0005.bmp" gives 5. The length and prefix checks above make this cut valid.
        const int n = std::stoi(name.substr(10, 4));
        if (first < 0) first = n;
        EXPECT_EQ(n, first + lines);
        EXPECT_TRUE(fs::exists(dir / name)) << name;
        ++lines;
    }
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(number.next, 8);
}

// A folder that is not there writes nothing and says so once, not every frame.
TEST(ImageDump, SteadyDumpIntoAMissingFolderWritesNothingAndSaysSoOnce) {
    const TempDir dir;
    const OptionalText dump = (dir / "gone").string();
    const FrameBuffer frame = random_frame(16, 10, 6);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    DumpCount number;
    for (int i = 0; i < 3; ++i) maybe_dump_steady(dump, number, frame.pixels.data(), 16, 10);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Exact equality proves the single report: three failed calls, one line, naming the first
    // file.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dump: could not write " +
                                                          (dir / "gone" / "steady_fb_0000.bmp").string() +
                                                          ": No such file or directory\n");
    EXPECT_TRUE(fs::is_empty(dir.path()));
    // Without a folder name, dumping is off and the call writes nothing.
    maybe_dump_steady(std::nullopt, number, frame.pixels.data(), 16, 10);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace quorlix::presentation
