/*
 * Shows a still picture from the game archives with its song, counting presented frames until the
 * time is up, the back key is pressed or the window is closed. The picture is checked before the
 * song starts and uploaded once to a texture, which `hold_screen` then presents repeatedly. A
 * screenshot request replaces the hold with a single frame and stops the music instead of fading
 * it.
 */
#include "presentation/screens/game_over.h"

#include <cstdio>
#include <cstdlib>

#include "formats/pc1.h"
#include "prepare/shown_text.h"
#include "presentation/audio/game_music.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/base/failure.h"
#include "presentation/input/keys.h"
#include "presentation/render/frame.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/window_events.h"
#include "presentation/screens/fade.h"

namespace quorlix::presentation {

namespace {

void stop_music(SdlAudio* audio) {
    if (audio != nullptr) audio->stop_music();
}

// Presented frames until the screen ends; true when the window was closed.
bool hold_screen(RenderServices& services, SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
                 const ScreenPacing& clock) {
    // Each pass handles one event or presents one frame, so the queue is emptied before every
    // frame and only presented frames count. Throttled, 144 frames of 55 ms wait 7920 ms in all.
    int frames = 0;
    while (frames < kGameOverFrames) {
        SDL_Event event;
        if (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) return true;
            if (event.type != SDL_KEYDOWN) continue;
            if (window != nullptr && is_fullscreen_toggle(event)) {
                toggle_desktop_fullscreen(window);
                continue;
            }
            // Gives false like the normal end: the screen is over, but the program goes on.
            if (key_is(event.key.keysym.sym, Back)) return false;
            continue;
        }
        show_texture(services.sharp, renderer, texture, nullptr);
        clock.present_frame(services.output, renderer);
        if (!clock.unthrottled) clock.wait(kGameOverFrameMs);
        ++frames;
    }
    return false;
}

}  // namespace

void show_game_over_screen(const std::string& game_dir, SdlAudio* audio, ScaledWindow& window,
                           RenderServices& services, int scale, const std::string& hd_profile, bool& quit,
                           const OptionalText& shot_switch, const ScreenPacing& clock) {
    const formats::CurArchive vga = open_game_archive(game_dir, "FILESA.VGA");
    const formats::CurArchive cur = open_game_archive(game_dir, "FILESA.CUR");
    const formats::ArchiveEntry* picture_entry = vga.find("THEEND.PC1");
    if (picture_entry == nullptr) {
        report_failure("game-over: THEEND.PC1 not in FILESA.VGA\n");
        stop_music(audio);
        return;
    }
    const formats::Pc1Image picture = formats::parse_pc1(picture_entry->data);
    // Only the width is checked; `pc1_frame` copes with any number of rows by cutting or leaving
    // pixels unset.
    if (picture.width != 320) {
        report_failure("game-over: THEEND.PC1 unexpected width\n");
        stop_music(audio);
        return;
    }
    SDL_Renderer* renderer = window.renderer;
    // A scale below 1 counts as 1, so the texture and the upload agree on a usable size.
    const int s = scale < 1 ? 1 : scale;
    const TexturePtr texture = make_screen_texture(renderer, s);
    // A missing song is no error: the picture is shown all the same.
    if (const formats::ArchiveEntry* song = cur.find("MORT.MDI")) play_mdi(audio, &song->data, "MORT.MDI");
    if (texture) upload_native_frame(texture.get(), pc1_frame(picture), s, hd_profile, services.upscale);

    if (const char* shot = text_or_null(shot_switch)) {
        show_texture(services.sharp, renderer, texture.get(), nullptr);
        // Read back before the present: a presented back buffer is undefined
        // on accelerated renderers.
        if (const ImageSave saved = capture_renderer_output(renderer, shot); !saved) {
            report_failure("game-over: cannot save the screenshot to %s: %s\n",
                           prepare::shown_path(shot).c_str(), prepare::shown_text(saved.error).c_str());
            // Records the failure for the caller; the frame is still presented and the music
            // stopped.
            services.dev_output_failed = true;
        }
        clock.present_frame(services.output, renderer);
        stop_music(audio);
        return;
    }
    // `quit` is only ever raised here, so a value the caller set earlier survives a normal end.
    if (hold_screen(services, window.window, renderer, texture.get(), clock)) quit = true;
    if (audio != nullptr) audio->fade_out_music();
}

}  // namespace quorlix::presentation
