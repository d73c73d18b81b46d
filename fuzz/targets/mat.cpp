#include "formats/mat.h"

#include "fuzz/fuzz_target.h"
#include "fuzz/size_caps.h"

// The first byte picks the sheet kind (the font sheet has one plane). The
// sheet is read whole; its sprites are unpacked when they declare few enough
// pixels (see size_caps.h).
QUORLIX_FUZZ_TARGET(mat) {
    if (size == 0) return;
    const char* name = (data[0] & 1) ? "CHARSET1.MAT" : "L1SPR.MAT";
    const std::vector<quorlix::formats::Sprite> sprites =
        quorlix::formats::load_mat_sprites({data + 1, size - 1}, name);
    if (quorlix::fuzz::kCapDeclaredSizes &&
        quorlix::fuzz::mat_declared_pixels(sprites) > quorlix::fuzz::kFuzzSheetPixels)
        return;
    for (const auto& sprite : sprites) sprite.decode_indexed();
}
