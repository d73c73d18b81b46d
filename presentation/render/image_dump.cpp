#include "presentation/render/image_dump.h"

#include <stb/stb_image_write.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "prepare/file_write.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

std::atomic<int> g_steady_count{0};

void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (size > 0) out->insert(out->end(), bytes, bytes + size);
}

thread_local std::string t_write_error;

bool failed(std::string reason) {
    t_write_error = std::move(reason);
    return false;
}

// Through a temporary file beside the target: a full disk or a vanished
// folder is a failed save, and the old picture stays whole.
bool write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::error_code error = prepare::write_whole_file(path, bytes);
    return !error || failed(error.message());
}

std::vector<std::uint8_t> encode_surface_png(SDL_Surface* surface) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    if (rgb == nullptr) {
        failed(SDL_GetError());
        return {};
    }
    std::vector<std::uint8_t> encoded;
    const int stride = rgb->pitch != 0 ? rgb->pitch : rgb->w * 3;
    const bool ok = SDL_LockSurface(rgb) == 0;
    const int made =
        ok ? stbi_write_png_to_func(append_bytes, &encoded, rgb->w, rgb->h, 3, rgb->pixels, stride) : 0;
    if (ok) SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    if (made == 0) {
        failed("the picture could not be encoded");
        return {};
    }
    return encoded;
}

// SDL's BMP writer into memory, so that the file goes through the same
// writer as every other: room for the largest header, a palette and rows of
// up to four bytes a pixel padded to four bytes.
std::vector<std::uint8_t> encode_surface_bmp(SDL_Surface* surface) {
    const std::size_t size =
        14 + 124 + 256 * 4 +
        static_cast<std::size_t>(surface->h) * (static_cast<std::size_t>(surface->w) * 4 + 4);
    std::vector<std::uint8_t> encoded(size);
    SDL_RWops* out = SDL_RWFromMem(encoded.data(), static_cast<int>(encoded.size()));
    if (out == nullptr) {
        failed(SDL_GetError());
        return {};
    }
    SDL_ClearError();
    const bool ok = SDL_SaveBMP_RW(surface, out, 0) == 0 && *SDL_GetError() == '\0';
    const Sint64 used = SDL_RWtell(out);
    SDL_RWclose(out);
    if (!ok || used <= 0) {
        failed(*SDL_GetError() != '\0' ? SDL_GetError() : "the picture could not be encoded");
        return {};
    }
    encoded.resize(static_cast<std::size_t>(used));
    return encoded;
}

bool save_png(SDL_Surface* surface, const std::string& path) {
    const std::vector<std::uint8_t> encoded = encode_surface_png(surface);
    return !encoded.empty() && write_whole_file(path, encoded);
}

}  // namespace

bool png_path(std::string_view path) {
    if (path.size() < 4) return false;
    const std::string_view tail = path.substr(path.size() - 4);
    static constexpr std::string_view kPng = ".png";
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kPng[i]) return false;
    }
    return true;
}

std::string image_write_error() {
    return t_write_error;
}

bool save_surface_image(SDL_Surface* surface, const std::string& path) {
    if (surface == nullptr) return failed("no picture");
    if (png_path(path)) return save_png(surface, path);
    const std::vector<std::uint8_t> encoded = encode_surface_bmp(surface);
    return !encoded.empty() && write_whole_file(path, encoded);
}

std::vector<std::uint8_t> encode_rgba_png(const std::uint8_t* pixels, int width, int height) {
    if (pixels == nullptr || width <= 0 || height <= 0) {
        failed("no picture");
        return {};
    }
    // SDL only reads the pixels for the encoding.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels), width, height, 32, 4 * width, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) {
        failed(SDL_GetError());
        return {};
    }
    std::vector<std::uint8_t> encoded = encode_surface_png(surface);
    SDL_FreeSurface(surface);
    return encoded;
}

bool save_rgba_image(const std::uint8_t* pixels, int width, int height, const std::string& path) {
    if (pixels == nullptr || width <= 0 || height <= 0) return failed("no picture");
    // SDL only reads the pixels for the write.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels), width, height, 32, 4 * width, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return failed(SDL_GetError());
    const bool ok = save_surface_image(surface, path);
    SDL_FreeSurface(surface);
    return ok;
}

bool capture_renderer_output(SDL_Renderer* renderer, const std::string& path) {
    if (renderer == nullptr) return failed("no renderer");
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0)
        return failed("the renderer has no output");
    const LogicalScalingOff whole_output(renderer);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return failed(SDL_GetError());
    const bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, surface->pixels,
                                           surface->pitch) == 0;
    const bool ok = read ? save_surface_image(surface, path) : failed(SDL_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

void append_frame_index(const std::string& folder, const std::string& name) {
    const std::string index = folder + "/frames.txt";
    char line[160];
    std::snprintf(line, sizeof line, "%s %" PRIu64 "\n", name.c_str(),
                  static_cast<std::uint64_t>(SDL_GetPerformanceCounter()));
    prepare::append_to_file(index, line);
}

void maybe_dump_steady(const OptionalText& dump_folder, const std::uint8_t* pixels, int width, int height) {
    // An empty value would put the pictures at the root of the file system.
    const char* dir = text_or_null(dump_folder);
    if (dir == nullptr || *dir == '\0') return;
    const int n = g_steady_count.fetch_add(1);
    char name[32];
    std::snprintf(name, sizeof name, "steady_fb_%04d.bmp", n);
    const std::string folder(dir);
    save_rgba_image(pixels, width, height, folder + "/" + name);
    append_frame_index(folder, name);
}

}  // namespace quorlix::presentation
