#include "formats/pc1.h"

#include "fuzz/fuzz_target.h"

QUORLIX_FUZZ_TARGET(pc1) {
    try {
        quorlix::formats::parse_pc1({data, size});
    } catch (const quorlix::formats::Pc1Error&) {
    }
}
