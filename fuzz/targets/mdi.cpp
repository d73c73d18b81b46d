/*
 * Hands the whole input to the MDI event parser with no catch, so any exception escapes as a
 * finding.
 */
#include "formats/mdi.h"

#include "fuzz/fuzz_target.h"

QUORLIX_FUZZ_TARGET(mdi) {
    quorlix::formats::parse_mdi_events({data, size});
}
