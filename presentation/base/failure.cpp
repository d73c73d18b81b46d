/*
 * Turns a failure into one escaped line and writes it to standard error, from a Failure record or
 * straight from a printf-style format.
 */
#include "presentation/base/failure.h"

#include <cstdarg>
#include <cstdio>

#include "prepare/shown_text.h"

namespace quorlix::presentation {

std::string Failure::line() const {
    const std::string head = prepare::shown_text(what);
    return reason.empty() ? head : head + ": " + prepare::shown_text(reason);
}

void report_failure(const Failure& failure) {
    if (failure.what.empty()) return;
    const std::string line = failure.line() + "\n";
    std::fputs(line.c_str(), stderr);
}

// Unlike the overload above, it adds neither escaping nor a newline.
void report_failure(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace quorlix::presentation
