/*
 * Puts every present through one sequence: an optional dump of the picture, the timed send, then
 * the gap trace. The two public presents differ only in the send they hand to timed_present. The
 * dump has to come first, because SDL does not promise that the drawn picture survives a present.
 * set_switches turns the dump and the trace on, while the present count and the waiting time are
 * kept either way.
 */
#include "presentation/render/present_output.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "presentation/render/image_dump.h"

namespace quorlix::presentation {

void PresentOutput::maybe_dump_output(SDL_Renderer* renderer) {
    // An empty value would put the pictures at the root of the file system.
    const char* dir = text_or_null(dump_folder_);
    if (dir == nullptr || *dir == '\0') return;
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (!output_dump_due(dumped_, now, last_dump_, SDL_GetPerformanceFrequency())) return;
    // Noted before the file is written, so a failed dump also waits its turn instead of being
    // retried at the next present.
    dumped_ = true;
    last_dump_ = now;
    char name[32];
    std::snprintf(name, sizeof name, "out_%05d.bmp", dumps_.output++);
    const std::string folder(dir);
    const std::string path = folder + "/" + name;
    // Only a picture that is there is listed: the index is what a reader of
    // the dump goes by.
    if (!dumps_.written(path, capture_renderer_output(renderer, path))) return;
    dumps_.written(folder + "/frames.txt", append_frame_index(folder, name));
}

void PresentOutput::trace_gap(std::uint64_t end) {
    if (gap_limit_ <= 0.0) return;
    ++traced_;
    // The first traced present has nothing before it, and a gap of 0 never exceeds a positive
    // limit.
    const double gap = traced_ == 1 ? 0.0
                                    : static_cast<double>(end - last_end_) * 1000.0 /
                                          static_cast<double>(SDL_GetPerformanceFrequency());
    last_end_ = end;
    // Taken at each traced present, even one in time, because a report is to list only the
    // upscales since the present before.
    const std::vector<enhance::UpscaleCall> calls = upscale_.take_log();
    if (gap > gap_limit_) std::fputs(gap_trace_line(traced_, gap, calls).c_str(), stderr);
}

bool output_dump_due(bool dumped_before, std::uint64_t now, std::uint64_t last, std::uint64_t frequency) {
    // Multiplying avoids a rounded division: at 1000 counts per second, 16 counts give 960 and are
    // too few, 17 give 1020 and are due.
    return !dumped_before || (now - last) * 60U >= frequency;
}

double parse_gap_limit(const char* text) {
    if (text == nullptr || *text == '\0') return 0.0;
    bool digit = false;
    bool point = false;
    // Checked by hand because strtod alone would also take signs, exponents and words such as
    // "inf". "16.5" passes, while "-5" and "1e3" turn the trace off.
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p)) != 0) {
            digit = true;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            return 0.0;
        }
    }
    return digit ? std::strtod(text, nullptr) : 0.0;
}

std::string gap_trace_line(unsigned long present, double gap_ms,
                           const std::vector<enhance::UpscaleCall>& calls) {
    double upscale_ms = 0.0;
    for (const enhance::UpscaleCall& call : calls) upscale_ms += call.milliseconds;
    char part[128];
    std::snprintf(part, sizeof part, "gap-trace: present %lu gap %.1f ms upscale %.1f ms", present, gap_ms,
                  upscale_ms);
    std::string line = part;
    for (const enhance::UpscaleCall& call : calls) {
        const long long pixels = static_cast<long long>(call.width) * call.height;
        // Left out only when both quick and small: 60x60 in 0.4 ms is skipped, 80x50 is listed.
        // Skipped calls still count in the sum above.
        if (call.milliseconds < 1.0 && pixels < 4000) continue;
        std::snprintf(part, sizeof part, " [%dx%d x%d %.1f]", call.width, call.height, call.factor,
                      call.milliseconds);
        line += part;
    }
    line += '\n';
    return line;
}

void PresentOutput::set_switches(const RenderSwitches& switches) {
    dump_folder_ = switches.dump_output;
    gap_limit_ = parse_gap_limit(text_or_null(switches.gap_trace));
    if (gap_limit_ > 0.0) upscale_.set_log_enabled(true);
}

// Presents with `send`, timed into `wait_ms_`, between the dump before and
// the gap trace after.
template <typename Send>
void PresentOutput::timed_present(SDL_Renderer* renderer, Send send) {
    maybe_dump_output(renderer);
    // Started after the dump, so writing a picture does not count as waiting. A delay made inside
    // send does count.
    const std::uint64_t start = SDL_GetPerformanceCounter();
    send();
    ++presents_;
    const std::uint64_t end = SDL_GetPerformanceCounter();
    wait_ms_ +=
        static_cast<double>(end - start) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    trace_gap(end);
}

void PresentOutput::present(SDL_Renderer* renderer) {
    if (renderer == nullptr) return;
    timed_present(renderer, [renderer] { SDL_RenderPresent(renderer); });
}

void PresentOutput::present_window_rects(SDL_Renderer* renderer, SDL_Window* window,
                                         std::span<const SDL_Rect> rects, bool whole,
                                         RefreshTimeline& refresh) {
    if (renderer == nullptr || window == nullptr) return;
    timed_present(renderer, [&] {
        // What the renderer still has queued (the overlay's rows) lands first.
        SDL_RenderFlush(renderer);
        if (whole) {
            SDL_UpdateWindowSurface(window);
        } else if (!rects.empty()) {
            SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
        }
        // The clock is read again after the delay, so the timeline records when the wait really
        // ended. With no rectangles to send, the wait still takes place.
        const std::uint32_t wait = refresh.wait_ms(SDL_GetTicks());
        if (wait > 0) SDL_Delay(wait);
        refresh.presented(SDL_GetTicks());
    });
}

}  // namespace quorlix::presentation
