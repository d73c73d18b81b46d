#include "presentation/screens/score_tally.h"

#include <string>
#include <vector>

#include "presentation/audio/sdl_audio.h"
#include "presentation/input/keys.h"
#include "presentation/ui/menu_draw.h"
#include "presentation/screens/tally_rules.h"

namespace quorlix::presentation {

namespace {

bool fullscreen_toggle(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN) return false;
    const SDL_Keycode key = event.key.keysym.sym;
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT) != 0;
}

class ScoreTally {
public:
    ScoreTally(std::int64_t& score, int level, int bonus, int lives, const TextPage& page)
        : score_(score),
          level_(level),
          bonus_(bonus),
          lives_(lives),
          page_(page),
          hd_(page.hd()),
          bonus_probe_(widest(bonus, "  x  10")),
          life_probe_(widest(lives, "  x  1000")),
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
        for (const TallyLine& line : tally_lines(level_, bonus_, lives_, score_)) {
            draw_glyph_text(frame_, glyphs, line.text, line.x, line.y, colour);
        }
        return (*page_.present)(frame_);
    }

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

    // Counts the bonus (or the lives) down; false when the program is to quit.
    bool count_down(bool lives_count) {
        int& counter = lives_count ? lives_ : bonus_;
        while (counter > 0) {
            if (lives_count) {
                step_tally_lives(counter, score_);
            } else {
                step_tally_bonus(counter, score_);
            }
            if (!show()) return false;
            const TallyInput input = read_tally_events();
            if (input == TallyInput::quit) return false;
            if (input == TallyInput::skip) {
                finish_tally(bonus_, lives_, score_);
                return true;
            }
        }
        return true;
    }

private:
    std::vector<HdTextRow> rows() const {
        return tally_rows(level_, bonus_, lives_, score_, bonus_probe_, life_probe_);
    }

    std::int64_t& score_;
    int level_;
    int bonus_;
    int lives_;
    const TextPage& page_;
    bool hd_;
    std::string bonus_probe_;
    std::string life_probe_;
    FrameBuffer frame_;
    std::vector<std::uint8_t> hd_frame_;  // stays empty: the rows are drawn over black
};

}  // namespace

TallyInput read_tally_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) return TallyInput::quit;
        if (fullscreen_toggle(event)) {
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

bool show_score_tally(int& lives, std::int64_t& score, int level, int bonus, const TextPage& page,
                      TallyAudio audio) {
    if (level % 2 != 0) lives += 1;
    if (!page.hd() && (page.present == nullptr || !*page.present)) return false;
    ScoreTally tally(score, level, bonus, lives, page);
    if (!tally.show() || !tally.hold() || !tally.count_down(false) || !tally.count_down(true) ||
        !tally.show()) {
        return false;
    }
    if (audio.sfx && audio.audio != nullptr) audio.audio->play_sfx("SFX_WAIT_AND_PLAY");
    if (!tally.hold()) return false;
    if (audio.audio != nullptr) audio.audio->fade_out_music();
    return true;
}

}  // namespace quorlix::presentation
