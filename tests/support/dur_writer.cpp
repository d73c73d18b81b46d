/*
 * Fills a 960-byte table of 40 tiles, each with four slots of three 16-bit words. The file starts
 * as zeros and each run goes through the checked slot writer, so slots without a run stay zero.
 */
#include "tests/support/dur_writer.h"

#include <stdexcept>

namespace quorlix::test {

void put_dur_slot(Bytes& file, int tile, int slot, DurSlot values) {
    if (file.size() != 960 || tile < 0 || tile >= 40 || slot < 0 || slot >= 4) {
        throw std::invalid_argument("put_dur_slot: no such slot");
    }
    // A tile takes 24 bytes and a slot 6, so tile 3, slot 1 starts at 3 * 24 + 6 = 78.
    const std::size_t off = static_cast<std::size_t>(tile) * 24 + static_cast<std::size_t>(slot) * 6;
    for (std::size_t k = 0; k < 3; ++k) {
        // Negative offsets keep their two's complement bits: -2 is stored as FE FF.
        const auto v = static_cast<std::uint16_t>(values[k]);
        file[off + 2 * k] = static_cast<std::uint8_t>(v);
        file[off + 2 * k + 1] = static_cast<std::uint8_t>(v >> 8);
    }
}

Bytes dur_file(const DurTable& table) {
    Bytes out(960, 0);
    for (int tile = 0; tile < 40; ++tile) {
        const auto& runs = table[static_cast<std::size_t>(tile)];
        if (runs.size() > 4) throw std::invalid_argument("dur_file: at most four runs per tile");
        for (std::size_t slot = 0; slot < runs.size(); ++slot)
            put_dur_slot(out, tile, static_cast<int>(slot), runs[slot]);
    }
    return out;
}

}  // namespace quorlix::test
