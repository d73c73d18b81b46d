/*
 * Asks SDL for the program's folder and returns it without trailing separators.
 */
#include "presentation/base/base_dir.h"

#include <SDL.h>

namespace quorlix::presentation {

std::string trim_base_path(const char* path) {
    if (path == nullptr || *path == '\0') return ".";
    std::string dir(path);
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}

std::string sdl_base_dir() {
    char* base = SDL_GetBasePath();
    std::string dir = trim_base_path(base);
    // The buffer is the caller's to free, and dir already holds its own copy.
    SDL_free(base);
    return dir;
}

}  // namespace quorlix::presentation
