/*
 * Tests parse_voc, which turns a VOC file into a list of VocAudio blocks with a rate, a pack value
 * and samples. Files are put together by the support writers, then cut or changed at fixed
 * offsets: a 26-byte file header comes first, and each sound block has a 4-byte block header and
 * two bytes before its samples. Header faults must throw VocError, while damage further on must
 * yield whatever can still be read. The last test compares the samples with those sox extracts
 * from its own file.
 */
#include "formats/voc.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "prepare/game_files.h"
#include "tests/support/external_tool.h"
#include "tests/support/mutate.h"
#include "tests/support/temp_dir.h"
#include "tests/support/voc_writer.h"

namespace quorlix::formats {
namespace {

// The reader's own error; callers that only know std::runtime_error still catch it.
static_assert(std::is_base_of_v<std::runtime_error, VocError>);

// An empty result means the file was accepted. Only VocError is caught, so another exception fails
// the calling test.
std::string voc_error_of(const Bytes& data) {
    try {
        parse_voc(data);
    } catch (const VocError& e) {
        return e.what();
    }
    return "";
}

TEST(Voc, HeaderErrors) {
    Bytes file = test::voc_file({}, 0x010A, false);
    ASSERT_EQ(file.size(), 26U);
    EXPECT_TRUE(parse_voc(file).empty());

    Bytes small = file;
    small.pop_back();
    Bytes signature = file;
    // Byte 18 is the last letter of the signature text, so the comparison has to run to its end.
    signature[18] = 'f';
    Bytes check = file;
    check[24] ^= 1;
    EXPECT_EQ(voc_error_of(small), "voc: file too small");
    EXPECT_EQ(voc_error_of(signature), "voc: bad signature");
    EXPECT_EQ(voc_error_of(check), "voc: checksum mismatch");

    // Byte 19 plays no part; the check word follows the version.
    file[19] = 0;
    EXPECT_EQ(voc_error_of(file), "");
    // The check word is the inverted version plus 0x1234, cut to 16 bits. For 0x010A that is
    // 0xFEF5 + 0x1234 = 0x11129, stored as 0x1129 with the low byte first.
    for (auto [version, word] :
         {std::pair{0x010A, 0x1129}, std::pair{0x0114, 0x111F}, std::pair{0x2000, 0xF233}}) {
        Bytes f = test::voc_file({}, static_cast<std::uint16_t>(version));
        EXPECT_EQ(f[24] | (f[25] << 8), word);
        EXPECT_EQ(voc_error_of(f), "");
    }
}

TEST(Voc, TimeConstantGivesTheRate) {
    const Bytes samples{0x80, 0x81};
    // The rate is 1000000 / (256 - tc), rounded down: 0xA6 is 166, and 1000000 / 90 gives 11111.
    // The two ends of the byte range give 3906 and 1000000, with no division by zero.
    for (auto [tc, rate] :
         {std::pair{0xA6, 11111}, std::pair{0x83, 8000}, std::pair{0x00, 3906}, std::pair{0xFF, 1000000}}) {
        const std::vector<VocAudio> blocks =
            parse_voc(test::voc_file({test::voc_sound_block(static_cast<std::uint8_t>(tc), samples, 4)}));
        ASSERT_EQ(blocks.size(), 1U);
        EXPECT_EQ(blocks[0].rate, rate);
        EXPECT_EQ(blocks[0].pack, 4);
        EXPECT_EQ(blocks[0].samples, samples);
    }
}

TEST(Voc, OtherBlocksAreSkippedByTheirLength) {
    const Bytes a{1, 2, 3};
    const Bytes b{9, 8};
    const Bytes silence{0x10, 0x00, 0x83};
    const std::vector<VocAudio> blocks =
        parse_voc(test::voc_file({test::voc_sound_block(0x83, a), test::voc_block(8, Bytes{0xFF, 0xFF, 0, 0}),
                                  test::voc_block(3, silence), test::voc_sound_block(0xA6, b)}));
    ASSERT_EQ(blocks.size(), 2U);
    EXPECT_EQ(blocks[0].samples, a);
    EXPECT_EQ(blocks[1].samples, b);
    // The type-8 block in between does not alter this rate, which comes from the block's own time
    // constant 0xA6.
    EXPECT_EQ(blocks[1].rate, 11111);
}

TEST(Voc, DamageAfterTheHeaderYieldsWhatIsPresent) {
    const Bytes samples(100, 0x7F);
    // A block running past the end of the file.
    Bytes cut = test::voc_file({test::voc_sound_block(0x83, samples)}, 0x010A, false);
    // Nothing follows the samples in this file, so the cut takes 40 of the 100 and leaves 60.
    cut.resize(cut.size() - 40);
    std::vector<VocAudio> blocks = parse_voc(cut);
    ASSERT_EQ(blocks.size(), 1U);
    EXPECT_EQ(blocks[0].samples.size(), 60U);

    // The first block beyond the end of the file.
    Bytes far = test::voc_file({test::voc_sound_block(0x83, samples)});
    // Bytes 20 and 21 hold the offset of the first block, now 65535. The check word covers only
    // the version, so the header still passes.
    far[20] = 0xFF;
    far[21] = 0xFF;
    EXPECT_TRUE(parse_voc(far).empty());

    // A type-1 block with only its time constant left: skipped.
    Bytes stub = test::voc_file({test::voc_sound_block(0x83, samples)}, 0x010A, false);
    // Leaves the 4-byte block header and a single data byte.
    stub.resize(26 + 5);
    EXPECT_TRUE(parse_voc(stub).empty());

    // A block header cut short ends the walk.
    Bytes header = test::voc_file({test::voc_sound_block(0x83, samples)}, 0x010A, false);
    header.resize(26 + 3);
    EXPECT_TRUE(parse_voc(header).empty());

    // A block whose length cannot hold its two header bytes gives no samples.
    Bytes tiny = test::voc_file({test::voc_block(1, Bytes{0x83}), test::voc_sound_block(0x83, Bytes{5})});
    // Unlike the cut block above, this one lies whole in the file with its stated length of 1, so
    // it still gives an entry. The walk moves on by that length and finds the second block.
    blocks = parse_voc(tiny);
    ASSERT_EQ(blocks.size(), 2U);
    EXPECT_TRUE(blocks[0].samples.empty());
    EXPECT_EQ(blocks[1].samples, Bytes{5});
}

TEST(VocDamage, FilesSurviveTruncationAndBitFlips) {
    const Bytes valid =
        test::voc_file({test::voc_sound_block(0x83, Bytes(20, 0x90)), test::voc_block(8, Bytes(4, 1)),
                        test::voc_sound_block(0xA6, Bytes(11, 0x70))});
    test::for_each_damaged(valid, [](const Bytes& bytes) {
        try {
            for (const VocAudio& a : parse_voc(bytes)) {
                // 3906 is the lowest rate a time constant can give, so it holds for whatever value
                // the damage leaves.
                EXPECT_GE(a.rate, 3906);
                EXPECT_LE(a.samples.size(), bytes.size());
            }
        } catch (const VocError& e) {
            // rfind with position 0 tests for a prefix.
            EXPECT_EQ(std::string(e.what()).rfind("voc: ", 0), 0U) << e.what();
        }
    });
}

TEST(VocTools, SoxSamplesMatchByteForByte) {
    if (!test::have_tool("sox")) GTEST_SKIP() << "sox is not installed";
    const test::TempDir dir;
    const std::string voc = test::shell_quote(dir / "t.voc");
    ASSERT_EQ(test::run_shell("sox -n -r 8000 -c 1 -b 8 -e unsigned-integer " + voc +
                              " synth 0.125 sine 440 2>/dev/null"),
              0);
    ASSERT_EQ(test::run_shell("sox " + voc + " -t raw -e unsigned-integer -b 8 " +
                              test::shell_quote(dir / "t.raw") + " 2>/dev/null"),
              0);
    const std::vector<VocAudio> blocks = parse_voc(prepare::slurp_file(dir / "t.voc"));
    const Bytes raw = prepare::slurp_file(dir / "t.raw");
    ASSERT_FALSE(blocks.empty());
    // 0.125 seconds at 8000 samples a second, one byte each, make 1000 bytes.
    ASSERT_EQ(raw.size(), 1000U);
    Bytes all;
    // The sound may be spread over several blocks, so they are joined before the comparison.
    for (const VocAudio& a : blocks) {
        EXPECT_EQ(a.rate, 8000);
        EXPECT_EQ(a.pack, 0);
        all.insert(all.end(), a.samples.begin(), a.samples.end());
    }
    EXPECT_EQ(all, raw);
}

}  // namespace
}  // namespace quorlix::formats
