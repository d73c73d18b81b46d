/*
 * Checks, before any scaling, that a source holds enough bytes for its stated size and that the
 * enlarged picture stays within fixed limits.
 */
#include "enhance/picture.h"

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorlix::enhance {

namespace {

// Largest picture any scaler hands out: 2^31 bytes keeps every row offset and
// byte count far inside int and size_t arithmetic.
constexpr std::uint64_t kMaxPictureBytes = 1ULL << 31;

}  // namespace

void require_picture(RgbaView src, int w, int h, int factor, const char* who) {
    if (w <= 0 || h <= 0) {
        return;
    }
    // Widened first: even two INT_MAX sides times 4 fit in 64 bits.
    const std::uint64_t need = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4U;
    if (src.size() < need) {
        throw std::invalid_argument(std::string(who) + ": picture of " + std::to_string(src.size()) +
                                    " bytes is smaller than " + std::to_string(w) + "x" + std::to_string(h));
    }
    const std::uint64_t k = factor > 1 ? static_cast<std::uint64_t>(factor) : 1U;
    const std::uint64_t ow = k * static_cast<std::uint64_t>(w);
    const std::uint64_t oh = k * static_cast<std::uint64_t>(h);
    // The side tests come first so the byte product cannot wrap. An 8192x8192 picture passes at
    // factor 2 (2^30 bytes) but fails at 3 (2415919104).
    if (ow > INT_MAX || oh > INT_MAX || ow * oh * 4U > kMaxPictureBytes) {
        throw std::invalid_argument(std::string(who) + ": " + std::to_string(w) + "x" + std::to_string(h) +
                                    " enlarged by " + std::to_string(factor) + " is too large");
    }
}

}  // namespace quorlix::enhance
