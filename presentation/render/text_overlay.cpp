/*
 * Keeps a text layer the size of the renderer's output in memory, mirrors it in a streaming
 * texture and blends only the parts that hold drawing. A frame runs `begin`, the caller's drawing
 * if that returned true, then `flush`. Drawing must flag its rows in `rows_touched`, since both
 * clearing and scanning trust those flags. `flush` scans the flagged rows, uploads those drawn now
 * or at the last upload, and derives the rectangles that blit_rows copies. With an unchanged key,
 * `begin` sets `reuse` and `flush` just blends the existing texture again.
 */
#include "presentation/render/text_overlay.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "presentation/render/texture_present.h"

namespace quorlix::presentation {

namespace {

constexpr std::uint64_t kHashStart = 0x14650fb0739d0383ULL;
constexpr std::uint64_t kHashPrime = 0x100000001b3ULL;
// A flagged row at most this far below the last one continues a copied run.
constexpr int kBridge = 16;

// Any non-zero byte counts as drawn, so a pixel with colour but zero alpha does too.
bool row_drawn(const std::uint8_t* row, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        if (row[i] != 0) return true;
    }
    return false;
}

// Words are put together lowest byte first by shifting, so the hash does not depend on the
// machine's byte order. A row of 12 bytes takes one word step and four byte steps, five
// multiplications in all; scan_rows relies on this count for blank rows.
std::uint64_t hash_row(std::uint64_t h, const std::uint8_t* row, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        std::uint64_t word = 0;
        for (int b = 7; b >= 0; --b) word = (word << 8) | row[i + static_cast<std::size_t>(b)];
        h = (h ^ word) * kHashPrime;
    }
    for (; i < bytes; ++i) h = (h ^ row[i]) * kHashPrime;
    return h;
}

// Squares and multiplies, wrapping modulo 2^64 like the hash itself. Exponent 13 is binary 1101,
// so the result is base^1 * base^4 * base^8; exponent 0 gives 1.
std::uint64_t power(std::uint64_t base, std::size_t exponent) {
    std::uint64_t result = 1;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1U) != 0) result *= base;
        base *= base;
    }
    return result;
}

}  // namespace

// Sets a flag in `rows_now` for each row with a drawn byte and, if `hash` is given, hashes the
// picture. Rows not set in `marked` are taken as blank without being read, so a drawn but unmarked
// row would be missed by both.
void scan_rows(std::span<const std::uint8_t> pixels, int width, int height,
               std::vector<std::uint8_t>& rows_now, std::uint64_t* hash,
               const std::vector<std::uint8_t>* marked) {
    rows_now.assign(static_cast<std::size_t>(std::max(height, 0)), 0);
    const std::size_t row_bytes = static_cast<std::size_t>(std::max(width, 0)) * 4U;
    // A hash step over a zero word or byte only multiplies by the prime, so
    // a stretch of blank rows is one multiplication.
    const std::uint64_t blank_row = power(kHashPrime, row_bytes / 8 + row_bytes % 8);
    std::size_t blank = 0;
    std::uint64_t h = kHashStart;
    for (int y = 0; y < height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
        // A row that the buffer does not hold completely ends the scan; it and the rows below stay
        // unflagged and out of the hash.
        if (at + row_bytes > pixels.size()) break;
        if (marked != nullptr &&
            (static_cast<std::size_t>(y) >= marked->size() || (*marked)[static_cast<std::size_t>(y)] == 0)) {
            ++blank;
            continue;
        }
        const std::uint8_t* row = pixels.data() + at;
        rows_now[static_cast<std::size_t>(y)] = row_drawn(row, row_bytes) ? 1 : 0;
        if (hash != nullptr) {
            // The blank rows passed over since the last row read are folded in first, which gives
            // the same hash as reading them. Two blank rows before a drawn one multiply by
            // blank_row squared, so moving a line of text changes the hash.
            h *= power(blank_row, blank);
            blank = 0;
            h = hash_row(h, row, row_bytes);
        }
    }
    if (hash != nullptr) *hash = h * power(blank_row, blank);
}

// Rows drawn at the last upload but blank now must be sent too, or their old text would stay in
// the texture. With now {0,1,0,0} and uploaded {0,0,1,0} the result is the single run {1,3}, its
// end exclusive.
std::vector<RowRun> upload_runs(const std::vector<std::uint8_t>& rows_now,
                                const std::vector<std::uint8_t>& rows_uploaded) {
    std::vector<RowRun> runs;
    const std::size_t rows = std::max(rows_now.size(), rows_uploaded.size());
    auto flagged = [&](std::size_t y) {
        return (y < rows_now.size() && rows_now[y] != 0) ||
               (y < rows_uploaded.size() && rows_uploaded[y] != 0);
    };
    for (std::size_t y = 0; y < rows;) {
        if (!flagged(y)) {
            ++y;
            continue;
        }
        const std::size_t first = y;
        while (y < rows && flagged(y)) ++y;
        runs.push_back({static_cast<int>(first), static_cast<int>(y)});
    }
    return runs;
}

// Joins flagged rows across short gaps to save copies; the blank rows between them are transparent
// and blend to nothing. Flags at rows 0 and 16 give one run {0,17}, flags at 0 and 17 give two.
std::vector<RowRun> blit_runs(const std::vector<std::uint8_t>& rows_uploaded) {
    std::vector<RowRun> runs;
    const int rows = static_cast<int>(rows_uploaded.size());
    int y = 0;
    while (y < rows) {
        if (rows_uploaded[static_cast<std::size_t>(y)] == 0) {
            ++y;
            continue;
        }
        const int first = y;
        int last = y;
        // The gap is measured from the last flagged row, so a run can grow to any length while no
        // single gap is too wide.
        for (int next = y + 1; next < rows && next - last <= kBridge; ++next) {
            if (rows_uploaded[static_cast<std::size_t>(next)] != 0) last = next;
        }
        runs.push_back({first, last + 1});
        y = last + 1;
    }
    return runs;
}

namespace {

constexpr int kColumnBlock = 32;
// Up to this many empty blocks between two used ones are copied along rather than splitting the
// rectangle.
constexpr int kBridgedBlocks = 2;
constexpr std::size_t kRectLimit = 64;

bool any_drawn(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t seen = 0;
    for (std::size_t i = 0; i < count; ++i) seen |= bytes[i];
    return seen != 0;
}

}  // namespace

// Narrows each run of rows to the column blocks drawn in any of its rows. At width 100 there are
// four blocks, the last only 4 pixels wide. If blocks 0 and 3 are used, the two empty ones between
// are bridged and one rectangle from 0 to 100 results; a used block 4 in a wider picture would
// start a second one.
std::vector<DirtyRect> overlay_rects(std::span<const std::uint8_t> pixels, int width,
                                     std::span<const RowRun> runs) {
    std::vector<DirtyRect> rects;
    if (width <= 0) return rects;
    const int blocks = (width + kColumnBlock - 1) / kColumnBlock;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4U;
    std::vector<std::uint8_t> used(static_cast<std::size_t>(blocks));
    for (const RowRun& run : runs) {
        std::fill(used.begin(), used.end(), 0);
        for (int y = std::max(run.first, 0); y < run.end; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * row_bytes;
            if (at + row_bytes > pixels.size()) break;
            const std::uint8_t* row = pixels.data() + at;
            for (int b = 0; b < blocks; ++b) {
                // A block already found used needs no further reading in this run.
                if (used[static_cast<std::size_t>(b)] != 0) continue;
                const int x0 = b * kColumnBlock;
                const int x1 = std::min(width, x0 + kColumnBlock);
                const std::size_t from = static_cast<std::size_t>(x0) * 4U;
                if (any_drawn(row + from, static_cast<std::size_t>(x1 - x0) * 4U))
                    used[static_cast<std::size_t>(b)] = 1;
            }
        }
        for (int b = 0; b < blocks;) {
            if (used[static_cast<std::size_t>(b)] == 0) {
                ++b;
                continue;
            }
            const int first = b;
            int last = b;
            for (int next = b + 1; next < blocks && next - last <= kBridgedBlocks + 1; ++next) {
                if (used[static_cast<std::size_t>(next)] != 0) last = next;
            }
            rects.push_back({first * kColumnBlock, run.first, std::min(width, (last + 1) * kColumnBlock), run.end});
            b = last + 1;
        }
    }
    return rects;
}

// Merges `more` into the list, dropping empty rectangles and exact duplicates; overlapping ones
// are kept.
void add_rects(std::vector<DirtyRect>& into, std::span<const DirtyRect> more) {
    for (const DirtyRect& r : more) {
        if (!r.empty()) into.push_back(r);
    }
    // The order compares all four edges so that equal rectangles end up side by side, as
    // std::unique only removes neighbours.
    const auto order = [](const DirtyRect& a, const DirtyRect& b) {
        return std::tie(a.y0, a.x0, a.y1, a.x1) < std::tie(b.y0, b.x0, b.y1, b.x1);
    };
    std::sort(into.begin(), into.end(), order);
    into.erase(std::unique(into.begin(), into.end()), into.end());
    // Beyond the limit the list shrinks to one bounding box, which covers every rectangle but may
    // also take in untouched areas.
    if (into.size() <= kRectLimit) return;
    DirtyRect box = into.front();
    for (const DirtyRect& r : into) {
        box = {std::min(box.x0, r.x0), std::min(box.y0, r.y0), std::max(box.x1, r.x1), std::max(box.y1, r.y1)};
    }
    into.assign(1, box);
}

// Adds the time from construction to destruction to `*total`, so a scope left by an early return
// is measured too. Without a total the timer stays off and the counter is not read.
OvTimer::OvTimer(double* total, double ms_per_count, bool on)
    : total_(total), ms_per_count_(ms_per_count), on_(on && total != nullptr) {
    if (on_) start_ = SDL_GetPerformanceCounter();
}

OvTimer::~OvTimer() {
    if (on_) *total_ += static_cast<double>(SDL_GetPerformanceCounter() - start_) * ms_per_count_;
}

TextOverlay::~TextOverlay() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
}

// True tells the caller to draw into freshly cleared pixels; false means there is nothing to draw,
// either because no output or texture is available or because the last picture is reused. Key 0
// never counts as unchanged, so it forces a new drawing each time.
bool TextOverlay::begin(SDL_Renderer* renderer, enhance::HdText& text, int& out_width, int& out_height,
                        std::uint64_t key) {
    if (renderer == nullptr) return false;
    int w = 0;
    int h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    out_width = w;
    out_height = h;
    if (key != 0 && key == last_key && uploaded && texture != nullptr && w == width) {
        // With `verify` on, a matching key still leads to a redraw, so that `flush` can check the
        // new bytes against the last hash.
        key_unchanged = h == height;
        reuse = key_unchanged && !verify;
        if (reuse) return false;
    } else {
        key_unchanged = false;
        reuse = false;
    }
    ensure(renderer, w, h);
    if (texture == nullptr) return false;
    last_key = key;
    // The text size follows the output width: 1280 pixels give 32, and very narrow outputs still
    // get 1.
    if (text.loaded()) text.set_px(std::max(1, w / 40));
    return true;
}

// At an unchanged size the texture and its upload state are kept and only the pixel memory is
// cleared. Otherwise everything is rebuilt for the new size.
void TextOverlay::ensure(SDL_Renderer* renderer, int new_width, int new_height) {
    if (texture != nullptr && new_width == width && new_height == height) {
        const OvTimer timer(clear_ms, ms_per_count, timing);
        const std::size_t row_bytes = static_cast<std::size_t>(width) * 4U;
        // Every row holding a drawn pixel was touched; clearing the touched
        // rows also clears a draw that was never flushed.
        for (std::size_t y = 0; y < rows_touched.size(); ++y) {
            if (rows_touched[y] != 0) std::memset(pixels.data() + y * row_bytes, 0, row_bytes);
        }
        std::fill(rows_touched.begin(), rows_touched.end(), 0);
        return;
    }
    if (texture != nullptr) SDL_DestroyTexture(texture);
    // Cleared at once, because the return below for an unusable size would otherwise leave a
    // pointer to a destroyed texture.
    texture = nullptr;
    width = new_width;
    height = new_height;
    // A new texture has no defined content, so the next `flush` must send the whole picture
    // instead of runs of rows.
    uploaded = false;
    copy_rects.clear();
    rows_now.assign(static_cast<std::size_t>(std::max(height, 0)), 0);
    rows_uploaded.assign(static_cast<std::size_t>(std::max(height, 0)), 0);
    rows_touched.assign(static_cast<std::size_t>(std::max(height, 0)), 0);
    pixels.assign(
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0)) * 4U, 0);
    if (renderer == nullptr || width <= 0 || height <= 0) return;
    // On little-endian machines this format lies in memory as R, G, B, A, the byte order of
    // `pixels`.
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
}

void TextOverlay::flush(SDL_Renderer* renderer, int logical_width, int logical_height) {
    if (texture == nullptr || width <= 0 || height <= 0) return;
    // Nothing was drawn this time; the texture and `copy_rects` still hold the last upload.
    if (reuse) {
        if (timing && skipped != nullptr) ++*skipped;
        blit_rows(renderer, logical_width, logical_height);
        return;
    }
    // Without timing or verifying no hash is made, and a newly drawn picture is uploaded even if
    // it equals the last one.
    const bool want_hash = timing || verify;
    std::uint64_t hash = 0;
    {
        const OvTimer timer(scan_ms, ms_per_count, timing);
        scan_rows(pixels, width, height, rows_now, want_hash ? &hash : nullptr, &rows_touched);
    }
    if (want_hash) {
        // This test has to come before `last_hash` is overwritten below.
        if (verify && key_unchanged && uploaded && hash != last_hash) {
            std::fputs(
                "overlay-verify: a key claimed UNCHANGED but the drawn bytes differ -- that key is missing "
                "an "
                "input.\n",
                stderr);
        }
        const std::uint64_t previous = last_hash;
        last_hash = hash;
        // Equal hashes are taken to mean that the texture already shows this picture, so the
        // upload is saved and the old rectangles remain valid.
        if (uploaded && hash == previous) {
            if (timing && skipped != nullptr) ++*skipped;
            blit_rows(renderer, logical_width, logical_height);
            return;
        }
    }
    {
        const OvTimer timer(upload_ms, ms_per_count, timing);
        const int pitch = width * 4;
        if (uploaded) {
            for (const RowRun& run : upload_runs(rows_now, rows_uploaded)) {
                // For run {10,14} at width 100 the rectangle starts at row 10 with height 4, and
                // its data starts at byte 4000.
                const SDL_Rect rect{0, run.first, width, run.end - run.first};
                SDL_UpdateTexture(
                    texture, &rect,
                    pixels.data() + static_cast<std::size_t>(run.first) * static_cast<std::size_t>(pitch),
                    pitch);
            }
        } else {
            SDL_UpdateTexture(texture, nullptr, pixels.data(), pitch);
        }
        // The old flags are replaced only now, since upload_runs above needed them to find rows to
        // erase.
        rows_uploaded = rows_now;
        uploaded = true;
        ++uploads;
        copy_rects = overlay_rects(pixels, width, blit_runs(rows_uploaded));
    }
    blit_rows(renderer, logical_width, logical_height);
}

void TextOverlay::blit_rows(SDL_Renderer* renderer, int logical_width, int logical_height) {
    if (renderer == nullptr || texture == nullptr) return;
    const OvTimer timer(blit_ms, ms_per_count, timing);
    // The texture has one pixel per output pixel, so the copies use the same rectangle as source
    // and target; logical scaling would shift and stretch them.
    const LogicalScalingOff output_pixels(renderer, LogicalDims{logical_width, logical_height});
    for (const DirtyRect& r : copy_rects) {
        const SDL_Rect rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
        SDL_RenderCopy(renderer, texture, &rect, &rect);
    }
    // Recorded on reused frames as well, because the overlay is blended into the output each time.
    add_rects(blended, copy_rects);
}

}  // namespace quorlix::presentation
