#include "presentation/render/env_int.h"

#include <cstdlib>

#include "formats/whole_number.h"

namespace quorlix::presentation {

int parse_env_int(const char* text, int fallback) {
    if (text == nullptr) return fallback;
    return formats::parse_whole_number(text).value_or(fallback);
}

int env_int(const char* name, int fallback) {
    return formats::env_whole_number(name).value_or(fallback);
}

}  // namespace quorlix::presentation
