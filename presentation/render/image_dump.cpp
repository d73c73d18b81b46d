#include "presentation/render/image_dump.h"

#include <zlib.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <span>
#include <vector>

#include "prepare/file_write.h"
#include "prepare/shown_text.h"
#include "presentation/base/failure.h"
#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

// Never an empty reason: that would read as written.
ImageSave failed(std::string reason) {
    if (reason.empty()) reason = "the picture could not be written";
    return ImageSave{std::move(reason)};
}

// Through a temporary file beside the target: a full disk or a vanished
// folder is a failed save, and the old picture stays whole. With `stage`
// the file waits there for the run's end.
ImageSave write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes,
                           prepare::StagedFiles* stage) {
    const std::error_code error = prepare::write_output(path, bytes, stage).error;
    return error ? failed(error.message()) : ImageSave{};
}

EncodedImage encode_surface_png(SDL_Surface* surface) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB24, 0);
    if (rgb == nullptr) return {{}, SDL_GetError()};
    std::vector<std::uint8_t> encoded;
    const int stride = rgb->pitch != 0 ? rgb->pitch : rgb->w * 3;
    const bool ok = SDL_LockSurface(rgb) == 0;
    if (ok) encoded = encode_png_rgb(static_cast<const std::uint8_t*>(rgb->pixels), rgb->w, rgb->h, stride);
    if (ok) SDL_UnlockSurface(rgb);
    SDL_FreeSurface(rgb);
    if (encoded.empty()) return {{}, "the picture could not be encoded"};
    return {std::move(encoded), {}};
}

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data and the CRC over type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> data) {
    put_u32be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const auto crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32be(out, static_cast<std::uint32_t>(crc));
}

// The zlib stream of the filtered rows, made row by row: no copy of the
// whole filtered picture is held.
bool deflate_rows(const std::uint8_t* rgb, int width, int height, int stride,
                  std::vector<std::uint8_t>& out) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3U;
    std::vector<std::uint8_t> row(row_bytes + 1);
    row[0] = 2;  // Up: each byte minus the byte above it (0 above the first row)
    std::vector<std::uint8_t> chunk(std::size_t{1} << 16);
    int status = Z_OK;
    for (int y = 0; y < height && status != Z_STREAM_ERROR; ++y) {
        const std::uint8_t* line = rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        const std::uint8_t* above = y > 0 ? line - stride : nullptr;
        for (std::size_t x = 0; x < row_bytes; ++x)
            row[x + 1] = static_cast<std::uint8_t>(line[x] - (above != nullptr ? above[x] : 0));
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        // Until zlib leaves room in the chunk: then it has taken the whole
        // row, and after the last row written the stream's end.
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            status = deflate(&z, flush);
            if (status == Z_STREAM_ERROR) break;
            out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return status == Z_STREAM_END;
}

// SDL's BMP writer into memory, so that the file goes through the same
// writer as every other: room for the largest header, a palette and rows of
// up to four bytes a pixel padded to four bytes.
EncodedImage encode_surface_bmp(SDL_Surface* surface) {
    const std::size_t size =
        14 + 124 + 256 * 4 +
        static_cast<std::size_t>(surface->h) * (static_cast<std::size_t>(surface->w) * 4 + 4);
    std::vector<std::uint8_t> encoded(size);
    SDL_RWops* out = SDL_RWFromMem(encoded.data(), static_cast<int>(encoded.size()));
    if (out == nullptr) return {{}, SDL_GetError()};
    SDL_ClearError();
    const bool ok = SDL_SaveBMP_RW(surface, out, 0) == 0 && *SDL_GetError() == '\0';
    const Sint64 used = SDL_RWtell(out);
    SDL_RWclose(out);
    if (!ok || used <= 0)
        return {{}, *SDL_GetError() != '\0' ? SDL_GetError() : "the picture could not be encoded"};
    encoded.resize(static_cast<std::size_t>(used));
    return {std::move(encoded), {}};
}

}  // namespace

std::vector<std::uint8_t> encode_png_rgb(const std::uint8_t* rgb, int width, int height, int stride) {
    if (rgb == nullptr || width <= 0 || height <= 0 || stride < width * 3) return {};
    std::vector<std::uint8_t> idat;
    if (!deflate_rows(rgb, width, height, stride, idat)) return {};
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> png(std::begin(kSignature), std::end(kSignature));
    std::vector<std::uint8_t> header;
    put_u32be(header, static_cast<std::uint32_t>(width));
    put_u32be(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no interlace
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", idat);
    put_chunk(png, "IEND", {});
    return png;
}

bool png_path(std::string_view path) {
    if (path.size() < 4) return false;
    const std::string_view tail = path.substr(path.size() - 4);
    static constexpr std::string_view kPng = ".png";
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kPng[i]) return false;
    }
    return true;
}

ImageSave save_surface_image(SDL_Surface* surface, const std::string& path, prepare::StagedFiles* stage) {
    if (surface == nullptr) return failed("no picture");
    const EncodedImage encoded = png_path(path) ? encode_surface_png(surface) : encode_surface_bmp(surface);
    if (encoded.bytes.empty()) return failed(encoded.error);
    return write_whole_file(path, encoded.bytes, stage);
}

EncodedImage encode_rgba_png(const std::uint8_t* pixels, int width, int height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return {{}, "no picture"};
    // SDL only reads the pixels for the encoding.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels), width, height, 32, 4 * width, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return {{}, SDL_GetError()};
    EncodedImage encoded = encode_surface_png(surface);
    SDL_FreeSurface(surface);
    return encoded;
}

ImageSave save_rgba_image(const std::uint8_t* pixels, int width, int height, const std::string& path,
                          prepare::StagedFiles* stage) {
    if (pixels == nullptr || width <= 0 || height <= 0) return failed("no picture");
    // SDL only reads the pixels for the write.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels), width, height, 32, 4 * width, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return failed(SDL_GetError());
    ImageSave saved = save_surface_image(surface, path, stage);
    SDL_FreeSurface(surface);
    return saved;
}

ImageSave capture_renderer_output(SDL_Renderer* renderer, const std::string& path,
                                  prepare::StagedFiles* stage) {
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
    ImageSave saved = read ? save_surface_image(surface, path, stage) : failed(SDL_GetError());
    SDL_FreeSurface(surface);
    return saved;
}

std::error_code append_frame_index(const std::string& folder, const std::string& name) {
    const std::string index = folder + "/frames.txt";
    char line[160];
    std::snprintf(line, sizeof line, "%s %" PRIu64 "\n", name.c_str(),
                  static_cast<std::uint64_t>(SDL_GetPerformanceCounter()));
    return prepare::append_to_file(index, line);
}

namespace {

// Whether a dump's file at `path` was written; when not, the failure is said
// unless `said` tells it was already (a dump into a missing folder fails
// every frame), and marked there.
bool dump_written(bool& said, const std::string& path, const ImageSave& saved) {
    if (saved) return true;
    if (!said)
        report_failure("dump: could not write %s: %s\n", prepare::shown_path(path).c_str(),
                       prepare::shown_text(saved.error).c_str());
    said = true;
    return false;
}

ImageSave saved_of(std::error_code error) {
    return error ? failed(error.message()) : ImageSave{};
}

}  // namespace

void dump_steady_frame(const std::string& folder, const std::string& name, DumpCount& count,
                       const std::uint8_t* pixels, int width, int height) {
    const std::string path = folder + "/" + name;
    // Only a picture that is there is listed: the index is what a reader of
    // the dump goes by.
    const ImageSave saved = pixels != nullptr && width > 0 && height > 0
                                ? save_rgba_image(pixels, width, height, path)
                                : ImageSave{"the frame has no picture"};
    if (!dump_written(count.failure_said, path, saved)) return;
    dump_written(count.failure_said, folder + "/frames.txt", saved_of(append_frame_index(folder, name)));
}

bool DumpNumbers::written(const std::string& path, const ImageSave& saved) {
    return dump_written(failure_said, path, saved);
}

bool DumpNumbers::written(const std::string& path, std::error_code error) {
    return written(path, saved_of(error));
}

void maybe_dump_steady(const OptionalText& dump_folder, DumpCount& count, const std::uint8_t* pixels,
                       int width, int height) {
    // An empty value would put the pictures at the root of the file system.
    const char* dir = text_or_null(dump_folder);
    if (dir == nullptr || *dir == '\0') return;
    const int n = count.next++;
    char name[32];
    std::snprintf(name, sizeof name, "steady_fb_%04d.bmp", n);
    dump_steady_frame(dir, name, count, pixels, width, height);
}

}  // namespace quorlix::presentation
