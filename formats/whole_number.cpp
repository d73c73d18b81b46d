/*
 * Parses decimal integers by hand with an exact range check. read_leading handles white space,
 * sign and digits and reports where the digits stop; the strict parser then checks the rest of the
 * text, while the lenient one ignores it.
 */
#include "formats/whole_number.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace quorlix::formats {

namespace {

bool is_space(unsigned char c, TrailingSpace trailing) {
    if (trailing == TrailingSpace::Any) return std::isspace(c) != 0;
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The leading number and the position after its digits.
struct Leading {
    // Empty when no number was read, in which case end has no meaning.
    std::optional<int> value;
    std::size_t end = 0;
};

Leading read_leading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulated as a magnitude up to 2^31, the largest one a negative int takes.
    constexpr std::int64_t kLimit = std::int64_t{INT_MAX} + 1;
    std::int64_t magnitude = 0;
    const std::size_t digits_start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checking after each digit keeps the magnitude far from 64-bit overflow, however many
        // digits follow.
        if (magnitude > kLimit) return {};
    }
    // Catches empty text, and a sign with no digit after it.
    if (i == digits_start) return {};
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The limit lets 2147483648 through for the negative case; without a minus sign it is refused
    // here.
    if (value > INT_MAX) return {};
    return {static_cast<int>(value), i};
}

}  // namespace

std::optional<int> parse_whole_number(std::string_view text, TrailingSpace trailing) {
    const Leading leading = read_leading(text);
    if (!leading.value) return std::nullopt;
    for (std::size_t i = leading.end; i < text.size(); ++i) {
        // The cast matters: isspace is undefined for negative char values.
        if (!is_space(static_cast<unsigned char>(text[i]), trailing)) return std::nullopt;
    }
    return leading.value;
}

std::optional<int> parse_leading_whole_number(std::string_view text) {
    return read_leading(text).value;
}

bool parse_whole_number(std::string_view text, int& out, TrailingSpace trailing) {
    const std::optional<int> value = parse_whole_number(text, trailing);
    if (!value) return false;
    out = *value;
    return true;
}

}  // namespace quorlix::formats
