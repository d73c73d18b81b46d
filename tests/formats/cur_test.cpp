/*
 * Tests the CUR archive reader on archives built in memory. An archive starts with a two-byte
 * little-endian offset to the data, followed by records of a four-byte size and a NUL-terminated
 * name; the members' bytes then lie back to back from that offset in table order. A member's name
 * alone decides whether its bytes are unpacked, so each entry carries both the stored and the
 * final bytes. The last test damages a valid archive in many ways and checks these same rules on
 * whatever still reads.
 */
#include "formats/cur.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "formats/lzss.h"
#include "tests/support/byte_writer.h"
#include "tests/support/cur_writer.h"
#include "tests/support/mutate.h"

namespace quorlix::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the message of a CurError, or an empty string when the archive reads. Any other kind of
// exception passes through and fails the calling test.
std::string error_of(const Bytes& in) {
    try {
        CurArchive a(in);
    } catch (const CurError& e) {
        return e.what();
    }
    return "";
}

TEST(Cur, TableEndRules) {
    EXPECT_EQ(error_of({0x02}), "archive too short for data-offset header");
    // An offset of 2 points just past the header, so the table is empty and the archive is valid
    // with no entries.
    EXPECT_TRUE(CurArchive(Bytes{0x02, 0x00}).entries.empty());

    // Last record's NUL ends exactly at D: that record is the last member.
    test::ByteWriter exact;
    // The offset is 2 for the header, 4 for the size and 2 for the name with its NUL, which is 8,
    // exactly where 'x' is written.
    exact.u16le(2 + 4 + 2).u32le(1).text("A").u8(0).u8('x');
    const CurArchive a(exact.data());
    ASSERT_EQ(a.entries.size(), 1U);
    EXPECT_EQ(a.entries[0].data, Bytes{'x'});

    // A size of 0 ends the table before D; the bytes up to D are ignored.
    test::ByteWriter zero;
    // Header, record and the zero size take 12 bytes, so 8 bytes of filling bring the data to
    // offset 20.
    zero.u16le(20).u32le(2).text("B").u8(0).u32le(0).zeros(20 - 12).text("hi");
    const CurArchive b(zero.data());
    ASSERT_EQ(b.entries.size(), 1U);
    EXPECT_EQ(b.entries[0].name, "B");
    EXPECT_EQ(b.entries[0].data, (Bytes{'h', 'i'}));

    test::ByteWriter unterminated;
    // The input ends after 11 bytes, inside the name and before the stated offset of 40.
    unterminated.u16le(40).u32le(1).text("NONUL");
    EXPECT_EQ(error_of(unterminated.data()), "unterminated name in FAT");
}

TEST(Cur, TruncationNamesTheFirstMemberThatDoesNotFit) {
    Bytes bytes = test::CurWriter().add("ONE.DUR", {1, 2}).add("TWO.VOC", {3, 4, 5}).bytes();
    // Cuts the last byte of TWO.VOC; ONE.DUR still fits, so the error must name the second member.
    bytes.pop_back();
    EXPECT_EQ(error_of(bytes), "archive truncated: data for entry TWO.VOC");
}

TEST(Cur, PackingFollowsTheNameRule) {
    // The last extension decides, in any case and matched whole, so X.MAT.BAK and A.MATX are not
    // packed. CHARSET1.MAT is the exception among the .MAT names.
    const std::vector<std::pair<std::string, bool>> names{
        {"LEVEL1.MAT", true},    {"song.mdi", true},      {"Title.Pc1", true},   {"CHARSET1.MAT", false},
        {"charset1.mat", false}, {"CharSet1.Mat", false}, {"LEVEL1.DUR", false}, {"HIT.VOC", false},
        {"X.MAT.BAK", false},    {"NODOT", false},        {"A.MATX", false},
    };
    for (const auto& [name, packed] : names) EXPECT_EQ(cur_member_is_packed(name), packed) << name;

    const Bytes plain{9, 9, 9, 9, 9, 9, 9, 1};
    // The same bytes go in under both kinds of name: the packed one differs in raw but unpacks to
    // the original, the other is stored as it is.
    const CurArchive a(test::CurWriter().add("PIC.PC1", plain).add("CHARSET1.MAT", plain).bytes());
    EXPECT_TRUE(a.entries[0].compressed);
    EXPECT_EQ(a.entries[0].data, plain);
    EXPECT_NE(a.entries[0].raw, plain);
    EXPECT_FALSE(a.entries[1].compressed);
    EXPECT_EQ(a.entries[1].raw, plain);
}

TEST(Cur, LookupIgnoresCaseAndFindsTheFirst) {
    const CurArchive a(
        test::CurWriter().add("lower.dur", {1}).add("UPPER.DUR", {2}).add("LOWER.DUR", {3}).bytes());
    // Two members match this name without regard to case, and the earlier one wins. For an unknown
    // name find returns null, while get throws and quotes the name as asked for.
    ASSERT_NE(a.find("LOWER.DUR"), nullptr);
    EXPECT_EQ(a.find("LOWER.DUR")->data, Bytes{1});
    EXPECT_EQ(a.get("upper.dur").data, Bytes{2});
    EXPECT_EQ(a.find("none"), nullptr);
    try {
        a.get("Missing.Mat");
        FAIL();
    } catch (const CurError& e) {
        EXPECT_STREQ(e.what(), "no such archive entry: Missing.Mat");
    }
}

TEST(Cur, PackedMemberErrorsPassThrough) {
    // The name marks this member as packed, but three bytes cannot hold the four-byte size that
    // starts packed data. The LzssError must arrive as it is, not turned into a CurError.
    const Bytes bad = test::CurWriter().add_stored("BAD.MAT", {0, 0, 1}).bytes();
    EXPECT_THROW(CurArchive{bad}, LzssError);
}

TEST(Cur, DamagedInputOnlyEverThrowsDocumentedErrors) {
    const Bytes valid = test::CurWriter()
                            .add("A.MAT", Bytes(40, 7))
                            .add("B.DUR", {1, 2, 3})
                            .add("C.MDI", {5, 6, 5, 6, 5, 6})
                            .bytes();
    int read = 0;
    int refused = 0;
    test::for_each_damaged(valid, [&](const Bytes& in) {
        try {
            const CurArchive a(in);
            // What is read lies back to back from the data offset, each packed member unpacked
            // to the size it declares.
            std::size_t at = in.size() >= 2 ? ByteView(in).u16le(0) : 0;
            for (const ArchiveEntry& e : a.entries) {
                // Must hold before the comparison below forms an iterator at this position.
                ASSERT_LE(at + e.raw.size(), in.size()) << e.name;
                EXPECT_TRUE(
                    std::equal(e.raw.begin(), e.raw.end(), in.begin() + static_cast<std::ptrdiff_t>(at)))
                    << e.name;
                // Advances by the stored size, not the unpacked one, since the stored bytes are
                // what fill the archive.
                at += e.raw.size();
                EXPECT_EQ(e.compressed, cur_member_is_packed(e.name)) << e.name;
                if (e.compressed) {
                    // Packed data begins with its unpacked size, high byte first: 00 00 00 28 for
                    // the 40 bytes of the undamaged A.MAT.
                    EXPECT_EQ(e.data.size(), ByteView(e.raw).u32be(0)) << e.name;
                } else {
                    EXPECT_EQ(e.data, e.raw) << e.name;
                }
            }
            ++read;
        } catch (const CurError&) {
            ++refused;
        } catch (const LzssError&) {
            ++refused;
        }
    });
    // Both outcomes must occur, otherwise the damage would have tested only the reading or only
    // the refusing side.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace quorlix::formats
