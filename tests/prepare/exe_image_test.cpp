/*
 * Checks how a data-segment offset becomes a place in the file: header size, plus the data
 * segment's start, plus the offset, plus a delta for the build. The header size comes from the
 * file's first bytes, the delta from looking up the hash of the whole file in a list of known
 * builds. An unlisted file gets delta 0.
 */
#include "prepare/exe_image.h"

#include <gtest/gtest.h>

#include <limits>

#include "formats/hash.h"
#include "prepare/exe_caves.h"
#include "tests/support/byte_writer.h"
#include "tests/support/exe_builder.h"

namespace quorlix::prepare {
namespace {

using test::Bytes;
using test::ByteWriter;

struct HeaderCase {
    const char* name;
    Bytes exe;
    std::uint64_t header_size;
};

TEST(ExeImage, HeaderSizeComesFromTheMzParagraphCountOrDefaults) {
    // The count is the 16-bit word at byte 8, in units of 16 bytes: 32 gives 512. Ten bytes are
    // enough to read it, and the result is not held against the file's length. A count of 0 falls
    // back to 8192 like a missing signature.
    const HeaderCase cases[] = {
        {"mz 32 paragraphs", ByteWriter().text("MZ").zeros(6).u16le(32).take(), 512},
        {"mz 1 paragraph", ByteWriter().text("MZ").zeros(6).u16le(1).zeros(100).take(), 16},
        {"mz largest", ByteWriter().text("MZ").zeros(6).u16le(0xFFFF).take(), 0xFFFF0},
        {"mz word 0", ByteWriter().text("MZ").zeros(6).u16le(0).zeros(10).take(), 8192},
        {"no mz", ByteWriter().text("ZM").zeros(6).u16le(32).take(), 8192},
        {"lower-case mz", ByteWriter().text("mz").zeros(6).u16le(32).take(), 8192},
        {"9 bytes", ByteWriter().text("MZ").zeros(6).u8(32).take(), 8192},
        {"empty", {}, 8192},
    };
    for (const HeaderCase& c : cases) {
        EXPECT_EQ(exe_header_size(c.exe), c.header_size) << c.name;
    }
}

TEST(ExeImage, FloppyAddressRuleAddsHeaderAndDataSegmentStart) {
    const Bytes exe = test::ExeBuilder(512).secret_scores({}).build();
    EXPECT_EQ(exe_data_offset(exe, 0x7CE8), 512u + 0x1D990u + 0x7CE8u);
    EXPECT_EQ(exe_data_offset({}, 0), 8192u + 0x1D990u);
    EXPECT_EQ(exe_build_delta({}, kKnownBuilds), 0);
}

TEST(ExeImage, KnownBuildsAreTheFloppyAndCdReleases) {
    ASSERT_EQ(std::size(kKnownBuilds), 2u);
    EXPECT_EQ(kKnownBuilds[0].fingerprint, 0x37e6f8230ca02d6cULL);
    EXPECT_EQ(kKnownBuilds[0].delta, 0);
    EXPECT_EQ(kKnownBuilds[1].fingerprint, 0xb594796417028cdfULL);
    EXPECT_EQ(kKnownBuilds[1].delta, 30);
}

TEST(ExeImage, CdBuildDeltaMovesEveryTable30BytesFurther) {
    const Bytes exe = test::ExeBuilder(512).secret_scores({}).build();
    const KnownBuild as_cd[] = {kKnownBuilds[0], {formats::hash_bytes(exe), 30}};
    // One flipped bit in the fingerprint is enough to miss, which leaves the offset without the
    // 30.
    const KnownBuild other[] = {{formats::hash_bytes(exe) ^ 1, 30}};
    for (std::uint32_t ds : {0u, 0x7CE8u, 0x8094u, 0xFFFFu}) {
        EXPECT_EQ(exe_data_offset(exe, ds, as_cd), exe_data_offset(exe, ds) + 30) << ds;
        EXPECT_EQ(exe_data_offset(exe, ds, other), exe_data_offset(exe, ds)) << ds;
    }
    EXPECT_EQ(exe_build_delta(exe, as_cd), 30);
}

TEST(ExeImage, EmptyExecutableNeverMatchesABuild) {
    const KnownBuild empty_hash[] = {{formats::kHashStart, 30}};
    EXPECT_EQ(exe_build_delta({}, empty_hash), 0);
}

TEST(ExeImage, NegativeSumLiesPastAnyFile) {
    // A sum below zero must not wrap to a place inside the file, so it becomes the largest offset,
    // which fails a bounds check. In the second case header and delta cancel out the segment
    // start, leaving just the offset 5.
    EXPECT_EQ(exe_file_offset(16, std::numeric_limits<std::int32_t>::min(), 0),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(exe_file_offset(16, -16 - 0x1D990, 5), 5u);
}

TEST(ExeImage, DefaultHeaderFilesReadAtTheDefaultPlaces) {
    const SecretScoreTable scores = {1, 2, 3, 4, 5, 6, 7, 8, 9, 65535};
    for (const test::ExeBuilder& builder :
         {test::ExeBuilder::without_mz(), test::ExeBuilder::with_zero_header_word()}) {
        EXPECT_EQ(builder.header_size(), 8192u);
        // The list's elements are const and writing a table changes the builder, hence the copy.
        test::ExeBuilder b = builder;
        const Bytes exe = b.secret_scores(scores).build();
        EXPECT_EQ(exe.size(), 8192u + 0x1D990u + 0x8094u + 20u);
        EXPECT_EQ(read_secret_score_table(exe), scores);
    }
}

}  // namespace
}  // namespace quorlix::prepare
