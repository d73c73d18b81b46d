// The title's intro: its presenter, the picture sequence and the fire-wait
// picture, and the title's script state.
#include <cstdlib>

#include "formats/pc1.h"
#include "presentation/audio/game_music.h"
#include "presentation/input/gamepad.h"
#include "presentation/input/input_devices.h"
#include "presentation/input/keys.h"
#include "presentation/play/title_menu.h"
#include "presentation/render/present_output.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/window_events.h"
#include "presentation/screens/fade.h"
#include "presentation/ui/menu_script.h"

namespace quorlix::presentation {
namespace {

constexpr Uint32 kFrameMs = 55;
// Holds count frames, so at 55 ms a frame the logo stays about 3 s (54 * 55 = 2970 ms), the first
// title picture about 20 s and the second about 10 s.
constexpr int kLogoHold = 54;
constexpr int kTitle1Hold = 360;
constexpr int kTitle2Hold = 180;
// About 268 million frames, or some 170 days at 55 ms each, so in practice a fire press or a false
// from the present callback ends the wait.
constexpr int kForever = 1 << 28;

bool pad_slot_held(const gamepad::Gamepad& pad, const char* slot) {
    return pad.held(split_binding(pad.binding(slot)));
}

}  // namespace

TitlePresenter::~TitlePresenter() {
    destroy_texture();
}

bool TitlePresenter::create_texture() {
    // Freeing the old texture first lets a call after a scale change replace it without a leak. If
    // SDL then fails, `texture` stays null, which the drawing code tests for.
    destroy_texture();
    const int s = scale;
    texture = SDL_CreateTexture(pipe.renderer(), SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                320 * s, 200 * s);
    return texture != nullptr;
}

void TitlePresenter::destroy_texture() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    // Null again, so that the destructor or a second call does not free the same texture twice.
    texture = nullptr;
}

bool TitlePresenter::present_intro(const FrameBuffer& frame) {
    RenderServices& services = pipe.services();
    cursor_autohide_frame(services.pointer);
    SDL_Window* window = pipe.sdl_window();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // Noted for each event before the branches, so that a key that goes down and up between
        // two frames still counts as a press.
        fire.note(is_fire_press(event, input));
        if (window != nullptr && is_fullscreen_toggle(event)) {
            toggle_desktop_fullscreen(window);
        } else if (event.type == SDL_KEYDOWN && key_is(event.key.keysym.sym, Back)) {
            // Ends the intro but not the title, whereas `quit` ends both. Returning here leaves
            // later events in SDL's queue for the menu's own poll.
            skipped = true;
            return false;
        } else if (event.type == SDL_QUIT) {
            quit = true;
            return false;
        }
    }
    SDL_Renderer* renderer = pipe.renderer();
    // Without a texture the upload is left out, but events are still read and the frame still
    // takes its time.
    if (texture != nullptr) upload_native_frame(texture, frame, scale, options.hd_profile, services.upscale);
    show_texture(services.sharp, renderer, texture, nullptr);
    services.output.present(renderer);
    if (!options.unthrottled) SDL_Delay(kFrameMs);
    return true;
}

TitleScript TitleScript::from(const PlaySwitches& switches) {
    TitleScript script;
    script.tokens = parse_menu_script(text_or_null(switches.menu_script));
    if (switches.menu_script_dir) script.shot_dir = *switches.menu_script_dir;
    return script;
}

bool TitlePresenter::fire_pressed() {
    return fire.take(fire_held(input));
}

bool fire_held(const InputDevices& input) {
    if (input.keys.held(Attack)) return true;
    if (input.keys.held(Confirm) && (SDL_GetModState() & KMOD_ALT) == 0) return true;
    return pad_slot_held(input.pad, "pad_confirm") || pad_slot_held(input.pad, "pad_jump");
}

void play_intro(TitlePresenter& presenter, const formats::CurArchive& vga, SdlAudio* audio,
                const std::vector<std::uint8_t>* music, bool automated) {
    const PresentFn present = [&presenter](const FrameBuffer& f) { return presenter.present_intro(f); };
    // A press during a fade or between the pictures moves the intro on at
    // the next picture's first held frame.
    const SkipFn fire_pressed = [&presenter] { return presenter.fire_pressed(); };
    const std::function<bool()> going = [&] { return !presenter.quit && !presenter.skipped; };
    // Asks `going` before each picture, so Back during the logo drops the later ones too. A
    // picture missing from the archive is passed over without an error.
    const auto show = [&](const char* name, int hold) {
        if (!going() || automated) return;
        const formats::ArchiveEntry* entry = vga.find(name);
        if (entry == nullptr) return;
        show_pc1_screen(formats::parse_pc1(entry->data), hold, present, fire_pressed, true, true);
    };

    show("ZARVO.PC1", kLogoHold);
    // The music starts even when every picture is skipped.
    play_mdi(audio, music, "INTRO.MDI");
    show("TITRE1.PC1", kTitle1Hold);
    show("TITRE2.PC1", kTitle2Hold);

    // After Back or in an automated run the wait picture is left out, and the caller goes straight
    // on to the menu.
    if (!going() || automated) return;
    const formats::ArchiveEntry* bulle = vga.find("BULLE.PC1");
    if (bulle == nullptr) return;
    wait_for_fire(presenter, formats::parse_pc1(bulle->data), present, going);
}

void wait_for_fire(TitlePresenter& presenter, const formats::Pc1Image& picture, const PresentFn& present,
                   const std::function<bool()>& going) {
    // A press latched during the earlier pictures would otherwise end this wait at once.
    presenter.fire.clear();
    // This skip test answers false, so fire cannot cut the fade-in short. A press made meanwhile
    // stays in the latch for the last wait below.
    show_pc1_screen(
        picture, 1, present, [] { return false; }, true, false);
    // A fire key still held from the intro must be let go first; a press
    // made since the picture began still counts afterwards.
    while (going() && fire_held(presenter.input)) show_pc1_screen(picture, 1, present, {}, false, false);
    if (going()) {
        show_pc1_screen(
            picture, kForever, present, [&presenter] { return presenter.fire_pressed(); }, false, false);
    }
}

}  // namespace quorlix::presentation
