// The cache of upscaled RGBA pictures for the length of a level, keyed by the
// picture's bytes, size, factor, HD profile and bleed flag.
//
// Before upscaling, the colour of opaque pixels can be bled into neighbouring
// transparent ones so smoothing scalers do not pull dark fringes out of the
// transparent colour; afterwards, profiles that ask for it get a hard alpha
// edge back from the nearest source pixel.
//
// A persistent tier can keep entries as files named "%016llx.bin" by key in
// `disk_dir`; nothing in the program switches it on. Entry file, integers
// little-endian:
//
//   offset  size    field
//   0       4       magic "QHDZ" (payload is one zlib stream) or "QHD1" (raw)
//   4       4       width in pixels, signed, > 0
//   8       4       height in pixels, signed, > 0
//   12      4       payload length in bytes, unsigned
//   16      length  width * height * 4 RGBA bytes, raw or zlib level 6
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "enhance/picture.h"
#include "enhance/upscale.h"
#include "formats/bytes.h"

namespace quorlix::enhance {

struct HdAsset {
    Rgba rgba;
    int width = 0;
    int height = 0;
};

// FNV-1a over the picture's bytes, then the width, height and factor (signed,
// widened), each profile byte (signed, widened) and 1 for bleed or 2 without,
// folded in with the golden-ratio fold. Renderers compute keys for
// `get_keyed` with exactly this rule.
std::uint64_t hd_asset_key(RgbaView picture, int width, int height, int factor, std::string_view profile,
                           bool bleed);

// The entry file's name for a key: 16 lower-case hexadecimal digits + ".bin".
std::string hd_entry_file_name(std::uint64_t key);

// True for the names an entry file and its temporary file can have: an entry
// file's name, alone, followed by ".tmp" (older versions), or as the shared
// atomic writer names its temporary file.
bool is_hd_entry_file_name(std::string_view name);

// The entry file's bytes: "QHDZ" when zlib makes the payload smaller, else
// "QHD1". Empty when the asset's size and bytes do not agree.
formats::Bytes encode_hd_entry(const HdAsset& asset);

// The picture of an entry file, or nothing when the bytes do not check out.
std::optional<HdAsset> decode_hd_entry(formats::ByteSpan bytes);

struct HdAssetCache {
    // Elements of an unordered_map never move, so a reference handed out by
    // `get` stays valid until `clear` or destruction.
    std::unordered_map<std::uint64_t, HdAsset> assets;
    // Owned by the renderer's sprite blits (sprite key -> asset key); the cache
    // only empties it.
    std::unordered_map<std::uint64_t, std::uint64_t> source_keys;
    std::filesystem::path disk_dir;
    bool disk_on = false;
    // The owner's upscale counters, which every build counts in (also from the
    // warm threads working on a copy); they outlive the cache and its copies.
    // A build without them throws std::logic_error.
    UpscaleStats* stats = nullptr;

    // `*stats`; throws std::logic_error when the owner set none.
    UpscaleStats& counters() const;

    // The stored entry for the picture, built on a miss. Main thread only.
    const HdAsset& get(RgbaView picture, int width, int height, int factor, std::string_view profile,
                       bool bleed);
    // As `get` with a precomputed key; on a hit nothing else is looked at.
    const HdAsset& get_keyed(std::uint64_t key, RgbaView picture, int width, int height, int factor,
                             std::string_view profile, bool bleed);

    // What `get` would store; touches neither map and may run on several
    // threads at once. Throws std::invalid_argument for an unknown profile
    // (factor 2 or more) or a picture smaller than width x height.
    HdAsset build(RgbaView picture, int width, int height, int factor, std::string_view profile,
                  bool bleed) const;
    HdAsset build_with_key(std::uint64_t key, RgbaView picture, int width, int height, int factor,
                           std::string_view profile, bool bleed) const;

    void clear();
};

}  // namespace quorlix::enhance
