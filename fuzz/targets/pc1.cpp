/*
 * Parses the input as a PC1 picture, after a size check that must come first because it exists to
 * avoid the parse; only a Pc1Error is swallowed.
 */
#include "formats/pc1.h"

#include "fuzz/fuzz_target.h"
#include "fuzz/size_caps.h"

QUORLIX_FUZZ_TARGET(pc1) {
    if (quorlix::fuzz::kCapDeclaredSizes && !quorlix::fuzz::pc1_within_cap({data, size})) return;
    try {
        quorlix::formats::parse_pc1({data, size});
    } catch (const quorlix::formats::Pc1Error&) {
    }
}
