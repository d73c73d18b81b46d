/*
 * Opens the input as a CUR archive, then looks up one fixed name so the search runs too; CurError
 * and LzssError both count as ordinary refusals.
 */
#include "formats/cur.h"

#include "formats/lzss.h"
#include "fuzz/fuzz_target.h"

QUORLIX_FUZZ_TARGET(cur) {
    try {
        const quorlix::formats::CurArchive archive(quorlix::formats::ByteSpan(data, size));
        archive.find("A.MAT");
    } catch (const quorlix::formats::CurError&) {
    } catch (const quorlix::formats::LzssError&) {
    }
}
