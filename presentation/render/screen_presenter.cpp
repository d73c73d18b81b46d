/*
 * Runs one frame of a full-screen screen: window events first, then the picture, then a sleep for
 * what is left of the frame. With a capture folder set, the picture is drawn without presenting,
 * saved, and presented afterwards. The capture count lives in the presenter and ends the screen
 * when it reaches eight.
 */
#include "presentation/render/screen_presenter.h"

#include <cstdio>
#include <cstdlib>

#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

constexpr int kCapturesPerScreen = 8;

}  // namespace

std::uint32_t screen_frame_rest(std::uint32_t elapsed, std::uint32_t frame_delay) {
    // Without the comparison the unsigned subtraction would wrap: 20 ms of 55 leave 35, while 60
    // leave 0.
    return elapsed < frame_delay ? frame_delay - elapsed : 0U;
}

std::string capture_file_name(const std::string& folder, const char* tag, int number) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%03d.png", number);
    return folder + "/" + (tag != nullptr ? tag : "") + suffix;
}

bool capture_gate_frame(SDL_Renderer* renderer, const char* folder, const char* tag, int& count,
                        DumpNumbers& dumps) {
    if (folder == nullptr) return true;
    // The number advances even when the save fails, so the files run from 000 to 007.
    const std::string path = capture_file_name(folder, tag, count++);
    dumps.written(path, capture_renderer_output(renderer, path));
    return count < kCapturesPerScreen;
}

bool ScreenPresenter::operator()(const FrameBuffer& frame) {
    const std::uint32_t start = SDL_GetTicks();
    if (!poll_screen_events(surface != nullptr ? surface->window : nullptr)) return false;
    SDL_Renderer* renderer = surface != nullptr ? surface->renderer : nullptr;
    if (capture_folder != nullptr) {
        // The capture is taken before presenting: the back buffer is undefined
        // after a present on GPU renderers.
        if (present) present(frame, false);
        // Without a surface there is no session whose run the failure ends.
        DumpNumbers unread;
        DumpNumbers& dumps = surface != nullptr ? surface->services.dumps : unread;
        const bool go_on = capture_gate_frame(renderer, capture_folder, capture_tag, capture_count, dumps);
        if (surface != nullptr) surface->services.output.present(renderer);
        if (!go_on) return false;
    } else if (present) {
        present(frame, true);
    }
    // Measured from before the events were polled, so polling, drawing and any wait inside the
    // present count towards the frame.
    const std::uint32_t rest = screen_frame_rest(SDL_GetTicks() - start, frame_delay);
    if (rest > 0 && !unthrottled) SDL_Delay(rest);
    return true;
}

std::function<bool(const FrameBuffer&)> ScreenPresenter::fn() {
    // The callable points at this presenter, which must outlive it and stay where it is.
    return [this](const FrameBuffer& frame) { return (*this)(frame); };
}

}  // namespace quorlix::presentation
