/*
 * Writes 16-bit WAV files into temporary folders and checks them byte by byte, by reading them
 * back with soxi where it is installed, and on the ways to fail: bad parameters, a missing folder
 * and a full device. The header is also tested on its own at the limits of its fields, where a
 * real file would be gigabytes long.
 */
#include "presentation/audio/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "formats/bytes.h"
#include "tests/support/device_node.h"
#include "tests/support/temp_dir.h"

namespace quorlix::presentation {
namespace {

formats::Bytes read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return formats::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the command's standard output, or an empty string if it cannot be started. Lines longer
// than the buffer arrive in pieces and are joined again.
std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

TEST(WavWriter, WritesTheHeaderAndLittleEndianSamples) {
    test::TempDir dir;
    const auto path = dir / "out.wav";
    ASSERT_TRUE(write_wav16(path.string(), {1, -2, 0x1234, -32768}, 48000, 2));
    const formats::Bytes b = read_all(path);
    ASSERT_EQ(b.size(), 44U + 8U);
    const formats::ByteView v(b);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The size counts what follows this field: 36 bytes of header and 8 of samples.
    EXPECT_EQ(v.u32le(4), 8U + 36U);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(v.u32le(16), 16U);
    EXPECT_EQ(v.u16le(20), 1);
    EXPECT_EQ(v.u16le(22), 2);
    EXPECT_EQ(v.u32le(24), 48000U);
    // Bytes per second: 48000 frames of 2 channels of 2 bytes. The next field is the size of one
    // frame, 4 bytes.
    EXPECT_EQ(v.u32le(28), 192000U);
    EXPECT_EQ(v.u16le(32), 4);
    EXPECT_EQ(v.u16le(34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(v.u32le(40), 8U);
    EXPECT_EQ(v.i16le(44), 1);
    EXPECT_EQ(v.i16le(46), -2);
    EXPECT_EQ(v.u16le(48), 0x1234);
    EXPECT_EQ(v.i16le(50), -32768);
}

TEST(WavWriter, NoSamplesGiveAnEmptyDataChunk) {
    test::TempDir dir;
    const auto path = dir / "empty.wav";
    ASSERT_TRUE(write_wav16(path.string(), {}, 22050, 1));
    const formats::Bytes b = read_all(path);
    ASSERT_EQ(b.size(), 44U);
    EXPECT_EQ(formats::ByteView(b).u32le(40), 0U);
}

TEST(WavWriter, SoxReadsItBack) {
    if (std::system("command -v soxi >/dev/null 2>&1") != 0) GTEST_SKIP() << "soxi not installed";
    test::TempDir dir;
    const auto path = dir / "tone.wav";
    std::vector<std::int16_t> samples(2 * 4410);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i % 200) * 100 - 10000);
    ASSERT_TRUE(write_wav16(path.string(), samples, 44100, 2));
    const std::string q = "'" + path.string() + "'";
    EXPECT_EQ(run("soxi -r " + q), "44100\n");
    EXPECT_EQ(run("soxi -c " + q), "2\n");
    EXPECT_EQ(run("soxi -b " + q), "16\n");
    // soxi counts samples per channel, so 8820 interleaved values are 4410.
    EXPECT_EQ(run("soxi -s " + q), "4410\n");
    EXPECT_EQ(run("soxi -e " + q), "Signed Integer PCM\n");
}

TEST(WavWriter, RefusesWhatItCannotWrite) {
    test::TempDir dir;
    for (auto [rate, channels] : {std::pair{0, 2}, std::pair{48000, 0}, std::pair{-1, 2}}) {
        const auto path = dir / "bad.wav";
        EXPECT_FALSE(write_wav16(path.string(), {1, 2}, rate, channels));
        // The parameters are checked before the file is opened, so a refusal leaves no empty file
        // behind.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(write_wav16((dir / "no" / "such" / "folder.wav").string(), {1, 2}, 48000, 2));
}

TEST(WavWriter, ReportsAFailedWrite) {
    test::TempDir devices;
    const std::string full = test::device_node(devices.path(), test::Device::full).string();
    if (full.empty()) GTEST_SKIP() << "no full device here";
    // 200000 bytes outgrow a stream's buffer, so the error can surface while writing. The 44 bytes
    // of the empty file may fit in it and fail only when flushed, and that must be reported too.
    EXPECT_FALSE(write_wav16(full, std::vector<std::int16_t>(100000, 7), 48000, 2));
    EXPECT_FALSE(write_wav16(full, {}, 48000, 2));
}

TEST(WavWriter, HeaderFieldsNeverWrap) {
    // The most samples that fit: 2147483629 * 2 + 36 = 4294967294. One more gives 4294967296,
    // which is past 32 bits.
    EXPECT_TRUE(wav16_header((0xFFFFFFFFULL - 36) / 2, 48000, 2));
    EXPECT_FALSE(wav16_header((0xFFFFFFFFULL - 36) / 2 + 1, 48000, 2));
    // The byte rate, 0x7FFFFFFF * 4, needs more than 32 bits.
    EXPECT_FALSE(wav16_header(0, 0x7FFFFFFF, 2));
    // The frame size has 16 bits: 0x8000 channels take 65536 bytes, one too many, while 0x7FFF
    // take 65534.
    EXPECT_FALSE(wav16_header(0, 48000, 0x8000));
    EXPECT_TRUE(wav16_header(0, 48000, 0x7FFF));
}

}  // namespace
}  // namespace quorlix::presentation
