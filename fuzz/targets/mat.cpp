#include "formats/mat.h"

#include "fuzz/fuzz_target.h"

// The first byte picks the sheet kind (the font sheet has one plane).
QUORLIX_FUZZ_TARGET(mat) {
    if (size == 0) return;
    const char* name = (data[0] & 1) ? "CHARSET1.MAT" : "L1SPR.MAT";
    for (const auto& sprite : quorlix::formats::load_mat_sprites({data + 1, size - 1}, name))
        sprite.decode_indexed();
}
