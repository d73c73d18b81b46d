// The RGBA pictures every scaler takes and returns, and the checks they share.
//
// A picture is row-major RGBA8, 4 bytes a pixel in the order R, G, B, A.
// Scalers are called with sizes computed elsewhere, so each one checks that the
// source really holds the pixels it is told about and that the enlarged size
// fits before anything is read or allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorlix::enhance {

// An allocator whose containers leave new elements default-initialised: a
// picture that is about to be overwritten whole is not zero-filled first (at
// x6 a wide canvas is some 14 MB, and its fill cost as much as its copy). A
// buffer that must start zeroed says so (`assign(n, 0)`, `resize(n, 0)`).
//
// Builds with QUORLIX_DIRTY_PIXELS (the sanitizer builds) fill every fresh
// allocation with a pattern instead, so that a picture depending on memory it
// never wrote differs from the expected one in the tests.
template <class T>
struct DefaultInitAllocator {
    using value_type = T;

    DefaultInitAllocator() noexcept = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        T* p = std::allocator<T>{}.allocate(n);
#ifdef QUORLIX_DIRTY_PIXELS
        std::memset(static_cast<void*>(p), kDirtyPixelByte, n * sizeof(T));
#endif
        return p;
    }
    void deallocate(T* p, std::size_t n) noexcept {
        std::allocator<T>{}.deallocate(p, n);
    }

    // Without arguments: default-initialisation, which leaves bytes as they are.
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        std::construct_at(p, std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const DefaultInitAllocator<U>&) const noexcept {
        return true;
    }

    // What QUORLIX_DIRTY_PIXELS builds fill fresh buffers with.
    static constexpr unsigned char kDirtyPixelByte = 0xA5;
};

// True in builds whose fresh pictures hold the dirty pattern.
inline constexpr bool kDirtyPixels =
#ifdef QUORLIX_DIRTY_PIXELS
    true;
#else
    false;
#endif

// A picture buffer: new bytes are not zeroed (see `DefaultInitAllocator`).
using Rgba = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;
using RgbaView = std::span<const std::uint8_t>;

// Throws std::invalid_argument naming `who` when `src` holds fewer than
// w * h * 4 bytes or when the picture enlarged by `factor` would not fit an
// int-sized coordinate space. Widths or heights of 0 or less pass: callers
// turn them into an empty picture.
void require_picture(RgbaView src, int w, int h, int factor, const char* who);

// Raw 32-bit pixel copies; equality of these values is equality of all four
// bytes, whatever the host's byte order.
inline std::uint32_t load_pixel(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store_pixel(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}

}  // namespace quorlix::enhance
