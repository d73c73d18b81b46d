#include "formats/mat.h"
#include "fuzz/fuzz_target.h"

// The first two bytes give the expected output size.
QUORLIX_FUZZ_TARGET(packbits) {
    if (size < 2) return;
    const std::size_t expected = static_cast<std::size_t>(data[0]) << 8 | data[1];
    quorlix::formats::packbits_decompress({data + 2, size - 2}, expected);
}
