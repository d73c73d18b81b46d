/*
 * Tests lzss_decompress on members built by hand: a big-endian 32-bit output size, then a bit
 * stream of literals and window copies. One helper joins size and payload, the other turns a
 * thrown LzssError into its text, so a check can tell which refusal came first. The last tests
 * round-trip a packed buffer and damage one, where the output must match the declared size or the
 * input be refused.
 */
#include "formats/lzss.h"

#include <gtest/gtest.h>

#include "tests/support/byte_writer.h"
#include "tests/support/lzss_encoder.h"
#include "tests/support/mutate.h"

namespace quorlix::formats {
namespace {

using test::BitWriter;
using test::ByteWriter;
using Bytes = std::vector<std::uint8_t>;

Bytes member(std::uint32_t declared, const Bytes& payload) {
    ByteWriter w;
    w.u32be(declared).bytes(payload);
    return w.take();
}

std::string error_of(const Bytes& in) {
    try {
        lzss_decompress(in);
    } catch (const LzssError& e) {
        return e.what();
    }
    return "";
}

TEST(Lzss, HeaderChecksInOrder) {
    EXPECT_EQ(error_of({0, 0, 1}), "data too short to contain LZSS size header");
    EXPECT_EQ(error_of(member(16777217, {})), "LZSS header declares implausible output size");
    // This size just passes the plausibility check, then fails the encoding bound, which is 64 for
    // an empty payload.
    EXPECT_EQ(error_of(member(16777216, {})), "LZSS header declares more output than the input can encode");
    // 11 payload bytes: bound = 88 * 5 / 11 + 64 = 104.
    EXPECT_EQ(error_of(member(104, Bytes(11, 0))), "");
    EXPECT_EQ(error_of(member(105, Bytes(11, 0))),
              "LZSS header declares more output than the input can encode");
    const Bytes empty = member(0, {});
    EXPECT_TRUE(lzss_decompress(empty).empty());
}

TEST(Lzss, TokensCopiesAndTheWindow) {
    struct Case {
        const char* what;
        std::uint32_t declared;
        // A literal is flag 0 and 8 bits; a copy is flag 1, a 2-bit length code and an 8-bit
        // distance code. Length is code + 2 and distance is code + 1, so {1, 1}, {3, 2}, {0, 8}
        // copies five bytes from one back.
        std::vector<std::pair<std::uint32_t, int>> tokens;  // (value, width)
        Bytes expected;
    };
    const std::vector<Case> cases{
        {"copy stops when the declared size is reached",
         3,
         {{0, 1}, {0x41, 8}, {1, 1}, {3, 2}, {0, 8}},
         {0x41, 0x41, 0x41}},
        {"distance code 0 repeats the last byte",
         6,
         {{0, 1}, {0x58, 8}, {1, 1}, {3, 2}, {0, 8}},
         Bytes(6, 0x58)},
        {"copy from unwritten cells yields zeros",
         4,
         {{0, 1}, {0x07, 8}, {1, 1}, {1, 2}, {9, 8}},
         {0x07, 0, 0, 0}},
        {"empty payload decodes as zero literals", 4, {}, Bytes(4, 0)},
        {"copy from two back", 5, {{0, 1}, {1, 8}, {0, 1}, {2, 8}, {1, 1}, {1, 2}, {1, 8}}, {1, 2, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        BitWriter bits;
        for (auto [value, width] : c.tokens) bits.put(value, width);
        const Bytes in = member(c.declared, bits.finish());
        EXPECT_EQ(lzss_decompress(in), c.expected) << c.what;
    }
}

TEST(Lzss, RoundTripsThePacker) {
    Bytes plain;
    // The 13-byte pattern gives the packer matches and shifts by one every 100 bytes; the largest
    // value, at most 12 + 29, fits a byte.
    for (int i = 0; i < 3000; ++i) plain.push_back(static_cast<std::uint8_t>((i * 7) % 13 + (i / 100)));
    const Bytes packed = test::lzss_pack(plain);
    EXPECT_LT(packed.size(), plain.size());
    EXPECT_EQ(lzss_decompress(packed), plain);
}

TEST(Lzss, DamagedInputOnlyEverThrowsItsOwnError) {
    Bytes plain;
    for (int i = 0; i < 200; ++i) plain.push_back(static_cast<std::uint8_t>(i % 17));
    int decoded = 0;
    int refused = 0;
    test::for_each_damaged(test::lzss_pack(plain), [&](const Bytes& in) {
        try {
            const Bytes out = lzss_decompress(in);
            ASSERT_GE(in.size(), 4U);
            EXPECT_EQ(out.size(), ByteView(in).u32be(0));
            ++decoded;
        } catch (const LzssError&) {
            ++refused;
        }
    });
    // Both counters must move, or the loop could pass without meeting one of the two outcomes.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace quorlix::formats
