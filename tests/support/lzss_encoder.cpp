/*
 * Two independent packers that write a size header followed by a bit stream. The LZSS one keeps a
 * copy of the 256-byte window and picks the longest match at each position. The SQZ one grows an
 * LZW dictionary in step with what a decoder can know, and changes the code width by the same
 * count.
 */
#include "tests/support/lzss_encoder.h"

#include <array>
#include <map>
#include <stdexcept>
#include <utility>

#include "tests/support/byte_writer.h"

namespace quorlix::test {

std::vector<std::uint8_t> lzss_pack(const std::vector<std::uint8_t>& plain) {
    BitWriter bits;
    std::array<std::uint8_t, 256> ring{};
    std::uint8_t write = 0;
    std::size_t pos = 0;
    while (pos < plain.size()) {
        // Find the longest match of 2..5 bytes by simulating the copy, which
        // also covers copies overlapping the bytes they produce.
        int best_len = 0;
        int best_dist = 0;
        for (int dist = 0; dist < 256; ++dist) {
            std::array<std::uint8_t, 256> r = ring;
            std::uint8_t w = write;
            // A stored distance of 0 means the previous byte. After one literal A, three more
            // match at distance 0, because each copied byte is written to r before it is read. The
            // 8-bit indices wrap around the window by themselves.
            auto src = static_cast<std::uint8_t>(write - dist - 1);
            int len = 0;
            while (len < 5 && pos + len < plain.size()) {
                const std::uint8_t b = r[src++];
                if (b != plain[pos + len]) break;
                r[w++] = b;
                ++len;
            }
            if (len > best_len) {
                best_len = len;
                best_dist = dist;
            }
        }
        // A match costs 1 + 2 + 8 = 11 bits against 9 for each literal, so it pays from two bytes
        // on; the 2-bit field holds lengths 2 to 5 as 0 to 3.
        if (best_len >= 2) {
            bits.put(1, 1);
            bits.put(static_cast<std::uint32_t>(best_len - 2), 2);
            bits.put(static_cast<std::uint32_t>(best_dist), 8);
            for (int i = 0; i < best_len; ++i) ring[write++] = plain[pos++];
        } else {
            bits.put(0, 1);
            bits.put(plain[pos], 8);
            ring[write++] = plain[pos++];
        }
    }
    ByteWriter out;
    out.u32be(static_cast<std::uint32_t>(plain.size()));
    out.bytes(bits.finish());
    return out.take();
}

std::vector<std::uint8_t> sqz_pack(const std::vector<std::uint8_t>& plain, int reset_every) {
    if (plain.empty() || plain.size() > 0xFFFFF) throw std::invalid_argument("sqz_pack: size out of range");
    BitWriter bits;
    int width = 9;
    int limit = 512;
    int next_free = 258;
    int codes_since_reset = 0;
    std::map<std::pair<int, std::uint8_t>, int> dict;

    auto put = [&](int code) {
        // Once code 511 is assigned, the next code already takes 10 bits, even if its value would
        // fit in 9.
        if (next_free == limit && width < 12) {
            ++width;
            limit <<= 1;
        }
        bits.put(static_cast<std::uint32_t>(code), width);
    };

    std::size_t pos = 0;
    put(plain[pos]);  // the first code after the start is a literal
    int prev = plain[pos++];
    while (pos < plain.size()) {
        if (reset_every > 0 && ++codes_since_reset >= reset_every) {
            // The reset code goes out at the old width, before the state is cleared. With
            // reset_every = 60, the opening literal and 59 more codes precede it.
            put(256);
            width = 9;
            limit = 512;
            next_free = 258;
            dict.clear();
            codes_since_reset = 0;
            put(plain[pos]);
            prev = plain[pos++];
            continue;
        }
        // Longest string in the dictionary starting at pos.
        int code = plain[pos];
        std::size_t len = 1;
        while (pos + len < plain.size()) {
            auto it = dict.find({code, plain[pos + len]});
            if (it == dict.end()) break;
            code = it->second;
            ++len;
        }
        put(code);
        // Added only after the code is written, so no code is used before a decoder can define it.
        // A repeated key takes the newer number: AAAA assigns 258 and then 259 to AA, and both
        // decode alike. Code 4095 is the last that fits 12 bits.
        if (next_free <= 4095) dict[{prev, plain[pos]}] = next_free++;
        prev = code;
        pos += len;
    }
    ByteWriter out;
    const auto size = static_cast<std::uint32_t>(plain.size());
    // The size is split into its top 4 bits and low 16: 70000 (0x11170) gives the bytes 01 10 70
    // 11.
    out.u8((size >> 16) & 0x0F).u8(0x10).u16le(size & 0xFFFF);
    out.bytes(bits.finish());
    return out.take();
}

}  // namespace quorlix::test
