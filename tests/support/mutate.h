// Damage a valid fixture in every way a bad copy could: every truncation and
// single-bit flips. The caller's check must accept only the decoder's own
// documented outcomes; anything else (a crash, a foreign exception, a
// sanitizer report) fails the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorlix::test {

inline void for_each_damaged(const std::vector<std::uint8_t>& valid,
                             const std::function<void(const std::vector<std::uint8_t>&)>& check,
                             std::size_t max_flips = 4096) {
    for (std::size_t len = 0; len < valid.size(); ++len) {
        check(std::vector<std::uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(len)));
    }
    std::size_t bits = valid.size() * 8;
    std::size_t step = bits > max_flips ? bits / max_flips : 1;
    for (std::size_t bit = 0; bit < bits; bit += step) {
        auto damaged = valid;
        damaged[bit / 8] ^= static_cast<std::uint8_t>(1U << (bit % 8));
        check(damaged);
    }
}

}  // namespace quorlix::test
