#include "formats/mdi_midi.h"

#include "fuzz/fuzz_target.h"

// The first byte picks the song's track id and the conversion's switches.
QUORLIX_FUZZ_TARGET(mdi_midi) {
    if (size == 0) return;
    quorlix::formats::build_gm_midi({data + 1, size - 1}, data[0] % 12, (data[0] & 0x40) != 0,
                                    (data[0] & 0x80) != 0);
}
