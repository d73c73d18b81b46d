#include "formats/mdi_midi.h"
#include "fuzz/fuzz_target.h"

// The first byte picks the song's track id and the conversion's switches.
QUORLIX_FUZZ_TARGET(mdi_midi) {
    if (size == 0) return;
    const quorlix::formats::Bytes song(data + 1, data + size);
    quorlix::formats::build_gm_midi(song, data[0] % 12, (data[0] & 0x40) != 0, (data[0] & 0x80) != 0);
}
