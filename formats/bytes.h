// Bounds-checked access to bytes that came from outside the program.
//
// Every offset and length is taken as 64-bit and checked against the span
// before anything is read, so a size field of 0xFFFFFFFF can never wrap an
// addition. Decoders check a whole record or row once with `has`, throw their
// own typed error when it does not fit, and then read it; the checked reads
// below throw `ByteRangeError` as a backstop should a decoder miss a check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorlix::formats {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

class ByteRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// True when [off, off + len) lies inside a buffer of `size` bytes.
constexpr bool fits(std::uint64_t size, std::uint64_t off, std::uint64_t len) {
    return off <= size && len <= size - off;
}

class ByteView {
public:
    ByteView() = default;
    explicit ByteView(ByteSpan data) : data_(data) {}
    ByteView(const std::uint8_t* data, std::size_t size) : data_(data, size) {}

    std::size_t size() const { return data_.size(); }
    bool empty() const { return data_.empty(); }
    const std::uint8_t* data() const { return data_.data(); }
    ByteSpan span() const { return data_; }

    bool has(std::uint64_t off, std::uint64_t len) const { return fits(data_.size(), off, len); }

    std::uint8_t u8(std::uint64_t off) const { return at(off, 1)[0]; }
    std::int8_t i8(std::uint64_t off) const { return static_cast<std::int8_t>(u8(off)); }
    std::uint16_t u16le(std::uint64_t off) const {
        const std::uint8_t* p = at(off, 2);
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    std::uint16_t u16be(std::uint64_t off) const {
        const std::uint8_t* p = at(off, 2);
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }
    std::int16_t i16le(std::uint64_t off) const { return static_cast<std::int16_t>(u16le(off)); }
    std::int16_t i16be(std::uint64_t off) const { return static_cast<std::int16_t>(u16be(off)); }
    std::uint32_t u32le(std::uint64_t off) const {
        const std::uint8_t* p = at(off, 4);
        return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
               (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
    std::uint32_t u32be(std::uint64_t off) const {
        const std::uint8_t* p = at(off, 4);
        return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
               (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
    }
    std::int32_t i32le(std::uint64_t off) const { return static_cast<std::int32_t>(u32le(off)); }
    std::int32_t i32be(std::uint64_t off) const { return static_cast<std::int32_t>(u32be(off)); }

    ByteSpan bytes(std::uint64_t off, std::uint64_t len) const {
        return ByteSpan(at(off, len), static_cast<std::size_t>(len));
    }
    ByteView sub(std::uint64_t off, std::uint64_t len) const { return ByteView(bytes(off, len)); }
    ByteView from(std::uint64_t off) const {
        if (off > data_.size()) throw ByteRangeError(range_message(off, 0));
        return ByteView(data_.subspan(static_cast<std::size_t>(off)));
    }

private:
    const std::uint8_t* at(std::uint64_t off, std::uint64_t len) const {
        if (!has(off, len)) throw ByteRangeError(range_message(off, len));
        return data_.data() + off;
    }
    std::string range_message(std::uint64_t off, std::uint64_t len) const;

    ByteSpan data_;
};

// A read position over a ByteView, for formats read front to back.
class ByteCursor {
public:
    explicit ByteCursor(ByteView view, std::uint64_t pos = 0) : view_(view), pos_(pos) {}

    std::uint64_t pos() const { return pos_; }
    void seek(std::uint64_t pos) { pos_ = pos; }
    std::uint64_t remaining() const { return pos_ <= view_.size() ? view_.size() - pos_ : 0; }
    bool has(std::uint64_t len) const { return view_.has(pos_, len); }
    bool at_end() const { return pos_ >= view_.size(); }
    const ByteView& view() const { return view_; }

    std::uint8_t u8() { return advance(view_.u8(pos_), 1); }
    std::uint16_t u16le() { return advance(view_.u16le(pos_), 2); }
    std::uint16_t u16be() { return advance(view_.u16be(pos_), 2); }
    std::uint32_t u32le() { return advance(view_.u32le(pos_), 4); }
    std::uint32_t u32be() { return advance(view_.u32be(pos_), 4); }
    ByteSpan bytes(std::uint64_t len) { return advance(view_.bytes(pos_, len), len); }
    void skip(std::uint64_t len) {
        if (!has(len)) throw ByteRangeError("skip past the end of the data");
        pos_ += len;
    }

private:
    template <typename T>
    T advance(T value, std::uint64_t len) {
        pos_ += len;
        return value;
    }

    ByteView view_;
    std::uint64_t pos_ = 0;
};

}  // namespace quorlix::formats
