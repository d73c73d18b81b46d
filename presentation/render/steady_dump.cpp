// The steady-frame dump of the wide presenter, as BMP pictures.
#include <cstdio>
#include <string>

#include "presentation/render/dirty_frame.h"
#include "presentation/render/image_dump.h"

namespace quorlix::presentation {

void dump_steady_wide(const OptionalText& folder, DumpCount& count, std::span<const std::uint8_t> pixels,
                      int width, int height) {
    const char* dir = text_or_null(folder);
    if (dir == nullptr || *dir == '\0') return;
    // The number is taken before the size check, so a frame with too few pixels still uses one up.
    const int n = count.next++;
    char name[32];
    std::snprintf(name, sizeof name, "steady_ws_%04d.bmp", n);
    // A 4 by 2 picture needs 32 bytes. The sign tests come first because a negative size would
    // turn huge as size_t.
    const bool whole =
        width > 0 && height > 0 &&
        pixels.size() >= static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U;
    dump_steady_frame(dir, name, count, whole ? pixels.data() : nullptr, width, height);
}

}  // namespace quorlix::presentation
