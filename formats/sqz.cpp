/*
 * Unpacks an LZW stream whose dictionary is rebuilt from the codes themselves. CodeReader delivers
 * codes of the current width, and unsqz turns each string code into bytes by following prefix
 * links back to a literal, then records a new entry made of the previous string and the first byte
 * of this one. The width, next_free, prev and first must therefore advance in step with the
 * stream.
 */
#include "formats/sqz.h"

#include <array>

namespace quorlix::formats {
namespace {

constexpr int kFirstFree = 258;
constexpr int kDictSize = 4096;
// The longest chain plus the first byte, plus one more byte for the
// code-equals-next-free case.
constexpr int kStackSize = kDictSize + 1;

class CodeReader {
public:
    explicit CodeReader(ByteSpan data) : data_(data), next_(4) {}

    // Fewer than 12 bits are left over when a byte is loaded, so acc_ holds at most 19. A 9-bit
    // read from empty loads two bytes and keeps 7 bits for the next code.
    unsigned read(int width) {
        while (count_ < width) {
            if (next_ >= data_.size()) throw SqzError("sqz: truncated stream");
            acc_ = (acc_ << 8) | data_[next_++];
            count_ += 8;
        }
        count_ -= width;
        const unsigned code = (acc_ >> count_) & ((1U << width) - 1U);
        acc_ &= (1U << count_) - 1U;
        return code;
    }

private:
    ByteSpan data_;
    std::size_t next_;
    std::uint32_t acc_ = 0;
    int count_ = 0;
};

}  // namespace

std::uint32_t sqz_declared_size(ByteSpan data) {
    const ByteView view(data);
    if (!view.has(0, 4)) return 0;
    // The size has 20 bits, which bounds the reserve in unsqz to just under 1 MiB.
    return (static_cast<std::uint32_t>(view.u8(0) & 0x0F) << 16) | view.u16le(2);
}

Bytes unsqz(ByteSpan data) {
    const ByteView view(data);
    if (!view.has(0, 5) || (view.u8(1) >> 4) != 1) throw SqzError("sqz: bad header");
    const std::uint32_t declared = sqz_declared_size(data);
    if (declared == 0) throw SqzError("sqz: bad header");

    Bytes out;
    out.reserve(declared);
    std::array<std::uint16_t, kDictSize> prefix{};
    std::array<std::uint8_t, kDictSize> suffix{};
    std::array<std::uint8_t, kStackSize> stack{};

    CodeReader in(data);
    int width = 9;
    int limit = 512;
    int next_free = kFirstFree;
    unsigned prev = 0;
    std::uint8_t first = 0;

    auto read_code = [&]() {
        // Widening comes before the read because the code may equal next_free: at 512 that no
        // longer fits in 9 bits. At 12 bits the width stays put.
        if (next_free == limit && width < 12) {
            ++width;
            limit <<= 1;
        }
        return in.read(width);
    };
    // Reads the following code itself, since a literal right after a reset has no previous string
    // to form an entry with.
    auto reset = [&]() {
        width = 9;
        limit = 512;
        next_free = kFirstFree;
        const unsigned code = read_code();
        if (code == 257) return;
        if (code >= 256) throw SqzError("sqz: non-literal code after reset");
        out.push_back(static_cast<std::uint8_t>(code));
        prev = code;
        first = static_cast<std::uint8_t>(code);
    };

    reset();
    while (out.size() < declared) {
        const unsigned code = read_code();
        if (code == 256 || code == 257) {
            reset();
            continue;
        }
        if (code > static_cast<unsigned>(next_free)) throw SqzError("sqz: bad code");

        // Collect the string back to front.
        int top = kStackSize;
        unsigned walk = code;
        // The code names the entry about to be added, which is the previous string plus its own
        // first byte. After literal 65, code 258 yields 65 65 and then becomes entry 258.
        if (code == static_cast<unsigned>(next_free)) {
            stack[--top] = first;
            walk = prev;
        }
        int links = 0;
        while (walk >= 256) {
            // Bounds the walk, so links that form a loop end in an error.
            if (++links > kDictSize - 1 || top == 0) throw SqzError("sqz: corrupt dictionary chain");
            stack[--top] = suffix[walk];
            walk = prefix[walk];
        }
        if (top == 0) throw SqzError("sqz: corrupt dictionary chain");
        const auto head = static_cast<std::uint8_t>(walk);
        stack[--top] = head;
        out.insert(out.end(), stack.begin() + top, stack.end());

        // Codes 65 and 66 in a row make entry 258 stand for both bytes. Once 4096 codes are in
        // use, the dictionary stays as it is until a reset.
        if (next_free <= kDictSize - 1) {
            prefix[next_free] = static_cast<std::uint16_t>(prev);
            suffix[next_free] = head;
            ++next_free;
        }
        prev = code;
        first = head;
    }
    // The last string may overshoot the declared size, which the loop condition alone would not
    // notice.
    if (out.size() != declared) throw SqzError("sqz: output size mismatch");
    return out;
}

}  // namespace quorlix::formats
