// The program's one hash: 64-bit FNV-1a with its own start value.
//
// The start value is not the published offset basis; stored executable-build
// hashes and printed checksums depend on it, so it must never change.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorlix::formats {

inline constexpr std::uint64_t kHashStart = 0x14650fb0739d0383ULL;
inline constexpr std::uint64_t kHashPrime = 0x100000001b3ULL;
inline constexpr std::uint64_t kGoldenRatio64 = 0x9e3779b97f4a7c15ULL;

inline constexpr std::uint32_t kHash32Start = 0x811c9dc5U;
inline constexpr std::uint32_t kHash32Prime = 16777619U;

// FNV-1a over bytes, continuing from `h`.
constexpr std::uint64_t hash_bytes(std::span<const std::uint8_t> bytes, std::uint64_t h = kHashStart) {
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= kHashPrime;
    }
    return h;
}

inline std::uint64_t hash_text(std::string_view text, std::uint64_t h = kHashStart) {
    for (char c : text) {
        h ^= static_cast<std::uint8_t>(c);
        h *= kHashPrime;
    }
    return h;
}

// Folds a further value into a hash (the golden-ratio fold).
constexpr std::uint64_t hash_fold(std::uint64_t h, std::uint64_t v) {
    return h ^ (v + kGoldenRatio64 + (h << 6) + (h >> 2));
}

// Folds a whole value as one FNV step: h = (h XOR v) * prime.
constexpr std::uint64_t hash_mix(std::uint64_t h, std::uint64_t v) {
    return (h ^ v) * kHashPrime;
}

// 32-bit FNV-1a with the published start value.
constexpr std::uint32_t hash32_bytes(std::span<const std::uint8_t> bytes, std::uint32_t h = kHash32Start) {
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= kHash32Prime;
    }
    return h;
}

// 16 lower-case hexadecimal digits.
std::string hash_hex(std::uint64_t h);

}  // namespace quorlix::formats
