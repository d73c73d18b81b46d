#include "presentation/render/env_int.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace quorlix::presentation {

int parse_env_int(const char* text, int fallback) {
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE) return fallback;
    for (const char* p = end; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return fallback;
    }
    if (value < INT_MIN || value > INT_MAX) return fallback;
    return static_cast<int>(value);
}

int env_int(const char* name, int fallback) {
    return parse_env_int(std::getenv(name), fallback);
}

}  // namespace quorlix::presentation
