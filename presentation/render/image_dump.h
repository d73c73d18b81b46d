// Pictures written to disk for screenshots, bug reports and developer dumps:
// an SDL surface or a bare RGBA buffer as PNG or BMP by the file name, the
// renderer's presented output at full output resolution, and the numbered
// steady-frame dump.
//
// Pixel buffers are RGBA8, bytes R, G, B, A, rows packed (pitch width * 4).
// Paths are used whole, however long. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "prepare/file_write.h"
#include "presentation/base/dev_switches.h"

namespace quorlix::presentation {

// How a picture write ended: true when it was written; else `error` says
// why, e.g. "No space left on device".
struct ImageSave {
    std::string error;
    explicit operator bool() const noexcept { return error.empty(); }
};

// An encoded picture, or empty bytes and why it could not be made.
struct EncodedImage {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// True when the path's last four characters, lowered, are ".png".
bool png_path(std::string_view path);

// PNG (8-bit RGB, no alpha) when `png_path` holds, else BMP in the surface's
// own format. False for a null surface or when any step of the write fails;
// a PNG that could not be written whole is removed again.
// With `stage` the file is held there until the run ends (a run's outputs).
ImageSave save_surface_image(SDL_Surface* surface, const std::string& path,
                             prepare::StagedFiles* stage = nullptr);

// The PNG file's bytes for 8-bit RGB rows `stride` bytes apart: one IDAT of a
// zlib stream at zlib's default level, each row with the "Up" filter, which
// suits pictures of flat colours and repeated rows and costs one pass. Empty
// when zlib fails or the picture is empty.
std::vector<std::uint8_t> encode_png_rgb(const std::uint8_t* rgb, int width, int height, int stride);

// The PNG file's bytes (8-bit RGB, no alpha) for RGBA pixels; empty, with
// the reason, when they cannot be made.
EncodedImage encode_rgba_png(const std::uint8_t* pixels, int width, int height);

// Wraps the pixels (not copied) in an RGBA surface and saves it as above.
ImageSave save_rgba_image(const std::uint8_t* pixels, int width, int height, const std::string& path,
                          prepare::StagedFiles* stage = nullptr);

// Reads back the renderer's whole output at output resolution, with logical
// scaling switched off for the read and restored afterwards, and saves it.
ImageSave capture_renderer_output(SDL_Renderer* renderer, const std::string& path,
                                  prepare::StagedFiles* stage = nullptr);

// A steady dump's next picture number and whether its failure was said:
// once per session, as a missing folder would otherwise say so every frame.
struct DumpCount {
    int next = 0;
    bool failure_said = false;
};

// The developer dumps' next picture numbers, counted from 0 per session (a
// folder holds the pictures of every level and fight in the order shown),
// and whether a dump of the session could not be written. The session's
// `RenderServices` holds the one every dump writes through.
struct DumpNumbers {
    DumpCount steady;         // "steady_fb_%04d.bmp"
    DumpCount steady_wide;    // "steady_ws_%04d.bmp"
    int output = 0;           // "out_%05d.bmp"
    int wide_present = 0;     // "wpresent_%04d.png"
    int level_fade = 0;       // "levelfade_%04d.png"
    int transition = 0;       // "trans_..." frames of the screen changes
    int wide_transition = 0;  // "wtrans_..." frames of the wide screen changes
    int panorama = 0;         // "ptrans_..." frames of the wide pans
    int descent = 0;          // "descent_%04d.png"
    // A dump other than the steady ones failed, and that was said.
    bool failure_said = false;

    // Whether the dump at `path` was written. When not, its failure is said,
    // "dump: could not write PATH: REASON", if it is the session's first (a
    // dump into a missing folder fails every frame), and marked.
    bool written(const std::string& path, const ImageSave& saved);
    // The same for a line of a dump's "frames.txt".
    bool written(const std::string& path, std::error_code error);

    // Any dump of the session, the steady ones too, could not be written.
    bool any_failed() const { return failure_said || steady.failure_said || steady_wide.failure_said; }
};

// With `folder` (the `QUORLIX_DUMP_STEADY` switch) set and not empty: writes
// the frame there as "steady_fb_%04d.bmp" (numbered by `count`, which it
// advances) and, once the picture is written, appends "<file>
// <high-resolution counter>" to its "frames.txt". A picture or a line that
// cannot be written is said once on standard error with the reason.
void maybe_dump_steady(const OptionalText& folder, DumpCount& count, const std::uint8_t* pixels, int width,
                       int height);

// Writes the picture as `folder`/`name` and lists it as above: the steady
// dumps' one way of writing a frame.
void dump_steady_frame(const std::string& folder, const std::string& name, DumpCount& count,
                       const std::uint8_t* pixels, int width, int height);

// Appends "<name> <counter>\n" to `folder`/frames.txt; the reason when the
// line could not be added.
std::error_code append_frame_index(const std::string& folder, const std::string& name);

}  // namespace quorlix::presentation
