/*
 * Runs the count at a level's end as one blocking sequence: first picture, pause, count, final
 * picture, sounds, second pause, music fade. The count and the page share one tally: count_down
 * advances it, and TallyPage reads its shown figures anew for each picture. A quit request or a
 * failed present travels back through these calls as false or nullopt, which skips the steps that
 * remain.
 */
#include "presentation/screens/score_tally.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/audio/sdl_audio.h"
#include "presentation/input/keys.h"
#include "presentation/screens/tally_rules.h"
#include "presentation/ui/menu_draw.h"

namespace quorlix::presentation {

namespace {

// Asked before the confirm test, so that Alt with Enter is not taken for a skip if Enter is also a
// confirm key.
bool fullscreen_toggle(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Keycode key = event.key.keysym.sym;
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT) != 0;
}

// The tally's picture, drawn from what the count shows.
class TallyPage {
public:
    // The probes are built once, from the figures shown at that moment, so the tally must have
    // begun. A bonus of 120 gives "888  x  10", which stays the same while the count falls.
    TallyPage(const systems::ScoreTally& tally, const TextPage& page)
        : tally_(tally),
          page_(page),
          hd_(page.hd()),
          bonus_probe_(widest(tally.shown().bonus, "  x  10")),
          life_probe_(widest(tally.shown().lives, "  x  1000")),
          frame_(make_frame(320, 200)) {}

    bool show() {
        if (hd_) return page_.present_rows(hd_frame_, 320 * page_.scale, 200 * page_.scale, rows());
        for (std::size_t i = 0; i < frame_.pixels.size(); i += 4) {
            frame_.pixels[i] = frame_.pixels[i + 1] = frame_.pixels[i + 2] = 0;
            frame_.pixels[i + 3] = 255;
        }
        static const std::vector<formats::Sprite> kNoGlyphs;
        const std::vector<formats::Sprite>& glyphs = page_.glyphs != nullptr ? *page_.glyphs : kNoGlyphs;
        const formats::Rgb colour = text_colour(page_.palette);
        const systems::TallyShown& s = tally_.shown();
        for (const TallyLine& line : tally_lines(s.level, s.bonus, s.lives, s.score)) {
            draw_glyph_text(frame_, glyphs, line.text, line.x, line.y, colour);
        }
        return (*page_.present)(frame_);
    }

    // Needs a show() before it, since the plain look presents frame_ again as it was last drawn.
    // The pause is counted in presents, and a skip ends it with true, so the caller carries on.
    bool hold() {
        const std::vector<HdTextRow> held = hd_ ? rows() : std::vector<HdTextRow>{};
        for (int i = 0; i < kTallyHoldFrames; ++i) {
            const TallyInput input = read_tally_events();
            if (input == TallyInput::quit) return false;
            if (input == TallyInput::skip) return true;
            const bool ok = hd_ ? page_.present_rows(hd_frame_, 320 * page_.scale, 200 * page_.scale, held)
                                : (*page_.present)(frame_);
            if (!ok) return false;
        }
        return true;
    }

private:
    std::vector<HdTextRow> rows() const {
        const systems::TallyShown& s = tally_.shown();
        return tally_rows(s.level, s.bonus, s.lives, s.score, bonus_probe_, life_probe_);
    }

    const systems::ScoreTally& tally_;
    const TextPage& page_;
    bool hd_;
    std::string bonus_probe_;
    std::string life_probe_;
    FrameBuffer frame_;
    std::vector<std::uint8_t> hd_frame_;  // stays empty: the rows are drawn over black
};

// Counts the bonus, then the lives, one step a picture; the sounds of the
// count's end come back. Nullopt when the program is to quit.
std::optional<systems::TallySounds> count_down(systems::ScoreTally& tally, TallyPage& page) {
    for (;;) {
        const systems::TallyStep step = tally.step();
        // The step that counts nothing is not drawn here; the caller shows the final figures.
        if (!step.counted) return step.sounds;
        if (!page.show()) return std::nullopt;
        const TallyInput input = read_tally_events();
        if (input == TallyInput::quit) return std::nullopt;
        // Skipping stays in the loop, because the sounds come from a later step that counts
        // nothing.
        if (input == TallyInput::skip) tally.skip();
    }
}

}  // namespace

TallyInput read_tally_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) return TallyInput::quit;
        if (fullscreen_toggle(event)) {
            // The event goes back onto the queue, so the reading has to stop here: polling on
            // would meet it again without end.
            SDL_PushEvent(&event);
            return TallyInput::none;
        }
        if (event.type == SDL_KEYDOWN &&
            (key_is(event.key.keysym.sym, Confirm) || key_is(event.key.keysym.sym, Back))) {
            return TallyInput::skip;
        }
    }
    return TallyInput::none;
}

bool show_score_tally(systems::ScoreTally& tally, const TextPage& page, SdlAudio* audio, bool sfx) {
    tally.begin();
    // Only the plain look presents through this callback; the HD look uses present_rows.
    if (!page.hd() && (page.present == nullptr || !*page.present)) return false;
    TallyPage picture(tally, page);
    if (!picture.show() || !picture.hold()) return false;
    const std::optional<systems::TallySounds> sounds = count_down(tally, picture);
    // Shows what a skip changed after the last picture of the count.
    if (!sounds || !picture.show()) return false;
    if (sfx && audio != nullptr) {
        for (const std::string_view name : sounds->names()) audio->play_sfx(name);
    }
    if (!picture.hold()) return false;
    if (audio != nullptr) audio->fade_out_music();
    return true;
}

}  // namespace quorlix::presentation
