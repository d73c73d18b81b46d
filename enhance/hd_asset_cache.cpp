/*
 * Upscales pictures and keeps the results, in memory by a 64-bit key and, when switched on, as one
 * file per key on disk. A request hashes the picture and its settings, looks in memory, then on
 * disk, and only then runs the scaler, whose result is written back. A disk entry is a 16-byte
 * header and a deflated or plain payload, and one that cannot be read or decoded counts as a miss.
 * encode_hd_entry and decode_hd_entry share this layout and must change together.
 */
#include "enhance/hd_asset_cache.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "enhance/upscale.h"
#include "formats/hash.h"
#include "prepare/file_read.h"
#include "prepare/file_write.h"

namespace quorlix::enhance {

namespace {

// Four fields of four bytes: magic, width, height and payload length.
constexpr std::size_t kHeaderBytes = 16;
// At four bytes a pixel this is 0xfffffffc bytes, the largest whole picture whose size fits in 32
// bits; zlib's length type is no wider on some platforms.
constexpr std::uint64_t kMaxZlibPixels = 0x3fffffff;
// Deflate never packs better than about 1032:1; a header that claims more
// pixels than its payload could hold is damaged, and is turned away before
// the output buffer is allocated.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
constexpr int kZlibLevel = 6;
// The largest entry file read: a whole upscaled widescreen frame, deflated,
// is a few megabytes.
constexpr std::uint64_t kMaxEntryBytes = 64ULL << 20;

std::uint64_t widened(std::int64_t v) {
    return static_cast<std::uint64_t>(v);
}

// Writes the lowest byte first on any host, matching the u32le reads in decode_hd_entry:
// 0x01020304 becomes 04 03 02 01.
void put_u32le(formats::Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Only alpha 0 counts; a picture with nothing but partial alpha gives false.
bool has_transparency(RgbaView pic, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        if (pic[i * 4U + 3U] == 0) {
            return true;
        }
    }
    return false;
}

// Gives each transparent pixel the colour of its first opaque four-neighbour
// (left, right, up, down; the left is missing in column 0). Reads only the
// original picture, so colour spreads by one pixel.
void bleed_into(Rgba& work, RgbaView pic, int w, int h) {
    const auto alpha_at = [&](int x, int y) {
        return pic[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) *
                       4U +
                   3U];
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (alpha_at(x, y) != 0) {
                continue;
            }
            const int candidates[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& c : candidates) {
                const int nx = c[0], ny = c[1];
                // The test on nx also keeps a neighbour from being taken from the end of the row
                // above or the start of the row below.
                if (nx < 0 || nx >= w || ny < 0 || ny >= h || alpha_at(nx, ny) == 0) {
                    continue;
                }
                const std::size_t from = (static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) +
                                          static_cast<std::size_t>(nx)) *
                                         4U;
                const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                        static_cast<std::size_t>(x)) *
                                       4U;
                // Copies three bytes, so the pixel stays transparent. Its colour matters once a
                // scaler mixes neighbouring pixels.
                std::memcpy(&work[to], &pic[from], 3);
                break;
            }
        }
    }
}

std::filesystem::path entry_path(const std::filesystem::path& dir, std::uint64_t key) {
    return dir / hd_entry_file_name(key);
}

std::optional<HdAsset> read_entry(const std::filesystem::path& path) {
    // Only a regular file within the limit: anything else is a miss, and the
    // entry is built again.
    prepare::FileReadResult file = prepare::read_regular_file(path, kMaxEntryBytes);
    if (!file || file.bytes.size() < kHeaderBytes) {
        return std::nullopt;
    }
    const std::uint64_t length = formats::ByteView(file.bytes).u32le(12);
    // A file shorter than its header says is a miss; extra bytes after the payload are tolerated
    // and cut off below.
    if (file.bytes.size() < kHeaderBytes + length) {
        return std::nullopt;
    }
    file.bytes.resize(kHeaderBytes + static_cast<std::size_t>(length));
    return decode_hd_entry(file.bytes);
}

void write_entry(const std::filesystem::path& path, const HdAsset& asset) {
    const formats::Bytes bytes = encode_hd_entry(asset);
    // encode_hd_entry returns no bytes for an empty asset or one whose size and pixels disagree,
    // and such an asset gets no file.
    if (bytes.empty()) {
        return;
    }
    // A file that cannot be written is skipped: the entry is rebuilt next time.
    prepare::write_file_atomically(path, bytes);
}

}  // namespace

// Every argument goes into the key, because each can change the result. A new setting must be
// folded in too, or stored entries made without it would be returned.
std::uint64_t hd_asset_key(RgbaView picture, int width, int height, int factor, std::string_view profile,
                           bool bleed) {
    std::uint64_t h = formats::hash_bytes(picture);
    h = formats::hash_fold(h, widened(width));
    h = formats::hash_fold(h, widened(height));
    h = formats::hash_fold(h, widened(factor));
    for (char c : profile) {
        // Going through int8_t gives a byte of 0x80 or more the same value whether char is signed
        // or not, so keys agree between platforms.
        h = formats::hash_fold(h, widened(static_cast<std::int8_t>(c)));
    }
    return formats::hash_fold(h, bleed ? 1U : 2U);
}

std::string hd_entry_file_name(std::uint64_t key) {
    return formats::hash_hex(key) + ".bin";
}

// Recognises the cache's entries and the temporary files their writing can leave behind. The first
// 20 characters must be 16 lowercase hex digits and ".bin"; only a few endings may follow.
bool is_hd_entry_file_name(std::string_view name) {
    constexpr std::size_t kDigits = 16;
    constexpr std::string_view kExtension = ".bin";
    const std::size_t entry_size = kDigits + kExtension.size();
    if (name.size() < entry_size) return false;
    const std::string_view entry = name.substr(0, entry_size);
    if (entry.substr(0, kDigits).find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return false;
    if (entry.substr(kDigits) != kExtension) return false;
    const std::string_view rest = name.substr(entry_size);
    if (rest.empty() || rest == ".tmp" || prepare::is_temporary_file_name(name, entry)) return true;
    // What earlier versions' writer left: ".XXXXXX.tmp". The entry's own
    // name already makes the file the cache's.
    constexpr std::string_view kOlderTemp = ".XXXXXX.tmp";
    // The length test, 1 + 6 + 4 = 11, comes first so that the parts cannot overlap: ".a1B2c3.tmp"
    // matches.
    return rest.size() == kOlderTemp.size() && rest.front() == '.' && rest.ends_with(".tmp") &&
           rest.substr(1, 6).find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") == std::string_view::npos;
}

formats::Bytes encode_hd_entry(const HdAsset& asset) {
    if (asset.width <= 0 || asset.height <= 0) {
        return {};
    }
    const std::uint64_t raw =
        static_cast<std::uint64_t>(asset.width) * static_cast<std::uint64_t>(asset.height) * 4U;
    // The header's length field has 32 bits, so a larger picture is refused rather than stored
    // with a truncated length.
    if (asset.rgba.size() != raw || raw > 0xffffffffULL) {
        return {};
    }
    // Goes in as the buffer's size and comes back as the bytes used. The buffer is not shrunk, so
    // payload_len, not the span's size, says how much to write.
    uLongf packed_len = compressBound(static_cast<uLong>(raw));
    formats::Bytes packed(packed_len);
    const bool packed_ok = compress2(packed.data(), &packed_len, asset.rgba.data(), static_cast<uLong>(raw),
                                     kZlibLevel) == Z_OK &&
                           packed_len < raw;
    const std::span<const std::uint8_t> payload =
        packed_ok ? std::span<const std::uint8_t>(packed) : std::span<const std::uint8_t>(asset.rgba);
    const std::size_t payload_len = packed_ok ? static_cast<std::size_t>(packed_len) : asset.rgba.size();

    formats::Bytes out;
    out.reserve(kHeaderBytes + payload_len);
    // Tells the reader which form the payload has. Deflate is kept only when it is smaller: a 1x1
    // picture is 4 bytes, less than zlib's own framing, so it is stored plain in a 20-byte entry.
    const char* magic = packed_ok ? "QHDZ" : "QHD1";
    out.insert(out.end(), magic, magic + 4);
    put_u32le(out, static_cast<std::uint32_t>(asset.width));
    put_u32le(out, static_cast<std::uint32_t>(asset.height));
    put_u32le(out, static_cast<std::uint32_t>(payload_len));
    out.insert(out.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(payload_len));
    return out;
}

std::optional<HdAsset> decode_hd_entry(formats::ByteSpan bytes) {
    const formats::ByteView view(bytes);
    if (!view.has(0, kHeaderBytes)) {
        return std::nullopt;
    }
    const bool zlib = std::memcmp(bytes.data(), "QHDZ", 4) == 0;
    if (!zlib && std::memcmp(bytes.data(), "QHD1", 4) != 0) {
        return std::nullopt;
    }
    const std::int32_t width = static_cast<std::int32_t>(view.u32le(4));
    const std::int32_t height = static_cast<std::int32_t>(view.u32le(8));
    const std::uint64_t length = view.u32le(12);
    // Sizes above 0x7fffffff turn negative in the casts and are refused here, which also keeps the
    // pixel count times 4 from wrapping in 64 bits.
    if (width <= 0 || height <= 0 || !view.has(kHeaderBytes, length)) {
        return std::nullopt;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const std::uint64_t raw = pixels * 4U;
    HdAsset asset{{}, width, height};
    if (zlib) {
        // A payload of 100 bytes may claim at most 100 * 1032 + 64 = 103264 bytes, which is 25816
        // pixels.
        if (pixels > kMaxZlibPixels || raw > length * kMaxDeflateRatio + 64U) {
            return std::nullopt;
        }
        asset.rgba.resize(static_cast<std::size_t>(raw));
        uLongf out_len = static_cast<uLongf>(raw);
        // uncompress sets out_len to the bytes it produced, so a valid stream holding fewer pixels
        // than the header claims fails the comparison.
        if (uncompress(asset.rgba.data(), &out_len, bytes.data() + kHeaderBytes,
                       static_cast<uLong>(length)) != Z_OK ||
            out_len != raw) {
            return std::nullopt;
        }
    } else {
        if (length != raw) {
            return std::nullopt;
        }
        const auto payload = bytes.subspan(kHeaderBytes, static_cast<std::size_t>(length));
        asset.rgba.assign(payload.begin(), payload.end());
    }
    return asset;
}

const HdAsset& HdAssetCache::get(RgbaView picture, int width, int height, int factor,
                                 std::string_view profile, bool bleed) {
    return get_keyed(hd_asset_key(picture, width, height, factor, profile, bleed), picture, width, height,
                     factor, profile, bleed);
}

// `key` must be what hd_asset_key gives for the other arguments. It is not checked, and a wrong
// one would return or store a different picture. The entry is added after the build, so a build
// that throws leaves the map as it was.
const HdAsset& HdAssetCache::get_keyed(std::uint64_t key, RgbaView picture, int width, int height, int factor,
                                       std::string_view profile, bool bleed) {
    if (auto found = assets.find(key); found != assets.end()) {
        return found->second;
    }
    return assets.emplace(key, build_with_key(key, picture, width, height, factor, profile, bleed))
        .first->second;
}

// Neither looks in the in-memory map nor adds to it, so the caller owns the result. The disk is
// still used.
HdAsset HdAssetCache::build(RgbaView picture, int width, int height, int factor, std::string_view profile,
                            bool bleed) const {
    return build_with_key(hd_asset_key(picture, width, height, factor, profile, bleed), picture, width,
                          height, factor, profile, bleed);
}

HdAsset HdAssetCache::build_with_key(std::uint64_t key, RgbaView picture, int width, int height, int factor,
                                     std::string_view profile, bool bleed) const {
    require_picture(picture, width, height, factor, "HdAssetCache");
    const bool empty = width <= 0 || height <= 0;
    // The test for an empty picture keeps a negative size from becoming a huge size_t.
    const std::size_t pixels =
        empty ? 0U : static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (factor >= 2 && disk_on) {
        if (auto stored = read_entry(entry_path(disk_dir, key))) {
            return std::move(*stored);
        }
    }
    // There is nothing to enlarge, so the pixels are copied as they are and the disk is neither
    // read nor written.
    if (factor < 2) {
        return {Rgba(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(pixels * 4U)), width,
                height};
    }
    const bool transparent = has_transparency(picture, pixels);
    Rgba work(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(pixels * 4U));
    if (bleed && transparent) {
        bleed_into(work, picture, width, height);
    }
    HdAsset out{upscale_rgba(work, width, height, factor, profile, counters()), empty ? 0 : factor * width,
                empty ? 0 : factor * height};
    // Must come before the alpha loop, which indexes by these sizes, and before the entry is
    // saved.
    if (out.rgba.size() != static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4U) {
        throw std::logic_error("HdAssetCache: scaler returned a picture of the wrong size");
    }
    const Scaler* row = find_scaler(profile);
    // For such a scaler its own alpha is replaced by that of the source pixel beneath, so no new
    // alpha values appear. At factor 3, output columns 0 to 2 take source column 0 and 3 to 5 take
    // column 1.
    if (transparent && row != nullptr && row->alpha_from_nearest) {
        for (int y = 0; y < out.height; ++y) {
            const std::size_t src_row =
                static_cast<std::size_t>(y / factor) * static_cast<std::size_t>(width);
            std::uint8_t* dst =
                out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) * 4U;
            for (int x = 0; x < out.width; ++x) {
                dst[static_cast<std::size_t>(x) * 4U + 3U] =
                    picture[(src_row + static_cast<std::size_t>(x / factor)) * 4U + 3U];
            }
        }
    }
    if (disk_on) {
        write_entry(entry_path(disk_dir, key), out);
    }
    return out;
}

// Needed only when a picture is really scaled: memory hits, disk hits and factors below 2 work
// without counters.
UpscaleStats& HdAssetCache::counters() const {
    if (stats == nullptr) throw std::logic_error("HdAssetCache: no upscale counters to count in");
    return *stats;
}

// Empties memory only; files stay on disk and can fill the map again. References returned by get
// and get_keyed are invalid afterwards.
void HdAssetCache::clear() {
    assets.clear();
    source_keys.clear();
}

}  // namespace quorlix::enhance
