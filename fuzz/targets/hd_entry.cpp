#include <cstddef>

#include "enhance/hd_asset_cache.h"
#include "fuzz/fuzz_target.h"

// The HD cache entry reader refuses or accepts; what it accepts is a whole
// picture of the size it states, and survives a write and a second read.
QUORLIX_FUZZ_TARGET(hd_entry) {
    const auto asset = quorlix::enhance::decode_hd_entry(quorlix::formats::ByteSpan(data, size));
    if (!asset) return;
    const std::size_t expected =
        static_cast<std::size_t>(asset->width) * static_cast<std::size_t>(asset->height) * 4U;
    if (asset->width <= 0 || asset->height <= 0 || asset->rgba.size() != expected) __builtin_trap();
    const auto again = quorlix::enhance::decode_hd_entry(quorlix::enhance::encode_hd_entry(*asset));
    if (!again || again->width != asset->width || again->height != asset->height ||
        again->rgba != asset->rgba)
        __builtin_trap();
}
