#include "formats/voc.h"

#include "fuzz/fuzz_target.h"

// The reader's documented failure is its VocError; anything else escaping is
// a finding.
QUORLIX_FUZZ_TARGET(voc) {
    try {
        quorlix::formats::parse_voc({data, size});
    } catch (const quorlix::formats::VocError&) {
    }
}
