// A clock tests step by hand: the counter moves only when a test moves it or
// something waits on it, and every wait is recorded.
#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "presentation/base/clock.h"

namespace quorlix::presentation {

class TestClock final : public Clock {
public:
    // `per_second`: the counter's rate; the default counts milliseconds.
    explicit TestClock(std::uint64_t start = 0, std::uint64_t per_second = 1000)
        : now(start), per_second_(per_second) {}

    std::uint64_t counter() const override { return now; }
    std::uint64_t frequency() const override { return per_second_; }
    std::uint32_t ticks_ms() const override { return static_cast<std::uint32_t>(now * 1000 / per_second_); }
    void delay(std::uint32_t ms) const override {
        delays.push_back(ms);
        advance_ms(ms);
    }
    std::tm local_time() const override { return time; }

    void advance_ms(double ms) const {
        now += static_cast<std::uint64_t>(ms * static_cast<double>(per_second_) / 1000.0);
    }

    // Mutable: the interface reads and waits through const calls, and a wait
    // is what moves this clock.
    mutable std::uint64_t now;
    mutable std::vector<std::uint32_t> delays;
    std::tm time{};

private:
    std::uint64_t per_second_;
};

}  // namespace quorlix::presentation
