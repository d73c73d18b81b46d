/*
 * Decompresses the whole input as LZSS data and drops the output; only an LzssError is swallowed.
 */
#include "formats/lzss.h"

#include "fuzz/fuzz_target.h"

QUORLIX_FUZZ_TARGET(lzss) {
    try {
        quorlix::formats::lzss_decompress({data, size});
    } catch (const quorlix::formats::LzssError&) {
    }
}
