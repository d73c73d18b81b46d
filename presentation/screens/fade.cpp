/*
 * Darkens RGBA pictures towards black and plays fades as runs of presented frames. Both
 * `fade_rgba` overloads size the target and pass it to `fade_into`, which turns t into one integer
 * factor and scales the pixels on the row workers. The sequence functions compute every step from
 * the untouched picture into a work frame, so rounding does not build up from step to step, and
 * they stop at the first present that returns false.
 */
#include "presentation/screens/fade.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "enhance/row_pool.h"

namespace quorlix::presentation {

// k must stay within 256: 255 * 256 = 65280 still fits 16 bits. The mask after the shift drops
// blue's fraction bits, which land in green's place. A byte of 200 at k = 128 becomes 25600 >> 8 =
// 100.
std::uint32_t fade_pixel(std::uint32_t pixel, unsigned k) {
    // R and B share one multiplication: a byte times at most 256 stays
    // inside its 16-bit lane.
    const std::uint32_t red_blue = ((pixel & 0x00ff00ffU) * k >> 8) & 0x00ff00ffU;
    const std::uint32_t green = ((pixel & 0x0000ff00U) * k >> 8) & 0x0000ff00U;
    return red_blue | green | 0xff000000U;
}

bool fade_keeps(std::span<const std::uint8_t> rgba) {
    if (rgba.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        if ((rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0 || rgba[i + 3] != 255) return false;
    }
    return true;
}

int fade_factor(double t) {
    // The NaN test is needed because clamp passes a NaN through and casting one to int is
    // undefined. t = 1/18 gives 241.8, cut to 241.
    const double clamped = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    return static_cast<int>((1.0 - clamped) * 256.0);
}

namespace {

// `out` holds as many bytes as `src`; every one of them is written.
void fade_into(std::span<std::uint8_t> dst, std::span<const std::uint8_t> src, double t) {
    if (src.empty()) return;
    const unsigned k = static_cast<unsigned>(fade_factor(t));
    const int pixels = static_cast<int>(src.size() / 4);
    const std::uint8_t* in = src.data();
    std::uint8_t* out = dst.data();
    // The unit of work is a pixel, not a picture row: `first` and `last` are pixel numbers, scaled
    // by 4 to byte offsets.
    enhance::parallel_rows(pixels, [=](int first, int last) {
        for (std::size_t i = static_cast<std::size_t>(first) * 4; i < static_cast<std::size_t>(last) * 4;
             i += 4) {
            // Only a little-endian load puts R in the low byte as `fade_pixel` expects; other
            // machines apply the same formula byte by byte.
            if constexpr (std::endian::native == std::endian::little) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, in + i, 4);
                pixel = fade_pixel(pixel, k);
                std::memcpy(out + i, &pixel, 4);
            } else {
                out[i] = static_cast<std::uint8_t>((in[i] * k) >> 8);
                out[i + 1] = static_cast<std::uint8_t>((in[i + 1] * k) >> 8);
                out[i + 2] = static_cast<std::uint8_t>((in[i + 2] * k) >> 8);
                out[i + 3] = 255;
            }
        }
    });
}

}  // namespace

void fade_rgba(std::vector<std::uint8_t>& dst, std::span<const std::uint8_t> src, double t) {
    dst.resize(src.size());
    fade_into(dst, src, t);
}

void fade_rgba(enhance::Rgba& dst, std::span<const std::uint8_t> src, double t) {
    dst.resize(src.size());
    fade_into(dst, src, t);
}

bool fade_to_black(const FrameBuffer& frame, const PresentFn& present, const DecorateFn& decorate,
                   int steps) {
    if (steps <= 0) return true;
    FrameBuffer work = make_frame(frame.width, frame.height);
    for (int i = 0; i <= steps; ++i) {
        fade_rgba(work.pixels, frame.pixels, static_cast<double>(i) / steps);
        // Runs after the darkening, so what it draws is not faded, and the next step overwrites
        // it.
        if (decorate) decorate(work);
        if (!present(work)) return false;
    }
    return true;
}

FrameBuffer pc1_frame(const formats::Pc1Image& image) {
    FrameBuffer picture = make_frame(320, 200);
    const std::size_t count = std::min<std::size_t>(64000, image.pixels.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t index = image.pixels[i];
        std::uint8_t* px = &picture.pixels[i * 4];
        if (index < image.palette.size()) {
            px[0] = image.palette[index].r;
            px[1] = image.palette[index].g;
            px[2] = image.palette[index].b;
        }
        px[3] = 255;
    }
    return picture;
}

bool show_pc1_screen(const formats::Pc1Image& image, int hold, const PresentFn& present, const SkipFn& skip,
                     bool fade_in, bool fade_out) {
    const FrameBuffer picture = pc1_frame(image);
    if (fade_in) {
        FrameBuffer work = make_frame(320, 200);
        for (int s = kScreenFadeSteps; s >= 0; --s) {
            fade_rgba(work.pixels, picture.pixels, static_cast<double>(s) / kScreenFadeSteps);
            if (!present(work)) return false;
        }
    }
    for (int shown = 0; shown < hold;) {
        if (!present(picture)) return false;
        ++shown;
        // Asked after the present, so a positive `hold` shows at least one frame; a skip ends only
        // the hold, and the fade-out still follows.
        if (skip && skip()) break;
    }
    if (fade_out) return fade_to_black(picture, present, {}, kScreenFadeSteps);
    return true;
}

}  // namespace quorlix::presentation
