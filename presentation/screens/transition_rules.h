// The rules of screen-change transitions that need no window: which
// transition a screen change gets, and where every frame of a fade or a
// slide stands. The players (transition_player.h, secret_slide.h) run their
// frame loops over these.
#pragma once

#include <cstdint>

namespace quorlix::presentation {

enum class TransitionKind : std::int32_t {
    none = 0,
    scroll = 1,        // the old screen slides out as the new one slides in
    fade = 2,          // to black, then the new screen from black
    secret_enter = 3,  // Enhanced look: the secret room rises from below
    secret_exit = 4,   // Enhanced look: the room slides down, then the player jumps an arc
};

// One side of a screen change.
struct ScreenSide {
    int screen = 0;
    bool in_cave = false;
    bool in_secret = false;
    int x = 0;  // the player's position
    int y = 0;

    bool cave_or_secret() const { return in_cave || in_secret; }
};

struct TransitionInput {
    int level = 0;  // internal level
    ScreenSide before;
    ScreenSide after;
    bool warp = false;        // the warp of levels 3 and 7 has just completed
    bool force_fade = false;  // the one-shot fade request of the rules
    bool enhanced = false;
};

struct TransitionChoice {
    bool descent = false;  // the level-3 trunk descent replaces the transition
    TransitionKind kind = TransitionKind::none;
    char dir = 'R';  // direction of travel: 'U', 'D', 'L' or 'R'; set for scrolls only
    bool panorama = false;
};

// The level-3 change from screen 17 to 18 is the trunk descent; a fade is
// forced by the warp, the request, level 7's 12-13 seam in the Enhanced look
// and any cave or secret room on either side (a secret room entered from or
// left for the surface slides in the Enhanced look); everything else scrolls.
TransitionChoice choose_transition(const TransitionInput& in);

// The scroll direction letter for a move by (dx, dy): vertical only when the
// vertical move is strictly larger ("D" upward, "U" downward), else "R" for a
// move to the left and "L" otherwise.
char scroll_direction(int dx, int dy);

// Frame loops: the delay between frames, and whether they run on the clock
// (smooth and throttled) or count frames.
std::uint32_t transition_delay_ms(bool smooth, std::uint32_t tick_ms);
bool timed_transition(bool smooth, bool unthrottled);

// The counted fade's steps per half: 36 smooth, 18 classic.
int counted_fade_steps(bool smooth);

// The timed fade's ramp after `elapsed` ms of one half: 0 to 1 over 592 ms.
double timed_fade_ramp(std::uint32_t elapsed_ms);

// A slide's length in frames.
struct SlidePlan {
    int slide = 0;  // frames of the slide proper
    int arc = 0;    // frames of the secret exit's arc after it
    int total() const { return slide + arc; }
};
SlidePlan slide_plan(TransitionKind kind, bool smooth);

// Timed progress: 1 once `elapsed` reaches `total_ms`, never below one frame's worth.
double timed_slide_progress(std::uint32_t elapsed_ms, std::uint32_t total_ms, int total_frames);

// Where the two pictures of a slide stand when it is `a` (0..1) of the way.
struct SlideOffsets {
    int out_x = 0;
    int out_y = 0;
    int in_x = 0;
    int in_y = 0;

    bool operator==(const SlideOffsets&) const = default;
};
SlideOffsets slide_offsets(TransitionKind kind, char dir, int width, int height, double a);

// The player's path during a secret exit: riding the incoming screen's bottom
// edge during the slide, then an arc to where he stands.
struct SecretSlide {
    int slide_frames = 0;
    int arc_frames = 0;
    int start_x = 0;  // the player's x in the secret room when he left it
    int end_x = 0;    // his position on the arrival screen
    int end_y = 0;
    bool mirrored = false;

    struct Point {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };
    // The sprite's position at `pos` frames; `arc_divisor` is `arc_frames`
    // on the 320-wide player.
    Point point(double pos, double arc_divisor) const;
};

SecretSlide make_secret_slide(TransitionKind kind, int start_x, int end_x, int end_y, bool facing_left);

// The draw-log line of one secret-exit frame, line feed included.
struct SlideLogLine {
    char text[160];
};
SlideLogLine secret_slide_log_line(const SecretSlide& slide, int frame, SecretSlide::Point p);

}  // namespace quorlix::presentation
