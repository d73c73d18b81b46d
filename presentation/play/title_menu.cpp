// The title sequence and its main menu.
#include "presentation/play/title_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>

#include "enhance/hd_text.h"
#include "formats/pc1.h"
#include "prepare/game_archives.h"
#include "prepare/game_files.h"
#include "prepare/shown_text.h"
#include "presentation/audio/game_music.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/audio/sound_cards.h"
#include "presentation/base/base_dir.h"
#include "presentation/base/failure.h"
#include "presentation/input/input_devices.h"
#include "presentation/level/quicksave.h"
#include "presentation/render/image_dump.h"
#include "presentation/render/present_output.h"
#include "presentation/render/text_overlay.h"
#include "presentation/render/texture_present.h"
#include "presentation/render/window_events.h"
#include "presentation/screens/fade.h"
#include "presentation/ui/about_screen.h"
#include "presentation/ui/confirm_dialog.h"
#include "presentation/ui/confirm_draw.h"
#include "presentation/ui/menu.h"
#include "presentation/ui/menu_draw.h"
#include "presentation/ui/menu_frame_fit.h"
#include "presentation/ui/menu_keys.h"
#include "presentation/ui/menu_model.h"
#include "presentation/ui/menu_script.h"
#include "presentation/ui/mix_balance.h"
#include "presentation/ui/settings_flow.h"
#include "presentation/ui/settings_rules.h"
#include "presentation/ui/staging_bindings.h"

namespace quorlix::presentation {
namespace {

constexpr Uint32 kFrameMs = 55;
// How long a failure notice stays over the menu, as the level's save toast.
constexpr Uint32 kNoticeMs = 1500;
// `notice_` keeps just a pointer to its text, so notices need storage that lasts as long as the
// menu, as these constants have.
constexpr const char* kLoadFailed = "Load failed";
constexpr const char* kNoSavedGame = "No saved game";
constexpr std::size_t kCursorSprite = 33;
constexpr int kAboutWidth = 34;

formats::CurArchive read_archive(const std::string& game_dir, const char* name) {
    return prepare::read_game_archive(game_dir, name);
}

// The entry from the first archive that has it.
const formats::ArchiveEntry* find_either(const formats::CurArchive& first, const formats::CurArchive& second,
                                         const char* name) {
    // The order of the arguments decides which archive wins: the font and the sprite sheet are
    // looked up in CUR first, the palette picture in VGA first.
    const formats::ArchiveEntry* entry = first.find(name);
    return entry != nullptr ? entry : second.find(name);
}

// SDL_GetVersion reports the library that is running, which can differ from the headers the game
// was built with.
std::string sdl_version_text() {
    SDL_version v;
    SDL_GetVersion(&v);
    return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// Stops the title music however the title is left.
class TitleMusic {
public:
    explicit TitleMusic(SessionLink& pipe) : pipe_(pipe) {}
    ~TitleMusic() {
        // Asks the pipeline for the device at this moment, because an Apply may have replaced it
        // since the title began. Without a device there is nothing to stop.
        if (SdlAudio* audio = pipe_.sdl_audio()) audio->stop_music();
    }
    TitleMusic(const TitleMusic&) = delete;
    TitleMusic& operator=(const TitleMusic&) = delete;

private:
    SessionLink& pipe_;
};

// One run of the main menu. Its actions do not leave the loop themselves: they set `done_` or
// `quit_requested_`, and `run()` acts on these at the end of the frame. Members are built in the
// order they are declared, and several are handed the addresses of earlier ones, so that order
// must be kept.
class MainMenu {
public:
    // `base` holds the start-up options; `choice` is written by Start Game and Continue.
    MainMenu(TitlePresenter& presenter, const GameOptions& base, TitleChoice& choice, MenuModel& model,
             const MenuArt& art, const std::vector<std::uint8_t>* music, TitleScript& script, bool automated);
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    // Called while the members are still being built, so it may do no more than capture `this`;
    // the captured members are first used when an action runs.
    std::map<std::string, std::function<void()>> actions();
    void poll();
    // The frame loop, until the menu ends.
    void run();

private:
    // The settings flow's owner: the shared staging part, the display the
    // changes make, and an Apply that always rebuilds.
    class Settings final : public StagingSettings {
    public:
        explicit Settings(MainMenu& owner);
        void reseed() override;
        void apply_change(const StagedChange& change, ApplyTier tier) override;
        void finished(bool some_rebuild) override;
        std::string footer(bool some_rebuild, bool some_next_launch) override;

    private:
        MainMenu& owner_;
    };

    void script_step(std::string& pending_shot);
    void draw();
    void show_notice(const char* text);
    void draw_notice(FrameBuffer& frame) const;
    void draw_notice_vector(const MenuFrame& area);
    void aspect_preview(const std::string& aspect);

    TitlePresenter& presenter_;
    const GameOptions& base_;
    TitleChoice& choice_;
    MenuModel& model_;
    const MenuArt& art_;
    const std::vector<std::uint8_t>* music_;
    TitleScript& script_;
    bool automated_;
    SettingsSession staging_;
    ConfirmDialog dialog_;
    // Must stand before `menu_`, which is given its address.
    StagingBindings bindings_;
    // Start Game or Continue has filled `choice_`; the menu ends after the current frame.
    bool done_ = false;
    // The wish to quit, kept apart from `presenter_.quit` so that the loop can still draw and
    // present its last frame. `run()` hands it over at the end.
    bool quit_requested_ = false;
    const char* notice_ = kLoadFailed;  // a failure shown over the menu
    Uint32 notice_until_ = 0;           // SDL tick; `notice_` shows before it
    Menu menu_;
    // The display settings an Apply asks for: reseeded from the working options, changed key by
    // key, then passed to the rebuild.
    DisplaySettings display_;
    // Its constructor takes `bindings_`, `staging_` and `menu_` from the owner, and `flow_` takes
    // it in turn, so it must stand between them.
    Settings settings_;
    SettingsFlow flow_;
    std::string base_dir_;
    enhance::HdText text_;
    TextOverlay overlay_;
};

MainMenu::MainMenu(TitlePresenter& presenter, const GameOptions& base, TitleChoice& choice, MenuModel& model,
                   const MenuArt& art, const std::vector<std::uint8_t>* music, TitleScript& script,
                   bool automated)
    : presenter_(presenter),
      base_(base),
      choice_(choice),
      model_(model),
      art_(art),
      music_(music),
      script_(script),
      automated_(automated),
      menu_(&model_, &bindings_, actions()),
      settings_(*this),
      flow_(model_, staging_, dialog_, settings_),
      base_dir_(sdl_base_dir()) {
    GameOptions& options = presenter_.options;
    bindings_.attach(
        mix_balance_of(presenter_.pipe.sdl_audio()), presenter_.pipe.sdl_window(), &staging_, options,
        probe_sound_cards(options.rom_dir, options.soundfont, synth_places(options.dev)), presenter_.input);
    bindings_.sharp = &presenter_.pipe.services().sharp;
    bindings_.persist = &presenter_.pipe;
    bindings_.live_hd_profile = &options.hd_profile;
    bindings_.on_aspect = [this](const std::string& aspect) { aspect_preview(aspect); };
    // The start value "1" counts as no choice in the Start Game action, so an untouched menu
    // leaves `start_level` at 0.
    bindings_.values["menu.start_level"] = "1";
    fill_about_screen(model_, about_lines(about_build(sdl_version_text()), kAboutWidth));
    menu_.open("main");
    if (presenter_.hd)
        text_.load(base_dir_, presenter_.scale, options.font_file, text_or_null(options.dev.enhance.font));
    overlay_.verify = options.dev.render.overlay_verify;
}

std::map<std::string, std::function<void()>> MainMenu::actions() {
    std::map<std::string, std::function<void()>> map;
    map["start_game"] = [this] {
        const std::string level = bindings_.get("menu.start_level");
        // "1" or an empty value leaves `start_level` at 0, while "7" sets it to 7. Text that is
        // not a number gives 0 through atoi, the same as no choice.
        if (!level.empty() && level != "1") choice_.start_level = std::atoi(level.c_str());
        done_ = true;
    };
    // Without a save, or with one that cannot be read, the title stays and
    // says which over the menu for a moment; a refused save's reason went to
    // standard error.
    map["continue"] = [this] {
        std::optional<SaveState> save = load_quicksave(base_.quicksave_path);
        if (!save) {
            // The file is looked for after the load has failed, just to tell a save that could not
            // be read from one that is not there.
            show_notice(quicksave_exists(base_.quicksave_path) ? kLoadFailed : kNoSavedGame);
            return;
        }
        // The level must be read before the next line moves the save away.
        choice_.start_level = save->header.display_level;
        choice_.save = std::move(save);
        done_ = true;
    };
    // The flag is set by the dialog's callback, so choosing the entry does not yet end the menu.
    map["quit_desktop"] = [this] { dialog_.ask("Exit game?", [this] { quit_requested_ = true; }); };
    return map;
}

MainMenu::Settings::Settings(MainMenu& owner)
    : StagingSettings(owner.bindings_, owner.staging_, owner.presenter_.input, &owner.menu_), owner_(owner) {}

void MainMenu::Settings::reseed() {
    // Starting again from the working options drops what an earlier round of changes left in
    // `display_`.
    owner_.display_ = display_settings_of(owner_.presenter_.options);
}

// Records the change in `display_` and nothing more. The tier can be ignored because `finished()`
// rebuilds in any case.
void MainMenu::Settings::apply_change(const StagedChange& change, ApplyTier) {
    set_display_key(owner_.display_, change.key, change.new_value);
}

// Every Apply rebuilds, whatever its changes' tiers.
void MainMenu::Settings::finished(bool) {
    TitlePresenter& presenter = owner_.presenter_;
    const DisplaySettings& display = owner_.display_;
    GameOptions& options = presenter.options;
    // Compared before the rebuild, while the options still hold the old settings. The music is
    // started again only if one of these two differs; otherwise it is left alone.
    const bool audio_changes =
        display.music_device != options.music_device || display.sfx_backend != options.sfx_backend;
    // A copy is needed: `presenter.scale` is a reference to the session's scale, which the rebuild
    // can change.
    const int old_scale = presenter.scale;
    // After a failed rebuild there may be no window or renderer to go on with, so `quit` is set
    // and `poll()` and `run()` stop before they draw.
    if (!presenter.pipe.rebuild(display, nullptr)) {
        presenter.quit = true;
        return;
    }
    // The bindings were attached to the old window and audio device, so they are given the new
    // ones before the menu uses them again.
    owner_.bindings_.refresh(mix_balance_of(presenter.pipe.sdl_audio()), presenter.pipe.sdl_window(),
                             options);
    if (presenter.scale != old_scale) {
        if (!presenter.create_texture()) {
            report_failure("settings: title texture recreate failed: %s\n",
                           prepare::shown_text(SDL_GetError()).c_str());
            presenter.quit = true;
            return;
        }
        if (presenter.hd)
            owner_.text_.load(owner_.base_dir_, presenter.scale, options.font_file,
                              text_or_null(options.dev.enhance.font));
    }
    if (audio_changes) play_mdi(presenter.pipe.sdl_audio(), owner_.music_, "INTRO.MDI");
}

std::string MainMenu::Settings::footer(bool some_rebuild, bool some_next_launch) {
    // The next-launch text appears only when there are such changes and none that rebuild. With
    // both kinds, or with neither, the footer offers to apply now.
    if (some_rebuild || !some_next_launch) return "Apply settings now.";
    return kTakesEffectNextLaunch;
}

void MainMenu::aspect_preview(const std::string& aspect) {
    // Written to the working options because `draw()` works out margin and logical size from them
    // in each frame; setting the renderer alone would last until the next one.
    presenter_.options.aspect = aspect;
    set_aspect_logical(presenter_.pipe.renderer(), presenter_.scale, aspect);
}

void MainMenu::poll() {
    SDL_Window* window = presenter_.pipe.sdl_window();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // Tested ahead of the key branch, so that the key of the fullscreen shortcut does not also
        // act on the menu.
        if (window != nullptr && is_fullscreen_toggle(event)) {
            toggle_desktop_fullscreen(window);
        } else if (event.type == SDL_QUIT) {
            // Does not return, so the events left in the queue are still handled before the menu
            // ends.
            quit_requested_ = true;
        } else if (event.type == SDL_KEYDOWN) {
            const bool to_dialog = menu_dialog_keydown(event.key.keysym.sym, dialog_, flow_, menu_,
                                                       presenter_.input.pad, [this] { menu_.open("main"); });
            // An Apply whose rebuild failed: nothing more this frame.
            if (to_dialog && presenter_.quit) return;
        }
    }
}

// Takes at most one token a frame. Without a script it does nothing; a script that has run out
// asks to quit, so a test run ends even without a "quit" token.
void MainMenu::script_step(std::string& pending_shot) {
    if (script_.tokens.empty()) return;
    // Reached in the frame after the last token, which therefore gets a whole frame of its own to
    // be drawn and, for a "shot", saved.
    if (script_.next >= script_.tokens.size()) {
        quit_requested_ = true;
        return;
    }
    const std::string token = script_.tokens[script_.next++];
    if (token == "quit") {
        quit_requested_ = true;
    } else if (token == "shot") {
        char name[32];
        // The count goes up with each shot, so the files are 000.png, 001.png and so on. Only the
        // path is set here; `run()` writes the picture once the frame is drawn.
        std::snprintf(name, sizeof name, "%03d.png", script_.shot_count++);
        pending_shot = script_.shot_dir + "/" + name;
    } else if (token != "wait") {
        run_input_token(token, presenter_.input.pad);
    }
}

void MainMenu::draw() {
    SDL_Renderer* renderer = presenter_.pipe.renderer();
    const int s = presenter_.scale;
    // Chooses where the text goes: into the vector overlay at output size, or as glyphs into the
    // small picture before it is scaled up. The draw calls below get the negated flag, so the text
    // does not appear twice.
    const bool vector_text = text_.loaded() && presenter_.hd;
    // A copy, so that text drawn this frame does not stay in the shared background.
    FrameBuffer frame = art_.background;
    // An open dialog takes the menu's place on the background rather than lying over it.
    if (dialog_.open) {
        draw_confirm(frame, dialog_, art_.font, false, !vector_text);
    } else {
        // Null when the sheet is missing or holds fewer than 34 sprites.
        const formats::Sprite* cursor =
            art_.sprites.size() > kCursorSprite ? &art_.sprites[kCursorSprite] : nullptr;
        draw_menu(frame, menu_, art_.font, false, !vector_text, cursor,
                  art_.palette.empty() ? nullptr : &art_.palette);
    }
    if (!vector_text) draw_notice(frame);
    if (presenter_.texture != nullptr)
        upload_native_frame(presenter_.texture, frame, s, presenter_.options.hd_profile,
                            presenter_.pipe.services().upscale);

    // Stay 0 when there is no renderer to ask.
    int out_w = 0;
    int out_h = 0;
    if (renderer != nullptr) SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
    const int margin = title_ws_margin(presenter_.options.aspect, s, out_w, out_h,
                                       text_or_null(presenter_.options.dev.render.ws_force_margin),
                                       presenter_.options.dev.render.ws_debug);
    // The margin is counted in picture pixels and scaled here. With a margin of 53 at scale 3 the
    // picture is 960 by 600 and starts at column 159.
    const int margin_px = margin * s;
    const LogicalDims logical = title_logical_size(s, margin_px, presenter_.options.aspect);
    // Set again in each frame and before the picture is shown, so a resized window or a previewed
    // aspect takes effect at once, and `picture` is measured in the right units.
    set_logical_size(renderer, logical, s);
    const SDL_Rect picture{margin_px, 0, 320 * s, 200 * s};
    show_texture(presenter_.pipe.services().sharp, renderer, presenter_.texture,
                 margin_px > 0 ? &picture : nullptr);

    if (!vector_text) return;
    int canvas_w = 0;
    int canvas_h = 0;
    // Also fills in the canvas size that the fit below depends on. If it fails, the frame is shown
    // without text.
    if (!overlay_.begin(renderer, text_, canvas_w, canvas_h, 0)) return;
    const MenuFrame area = fit_menu_frame(canvas_w, canvas_h, logical, margin_px, s);
    if (dialog_.open) {
        draw_confirm_vector(overlay_.canvas(), text_, dialog_, area);
    } else {
        // Automated runs hold the time at 0, so that the animation does not make their pictures
        // differ from run to run.
        const float time = automated_ ? 0.0F : static_cast<float>(SDL_GetTicks()) / 1000.0F;
        draw_menu_vector(overlay_.canvas(), text_, menu_, time, area);
    }
    draw_notice_vector(area);
    overlay_.flush(renderer, logical.width, logical.height);
}

// "Load failed" or "No saved game" over the menu for a moment.
void MainMenu::show_notice(const char* text) {
    notice_ = text;
    // A new notice replaces the one showing and starts the time afresh.
    notice_until_ = SDL_GetTicks() + kNoticeMs;
}

// Where and in which colours the level's HUD shows "Save failed".
void MainMenu::draw_notice(FrameBuffer& frame) const {
    // `notice_until_` starts at 0, so nothing shows until `show_notice()` has been called.
    if (SDL_GetTicks() >= notice_until_) return;
    // Centres the text: 88 pixels of it start at column 116. The black copy goes one pixel right
    // and down and is drawn first, so the coloured text lies over it.
    const int x = (320 - glyph_text_width(art_.font, notice_)) / 2;
    draw_glyph_text(frame, art_.font, notice_, x + 1, 41, Rgb{0, 0, 0});
    draw_glyph_text(frame, art_.font, notice_, x, 40, Rgb{255, 85, 85});
}

void MainMenu::draw_notice_vector(const MenuFrame& area) {
    if (SDL_GetTicks() >= notice_until_ || area.width <= 0) return;
    // The menu draws with the same font object, so its size is saved here and put back at the end.
    const int px = text_.px();
    // Sizes follow the area: 1280 wide gives 32 pixel text and a shadow offset of 4. The size must
    // be set before the text is measured for centring.
    text_.set_px(std::max(1, area.width / 40));
    const int shadow = std::max(1, area.width / 320);
    const int x = area.x + (area.width - text_.measure(notice_)) / 2;
    // Row 40 of 200, the same height as in the small picture; an area 800 high puts it 160 below
    // the top.
    const int y = area.y + area.height * 40 / 200;
    text_.draw(overlay_.canvas(), x + shadow, y + shadow, notice_, enhance::Rgb{0, 0, 0});
    text_.draw(overlay_.canvas(), x, y, notice_, enhance::Rgb{210, 55, 45});
    text_.set_px(px);
}

void MainMenu::run() {
    const std::optional<std::string> mainmenu_shot = presenter_.options.dev.play.mainmenu_shot;
    std::string pending_shot;
    SDL_Renderer* renderer = nullptr;
    while (!presenter_.quit) {
        script_step(pending_shot);
        poll();
        if (!menu_.stack.empty() && !dialog_.open) flow_.track_screen(menu_.current_screen());
        // Changes staged but not applied are dropped before the title is left.
        if ((done_ || quit_requested_) && !staging_.changes.empty()) flow_.discard();
        // A failed Apply in `poll()` ends the loop before anything touches the renderer.
        if (presenter_.quit) break;
        draw();
        // Fetched again in each frame, since an Apply may have made a new one.
        renderer = presenter_.pipe.renderer();
        if (!pending_shot.empty()) {
            // Captured before the present, because SDL does not promise the back buffer's contents
            // afterwards.
            presenter_.pipe.services().shot_written("title", pending_shot,
                                                    capture_renderer_output(renderer, pending_shot));
            pending_shot.clear();
        } else if (mainmenu_shot && script_.next >= script_.tokens.size()) {
            // Reached once the script has no tokens left and no scripted shot is waiting; without
            // a script that is the first frame.
            presenter_.pipe.services().shot_written("title", *mainmenu_shot,
                                                    capture_renderer_output(renderer, *mainmenu_shot));
            quit_requested_ = true;
        }
        presenter_.pipe.services().output.present(renderer);
        if (!presenter_.options.unthrottled) SDL_Delay(kFrameMs);
        // Tested after the present, so the frame in which the choice was made is still shown.
        if (done_ || quit_requested_) break;
    }
    // The caller copies this flag into the choice it returns.
    if (quit_requested_) presenter_.quit = true;
}

// The menu's art from the archives; none when the font or the background is missing.
std::optional<MenuArt> load_menu_art(const formats::CurArchive& vga, const formats::CurArchive& cur) {
    const formats::ArchiveEntry* font = find_either(cur, vga, "CHARSET1.MAT");
    const formats::ArchiveEntry* bulle = vga.find("BULLE.PC1");
    // Both are needed for a menu. The sprite sheet and the palette below are optional and leave
    // their lists empty, which `draw()` turns into null pointers.
    if (font == nullptr || bulle == nullptr) return std::nullopt;
    MenuArt art;
    art.background = pc1_frame(formats::parse_pc1(bulle->data));
    art.font = formats::load_mat_sprites(font->data, "CHARSET1.MAT");
    if (const formats::ArchiveEntry* sheet = find_either(cur, vga, "L1SPR.MAT")) {
        art.sprites = formats::load_mat_sprites(sheet->data, "L1SPR.MAT");
    }
    if (const formats::ArchiveEntry* fond = find_either(vga, cur, "FOND1.PC1")) {
        art.palette = formats::parse_pc1(fond->data).palette;
    }
    return art;
}

}  // namespace

TitleChoice run_title_menu(SessionLink& pipe, InputDevices& input, GameOptions& options,
                           const GameOptions& base, const bool& hd, const int& scale) {
    TitleChoice choice;
    TitlePresenter presenter(pipe, input, options, hd, scale);
    // Declared after the presenter and so destroyed before it, on a normal return and on an
    // exception alike: the music stops, then the texture goes.
    const TitleMusic music_stop(pipe);
    // Not fatal: the title carries on without its picture, and the frame uploads are left out
    // while `texture` is null.
    if (!presenter.create_texture()) {
        report_failure("title: could not create the title picture's texture: %s\n",
                       prepare::shown_text(SDL_GetError()).c_str());
    }
    TitleScript script = TitleScript::from(base.dev.play);
    const bool automated = base.dev.play.mainmenu_shot.has_value() || !script.tokens.empty();

    const formats::CurArchive vga = read_archive(base.game_dir, "FILESA.VGA");
    // Must live until the menu has ended, because `music` points into this archive's data and an
    // Apply may play it again.
    const formats::CurArchive cur = read_archive(base.game_dir, "FILESA.CUR");
    const formats::ArchiveEntry* intro_song = cur.find("INTRO.MDI");
    const std::vector<std::uint8_t>* music = intro_song != nullptr ? &intro_song->data : nullptr;

    play_intro(presenter, vga, pipe.sdl_audio(), music, automated);
    if (!presenter.quit) {
        std::optional<MenuModel> model = load_menu_model(options.family, input.pad);
        std::optional<MenuArt> art = load_menu_art(vga, cur);
        // If either is missing the menu is passed over and `choice` keeps its defaults, so the
        // game starts at level 1.
        if (model && art) {
            MainMenu menu(presenter, base, choice, *model, *art, music, script, automated);
            menu.run();
        }
    }
    choice.quit = presenter.quit;
    return choice;
}

}  // namespace quorlix::presentation
