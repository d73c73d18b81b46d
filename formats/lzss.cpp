/*
 * Unpacks one LZSS member in a single pass. The declared size is checked against a fixed limit and
 * against what the input could encode before memory is reserved; then BitReader feeds tokens to a
 * loop that sends each output byte to both the result and the ring later copies read from.
 */
#include "formats/lzss.h"

#include <array>

#include "formats/bytes.h"

namespace quorlix::formats {
namespace {

// Reads bits most significant first; past the end every bit is 0, so a
// stream that stops early decodes as literal zeros rather than failing.
class BitReader {
public:
    BitReader(ByteSpan data, std::size_t start) : data_(data), next_(start) {}

    unsigned bit() {
        if (pending_ == 0) {
            if (next_ < data_.size()) {
                current_ = data_[next_++];
                pending_ = 8;
            } else {
                return 0;
            }
        }
        --pending_;
        return (current_ >> pending_) & 1U;
    }

    unsigned bits(int count) {
        unsigned v = 0;
        for (int i = 0; i < count; ++i) v = (v << 1) | bit();
        return v;
    }

private:
    ByteSpan data_;
    std::size_t next_;
    std::uint8_t current_ = 0;
    int pending_ = 0;
};

}  // namespace

Bytes lzss_decompress(ByteSpan data) {
    const ByteView view(data);
    if (!view.has(0, 4)) throw LzssError("data too short to contain LZSS size header");
    const std::uint32_t n = view.u32be(0);
    if (n > kLzssMaxOutput) throw LzssError("LZSS header declares implausible output size");
    // A literal costs 9 bits and a copy at most 5 bytes for 11 bits.
    const std::uint64_t bound = (static_cast<std::uint64_t>(data.size() - 4) * 8 * 5) / 11 + 64;
    // With 11 bytes after the header the bound is 88 * 5 / 11 + 64 = 104, so a declared size of
    // 105 is refused.
    if (n > bound) throw LzssError("LZSS header declares more output than the input can encode");

    Bytes out;
    if (n == 0) return out;
    out.reserve(n);

    std::array<std::uint8_t, 256> ring{};
    // Eight bits wide on purpose: it wraps from 255 to 0 in step with the 256-byte ring.
    std::uint8_t write = 0;
    auto emit = [&](std::uint8_t b) {
        out.push_back(b);
        ring[write++] = b;
    };

    BitReader in(data, 4);
    // Each token emits at least one byte, so the loop ends even after the input has run out.
    while (out.size() < n) {
        if (in.bit() == 0) {
            emit(static_cast<std::uint8_t>(in.bits(8)));
            continue;
        }
        const unsigned length = in.bits(2) + 2;
        const unsigned distance = in.bits(8);
        // Source and write positions may overlap: with write 3 and distance 0, source is 2, and a
        // copy of 5 repeats that byte because each emit fills the slot read next.
        auto source = static_cast<std::uint8_t>(write - distance - 1);
        for (unsigned i = 0; i < length && out.size() < n; ++i) emit(ring[source++]);
    }
    if (out.size() != n) throw LzssError("decompression size mismatch");
    return out;
}

}  // namespace quorlix::formats
