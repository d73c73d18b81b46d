/*
 * Turns text that may be null into an int, catching null before the parser runs.
 */
#include "presentation/render/env_int.h"

#include "formats/whole_number.h"

namespace quorlix::presentation {

int parse_env_int(const char* text, int fallback) {
    if (text == nullptr) return fallback;
    return formats::parse_whole_number(text).value_or(fallback);
}

}  // namespace quorlix::presentation
