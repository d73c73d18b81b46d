// What every screen, level and fight of one game session shares when it
// draws and presents: the present counters, the sharp filter, the
// smooth-presentation settings, the pointer's rest, the dump numbering and
// the notes said once. The session owns one and lends it by reference; a test
// makes its own. Main thread only.
#pragma once

#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"
#include "presentation/render/sharp_filter.h"
#include "presentation/render/smooth_present.h"
#include "presentation/render/window_events.h"

namespace quorlix::presentation {

// The developer dumps' next picture numbers, counted from 0 per session:
// a folder holds the pictures of every level and fight in the order shown.
struct DumpNumbers {
    DumpCount steady;         // "steady_fb_%04d.bmp"
    DumpCount steady_wide;    // "steady_ws_%04d.bmp"
    int wide_present = 0;     // "wpresent_%04d.png"
    int level_fade = 0;       // "levelfade_%04d.png"
    int transition = 0;       // "trans_..." frames of the screen changes
    int wide_transition = 0;  // "wtrans_..." frames of the wide screen changes
    int panorama = 0;         // "ptrans_..." frames of the wide pans
    int descent = 0;          // "descent_%04d.png"
};

// Notes that go to standard error once per session, not per window or level.
struct ToldOnce {
    bool software_gpu = false;  // the accelerated renderer left for the cpu path
    bool vsync_kept = false;    // smooth_vsync=off ignored under kmsdrm
    bool ultrawide = false;     // an output wider than the tuned shapes
};

struct RenderServices {
    // Every upscale of the session counts here; `output` reads it for the
    // frame statistics and the present-gap trace, so it is declared first.
    enhance::UpscaleStats upscale;
    PresentOutput output{upscale};
    SharpFilterState sharp;
    SmoothPresentConfig smooth;
    PointerAutohide pointer;
    DumpNumbers dumps;
    ToldOnce told;
    // A developer dump or scripted screenshot that was asked for and could
    // not be written, said where it failed: the session's run then ends with
    // status 1, as for a trace that could not be written.
    bool dev_output_failed = false;

    bool dev_outputs_failed() const {
        return dev_output_failed || dumps.steady.failure_said || dumps.steady_wide.failure_said;
    }
};

}  // namespace quorlix::presentation
