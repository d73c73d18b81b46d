#include "prepare/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorlix::prepare {
namespace {

std::string repeated(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// What each kind of byte shows as: plain text and whole characters stay, the
// control characters (C0, DEL, C1) and every byte of what is no UTF-8 are
// escaped one byte each, and a backslash is left as it is.
TEST(ShownText, EscapesControlCharactersAndBytesThatAreNoUtf8) {
    struct Row {
        std::string text;
        std::string shown;
    };
    const Row rows[] = {
        {"", ""},
        {"x/t.jsonl", "x/t.jsonl"},
        {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAE", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAE"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("x\0y", 3) + "\x1b[31m\x7f", "x\\x00y\\x1b[31m\\x7f"},
        // Already escaped text, and backslashes of its own, stay as they are.
        {"a\\x1b\\n\\", "a\\x1b\\n\\"},
        // C1 controls (U+0080..U+009F) as their two bytes; U+00A0 is text.
        {"\xC2\x80\xC2\x9B"
         "1m\xC2\x9F\xC2\xA0",
         "\\xc2\\x80\\xc2\\x9b1m\\xc2\\x9f\xC2\xA0"},
        // Lead bytes that start no character, and stray continuation bytes.
        {"\xFF\xFE", "\\xff\\xfe"},
        {"\xC0\xAF\xC1\xBF", "\\xc0\\xaf\\xc1\\xbf"},
        {"\xF5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
        {"a\x80"
         "b\xBF",
         "a\\x80b\\xbf"},
        // Sequences cut short, by the text's end or by a byte that does not
        // continue them.
        {"\xE2\x80", "\\xe2\\x80"},
        {"\xE2\x80z", "\\xe2\\x80z"},
        {"\xF0\x9F\x8E", "\\xf0\\x9f\\x8e"},
        {"\xC3", "\\xc3"},
        // Overlong forms, surrogates and code points past U+10FFFF.
        {"\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
        {"\xF0\x8F\xBF\xBF", "\\xf0\\x8f\\xbf\\xbf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        // Their neighbours at the edges are whole characters.
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(shown_text(r.text), r.shown) << r.text;
        EXPECT_EQ(shown_path(r.text), r.shown) << r.text;
        EXPECT_EQ(shown_value(r.text), r.shown) << r.text;
        // Shown twice reads the same.
        EXPECT_EQ(shown_text(r.shown), r.shown) << r.text;
    }
}

TEST(ShownValue, CutsAfter64BytesBeforeEscaping) {
    const std::string a63(63, 'a');
    struct Row {
        std::string value;
        std::string shown;
    };
    const Row rows[] = {
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::string(64, 'a') + "..."},
        // A character across the cut is left out whole, a C1 control too.
        {a63 + "\xC3\xA9" + "z", a63 + "..."},
        {a63 + "\xC3\xA9", a63 + "..."},
        {a63 + "\xC2\x9B", a63 + "..."},
        {std::string(62, 'a') + "\xF0\x9F\x8E\xAE", std::string(62, 'a') + "..."},
        // Bytes that are no UTF-8 are cut where they fall.
        {a63 + "\x80\x80", a63 + "\\x80..."},
        {a63 + "\xE2\x80", a63 + "\\xe2..."},
        {std::string(60, 'a') + repeated("\x80", 8), std::string(60, 'a') + repeated("\\x80", 4) + "..."},
        // The escapes are made after the cut: 70 line feeds show as 64 escapes.
        {std::string(70, '\n'), repeated("\\n", 64) + "..."},
    };
    for (const Row& r : rows) EXPECT_EQ(shown_value(r.value), r.shown) << r.value;
}

// A value of exactly 64 bytes is shown whole, whatever lies past its end: a
// view cut from a longer text ends at its own size, so the byte after it is no
// reason to back off a character (nor is it ever read as the value's own).
TEST(ShownValue, AValueOfExactly64BytesIsShownWholeWhateverFollowsIt) {
    const std::string a64(64, 'a');
    const std::string e32 = repeated("\xC3\xA9", 32);
    for (const std::string& value : {a64, e32, std::string(62, 'a') + "\xC3\xA9"}) {
        for (const char* after : {"\x80", "\xA9\xA9\xA9", "z", "\n"}) {
            const std::string longer = value + after;
            EXPECT_EQ(shown_value(std::string_view(longer).substr(0, 64)), value) << value << after;
        }
    }
    // A character cut by the view's end is no character of the value.
    const std::string cut = std::string(63, 'a') + "\xC3\xA9";
    EXPECT_EQ(shown_value(std::string_view(cut).substr(0, 64)), std::string(63, 'a') + "\\xc3");
}

// A path is shown whole up to kShownPathBytes; a text is never cut.
TEST(ShownPath, CutsOnlyPastItsLimitAndTextNever) {
    const std::string path = "/" + std::string(kShownPathBytes - 1, 'p');
    EXPECT_EQ(shown_path(path), path);
    EXPECT_EQ(shown_path(path + "q\n"), path + "...");
    EXPECT_EQ(shown_path("a\nb" + std::string(kShownPathBytes, 'c')),
              "a\\nb" + std::string(kShownPathBytes - 3, 'c') + "...");
    EXPECT_EQ(shown_text(path + "q\n"), path + "q\\n");
}

}  // namespace
}  // namespace quorlix::prepare
