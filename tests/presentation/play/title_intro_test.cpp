// The intro's pictures and the fire-wait picture through the title's own
// present callback, with key taps pushed into SDL's queue between frames as
// a player's short presses arrive: each tap lands in one event read and has
// ended before the frame's look at the fire keys.
#include <gtest/gtest.h>

#include <functional>

#include "presentation/play/title_menu.h"
#include "tests/presentation/play/loop_rig.h"

namespace quorlix::presentation {
namespace {

constexpr int kFade = 19;  // frames of a fade-in or a fade-out

formats::Pc1Image grey_picture() {
    formats::Pc1Image image;
    image.width = 320;
    image.height = 200;
    image.palette = {{0, 0, 0}, {128, 128, 128}};
    image.pixels.assign(320U * 200U, 1);
    return image;
}

void push_key(Uint32 type, SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&event);
}

// The title's presenter over a dummy window, counting frames; a tap (key
// down and up) goes into the queue before the frames listed in `taps`, and
// the frame `last` ends the screen as a closed window would.
class IntroRig {
public:
    IntroRig() : options(testing::loop_options()), presenter(rig.pipe, rig.input, options, hd, scale) {
        ok = rig.ok && presenter.create_texture();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    PresentFn present(std::vector<int> taps, int last) {
        return [this, taps, last](const FrameBuffer& frame) {
            ++frames;
            for (const int at : taps) {
                if (at != frames) continue;
                push_key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
                push_key(SDL_KEYUP, SDL_SCANCODE_SPACE);
            }
            if (frames >= last) return false;
            return presenter.present_intro(frame);
        };
    }

    testing::LoopRig rig;
    GameOptions options;
    bool hd = false;
    int scale = 1;
    TitlePresenter presenter;
    bool ok = false;
    int frames = 0;
};

// An intro picture: fade-in, a hold of 360 frames, fade-out. A tap made in
// the hold ends it at that frame; one made during the fade-in ends it at the
// first held frame; without a tap it runs its length.
TEST(TitleIntro, ATapShorterThanAFrameEndsAnIntroPicturesHold) {
    struct Case {
        const char* name;
        std::vector<int> taps;
        int frames;  // presented, fades included
    };
    const Case cases[] = {
        {"no tap", {}, kFade + 360 + kFade},
        {"tap in the hold", {kFade + 5}, kFade + 5 + kFade},
        {"tap in the fade-in", {3}, kFade + 1 + kFade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntroRig t;
        ASSERT_TRUE(t.ok) << SDL_GetError();
        const SkipFn skip = [&t] { return t.presenter.fire_pressed(); };
        EXPECT_TRUE(show_pc1_screen(grey_picture(), 360, t.present(c.taps, 10000), skip, true, true));
        EXPECT_EQ(t.frames, c.frames);
    }
}

// A tap while one picture fades out moves the intro on at the next
// picture's first held frame.
TEST(TitleIntro, ATapDuringAFadeOutEndsTheNextPicturesHold) {
    IntroRig t;
    ASSERT_TRUE(t.ok) << SDL_GetError();
    const SkipFn skip = [&t] { return t.presenter.fire_pressed(); };
    const PresentFn present = t.present({kFade + 10 + 4}, 10000);
    EXPECT_TRUE(show_pc1_screen(grey_picture(), 10, present, skip, true, true));
    EXPECT_EQ(t.frames, kFade + 10 + kFade);
    EXPECT_TRUE(show_pc1_screen(grey_picture(), 360, present, skip, true, true));
    EXPECT_EQ(t.frames, (kFade + 10 + kFade) + (kFade + 1 + kFade));
}

// The fire-wait picture: 20 frames of fade-in and first frame, then frames
// until a press. A tap at any frame ends it, one during the fade-in at the
// first frame of the wait; a press from before the picture does not count.
TEST(TitleIntro, ATapShorterThanAFrameEndsTheFireWait) {
    struct Case {
        const char* name;
        bool pressed_before;
        std::vector<int> taps;
        int frames;
    };
    const Case cases[] = {
        {"tap in the wait", false, {60}, 60},
        {"tap in the fade-in", false, {4}, kFade + 2},
        {"press before the picture", true, {}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntroRig t;
        ASSERT_TRUE(t.ok) << SDL_GetError();
        if (c.pressed_before) t.presenter.fire.note(true);
        wait_for_fire(t.presenter, grey_picture(), t.present(c.taps, 300),
                      [&t] { return !t.presenter.quit; });
        EXPECT_EQ(t.frames, c.frames);
    }
}

}  // namespace
}  // namespace quorlix::presentation
