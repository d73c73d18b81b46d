#include "formats/bytes.h"
#include "formats/hash.h"

#include <gtest/gtest.h>

#include <array>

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
    EXPECT_EQ(hash_bytes({}), kHashStart);
    const std::array<std::uint8_t, 1> a{'a'};
    EXPECT_EQ(hash_bytes(a), (kHashStart ^ 'a') * kHashPrime);
    EXPECT_EQ(hash_fold(0, 0), kGoldenRatio64);
    EXPECT_EQ(hash_fold(1, 2), 1 ^ (2 + kGoldenRatio64 + (1ULL << 6) + 0));
    EXPECT_EQ(hash_hex(0x1a), "000000000000001a");
    // 32-bit FNV-1a of "a" with the published parameters.
    EXPECT_EQ(hash32_bytes(a), 0xe40c292cU);
}

}  // namespace
}  // namespace quorlix::formats
