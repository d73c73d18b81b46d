// The geometry of menus over the game picture: the widescreen margin, the
// title's logical size and the rectangle the vector menu is laid out in.
#include "presentation/ui/menu_frame_fit.h"

#include <gtest/gtest.h>

#include "presentation/render/ws_rules.h"
#include "tests/support/scoped_env.h"

namespace quorlix::presentation {
namespace {

TEST(WsMargin, FromTheOutputShapeOrForced) {
    const quorlix::test::ScopedEnv no_debug("QUORLIX_WS_DEBUG", std::nullopt);
    struct Case {
        int w;
        int h;
        const char* forced;
        int margin;
    };
    const Case cases[] = {
        {1920, 1080, nullptr, 18},  {2560, 1080, nullptr, 77}, {3440, 1440, nullptr, 79},
        {1680, 1050, nullptr, 0},   {1000, 1000, nullptr, 0},  {1920, 1080, "40", 40},
        {1920, 1080, " 40 \t", 40}, {1920, 1080, "200", 120},  {1920, 1080, "-5", 0},
        {1920, 1080, "4x", 18},     {1920, 1080, "", 18},      {640, 0, nullptr, 0},  // minimised: no margin
        {0, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(boss_ws_margin(c.w, c.h, c.forced), c.margin)
            << c.w << "x" << c.h << " forced " << (c.forced != nullptr ? c.forced : "none");
    }
}

TEST(TitleGeometry, MarginOnlyForWidescreenAtHdScales) {
    const quorlix::test::ScopedEnv no_debug("QUORLIX_WS_DEBUG", std::nullopt);
    EXPECT_EQ(title_ws_margin("widescreen", 3, 1920, 1080, nullptr), 18);
    EXPECT_EQ(title_ws_margin("widescreen", 1, 1920, 1080, nullptr), 0);
    EXPECT_EQ(title_ws_margin("keep", 3, 1920, 1080, nullptr), 0);
}

TEST(TitleGeometry, LogicalSizeByMarginThenAspect) {
    EXPECT_EQ(title_logical_size(3, 54, "widescreen"), (LogicalDims{1068, 600}));
    EXPECT_EQ(title_logical_size(3, 0, "widescreen"), (LogicalDims{960, 600}));
    EXPECT_EQ(title_logical_size(3, 0, "4:3"), (LogicalDims{960, 720}));
    EXPECT_EQ(title_logical_size(2, 0, "stretch"), (LogicalDims{0, 0}));
    EXPECT_EQ(title_logical_size(1, 0, "keep"), (LogicalDims{320, 200}));
}

TEST(TitleGeometry, MenuFrameFitsTheLogicalShapeAndSkipsTheMargins) {
    struct Case {
        int out_w;
        int out_h;
        LogicalDims logical;
        int margin_px;
        int scale;
        MenuFrame frame;
    };
    const Case cases[] = {
        // Widescreen at scale 3 on 1920x1080: margin 18 game pixels, M = 54.
        {1920, 1080, {1068, 600}, 54, 3, {97, 1, 1725, 1078}},
        // No logical size ("stretch"), or a degenerate one: the whole output.
        {1920, 1080, {0, 0}, 0, 2, {0, 0, 1920, 1080}},
        {1920, 1080, {640, 0}, 0, 2, {0, 0, 1920, 1080}},
        // Height-limited 4:3 and width-limited 16:10 in a square.
        {1920, 1080, {960, 720}, 0, 3, {240, 0, 1440, 1080}},
        {1000, 1000, {640, 400}, 0, 2, {0, 187, 1000, 625}},
        // An exact fit.
        {640, 400, {640, 400}, 0, 2, {0, 0, 640, 400}},
    };
    for (const Case& c : cases) {
        const MenuFrame f = fit_menu_frame(c.out_w, c.out_h, c.logical, c.margin_px, c.scale);
        EXPECT_EQ(f.x, c.frame.x) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(f.y, c.frame.y) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(f.width, c.frame.width) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(f.height, c.frame.height) << c.out_w << "x" << c.out_h;
    }
}

}  // namespace
}  // namespace quorlix::presentation
