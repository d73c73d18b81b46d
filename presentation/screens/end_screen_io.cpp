/*
 * Gives the end screens their presenting, waiting, texture and archive access, with the output and
 * the clock replaceable through `ScreenPacing`.
 */
#include "presentation/screens/end_screen_io.h"

#include <filesystem>
#include <vector>

#include "prepare/game_archives.h"
#include "prepare/game_files.h"
#include "presentation/render/present_output.h"

namespace quorlix::presentation {

void ScreenPacing::present_frame(PresentOutput& output, SDL_Renderer* renderer) const {
    if (present) {
        present(renderer);
    } else {
        output.present(renderer);
    }
}

void ScreenPacing::wait(int ms) const {
    // The guard also keeps a negative `ms` from turning into a huge unsigned delay. `unthrottled`
    // is not looked at here; skipping waits is up to the caller.
    if (ms > 0) clock.delay(static_cast<std::uint32_t>(ms));
}

double ScreenPacing::now() const {
    return clock.counter_ms();
}

TexturePtr make_screen_texture(SDL_Renderer* renderer, int scale) {
    if (renderer == nullptr) return nullptr;
    // A scale of 4 makes 1280 by 800. If SDL returns null the pointer is empty and its deleter
    // does not run.
    return TexturePtr(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                        320 * scale, 200 * scale));
}

formats::CurArchive open_game_archive(const std::string& game_dir, const std::string& name) {
    return prepare::read_game_archive(game_dir, name);
}

}  // namespace quorlix::presentation
