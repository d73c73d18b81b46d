/*
 * Parses the whole input as DUR data and drops the result; only a DurError is swallowed.
 */
#include "formats/dur.h"

#include "fuzz/fuzz_target.h"

QUORLIX_FUZZ_TARGET(dur) {
    try {
        quorlix::formats::parse_dur({data, size});
    } catch (const quorlix::formats::DurError&) {
    }
}
