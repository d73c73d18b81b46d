// The window-resolution layer of the Enhanced look's vector text. Callers draw
// into its RGBA buffer through `canvas()`, which marks the rows they touch;
// the overlay reads only those rows to find the ones that hold drawn pixels,
// uploads only the rows that changed into an alpha-blended streaming texture
// and copies the drawn parts of its row runs onto the output. A caller's content key that
// did not change skips the drawing, the scan and the upload: the previous
// overlay is shown again.
//
// Per frame: `begin`; when it returns true, draw into `canvas()` and `flush`;
// when it returns false with a non-zero key, `flush` (shows the previous
// overlay); with key 0 and false, nothing is shown. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <vector>

#include "enhance/canvas.h"
#include "enhance/hd_text.h"
#include "presentation/render/frame.h"

namespace quorlix::presentation {

// A run of rows [first, end).
struct RowRun {
    int first = 0;
    int end = 0;

    bool operator==(const RowRun&) const = default;
};

// Sets rows_now to one flag per row (1 where the row holds a non-zero byte).
// With `hash`, stores the content hash of all rows: 64-bit FNV-1a steps over
// each row's little-endian 8-byte words, then its remaining bytes. With
// `marked` (one flag per row), only the marked rows are read and every other
// row counts as all zero, which gives the same flags and hash when it is.
void scan_rows(std::span<const std::uint8_t> pixels, int width, int height,
               std::vector<std::uint8_t>& rows_now, std::uint64_t* hash,
               const std::vector<std::uint8_t>* marked = nullptr);

// The maximal runs of rows flagged now or at the last upload.
std::vector<RowRun> upload_runs(const std::vector<std::uint8_t>& rows_now,
                                const std::vector<std::uint8_t>& rows_uploaded);

// The runs copied onto the output: from a flagged row to the last flagged row
// of a stretch in which each flagged row lies at most 16 rows below the
// previous one (gaps of up to 15 rows are bridged).
std::vector<RowRun> blit_runs(const std::vector<std::uint8_t>& rows_uploaded);

// The rectangles of a `width`-wide overlay copied onto the output: for each
// of `runs`, the stretches of 32-column blocks holding a drawn (non-zero)
// byte in any of its rows, gaps of up to two blocks bridged. Copying all-zero
// pixels leaves the output as it was, so these show what the whole runs do.
std::vector<DirtyRect> overlay_rects(std::span<const std::uint8_t> pixels, int width,
                                     std::span<const RowRun> runs);

// Adds `more` to `into`, kept sorted and without repeats; past 64 they
// become their bounding box.
void add_rects(std::vector<DirtyRect>& into, std::span<const DirtyRect> more);

// Adds the scope's elapsed time to a millisecond total when on.
class OvTimer {
public:
    OvTimer(double* total, double ms_per_count, bool on);
    ~OvTimer();
    OvTimer(const OvTimer&) = delete;
    OvTimer& operator=(const OvTimer&) = delete;

private:
    double* total_;
    double ms_per_count_;
    bool on_;
    std::uint64_t start_ = 0;
};

// bundle: owns its texture; the statistics buckets are the level's, none without statistics
struct TextOverlay {
    // Frame-statistics hooks (null when none): millisecond totals and the
    // count of frames shown again without an upload.
    double* clear_ms = nullptr;
    double* upload_ms = nullptr;
    double* blit_ms = nullptr;
    double* scan_ms = nullptr;
    std::uint64_t* skipped = nullptr;
    double ms_per_count = 0.0;
    bool timing = false;

    std::uint64_t last_hash = 0;
    std::uint64_t last_key = 0;
    bool uploaded = false;       // the texture holds an overlay of the current size
    bool reuse = false;          // the next flush only shows the texture again
    bool key_unchanged = false;  // `begin` saw the same key at the same size
    bool verify = false;         // QUORLIX_OVERLAY_VERIFY, set by the owner
    std::vector<std::uint8_t> rows_now;
    std::vector<std::uint8_t> rows_uploaded;
    // The rows `canvas()` handed pixels of since the last clear; every other
    // row of `pixels` is all zero.
    std::vector<std::uint8_t> rows_touched;
    std::vector<std::uint8_t> pixels;  // width * height RGBA
    // The rectangles the uploaded overlay is copied through (`overlay_rects`).
    std::vector<DirtyRect> copy_rects;
    // The output rectangles the overlay was blended over since its owner
    // last took them (`add_rects`), and the uploads made so far: the cpu
    // path's window output cleans those and sends them when they changed.
    std::vector<DirtyRect> blended;
    std::uint64_t uploads = 0;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;

    TextOverlay() = default;
    ~TextOverlay();
    TextOverlay(const TextOverlay&) = delete;
    TextOverlay& operator=(const TextOverlay&) = delete;

    // True when the caller is to draw now (into a buffer of the reported
    // output size); false to show the previous overlay, or when there is no
    // renderer, no usable output size or no texture. Key 0 never reuses.
    bool begin(SDL_Renderer* renderer, enhance::HdText& text, int& out_width, int& out_height,
               std::uint64_t key);
    // Fits buffers and texture to the size; clears the rows drawn last time.
    void ensure(SDL_Renderer* renderer, int new_width, int new_height);
    // Scans, uploads what changed and shows the overlay; the logical size is
    // the renderer's to restore afterwards (0 by 0 for none).
    void flush(SDL_Renderer* renderer, int logical_width, int logical_height);
    // Copies the drawn parts of the texture onto the output.
    void blit_rows(SDL_Renderer* renderer, int logical_width, int logical_height);

    enhance::Canvas canvas() { return enhance::canvas_over(pixels, width, height, rows_touched); }
};

}  // namespace quorlix::presentation
