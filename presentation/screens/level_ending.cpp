/*
 * Ends a level by fading its last frame to black and then counting the score on a text screen. The
 * fade's decorate hook only saves each darkened frame when a dump folder is set, and a false from
 * any stage ends the sequence.
 */
#include "presentation/screens/level_ending.h"

#include <cstdio>
#include <cstdlib>

#include "presentation/audio/game_music.h"
#include "presentation/audio/sdl_audio.h"
#include "presentation/render/image_dump.h"
#include "presentation/screens/fade.h"
#include "presentation/screens/score_tally.h"

namespace quorlix::presentation {

void dump_level_fade(const OptionalText& folder, DumpNumbers& dumps, const std::uint8_t* pixels, int width,
                     int height) {
    if (!folder) return;
    char name[32];
    // The number advances even if the save fails, so names do not repeat: 7 gives
    // "/levelfade_0007.png".
    std::snprintf(name, sizeof name, "/levelfade_%04d.png", dumps.level_fade++);
    const std::string path = *folder + name;
    dumps.written(path, save_rgba_image(pixels, width, height, path));
}

bool play_level_tally(const LevelTally& tally, systems::ScoreTally& count) {
    // Without music playing there is nothing to fade, and the bonus tune is not started either.
    if (tally.audio != nullptr && tally.audio->has_music()) {
        tally.audio->fade_out_music();
        play_game_music(tally.audio, tally.game_dir, "BONUS.MDI");
    }
    return text_screen(
        tally.screen, tally.text_deps, tally.hd, tally.dump_folder, "tally", [&](const TextScreenHd& hooks) {
            const TextPage page = make_text_page(&tally.font, &tally.palette, &tally.present, hooks);
            return show_score_tally(count, page, tally.audio, tally.sfx);
        });
}

bool play_platform_ending(const LevelTally& tally, const FrameBuffer& last_frame,
                          const OptionalText& fade_dump, DumpNumbers& dumps, systems::ScoreTally& count) {
    const DecorateFn dump = [&fade_dump, &dumps](FrameBuffer& frame) {
        dump_level_fade(fade_dump, dumps, frame.pixels.data(), frame.width, frame.height);
    };
    if (!fade_to_black(last_frame, tally.present, dump, kScreenFadeSteps)) return false;
    // A fade dump ends the run here, after its 19 pictures and before the tally is counted.
    if (fade_dump) return false;
    return play_level_tally(tally, count);
}

}  // namespace quorlix::presentation
