#include "app/message_value.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorlix::app {
namespace {

TEST(ShownValue, CutsAfter64BytesAndEscapesControlCharacters) {
    const std::string a63(63, 'a');
    struct Row {
        std::string value;
        std::string shown;
    };
    const Row rows[] = {
        {"", ""},
        {"omniscale", "omniscale"},
        {std::string(64, 'a'), std::string(64, 'a')},
        {std::string(65, 'a'), std::string(64, 'a') + "..."},
        // A two-byte character across the cut is left out whole.
        {a63 + "\xC3\xA9" + "z", a63 + "..."},
        {a63 + "\xC3\xA9", a63 + "..."},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("x\0y", 3) + "\x1b\x7f", "x\\x00y\\x1b\\x7f"},
        // The escapes are made after the cut: 64 line feeds show as 64 escapes.
        {std::string(70, '\n'),
         [] {
             std::string out;
             for (int i = 0; i < 64; ++i) out += "\\n";
             return out + "...";
         }()},
    };
    for (const Row& r : rows) EXPECT_EQ(shown_value(r.value), r.shown) << r.value;
}

// A value of exactly 64 bytes is shown whole, whatever lies past its end: a
// view cut from a longer text ends at its own size, so the byte after it is no
// reason to back off a character (nor is it ever read as the value's own).
TEST(ShownValue, AValueOfExactly64BytesIsShownWholeWhateverFollowsIt) {
    const std::string a64(64, 'a');
    const std::string e32 = [] {
        std::string out;
        for (int i = 0; i < 32; ++i) out += "\xC3\xA9";
        return out;
    }();
    for (const std::string& value : {a64, e32, std::string(62, 'a') + "\xC3\xA9"}) {
        for (const char* after : {"\x80", "\xA9\xA9\xA9", "z", "\n"}) {
            const std::string longer = value + after;
            EXPECT_EQ(shown_value(std::string_view(longer).substr(0, 64)), value) << value << after;
        }
    }
}

}  // namespace
}  // namespace quorlix::app
