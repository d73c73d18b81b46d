/*
 * Checks the cache that turns small RGBA pictures into upscaled ones, from the key of a request to
 * the bytes of its entry on disk. Pictures drawn as letter grids go through get(), which stores
 * results and hands out references, or build(), which returns a value and can be answered from the
 * disk folder. Results are compared with the plain scalers or read pixel by pixel. The later tests
 * leave the cache aside and pin the entry format by assembling headers by hand, then feed the
 * decoder wrong and damaged ones. Tests share only the palette and small helpers; each makes its
 * own cache and counters.
 */
#include "enhance/hd_asset_cache.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "enhance/pixel_scalers.h"
#include "enhance/upscale.h"
#include "tests/support/mutate.h"
#include "tests/support/rgba_grid.h"
#include "tests/support/temp_dir.h"

namespace quorlix::enhance {
namespace {

// 't' has a colour of its own, 9,9,9, although its alpha is 0. That lets the bleed tests tell a
// transparent pixel that kept its colour from one that took a neighbour's.
const test::Palette kPal{
    {'R', {250, 0, 0, 255}}, {'G', {0, 250, 0, 255}},
    {'B', {0, 0, 250, 255}}, {'h', {40, 40, 40, 128}},  // half transparent: not "transparent"
    {'t', {9, 9, 9, 0}},                                // transparent
};

// Colour bytes (alpha left out) of source pixel (x, y) as shown in an output
// scaled by `f`.
std::string colour_at(const HdAsset& a, int f, int x, int y) {
    // Byte offset of the top left pixel of the source pixel's f by f block; a.width is already the
    // scaled width. For f = 2, (1, 1) and a source 6 wide: (2 * 12 + 2) * 4 = 104.
    const std::size_t at = (static_cast<std::size_t>(y * f) * static_cast<std::size_t>(a.width) +
                            static_cast<std::size_t>(x * f)) *
                           4U;
    // The text reads "r,g,b/a", so a single comparison shows that bleeding changed the colour and
    // left alpha at 0.
    return std::to_string(a.rgba[at]) + "," + std::to_string(a.rgba[at + 1]) + "," +
           std::to_string(a.rgba[at + 2]) + "/" + std::to_string(a.rgba[at + 3]);
}

// The exact key is pinned because it names the entry on disk: a change in how it is computed would
// make existing files unreachable. The bleed flag has to be part of it, as both variants can be
// stored side by side.
TEST(HdAssetCache, KeyOfTheTransparentPixel) {
    const Rgba pixel{0, 0, 0, 0};
    const std::uint64_t key = hd_asset_key(pixel, 1, 1, 2, "xbrz", true);
    EXPECT_EQ(key, 0xf452fadd4703491bULL);
    EXPECT_EQ(hd_entry_file_name(key), "f452fadd4703491b.bin");
    EXPECT_NE(hd_asset_key(pixel, 1, 1, 2, "xbrz", false), key);
}

// Old cache folders are cleared by this name test alone, so every one of the
// sixteen digits must be checked: a name that differs in any one of them is
// somebody else's file.
TEST(HdAssetCache, EntryFileNamesHaveSixteenLowerCaseDigitsEach) {
    // 0 and 0x0123456789abcdef start with zero digits, so they fail if the name is not padded to
    // sixteen.
    for (const std::uint64_t key : {0ULL, 0xf452fadd4703491bULL, ~0ULL, 0x0123456789abcdefULL}) {
        EXPECT_TRUE(is_hd_entry_file_name(hd_entry_file_name(key))) << key;
    }
    const std::string digits = "0123456789abcdef";
    for (const char* tail : {".bin", ".bin.tmp", ".bin.Ab3xZ9.tmp", ".bin.quorlix-Ab3xZ9.tmp"}) {
        EXPECT_TRUE(is_hd_entry_file_name(digits + tail)) << tail;
        for (std::size_t at = 0; at < digits.size(); ++at) {
            // 'g' lies just past the hex range and 'A' and 'F' are hex digits in the wrong case.
            // Assigning '\0' keeps the std::string's length, so a check that stops at a NUL does
            // not get by on a shorter name.
            for (const char bad : {'g', 'G', 'A', 'F', '.', '-', ' ', '\0'}) {
                std::string name = digits + tail;
                name[at] = bad;
                EXPECT_FALSE(is_hd_entry_file_name(name))
                    << "digit " << at << " as '" << bad << "' in " << tail;
            }
        }
    }
}

TEST(HdAssetCache, BleedFlagMakesTwoEntries) {
    const Rgba pic = test::grid_picture({"Rt", "tG"}, kPal);
    UpscaleStats cache_stats;
    // The cache is given the address of the counters, so they are declared first and outlive it.
    HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    const HdAsset& bled = cache.get(pic, 2, 2, 2, "retro", true);
    // The first reference is still in use after this second insertion, so adding an entry must not
    // move the ones already there.
    const HdAsset& plain = cache.get(pic, 2, 2, 2, "retro", false);
    EXPECT_EQ(cache.assets.size(), 2U);
    EXPECT_NE(bled.rgba, plain.rgba);
    EXPECT_EQ(plain.rgba, nearest_scale(pic, 2, 2, 2));
}

TEST(HdAssetCache, BleedTakesTheFirstOpaqueFourNeighbourFromTheInput) {
    // Column 0: right, up, down. Other columns: left, right, up, down.
    const Rgba pic = test::grid_picture({"GRRRRR", "ttRtBt", "BttRtt"}, kPal);
    UpscaleStats cache_stats;
    HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    // When several neighbours are opaque the order decides: (0, 1) has G above and B below and
    // takes G, and (4, 2) has R to its left and B above and takes R.
    const HdAsset a = cache.build(pic, 6, 3, 2, "retro", true);
    EXPECT_EQ(colour_at(a, 2, 0, 1), "0,250,0/0");  // right is transparent, so the one above
    EXPECT_EQ(colour_at(a, 2, 1, 1), "250,0,0/0");  // left transparent, right R
    EXPECT_EQ(colour_at(a, 2, 3, 1), "250,0,0/0");  // left R before right B
    EXPECT_EQ(colour_at(a, 2, 5, 1), "0,0,250/0");  // left B
    EXPECT_EQ(colour_at(a, 2, 1, 2), "0,0,250/0");  // left B
    EXPECT_EQ(colour_at(a, 2, 2, 2), "250,0,0/0");  // left transparent, right R
    EXPECT_EQ(colour_at(a, 2, 5, 2), "9,9,9/0");    // only transparent neighbours: kept
    EXPECT_EQ(colour_at(a, 2, 4, 2), "250,0,0/0");  // left R (read from the input)
}

TEST(HdAssetCache, BleedSpreadsOnlyOnePixel) {
    UpscaleStats stats;
    const Rgba pic = test::grid_picture({"Rttt"}, kPal);
    // Pixel 2 has only transparent neighbours in the input. It would turn red if the pass treated
    // pixel 1, which has just been filled, as a source.
    const HdAsset a = (HdAssetCache{{}, {}, {}, false, &stats}).build(pic, 4, 1, 2, "retro", true);
    EXPECT_EQ(colour_at(a, 2, 1, 0), "250,0,0/0");
    EXPECT_EQ(colour_at(a, 2, 2, 0), "9,9,9/0");
}

TEST(HdAssetCache, NoTransparentPixelMeansNoBleedAndScalerAlpha) {
    UpscaleStats stats;
    // 'h' has alpha 128, so nothing here has alpha 0 and asking for bleed must change nothing. The
    // result then equals the scaler's own output, alpha included.
    const Rgba pic = test::grid_picture({"RhG", "hBh", "GhR"}, kPal);
    for (const char* name : {"smooth", "eagle", "mmpx", "xbrz", "omniscale"}) {
        // The parentheses around the temporary are needed: the preprocessor does not treat braces
        // as grouping, so the commas inside them would split the macro's arguments.
        EXPECT_EQ((HdAssetCache{{}, {}, {}, false, &stats}).build(pic, 3, 3, 2, name, true).rgba,
                  upscale_rgba(pic, 3, 3, 2, name, stats))
            << name;
    }
}

TEST(HdAssetCache, NearestAlphaOnlyForProfilesThatAskForIt) {
    UpscaleStats stats;
    const Rgba pic = test::grid_picture({"tRt", "RtR", "tRt"}, kPal);
    const Rgba nearest = nearest_scale(pic, 3, 3, 2);
    // The scaler's own result, kept to show that its alpha differs from the nearest one on this
    // picture.
    const Rgba scaled = scale2x(pic, 3, 3);
    const HdAsset smooth = (HdAssetCache{{}, {}, {}, false, &stats}).build(pic, 3, 3, 2, "smooth", false);
    bool scaler_moved_alpha = false;
    // Starts at 3 and steps by 4 to visit the alpha bytes only.
    for (std::size_t i = 3; i < smooth.rgba.size(); i += 4) {
        EXPECT_EQ(smooth.rgba[i], nearest[i]);
        scaler_moved_alpha = scaler_moved_alpha || scaled[i] != nearest[i];
    }
    EXPECT_TRUE(scaler_moved_alpha);  // otherwise the check above proves nothing
    // These two keep the alpha their scaler computed, even though the picture has transparent
    // pixels.
    for (const char* name : {"xbrz", "omniscale"}) {
        EXPECT_EQ((HdAssetCache{{}, {}, {}, false, &stats}).build(pic, 3, 3, 2, name, false).rgba,
                  upscale_rgba(pic, 3, 3, 2, name, stats))
            << name;
    }
}

TEST(HdAssetCache, FactorOneIsAnUnbledCopy) {
    const Rgba pic = test::grid_picture({"Rt", "tG"}, kPal);
    UpscaleStats cache_stats;
    HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    // At factor 1 the profile name is not rejected, while an unknown name at factor 2 throws. The
    // requested bleed is skipped too, so the transparent pixels keep 9,9,9.
    const HdAsset& a = cache.get(pic, 2, 2, 1, "no such profile", true);
    EXPECT_EQ(a.rgba, pic);
    EXPECT_EQ(a.width, 2);
    EXPECT_EQ(a.height, 2);
}

TEST(HdAssetCache, ReferencesStayValidUntilClear) {
    const Rgba pic = test::busy_picture(8, 8, 1);
    UpscaleStats cache_stats;
    HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    const HdAsset& first = cache.get(pic, 8, 8, 2, "smooth", true);
    // A copy by value, since comparing through the reference alone could not show that the entry
    // had changed.
    const Rgba copy = first.rgba;
    // Enough insertions to make a growing container reorganise itself; one that moved its values
    // would leave the first reference dangling.
    for (int i = 0; i < 300; ++i) {
        const Rgba other = test::busy_picture(4, 4, static_cast<std::uint32_t>(i + 2));
        cache.get(other, 4, 4, 2, "retro", false);
    }
    EXPECT_EQ(first.rgba, copy);
    // The same address means a hit returns the stored object and not an equal rebuilt one.
    EXPECT_EQ(&cache.get(pic, 8, 8, 2, "smooth", true), &first);
    // Planted by hand so that clear() has something to remove from this table as well.
    cache.source_keys[1] = 2;
    const std::uint64_t calls = cache.counters().calls();
    // From here on the first reference is dead and must not be read.
    cache.clear();
    EXPECT_TRUE(cache.assets.empty());
    EXPECT_TRUE(cache.source_keys.empty());
    cache.get(pic, 8, 8, 2, "smooth", true);
    // One more call shows that the picture was scaled again instead of being found.
    EXPECT_EQ(cache.counters().calls(), calls + 1);
}

TEST(HdAssetCache, UnknownProfileStoresNothing) {
    const Rgba pic = test::busy_picture(4, 4, 1);
    UpscaleStats cache_stats;
    HdAssetCache cache{{}, {}, {}, false, &cache_stats};
    // The failure must come before anything is stored, or a later request would find an empty
    // entry under this key.
    EXPECT_THROW(cache.get(pic, 4, 4, 2, "xbr", true), std::invalid_argument);
    EXPECT_TRUE(cache.assets.empty());
    // A 4 by 4 picture needs 64 bytes, so 10 are refused even with a valid profile.
    EXPECT_THROW(cache.get(Rgba(10), 4, 4, 2, "smooth", true), std::invalid_argument);
}

TEST(HdAssetCache, DiskTierWritesReadsAndIgnoresBadFiles) {
    test::TempDir dir;
    const Rgba pic = test::busy_picture(6, 5, 3);
    // Must use the same arguments as the get() below, because the file name is derived from them.
    const std::uint64_t key = hd_asset_key(pic, 6, 5, 2, "eagle", true);
    const std::filesystem::path file = dir / hd_entry_file_name(key);

    UpscaleStats writer_stats;

    HdAssetCache writer{{}, {}, {}, false, &writer_stats};
    writer.disk_on = true;
    writer.disk_dir = dir.path();
    const HdAsset built = writer.get(pic, 6, 5, 2, "eagle", true);
    ASSERT_TRUE(std::filesystem::exists(file));
    // The += works on a temporary copy and appends without a separator, so file itself keeps its
    // name. A finished write leaves no temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file) += ".tmp"));

    // A stored entry wins over building, whatever it holds.
    const HdAsset stand_in{Rgba(3U * 2U * 4U, 77), 3, 2};
    test::write_file(file, encode_hd_entry(stand_in));
    UpscaleStats reader_stats;
    HdAssetCache reader{{}, {}, {}, false, &reader_stats};
    reader.disk_on = true;
    reader.disk_dir = dir.path();
    // A fresh cache has nothing in memory, so this answer comes from the file. A built picture
    // would be 12 wide, not 3.
    const HdAsset read = reader.build(pic, 6, 5, 2, "eagle", true);
    EXPECT_EQ(read.rgba, stand_in.rgba);
    EXPECT_EQ(read.width, 3);

    // Eight bytes are only half of the 16 byte header, so the entry is unreadable and the picture
    // is built instead.
    test::write_file(file, {'Q', 'H', 'D', 'Z', 1, 0, 0, 0});
    EXPECT_EQ(reader.build(pic, 6, 5, 2, "eagle", true).rgba, built.rgba);

    // A folder that does not exist: nothing is written, the picture still comes back.
    UpscaleStats nowhere_stats;
    HdAssetCache nowhere{{}, {}, {}, false, &nowhere_stats};
    nowhere.disk_on = true;
    nowhere.disk_dir = dir / "missing";
    EXPECT_EQ(nowhere.build(pic, 6, 5, 2, "eagle", true).rgba, built.rgba);
}

TEST(HdAssetCache, EntryFilesPackWhenItHelps) {
    const HdAsset plain{Rgba(16U * 16U * 4U, 5), 16, 16};
    const formats::Bytes packed = encode_hd_entry(plain);
    // Stops the test before the iterator arithmetic below could run past a short result.
    ASSERT_GE(packed.size(), 16U);
    EXPECT_EQ(std::string(packed.begin(), packed.begin() + 4), "QHDZ");
    Rgba noise(4U * 4U * 4U);
    std::uint32_t s = 99;
    for (auto& b : noise) {
        // The unsigned product wraps modulo 2^32 by definition, so the sequence is the same on
        // each platform.
        s = s * 1103515245U + 12345U;
        // Takes the top byte because the low bits of such a generator repeat after very short
        // periods, which could make the data compressible.
        b = static_cast<std::uint8_t>(s >> 24);
    }
    const formats::Bytes raw = encode_hd_entry({noise, 4, 4});
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 4), "QHD1");
    EXPECT_EQ(raw.size(), 16U + noise.size());
    for (const HdAsset& a : {plain, HdAsset{noise, 4, 4}}) {
        const auto back = decode_hd_entry(encode_hd_entry(a));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->rgba, a.rgba);
        EXPECT_EQ(back->width, a.width);
        EXPECT_EQ(back->height, a.height);
    }
    // 1 by 2 pixels need 8 bytes; with 7 the encoder returns nothing instead of a wrong entry.
    EXPECT_TRUE(encode_hd_entry({Rgba(7), 1, 2}).empty());
}

// An entry file's bytes: magic, width, height and length little-endian, then the payload.
formats::Bytes entry_bytes(const char* magic, std::int32_t w, std::int32_t h, std::uint32_t length,
                           std::span<const std::uint8_t> payload) {
    // Copies exactly four characters, leaving out the string's terminating NUL.
    formats::Bytes out(magic, magic + 4);
    // The length is a separate argument so that a case can claim one that disagrees with its
    // payload. A height of -3 is written as its two's complement bits, and 24 as the bytes 24, 0,
    // 0, 0.
    for (const std::uint32_t v : {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), length}) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

formats::Bytes zlib_level6(std::span<const std::uint8_t> raw) {
    // compressBound gives the worst case size. compress2 then overwrites len with the size really
    // used, and the buffer is cut to that.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    formats::Bytes out(len);
    EXPECT_EQ(compress2(out.data(), &len, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
    out.resize(len);
    return out;
}

TEST(HdAssetCache, EntryFileHeaderLayoutAndReadingRules) {
    Rgba noise(2U * 3U * 4U);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        // The multiplier is odd, so the bytes do not repeat within 256 steps: 7, 156, 49 and so
        // on. With nothing to compress, the encoder keeps them raw.
        noise[i] = static_cast<std::uint8_t>(i * 149U + 7U);
    }
    const auto n = static_cast<std::uint32_t>(noise.size());
    EXPECT_EQ(encode_hd_entry({noise, 2, 3}), entry_bytes("QHD1", 2, 3, n, noise));
    const Rgba flat(40U * 30U * 4U, 9);
    const formats::Bytes packed = zlib_level6(flat);
    // Whole files are compared, so the encoder has to produce the same stream as zlib at level 6,
    // not merely one that unpacks to the same pixels.
    EXPECT_EQ(encode_hd_entry({flat, 40, 30}),
              entry_bytes("QHDZ", 40, 30, static_cast<std::uint32_t>(packed.size()), packed));

    // The encoder stores this picture raw, yet a packed form of it is still a valid entry for the
    // decoder.
    const formats::Bytes packed_noise = zlib_level6(noise);
    const auto pn = static_cast<std::uint32_t>(packed_noise.size());
    formats::Bytes trailing(noise.begin(), noise.end());
    trailing.push_back(1);
    struct Case {
        const char* what;
        formats::Bytes bytes;
        bool read;
    };
    // Each rejected case breaks one rule. The raw length must be exactly 2 * 3 * 4 = 24, so 25
    // fails even with 25 bytes present. The packed 24 bytes fit neither 2 by 4 (32) nor 2 by 2
    // (16). 0x8000 squared is 0x40000000, one pixel over the limit.
    const Case cases[] = {
        {"raw", entry_bytes("QHD1", 2, 3, n, noise), true},
        {"bytes after the payload", entry_bytes("QHD1", 2, 3, n, trailing), true},
        {"zlib", entry_bytes("QHDZ", 2, 3, pn, packed_noise), true},
        {"raw length one short", entry_bytes("QHD1", 2, 3, n - 1, noise), false},
        {"raw length one long", entry_bytes("QHD1", 2, 3, n + 1, trailing), false},
        {"raw payload cut", entry_bytes("QHD1", 2, 3, n, formats::Bytes(noise.begin(), noise.end() - 1)),
         false},
        {"other magic", entry_bytes("QHD2", 2, 3, n, noise), false},
        {"width 0", entry_bytes("QHD1", 0, 3, 0, {}), false},
        {"negative height", entry_bytes("QHD1", 2, -3, n, noise), false},
        {"zlib fills too little", entry_bytes("QHDZ", 2, 4, pn, packed_noise), false},
        {"zlib fills too much", entry_bytes("QHDZ", 2, 2, pn, packed_noise), false},
        {"zlib picture over 0x3fffffff pixels", entry_bytes("QHDZ", 0x8000, 0x8000, pn, packed_noise), false},
        {"short header", formats::Bytes{'Q', 'H', 'D', '1', 2, 0, 0, 0, 3, 0, 0, 0, 24, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const auto got = decode_hd_entry(c.bytes);
        ASSERT_EQ(got.has_value(), c.read) << c.what;
        if (got) {
            EXPECT_EQ(got->rgba, noise) << c.what;
            EXPECT_EQ(got->width, 2) << c.what;
            EXPECT_EQ(got->height, 3) << c.what;
        }
    }
}

TEST(HdAssetCache, DamagedEntryFilesAreRejectedCleanly) {
    Rgba pic = test::busy_picture(5, 4, 8);
    Rgba noise(3U * 3U * 4U);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<std::uint8_t>(i * 97U + 13U);
    }
    for (const HdAsset& a : {HdAsset{pic, 5, 4}, HdAsset{noise, 3, 3}}) {
        // Damage to a raw pixel byte can still give a readable entry, so success is allowed. What
        // must hold is that the buffer matches the claimed size, since users of the picture index
        // by width and height.
        test::for_each_damaged(encode_hd_entry(a), [](const std::vector<std::uint8_t>& bytes) {
            const auto got = decode_hd_entry(bytes);
            if (got) {
                EXPECT_EQ(got->rgba.size(),
                          static_cast<std::size_t>(got->width) * static_cast<std::size_t>(got->height) * 4U);
            }
        });
    }
    // A header claiming a huge zlib picture over a tiny payload.
    formats::Bytes huge{'Q', 'H', 'D', 'Z', 0xff, 0x7f, 0, 0, 0xff, 0x7f, 0, 0, 2, 0, 0, 0, 0x78, 0x9c};
    // 0x7fff squared is 1073676289 pixels, just under the limit of 0x3fffffff, so the pixel limit
    // alone does not reject it. The two payload bytes are only the start of a zlib stream and
    // cannot fill the picture.
    EXPECT_FALSE(decode_hd_entry(huge).has_value());
}

}  // namespace
}  // namespace quorlix::enhance
