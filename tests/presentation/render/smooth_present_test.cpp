/*
 * Checks the two ways in which settings reach a SmoothPresentConfig: copied from GameOptions when
 * a session starts, and applied as one key and value at a time to the live record. Both take 12
 * subframes and refuse 13, but they treat a bad count differently: the session start falls back to
 * 0, while a live change keeps the count in use.
 */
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
        // Both fields start out different from the expected result, so a field that was not copied
        // fails the test.
        SmoothPresentConfig config{5, !c.vsync_off};
        start_smooth_present(config, options);
        EXPECT_EQ(config.subframes, c.kept) << c.subframes;
        EXPECT_EQ(config.vsync_off, c.vsync_off);
    }
}

TEST(SmoothPresent, SavedSettingsChangeTheLiveRecord) {
    struct Case {
        const char* key;
        const char* value;
        SmoothPresentConfig after;  // from {7, false}
    };
    for (const Case c :
         {Case{"smooth_subframes", "12", {12, false}}, Case{"smooth_subframes", "0", {0, false}},
          Case{"smooth_subframes", "13", {7, false}}, Case{"smooth_subframes", "x", {7, false}},
          Case{"smooth_vsync", "off", {7, true}}, Case{"smooth_vsync", "on", {7, false}},
          Case{"music_volume", "3", {7, false}}}) {
        SmoothPresentConfig config{7, false};
        apply_smooth_setting(config, c.key, c.value);
        EXPECT_EQ(config.subframes, c.after.subframes) << c.key << "=" << c.value;
        EXPECT_EQ(config.vsync_off, c.after.vsync_off) << c.key << "=" << c.value;
    }
    // Starts from true because the rows above start from false and cannot show the flag being
    // cleared.
    SmoothPresentConfig off{0, true};
    apply_smooth_setting(off, "smooth_vsync", "auto");
    EXPECT_FALSE(off.vsync_off);
}

}  // namespace
}  // namespace quorlix::presentation
