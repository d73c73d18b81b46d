#include "formats/bytes.h"
#include "formats/hash.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string_view>

namespace quorlix::formats {
namespace {

TEST(ByteView, ReadsBothByteOrdersAndRejectsOutOfRange) {
    const std::array<std::uint8_t, 5> raw{0x12, 0x34, 0x56, 0x78, 0x9A};
    ByteView v(raw.data(), raw.size());
    EXPECT_EQ(v.u16le(0), 0x3412);
    EXPECT_EQ(v.u16be(0), 0x1234);
    EXPECT_EQ(v.u32le(1), 0x9A785634U);
    EXPECT_EQ(v.u32be(1), 0x3456789AU);
    EXPECT_THROW(v.u32le(2), ByteRangeError);
    EXPECT_THROW(v.bytes(1, 0xFFFFFFFFFFFFFFFFULL), ByteRangeError);
    EXPECT_TRUE(v.has(5, 0));
    EXPECT_FALSE(v.has(6, 0));
    EXPECT_FALSE(fits(5, 0xFFFFFFFFFFFFFFF0ULL, 0x20));
}

TEST(Hash, UsesTheProgramsStartValueAndFold) {
    using Text = std::string_view;
    auto bytes = [](Text t) { return std::span(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()); };
    // Published FNV-1a test vectors hold where the published start values are used.
    constexpr std::uint64_t kPublishedBasis64 = 0xcbf29ce484222325ULL;
    EXPECT_EQ(hash_bytes({}, kPublishedBasis64), 0xcbf29ce484222325ULL);
    EXPECT_EQ(hash_bytes(bytes("a"), kPublishedBasis64), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(hash_bytes(bytes("foobar"), kPublishedBasis64), 0x85944171f73967e8ULL);
    EXPECT_EQ(hash_text("foobar", kPublishedBasis64), 0x85944171f73967e8ULL);
    EXPECT_EQ(hash32_bytes(bytes("a")), 0xe40c292cU);
    EXPECT_EQ(hash32_bytes(bytes("foobar")), 0xbf9cf968U);
    // The program's own start value; the values were worked out in Python, apart from this code:
    //   h = 0x14650fb0739d0383
    //   for b in b"foobar": h = ((h ^ b) * 0x100000001b3) % 2**64
    EXPECT_EQ(hash_bytes({}), 0x14650fb0739d0383ULL);
    EXPECT_EQ(hash_bytes(bytes("a")), 0x44bd8ad473cd9906ULL);
    EXPECT_EQ(hash_text("foobar"), 0x88fad7c0a8ff07f2ULL);
    // The fold adds 2^64 / golden ratio: h ^ (v + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2)) mod 2^64.
    EXPECT_EQ(hash_fold(0, 0), 0x9e3779b97f4a7c15ULL);
    EXPECT_EQ(hash_fold(1, 2), 0x9e3779b97f4a7c56ULL);
    EXPECT_EQ(hash_fold(0x123456789abcdef0ULL, 7), 0x3dee7b06cf8db128ULL);
    EXPECT_EQ(hash_hex(0x1a), "000000000000001a");
    EXPECT_EQ(hash_hex(0x85944171f73967e8ULL), "85944171f73967e8");
}

}  // namespace
}  // namespace quorlix::formats
