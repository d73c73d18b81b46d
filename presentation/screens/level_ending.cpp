#include "presentation/screens/level_ending.h"

#include <cstdio>
#include <cstdlib>

#include "presentation/audio/game_music.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/render/image_dump.h"
#include "presentation/screens/fade.h"
#include "presentation/screens/score_tally.h"
#include "presentation/screens/tally_rules.h"

namespace quorlix::presentation {

void dump_level_fade(const OptionalText& folder, int& number, const std::uint8_t* pixels, int width,
                     int height) {
    if (!folder) return;
    char name[32];
    std::snprintf(name, sizeof name, "/levelfade_%04d.png", number++);
    save_rgba_image(pixels, width, height, *folder + name);
}

bool play_level_tally(const LevelTally& tally) {
    if (tally.audio != nullptr && tally.audio->has_music()) {
        tally.audio->fade_out_music();
        play_game_music(tally.audio, tally.game_dir != nullptr ? *tally.game_dir : std::string(),
                        "BONUS.MDI");
    }
    if (tally.screen == nullptr || tally.text_deps == nullptr || tally.lives == nullptr ||
        tally.score == nullptr) {
        return false;
    }
    return text_screen(*tally.screen, *tally.text_deps, tally.hd, tally.dump_folder, "tally",
                       [&](const TextScreenHd& hooks) {
                           const TextPage page =
                               make_text_page(tally.font, tally.palette, tally.present, hooks);
                           return show_score_tally(*tally.lives, *tally.score, tally.level, kTallyBonus, page,
                                                   {tally.audio, tally.sfx});
                       });
}

bool play_platform_ending(const PlatformEnding& ending, int /*x*/, int /*y*/) {
    if (ending.loaded == nullptr || ending.frame == nullptr || ending.present == nullptr) return false;
    int own_numbers = 0;
    int& number = ending.dumps != nullptr ? ending.dumps->level_fade : own_numbers;
    const DecorateFn dump = [&ending, &number](FrameBuffer& frame) {
        dump_level_fade(ending.fade_dump, number, frame.pixels.data(), frame.width, frame.height);
    };
    if (!fade_to_black(*ending.frame, *ending.present, dump, kScreenFadeSteps)) return false;
    if (ending.fade_dump) return false;
    core::SystemsState& s = ending.loaded->state();
    LevelTally tally;
    tally.screen = ending.screen;
    tally.text_deps = ending.text_deps;
    tally.hd = ending.hd;
    tally.lives = &s.lives;
    tally.score = &s.score;
    tally.level = ending.level;
    tally.font = &ending.loaded->font;
    tally.palette = &ending.loaded->assets.palette;
    tally.present = ending.present;
    tally.audio = ending.audio;
    tally.game_dir = ending.game_dir;
    tally.sfx = ending.sfx;
    tally.dump_folder = ending.tally_dump;
    return play_level_tally(tally);
}

}  // namespace quorlix::presentation
