#include "formats/sqz.h"

#include <gtest/gtest.h>

#include "tests/support/byte_writer.h"
#include "tests/support/lzss_encoder.h"
#include "tests/support/mutate.h"

namespace quorlix::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An SQZ file from a header and a list of (code, width) pairs.
Bytes sqz_file(std::uint32_t size, const std::vector<std::pair<std::uint32_t, int>>& codes) {
    test::BitWriter bits;
    for (auto [code, width] : codes) bits.put(code, width);
    test::ByteWriter w;
    w.u8((size >> 16) & 0x0F).u8(0x10).u16le(size & 0xFFFF).bytes(bits.finish());
    return w.take();
}

std::string error_of(const Bytes& in) {
    try {
        unsqz(in);
    } catch (const SqzError& e) {
        return e.what();
    }
    return "";
}

TEST(Sqz, HeaderRules) {
    EXPECT_EQ(error_of({0x00, 0x10, 0x01, 0x00}), "sqz: bad header");        // 4 bytes
    EXPECT_EQ(error_of({0x00, 0x20, 0x01, 0x00, 0x41}), "sqz: bad header");  // method 2
    EXPECT_EQ(error_of({0x00, 0x10, 0x00, 0x00, 0x41}), "sqz: bad header");  // size 0
    EXPECT_THROW(unsqz(ByteSpan{}), SqzError);
    const Bytes big{0x1F, 0x10, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(sqz_declared_size(big), 1048575U);
}

TEST(Sqz, CodesAndDictionary) {
    struct Case {
        const char* what;
        std::uint32_t size;
        std::vector<std::pair<std::uint32_t, int>> codes;
        Bytes expected;
        std::string error;
    };
    const std::vector<Case> cases{
        {"code equal to the next free code", 3, {{0x41, 9}, {258, 9}}, {0x41, 0x41, 0x41}, ""},
        {"257 first leaves a stale previous code",
         2,
         {{257, 9}, {0x42, 9}, {258, 9}},
         {0x42, 0x00},
         "sqz: output size mismatch"},
        {"257 first then a literal", 1, {{257, 9}, {0x42, 9}}, {0x42}, ""},
        {"non-literal after reset",
         4,
         {{0x41, 9}, {256, 9}, {300, 9}},
         {},
         "sqz: non-literal code after reset"},
        {"code above the next free code", 4, {{0x41, 9}, {259, 9}}, {}, "sqz: bad code"},
        {"string past the declared size", 2, {{0x41, 9}, {258, 9}}, {}, "sqz: output size mismatch"},
        {"stream ends inside a code", 3, {{0x41, 9}}, {}, "sqz: truncated stream"},
    };
    for (const Case& c : cases) {
        const Bytes in = sqz_file(c.size, c.codes);
        EXPECT_EQ(error_of(in), c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(unsqz(in), c.expected) << c.what;
        }
    }
}

TEST(Sqz, RoundTripsThroughWidthGrowthResetsAndAFullDictionary) {
    Bytes plain;
    std::uint32_t s = 12345;
    for (int i = 0; i < 60000; ++i) {
        s = s * 1103515245U + 12345U;
        plain.push_back(static_cast<std::uint8_t>((s >> 16) % 24));
    }
    // Without resets the dictionary fills and the width stays at 12.
    const Bytes packed = test::sqz_pack(plain);
    EXPECT_EQ(unsqz(packed), plain);
    // With resets the width returns to 9 after each.
    const Bytes with_resets = test::sqz_pack(plain, 700);
    EXPECT_EQ(unsqz(with_resets), plain);
}

TEST(Sqz, DamagedInputOnlyEverThrowsItsOwnError) {
    Bytes plain;
    for (int i = 0; i < 300; ++i) plain.push_back(static_cast<std::uint8_t>((i * i) % 11));
    int decoded = 0;
    int refused = 0;
    test::for_each_damaged(test::sqz_pack(plain, 50), [&](const Bytes& in) {
        try {
            EXPECT_EQ(unsqz(in).size(), sqz_declared_size(in));
            ++decoded;
        } catch (const SqzError&) {
            ++refused;
        }
    });
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

// Slots left over from before a reset can be linked into a cycle by a
// crafted stream; the decoder must reject it instead of walking for ever or
// writing past its string stack.
TEST(Sqz, CraftedCyclicChainIsRejected) {
    std::vector<std::pair<std::uint32_t, int>> codes;
    int next_free = 258;
    int width = 9;
    auto put = [&](std::uint32_t code, bool makes_entry) {
        if (next_free == (1 << width) && width < 12) ++width;
        codes.push_back({code, width});
        if (makes_entry) ++next_free;
    };
    put(0x41, false);
    while (next_free < 3999) put(0x41, true);  // slots 258..3998
    put(260, true);                            // slot 3999; previous code 260
    put(0x42, true);                           // slot 4000 = {260, 'B'}
    put(4000, true);                           // previous code 4000
    put(257, false);                           // reset ...
    next_free = 258;
    width = 9;
    put(257, false);  // ... whose first code is 257 again: the previous code stays 4000
    put(0x43, true);  // slot 258 = {4000, 'C'}
    put(258, true);   // slot 259
    put(258, true);   // slot 260 = {258, ...}: 260 -> 258 -> 4000 -> 260
    put(260, true);
    EXPECT_EQ(error_of(sqz_file(0xFFFFF, codes)), "sqz: corrupt dictionary chain");
}

}  // namespace
}  // namespace quorlix::formats
