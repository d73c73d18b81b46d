// What the two screens after a game sequence (the game-over screen and the
// win ending) share: opening one of the game's archives whole, the window's
// Alt+Return fullscreen toggle, and the clock they present and wait through,
// which tests replace to count frames and step time without sleeping.
// Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "formats/cur.h"
#include "presentation/base/clock.h"
#include "presentation/render/render_services.h"

namespace quorlix::presentation {

// The presenting and waiting of a screen. An empty `present` takes the
// session's `PresentOutput`.
// bundle: a present seam tests replace to count and read back frames (empty: the session's output)
struct ScreenPacing {
    std::function<void(SDL_Renderer*)> present;
    // What the screen reads the time on and waits on.
    const Clock& clock = sdl_clock();
    // The run waits for nothing: the screens skip their own frame waits.
    bool unthrottled = false;

    void present_frame(PresentOutput& output, SDL_Renderer* renderer) const;
    // Waits `ms` milliseconds; nothing for 0 or less.
    void wait(int ms) const;
    double now() const;
};

struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// The screen's streaming ABGR8888 texture of 320 * scale by 200 * scale;
// null without a renderer or when SDL cannot make it.
TexturePtr make_screen_texture(SDL_Renderer* renderer, int scale);

// Reads the archive of that name (matched ignoring case, else as given) from
// the game folder whole and opens it. A missing, short or damaged archive
// throws `prepare::GameFileError`, which names it.
formats::CurArchive open_game_archive(const std::string& game_dir, const std::string& name);

}  // namespace quorlix::presentation
