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
    // The dump numbering, which `output`'s output dump writes through.
    DumpNumbers dumps;
    PresentOutput output{upscale, dumps};
    SharpFilterState sharp;
    SmoothPresentConfig smooth;
    PointerAutohide pointer;
    ToldOnce told;
    // A developer dump or scripted screenshot that was asked for and could
    // not be written, said where it failed: the session's run then ends with
    // status 1, as for a trace that could not be written.
    bool dev_output_failed = false;

    bool dev_outputs_failed() const { return dev_output_failed || dumps.any_failed(); }

    // A developer's screenshot (a menu script's "shot", a switch's picture)
    // taken: when it was not written, says "AREA: could not write the
    // screenshot PATH: REASON" and marks the failure.
    void shot_written(const char* area, const std::string& path, const ImageSave& saved);
};

}  // namespace quorlix::presentation
