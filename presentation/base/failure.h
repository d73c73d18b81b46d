// How presentation says that something failed: a step answers with a value
// that carries its reason, in the shape of `prepare::FileWriteResult` (true
// when it worked, `reason()` when not), and whoever decides the player must
// know prints it through `report_failure`, the one place such lines are
// written. A failure is printed once, where it is handled, never where it
// is passed on.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quorlix::presentation {

// What could not be done and why: `what` is the line's head as the player
// reads it ("save: FAILED to write /x/quicksave.sav"), `reason` the cause
// ("No space left on device"); empty when the head says it all.
struct Failure {
    std::string what = {};
    std::string reason = {};

    // "what: reason", or "what" alone, each part escaped as outside text
    // (prepare::shown_text): both carry paths and error texts, and the line
    // stays one line of plain text whatever they hold.
    std::string line() const;
};

// A value, or the failure that prevented it; `Result<>` has no value.
template <class T = std::monostate>
class [[nodiscard]] Result {
public:
    Result() requires std::same_as<T, std::monostate> : value_(std::monostate{}) {}
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // The value, taken out; none when the step failed.
    std::optional<T> take() { return std::move(value_); }
    // Meaningful only when the step failed.
    const Failure& failure() const { return *failure_; }
    std::string reason() const { return failure_ ? failure_->reason : std::string(); }

private:
    std::optional<T> value_;
    std::optional<Failure> failure_;
};

// The failure's line on standard error; nothing for a failure without a
// head (one that the step's own rules leave unsaid).
void report_failure(const Failure& failure);

// A failure whose line is formatted in place, printf-style; the format
// carries the line's end.
void report_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorlix::presentation
