/*
 * Shows the winning end: the caveman rises over a fixed background, the ending waits for a key,
 * and the picture then fades out or goes black. The canvas composes each step and keeps the last
 * frame, which the fade darkens afterwards. An outcome record shared by the stages notes a closed
 * window or a taken screenshot, and either one makes the caller quit. Waiting and presenting go
 * through the pacing clock, so an unthrottled run skips the delays.
 */
#include "presentation/screens/win_ending.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "enhance/upscale.h"
#include "formats/pc1.h"
#include "prepare/shown_text.h"
#include "presentation/audio/game_music.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/base/failure.h"
#include "presentation/input/keys.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/smooth_present.h"
#include "presentation/render/sprite_blit.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/window_events.h"
#include "presentation/screens/fade.h"

namespace quorlix::presentation {

namespace {

constexpr int kCavemanX = 64;
constexpr std::uint64_t kBackgroundKey = 1;  // the background never changes

// A failed save is reported and flagged for the session but does not stop the caller, which counts
// the shot as taken either way.
void save_shot(RenderServices& services, SDL_Renderer* renderer, const std::string& path) {
    if (const ImageSave saved = capture_renderer_output(renderer, path); !saved) {
        report_failure("ending: cannot save the screenshot to %s: %s\n", prepare::shown_path(path).c_str(),
                       prepare::shown_text(saved.error).c_str());
        services.dev_output_failed = true;
    }
}

// The rise's events: Alt+Return toggles fullscreen, the back key skips the
// rest of the rise, closing the window stops the ending.
RiseStep drain_rise_events(SDL_Window* window, EndingOutcome& outcome) {
    SDL_Event event;
    // A quit or the back key ends the drain at once; events queued behind it stay for whichever
    // stage polls next.
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            outcome.closed = true;
            return RiseStep::stop;
        }
        if (event.type != SDL_KEYDOWN) continue;
        if (is_fullscreen_toggle(event)) {
            toggle_desktop_fullscreen(window);
            continue;
        }
        if (key_is(event.key.keysym.sym, Back)) return RiseStep::skip;
    }
    return RiseStep::go;
}

// `failed` stands for an error from SDL's wait itself; it ends the scene without the fade or black
// end and without asking to quit.
enum class KeyWait { key, closed, failed };

// After the rise: the back key ends the wait at once, any other key when it
// is released; a key already held when the wait began does not count.
KeyWait wait_for_key(SDL_Window* window) {
    // Set by a key-down seen during this wait. The release of a key pressed during the rise
    // arrives without one and is passed over, so it cannot end the ending before the player has
    // seen it.
    bool release_ends = false;
    SDL_Event event;
    for (;;) {
        if (SDL_WaitEvent(&event) == 0) return KeyWait::failed;
        if (event.type == SDL_QUIT) return KeyWait::closed;
        if (event.type == SDL_KEYUP && release_ends) return KeyWait::key;
        if (event.type != SDL_KEYDOWN) continue;
        if (is_fullscreen_toggle(event)) {
            toggle_desktop_fullscreen(window);
            continue;
        }
        if (key_is(event.key.keysym.sym, Back)) return KeyWait::key;
        release_ends = true;
    }
}

// The Enhanced end: 55 frames darkening to black at 18 frames a second, the
// music gain going down with them.
void fade_out_ending(RenderServices& services, EndingCanvas& canvas, SDL_Renderer* renderer, SdlAudio* audio,
                     const EndingSwitches& switches, EndingOutcome& outcome, const ScreenPacing& clock) {
    // Host MIDI has no gain of ours; its song is stopped by the music fade.
    const bool music_gain = audio != nullptr && (audio->opl != nullptr || audio->synth != nullptr);
    std::vector<std::uint8_t> faded;
    // All deadlines count from this moment rather than from the previous frame, so small delays do
    // not pile up over the fade.
    const double start = clock.now();
    for (int i = 0; i < kEndingFadeFrames; ++i) {
        SDL_Event event;
        // Only closing the window matters here; key presses are taken off the queue and dropped,
        // so the fade cannot be skipped.
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                outcome.closed = true;
                return;
            }
        }
        if (music_gain) audio->fade_gain.store(ending_fade_gain(i));
        // Each step starts from the canvas's undarkened last frame. If the rise was skipped before
        // it drew anything, that frame is black and the fade runs over black.
        fade_rgba(faded, canvas.last_frame(), ending_fade_darkness(i));
        if (canvas.texture() != nullptr)
            SDL_UpdateTexture(canvas.texture(), nullptr, faded.data(), canvas.width() * 4);
        show_texture(services.sharp, renderer, canvas.texture(), nullptr);
        // The shot is read from the renderer before presenting, because SDL does not keep the
        // drawn contents valid afterwards.
        if (switches.shot_path && i == switches.shot_step) {
            save_shot(services, renderer, *switches.shot_path);
            outcome.shot = true;
            return;
        }
        clock.present_frame(services.output, renderer);
        if (clock.unthrottled) continue;
        // A late frame gives zero or less and goes on without waiting. Rounding up keeps a rest of
        // 0.3 ms from becoming no wait at all.
        const double rest = start + ending_fade_deadline_ms(i) - clock.now();
        if (rest > 0.0) clock.wait(static_cast<int>(std::ceil(rest)));
    }
}

// The Classic end: the window goes black at once.
void black_end(RenderServices& services, SDL_Renderer* renderer, const EndingSwitches& switches,
               EndingOutcome& outcome, const ScreenPacing& clock) {
    // No texture is passed, so nothing of the last picture is drawn.
    show_texture(services.sharp, renderer, nullptr, nullptr);
    // There is only one frame here, so the shot is taken whatever step was asked for.
    if (switches.shot_path) {
        save_shot(services, renderer, *switches.shot_path);
        outcome.shot = true;
    } else {
        clock.present_frame(services.output, renderer);
    }
}

}  // namespace

// Fails with a message if either asset is missing, the picture is not 320 wide or the sheet is
// empty. The width matters because the canvas works with rows of 320 pixels.
Result<WinEndingScene> load_win_ending_scene(const formats::CurArchive& vga) {
    const formats::ArchiveEntry* picture = vga.find("COOL3.PC1");
    const formats::ArchiveEntry* sheet = vga.find("COOL2.MAT");
    if (picture == nullptr || sheet == nullptr) {
        return Failure{"ending: assets missing (COOL3.PC1 / COOL2.MAT not in FILESA.VGA)"};
    }
    formats::Pc1Image image = formats::parse_pc1(picture->data);
    if (image.width != 320) return Failure{"ending: COOL3.PC1 unexpected width"};
    std::vector<formats::Sprite> sprites = formats::load_mat_sprites(sheet->data, "COOL2.MAT");
    if (sprites.empty()) return Failure{"ending: COOL2.MAT has no sprites"};
    WinEndingScene scene;
    // The frame is built from the whole image first; the palette is moved out of it only
    // afterwards. The caveman is drawn with this same palette.
    scene.background = pc1_frame(image);
    scene.caveman = std::move(sprites.front());
    scene.palette = std::move(image.palette);
    return scene;
}

EndingCanvas::EndingCanvas(const WinEndingScene& scene, SDL_Texture* texture, int scale, std::string profile,
                           enhance::UpscaleStats& stats)
    : scene_(scene),
      texture_(texture),
      scale_(scale < 1 ? 1 : scale),
      profile_(std::move(profile)),
      native_(make_frame(320, 200)) {
    cache_.stats = &stats;
    // The background is upscaled once here and reused for every step; below scale 2 the native
    // picture is used and this stays empty.
    if (scale_ >= 2)
        hd_background_ = enhance::upscale_rgba(scene_.background.pixels, 320, 200, scale_, profile_, stats);
    // Stands in for the last frame until something is drawn. Every fourth byte from index 3 is
    // alpha, set to 255 so that the black is opaque.
    black_.assign(static_cast<std::size_t>(width()) * static_cast<std::size_t>(height()) * 4, 0);
    for (std::size_t i = 3; i < black_.size(); i += 4) black_[i] = 255;
}

// Draws the caveman with his top at `y` in game pixels and uploads the result. At scale 1 the
// whole background is copied back first, which removes him from his former place; at higher scales
// only changed rectangles are composed and uploaded.
void EndingCanvas::show(int y) {
    drawn_ = true;
    if (scale_ < 2) {
        native_.pixels = scene_.background.pixels;
        blit_sprite(native_, scene_.caveman, scene_.palette, kCavemanX, y, false);
        if (texture_ != nullptr) SDL_UpdateTexture(texture_, nullptr, native_.pixels.data(), 1280);
        return;
    }
    const int w = width();
    const int h = height();
    const DirtyFrame::MakeTarget make_target = [this, w, h](std::uint8_t* pixels) {
        return hd_target(pixels, w, h, {scale_, &cache_, &profile_});
    };
    const DirtyFrame::Draw draw = [this, y](RenderTarget& target) {
        blit_sprite(target, scene_.caveman, scene_.palette, static_cast<float>(kCavemanX),
                    static_cast<float>(y), false);
    };
    // The constant key marks the background as the same one each time. A null result means the
    // whole frame has to be uploaded, not that nothing changed.
    const std::vector<DirtyRect>* changed =
        dirty_.compose({hd_background_, kBackgroundKey, w, h}, make_target, draw, {}, true, nullptr);
    // Composing comes before this check because last_frame() needs the picture even without a
    // texture.
    if (texture_ == nullptr) return;
    const std::vector<std::uint8_t>& frame = dirty_.frame();
    const int pitch = w * 4;
    if (changed == nullptr) {
        SDL_UpdateTexture(texture_, nullptr, frame.data(), pitch);
        return;
    }
    for (const DirtyRect& r : *changed) {
        if (r.empty()) continue;
        const SDL_Rect rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
        // Byte position of the rectangle's top left pixel in the full frame: at w = 640, a corner
        // at (10, 2) gives (2 * 640 + 10) * 4 = 5160. The pitch stays that of a full row, so SDL
        // steps over the pixels beside the rectangle.
        const std::size_t offset = (static_cast<std::size_t>(r.y0) * static_cast<std::size_t>(w) + r.x0) * 4;
        SDL_UpdateTexture(texture_, &rect, frame.data() + offset, pitch);
    }
}

// The view points into the canvas's own buffers, so it must be used before the next show() and
// while the canvas lives.
std::span<const std::uint8_t> EndingCanvas::last_frame() const {
    if (!drawn_) return black_;
    if (scale_ < 2) return native_.pixels;
    return dirty_.frame();
}

EndingSwitches EndingSwitches::from(const DevSwitches& switches) {
    EndingSwitches s;
    s.skip_step = ending_switch_value(text_or_null(switches.play.ending_skip), -1);
    s.shot_path = switches.play.ending_shot;
    s.shot_step = ending_switch_value(text_or_null(switches.play.ending_shot_frame), 0);
    s.no_vsync = switches.render.no_vsync;
    // Only whether the switch was given is kept; the number itself is read from the services when
    // the rise starts.
    s.subframes_set = switches.play.smooth_subframes.has_value();
    return s;
}

// The classic rise leaves vsync alone. The smooth one tries to turn it on and falls back to the
// timer when that does not succeed, as it may when unthrottled or switched off.
RisePacing choose_rise_pacing(RenderServices& services, SDL_Renderer* renderer, bool smooth,
                              bool no_vsync_switch, bool unthrottled) {
    if (!smooth) return RisePacing::classic;
    return smooth_try_enable_vsync(services, renderer, !unthrottled, no_vsync_switch) ? RisePacing::vsync
                                                                                      : RisePacing::timer;
}

// Hands play_rise a callback that does one step; its result tells the rise to go on, skip to the
// end or stop. Stop is returned for a closed window or a taken screenshot, and `outcome` tells
// which.
RiseStep rise_caveman(EndingCanvas& canvas, ScaledWindow& window, RenderServices& services, bool smooth,
                      EndingOutcome& outcome, const EndingSwitches& switches, const ScreenPacing& clock) {
    SDL_Renderer* renderer = window.renderer;
    const RiseFrame frame = [&](int step, int y, int delay_ms) {
        // Events come before drawing, so a close or skip takes effect without another picture.
        const RiseStep events = drain_rise_events(window.window, outcome);
        if (events != RiseStep::go) return events;
        // The step named here is not drawn, so the canvas keeps the picture of the step before it.
        if (step == switches.skip_step) return RiseStep::skip;
        canvas.show(y);
        show_texture(services.sharp, renderer, canvas.texture(), nullptr);
        if (switches.rise_shot() && step == switches.shot_step) {
            save_shot(services, renderer, *switches.shot_path);
            outcome.shot = true;
            return RiseStep::stop;
        }
        clock.present_frame(services.output, renderer);
        if (delay_ms > 0 && !clock.unthrottled) clock.wait(delay_ms);
        return RiseStep::go;
    };
    const int limit = vsync_subframe_limit(switches.subframes_set, services.smooth.subframes);
    return play_rise(choose_rise_pacing(services, renderer, smooth, switches.no_vsync, clock.unthrottled),
                     frame, clock.clock, limit);
}

void show_win_ending(const std::string& game_dir, SdlAudio* audio, ScaledWindow& window,
                     RenderServices& services, int scale, const std::string& hd_profile, bool smooth,
                     bool enhanced, bool& quit, const DevSwitches& dev, const ScreenPacing& clock) {
    const formats::CurArchive vga = open_game_archive(game_dir, "FILESA.VGA");
    const formats::CurArchive cur = open_game_archive(game_dir, "FILESA.CUR");
    const int s = scale < 1 ? 1 : scale;
    SDL_Renderer* renderer = window.renderer;
    // Declared outside the branch below because the canvas holds only the raw pointer and must be
    // gone before the texture is destroyed.
    const TexturePtr texture = make_screen_texture(renderer, s);
    // A missing song leaves the ending without new music but does not stop it.
    if (const formats::ArchiveEntry* song = cur.find("FIN.MDI")) play_mdi(audio, &song->data, "FIN.MDI");

    EndingOutcome outcome;
    const Result<WinEndingScene> scene = load_win_ending_scene(vga);
    if (!scene) {
        // Missing assets skip the pictures only; the music is still faded out below and the
        // program is not asked to quit.
        report_failure(scene.failure());
    } else {
        EndingCanvas canvas(*scene, texture.get(), s, hd_profile, services.upscale);
        const EndingSwitches switches = EndingSwitches::from(dev);
        const RiseStep rise = rise_caveman(canvas, window, services, smooth, outcome, switches, clock);
        // A skipped rise goes straight to the end without waiting for another key.
        bool to_end = rise != RiseStep::stop;
        // A screenshot step the rise never reached must not leave a
        // headless run waiting for a key: the ending goes on to its end.
        if (rise == RiseStep::go && !switches.rise_shot()) {
            const KeyWait wait = wait_for_key(window.window);
            if (wait == KeyWait::closed) outcome.closed = true;
            // A closed window or a failed wait leaves out the closing fade or black.
            to_end = wait == KeyWait::key;
        }
        if (to_end) {
            if (enhanced) {
                fade_out_ending(services, canvas, renderer, audio, switches, outcome, clock);
            } else {
                black_end(services, renderer, switches, outcome, clock);
            }
        }
    }
    // Reached on every path, including missing assets and a closed window, so the song does not
    // play on into what follows.
    if (audio != nullptr) audio->fade_out_music();
    // The flag is only ever raised here; a quit already asked for by the caller is left standing.
    if (outcome.shot || outcome.closed) quit = true;
}

}  // namespace quorlix::presentation
