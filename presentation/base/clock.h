// The one clock every floor reads and waits on: the high-resolution counter
// and its rate, the millisecond ticks, a wait, and the local time of day. The
// game runs on SDL's (`sdl_clock()`); tests hand in a clock they step, so no
// test ever waits for real time.
#pragma once

#include <cstdint>
#include <ctime>

namespace quorlix::presentation {

class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    // The high-resolution counter, and how many counts make a second.
    virtual std::uint64_t counter() const = 0;
    virtual std::uint64_t frequency() const = 0;
    // Milliseconds since start-up; wraps after 49 days.
    virtual std::uint32_t ticks_ms() const = 0;
    // Waits about `ms` milliseconds.
    virtual void delay(std::uint32_t ms) const = 0;
    // The local time of day, to the second.
    virtual std::tm local_time() const = 0;

    // The counter in milliseconds; 0 while the rate is unknown.
    double counter_ms() const;
};

// SDL's counter, ticks and delay, and the C library's local time.
class SdlClock final : public Clock {
public:
    std::uint64_t counter() const override;
    std::uint64_t frequency() const override;
    std::uint32_t ticks_ms() const override;
    void delay(std::uint32_t ms) const override;
    std::tm local_time() const override;
};

// The program's one SDL clock; it holds no state.
const Clock& sdl_clock();

}  // namespace quorlix::presentation
