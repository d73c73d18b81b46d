#include "presentation/render/smooth_present.h"

#include <gtest/gtest.h>

#include "presentation/base/game_options.h"

namespace quorlix::presentation {
namespace {

TEST(SmoothPresent, SessionStartCopiesTheOptions) {
    struct Case {
        int subframes;
        bool vsync_off;
        int kept;
    };
    for (const Case c :
         {Case{0, false, 0}, Case{7, true, 7}, Case{12, false, 12}, Case{13, true, 0}, Case{-1, false, 0}}) {
        GameOptions options;
        options.smooth_subframes = c.subframes;
        options.smooth_vsync_off = c.vsync_off;
        smooth_present_config() = {5, !c.vsync_off};
        start_smooth_present(options);
        EXPECT_EQ(smooth_present_config().subframes, c.kept) << c.subframes;
        EXPECT_EQ(smooth_present_config().vsync_off, c.vsync_off);
    }
    smooth_present_config() = {};
}

}  // namespace
}  // namespace quorlix::presentation
