// The screens' developer dumps write through the session's dump numbering:
// one that cannot be written is said once and marks the session's failure,
// which ends its run with status 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "presentation/screens/level_ending.h"
#include "presentation/screens/transition_state.h"
#include "presentation/screens/trunk_descent.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

// Counts overlapping matches too, because each search starts one character after the last hit:
// "aa" is found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(ScreenDumps, ADumpIntoAMissingFolderIsSaidOnceAndFailsTheSession) {
    const test::TempDir home;
    // Named but never created, so each write into it fails. The last check shows that dumping does
    // not create the folder either.
    const std::string gone = (home.path() / "gone").string();
    const std::vector<std::uint8_t> pixels(std::size_t{320} * 200 * 4, 90);
    using Dump = std::function<void(DumpNumbers&)>;
    // number points at the counter a dump uses, so one loop can check all three. first is the path
    // its first message must name.
    struct Case {
        const char* name;
        Dump dump;
        int DumpNumbers::*number;
        std::string first;
    };
    const Case cases[] = {
        {"transition",
         [&](DumpNumbers& d) {
             dump_frame(gone, "trans", 1, d, &DumpNumbers::transition, pixels.data(), 320, 200);
         },
         &DumpNumbers::transition, gone + "/trans_k1_0000.bmp"},
        {"level fade", [&](DumpNumbers& d) { dump_level_fade(gone, d, pixels.data(), 320, 200); },
         &DumpNumbers::level_fade, gone + "/levelfade_0000.png"},
        {"descent", [&](DumpNumbers& d) { dump_descent_frame(gone, d, pixels.data(), 320); },
         &DumpNumbers::descent, gone + "/descent_0000.png"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, because the failure is remembered here and would carry over to the
        // next dump.
        DumpNumbers dumps;
        testing::internal::CaptureStderr();
        c.dump(dumps);
        c.dump(dumps);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(count_of(said, "dump: could not write "), 1U) << c.name << "\n" << said;
        // Two dumps give one message, and it names file 0000, so the first failure speaks and the
        // second stays silent.
        EXPECT_EQ(count_of(said, "dump: could not write " + c.first + ": "), 1U) << c.name << "\n" << said;
        EXPECT_TRUE(dumps.any_failed()) << c.name;
        // A failed dump still uses up its number, so two attempts leave the counter at 2.
        EXPECT_EQ(dumps.*c.number, 2) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(gone));
}

}  // namespace
}  // namespace quorlix::presentation
