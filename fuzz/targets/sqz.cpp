/*
 * Unpacks the whole input as SQZ data and drops the result; only a SqzError is swallowed.
 */
#include "formats/sqz.h"

#include "fuzz/fuzz_target.h"

QUORLIX_FUZZ_TARGET(sqz) {
    try {
        quorlix::formats::unsqz({data, size});
    } catch (const quorlix::formats::SqzError&) {
    }
}
