/*
 * Runs one table of texts through the strict parser, with both settings for trailing space,
 * through its overload with an output parameter, and through the parser for a leading number.
 * Space before the number is accepted, but numbers beyond int are refused by all of them, not
 * clamped.
 */
#include "formats/whole_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace quorlix::formats {
namespace {

TEST(WholeNumber, AcceptsOnlyWholeTextsThatFitAnIntOrTheLeadingNumber) {
    struct Row {
        std::string text;
        std::optional<int> plain;  // TrailingSpace::Plain
        std::optional<int> any;    // TrailingSpace::Any
        std::optional<int> leading;  // parse_leading_whole_number
    };
    // The strings with a zero byte need an explicit length, as a plain literal would end at that
    // byte and read as "5". Vertical tab and form feed after the number are what separate the
    // Plain and Any columns.
    const Row rows[] = {
        {" 12\t", 12, 12, 12},
        {"12", 12, 12, 12},
        {"\n -7 \r\n", -7, -7, -7},
        {"+3", 3, 3, 3},
        {"0", 0, 0, 0},
        {"0012", 12, 12, 12},
        {"2147483647", INT_MAX, INT_MAX, INT_MAX},
        {"-2147483648", INT_MIN, INT_MIN, INT_MIN},
        {"2147483648", std::nullopt, std::nullopt, std::nullopt},
        {"-2147483649", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt, 12},
        {"3abc9", std::nullopt, std::nullopt, 3},
        {"12 x", std::nullopt, std::nullopt, 12},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt, std::nullopt},
        {"- 5", std::nullopt, std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt, 0},
        {"1.5", std::nullopt, std::nullopt, 1},
        {std::string("5\0" "9", 3), std::nullopt, std::nullopt, 5},
        {std::string("5\0", 2), std::nullopt, std::nullopt, 5},
        {"5\v", std::nullopt, 5, 5},
        {"5\f", std::nullopt, 5, 5},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(parse_whole_number(r.text), r.plain) << '"' << r.text << '"';
        EXPECT_EQ(parse_whole_number(r.text, TrailingSpace::Any), r.any) << '"' << r.text << '"';
        EXPECT_EQ(parse_leading_whole_number(r.text), r.leading) << '"' << r.text << '"';
        // A marker value shows that a failed parse leaves the output untouched.
        int out = 1234;
        EXPECT_EQ(parse_whole_number(r.text, out), r.plain.has_value()) << '"' << r.text << '"';
        EXPECT_EQ(out, r.plain.value_or(1234)) << '"' << r.text << '"';
    }
}

}  // namespace
}  // namespace quorlix::formats
