/*
 * Lets strtol read the leading number, then checks what it left unread and whether the value fits
 * an int.
 */
#include "app/whole_number.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace quorlix::app {

bool parse_whole_number(const std::string& text, int& out, TrailingSpace trailing) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtol sets errno but never clears it, so a stale ERANGE would reject a good number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE) return false;
    for (const char* p = end; *p != '\0'; ++p) {
        // isspace is undefined for negative char values other than EOF.
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool space = trailing == TrailingSpace::Any ? std::isspace(c) != 0
                                                          : (c == ' ' || c == '\t' || c == '\n' || c == '\r');
        if (!space) return false;
    }
    // A NUL inside the text ends what strtol sees; the rest must not be ignored.
    if (static_cast<std::size_t>(end - begin) < text.size() &&
        text.find('\0', static_cast<std::size_t>(end - begin)) != std::string::npos) {
        return false;
    }
    // With a 64-bit long, 3000000000 gets past the ERANGE test and is stopped here.
    if (value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace quorlix::app
