#include "formats/mat.h"
#include "fuzz/fuzz_target.h"

// The first byte picks the sheet kind (the font sheet has one plane).
QUORLIX_FUZZ_TARGET(mat) {
    if (size == 0) return;
    const quorlix::formats::Bytes bytes(data + 1, data + size);
    const char* name = (data[0] & 1) ? "CHARSET1.MAT" : "L1SPR.MAT";
    for (const auto& sprite : quorlix::formats::load_mat_sprites(&bytes, name)) sprite.decode_indexed();
}
