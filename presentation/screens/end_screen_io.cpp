#include "presentation/screens/end_screen_io.h"

#include <filesystem>
#include <vector>

#include "prepare/game_files.h"
#include "presentation/render/present_output.h"

namespace quorlix::presentation {

void ScreenClock::present_frame(PresentOutput& output, SDL_Renderer* renderer) const {
    if (present) {
        present(renderer);
    } else {
        output.present(renderer);
    }
}

void ScreenClock::wait(int ms) const {
    if (ms <= 0) return;
    if (delay) {
        delay(ms);
    } else {
        SDL_Delay(static_cast<Uint32>(ms));
    }
}

double ScreenClock::now() const {
    if (now_ms) return now_ms();
    return static_cast<double>(SDL_GetPerformanceCounter()) * 1000.0 /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

TexturePtr make_screen_texture(SDL_Renderer* renderer, int scale) {
    if (renderer == nullptr) return nullptr;
    return TexturePtr(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                        320 * scale, 200 * scale));
}

formats::CurArchive open_game_archive(const std::string& game_dir, const std::string& name) {
    const std::filesystem::path dir(game_dir);
    std::filesystem::path path = prepare::resolve(dir, name);
    if (path.empty()) path = dir / name;
    const std::vector<std::uint8_t> bytes = prepare::slurp_file(path);
    try {
        return formats::CurArchive(bytes);
    } catch (const formats::CurError& e) {
        throw formats::CurError(name + ": " + e.what());
    }
}

}  // namespace quorlix::presentation
