// Little helpers that write the bytes the decoders under test read back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace quorlix::test {

using Bytes = std::vector<std::uint8_t>;

// Builds byte sequences in memory: ByteWriter appends whole bytes and little- or big-endian words,
// while BitWriter gathers single bits into bytes. ByteWriter's appending calls return the writer
// itself, so a record can be written as one chain, and the wider words are put together from
// narrower ones down to single bytes. Sizes known only later are written as placeholders first and
// then overwritten in place. Both writers give up their buffer by move at the end.
class ByteWriter {
public:
    ByteWriter& u8(std::uint32_t v) {
        // Only the low 8 bits are kept, so the wider writers can pass shifted values without
        // masking: u16le(0x1234) appends 0x34, then 0x12.
        out_.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    ByteWriter& u16le(std::uint32_t v) { return u8(v).u8(v >> 8); }
    ByteWriter& u16be(std::uint32_t v) { return u8(v >> 8).u8(v); }
    ByteWriter& u32le(std::uint32_t v) { return u16le(v & 0xFFFF).u16le(v >> 16); }
    ByteWriter& u32be(std::uint32_t v) { return u16be(v >> 16).u16be(v & 0xFFFF); }
    ByteWriter& bytes(std::span<const std::uint8_t> b) {
        out_.insert(out_.end(), b.begin(), b.end());
        return *this;
    }
    ByteWriter& bytes(std::initializer_list<std::uint8_t> b) {
        out_.insert(out_.end(), b.begin(), b.end());
        return *this;
    }
    ByteWriter& text(std::string_view s) {
        out_.insert(out_.end(), s.begin(), s.end());
        return *this;
    }
    ByteWriter& zeros(std::size_t n) {
        out_.insert(out_.end(), n, 0);
        return *this;
    }
    // Overwrites bytes already written (for sizes known only later).
    void put_u16le(std::size_t at, std::uint32_t v) {
        // at() throws std::out_of_range for a place not written yet, so patching never lengthens
        // the output.
        out_.at(at) = static_cast<std::uint8_t>(v);
        out_.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
    }
    void put_u32be(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
    void put_u32le(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::size_t size() const { return out_.size(); }
    const Bytes& data() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

// Writes bits most significant first, as the LZSS stream and LZW codes are packed.
class BitWriter {
public:
    void put(std::uint32_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            // For example, put(5, 3) shifts in 1, 0, 1; finish() then moves those three bits up by
            // 5 and gives 0xA0.
            acc_ = static_cast<std::uint8_t>((acc_ << 1) | ((value >> i) & 1U));
            if (++count_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                count_ = 0;
            }
        }
    }
    // Pads the last byte with zero bits.
    Bytes finish() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_ << (8 - count_)));
        acc_ = 0;
        count_ = 0;
        return std::move(out_);
    }

private:
    Bytes out_;
    std::uint8_t acc_ = 0;
    int count_ = 0;
};

}  // namespace quorlix::test
