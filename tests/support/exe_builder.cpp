/*
 * Builds a synthetic executable that carries the game's data tables at chosen data-segment
 * offsets. Each table is checked, encoded as little-endian 16-bit words and kept as a separate
 * piece; overlapping pieces are refused. Nothing has a place in a file until build() sizes a
 * zeroed buffer, copies in the header and the pieces and fills the DOS size fields. A ready set of
 * small tables can be added in one call, and a finished file can be run through a check with only
 * its tail damaged.
 */
#include "tests/support/exe_builder.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "tests/support/byte_writer.h"
#include "tests/support/mutate.h"

namespace quorlix::test {
namespace {

using prepare::CaveTileRecord;

// Stops a test's wrong input with std::invalid_argument before it could be cut to 16 bits and
// stored as something else.
void need(bool ok, const std::string& what) {
    if (!ok) throw std::invalid_argument("exe builder: " + what);
}

// Negative values keep their bits, so -1 becomes 0xFFFF; 40000 throws although it would fit an
// unsigned word.
std::uint16_t as_i16(std::int32_t v, const char* what) {
    need(v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max(),
         std::string(what) + " does not fit a signed 16-bit word");
    return static_cast<std::uint16_t>(v);
}

// Takes 64 bits so that callers can add 1 to a 32-bit value without overflow before the range is
// checked.
std::uint16_t as_u16(std::int64_t v, const char* what) {
    need(v >= 0 && v <= 0xFFFF, std::string(what) + " does not fit an unsigned 16-bit word");
    return static_cast<std::uint16_t>(v);
}

// The stored "a" word: x in the high bits, the sub-offset in the low 4.
std::uint16_t position_word(std::int32_t x, std::int32_t sub) {
    need((x & 15) == 0, "x must have its low 4 bits clear");
    need(sub >= 0 && sub <= 15, "sub-offset must be 0 to 15");
    // With the low bits of x clear, the OR acts as an addition: 32 and 5 give 37, -16 and 5 give
    // -11.
    return as_i16(x | sub, "x");
}

// The stored id that the cave reader turns into `tile`.
std::uint16_t stored_cave_tile(std::int32_t tile) {
    switch (tile) {
        case 29:
            return 5;
        case 30:
            return 29;
        case 31:
            return 30;
        case 32:
            return 20;
        case 5:
        case 20:
            // The stored ids 5 and 20 already stand for tiles 29 and 32, so no stored id is left
            // for these two.
            need(false, "cave tiles 5 and 20 cannot be stored");
            break;
        default:
            break;
    }
    return as_u16(tile, "cave tile");
}

void write_cave_layout(ByteWriter& out, const std::vector<CaveTileRecord>& layout) {
    // The records carry no count or end mark, and the second layout follows the first directly, so
    // a short layout would shift everything after it.
    need(layout.size() == prepare::kCaveLayoutRecords, "a cave layout holds 32 records");
    for (const CaveTileRecord& r : layout) {
        out.u16le(position_word(r.x, r.sub)).u16le(as_i16(r.y, "cave y")).u16le(stored_cave_tile(r.tile));
    }
}

template <std::size_t N>
std::vector<std::uint16_t> unsigned_words(const std::array<std::int32_t, N>& values, const char* what) {
    std::vector<std::uint16_t> words;
    for (std::int32_t v : values) words.push_back(as_u16(v, what));
    return words;
}

}  // namespace

ExeTables minimal_exe_tables() {
    ExeTables t;
    for (const prepare::TileTableLocation& row : prepare::kTileTables) {
        prepare::LevelTiles level{row.level, {}};
        for (std::size_t s = 0; s < prepare::kMaxTileScreens; ++s) {
            // Each screen gets one placement, not an empty list, because tiles() stores the count
            // less one and cannot express an empty screen.
            level.screens.push_back({static_cast<std::int32_t>(s), {{0, 0, 184, 0}}});
        }
        t.tiles.push_back(std::move(level));
    }
    const prepare::ObjectTable empty_screens(prepare::kMaxTileScreens);
    for (std::uint32_t at : {kLevel1Objects, kLevel3Objects, kLevel5Objects, kLevel7Objects}) {
        t.objects[at] = empty_screens;
    }
    t.objects[prepare::kCaveObjectTable] = prepare::ObjectTable(1);
    t.objects[prepare::kSecretRoomObjectTable] = prepare::ObjectTable(1);
    for (const prepare::MonsterTableRef& ref : prepare::monster_table_refs()) {
        t.monsters[ref.offset] = {};
        // An alt_offset of 0 stands for no second table, so no table is put at offset 0.
        if (ref.alt_offset != 0) t.monsters[ref.alt_offset] = {};
    }
    const std::vector<CaveTileRecord> cave(prepare::kCaveLayoutRecords, CaveTileRecord{0, 184, 0, 1});
    t.l3_caves = {cave, cave};
    // The default everywhere also meets the demand of cave_sizes() on entries 22 to 25.
    t.cave_sizes.fill(prepare::kDefaultCaveSize);
    return t;
}

// The size is kept apart from the header's own length because tables are placed by it: a 16-byte
// header may announce a much larger one.
ExeBuilder::ExeBuilder(Bytes header, std::uint64_t header_size)
    : header_(std::move(header)), header_size_(header_size) {}

ExeBuilder::ExeBuilder(std::uint32_t header_size) {
    // The header states its size in 16-byte paragraphs in a single word, hence the multiple of 16
    // and the upper bound.
    need(header_size >= 16 && header_size % 16 == 0 && header_size / 16 <= 0xFFFF,
         "header size must be a multiple of 16 from 16 to 0xFFFF0");
    ByteWriter h;
    // The signature and three zero words put the paragraph count at bytes 8 and 9, and six zeros
    // fill up 16 bytes. A header size of 512 is stored as 32.
    h.text("MZ").u16le(0).u16le(0).u16le(0).u16le(header_size / 16).zeros(6);
    header_ = h.take();
    header_size_ = prepare::exe_header_size(header_);
}

ExeBuilder ExeBuilder::without_mz() {
    Bytes header(16, 0);
    // Must be worked out before the next line moves the header away.
    const std::uint64_t size = prepare::exe_header_size(header);
    return ExeBuilder(std::move(header), size);
}

ExeBuilder ExeBuilder::with_zero_header_word() {
    // Carries the signature but leaves the paragraph count at bytes 8 and 9 zero; exe_header_size
    // decides what size that means.
    Bytes header = ByteWriter().text("MZ").zeros(14).take();
    const std::uint64_t size = prepare::exe_header_size(header);
    return ExeBuilder(std::move(header), size);
}

std::uint64_t ExeBuilder::file_offset(std::uint32_t ds_offset) const {
    return prepare::exe_file_offset(header_size_, 0, ds_offset);
}

ExeBuilder& ExeBuilder::bytes(std::uint32_t ds_offset, std::span<const std::uint8_t> data) {
    const std::uint64_t begin = ds_offset;
    const std::uint64_t end = begin + data.size();
    // build() copies the pieces in the order they were added, so without this check a later table
    // would silently overwrite an earlier one. The ranges are half-open: 0 to 6 and 6 to 12 may
    // touch, while the same table added twice throws.
    for (const Piece& p : pieces_) {
        const std::uint64_t p_end = std::uint64_t{p.ds_offset} + p.bytes.size();
        if (begin < p_end && p.ds_offset < end) {
            throw std::logic_error("exe builder: a table at data-segment offset " +
                                   std::to_string(ds_offset) + " overlaps the one at " +
                                   std::to_string(p.ds_offset));
        }
    }
    pieces_.push_back({ds_offset, Bytes(data.begin(), data.end())});
    return *this;
}

ExeBuilder& ExeBuilder::words(std::uint32_t ds_offset, std::span<const std::uint16_t> values) {
    ByteWriter out;
    for (std::uint16_t w : values) out.u16le(w);
    return bytes(ds_offset, out.data());
}

ExeBuilder& ExeBuilder::tiles(const prepare::LevelTiles& level) {
    const auto* row =
        std::find_if(std::begin(prepare::kTileTables), std::end(prepare::kTileTables),
                     [&](const prepare::TileTableLocation& r) { return r.level == level.level; });
    need(row != std::end(prepare::kTileTables), "no tile table for level " + std::to_string(level.level));
    need(level.screens.size() <= prepare::kMaxTileScreens, "at most 19 tile screens");

    // Counts and records go to two different offsets, so they are gathered side by side and added
    // as two pieces.
    ByteWriter counts;
    ByteWriter records;
    for (std::size_t s = 0; s < prepare::kMaxTileScreens; ++s) {
        // A count word of 0 still means one record, so a screen not given needs 6 zero bytes to
        // keep the two tables in step.
        if (s >= level.screens.size()) {
            counts.u16le(0);
            records.zeros(6);
            continue;
        }
        const auto& tiles = level.screens[s].tiles;
        need(!tiles.empty() && tiles.size() <= 0x10000, "a tile screen holds 1 to 65536 tiles");
        // One tile is stored as 0 and 65536 tiles as 0xFFFF, which is why an empty screen is
        // refused above.
        counts.u16le(static_cast<std::uint32_t>(tiles.size() - 1));
        for (const prepare::TilePlacement& t : tiles) {
            records.u16le(position_word(t.x, t.sub)).u16le(as_i16(t.y, "tile y"));
            records.u16le(as_u16(std::int64_t{t.tile} + 1, "tile + 1"));
        }
    }
    bytes(row->counts, counts.data());
    return bytes(row->records, records.data());
}

ExeBuilder& ExeBuilder::objects(std::uint32_t ds_offset, const prepare::ObjectTable& table) {
    ByteWriter out;
    for (std::size_t s = 0; s < table.size(); ++s) {
        for (const prepare::ObjectRecord& r : table[s]) {
            need(r.type >= 1 && r.type < prepare::kSizes.size(), "object types are 1 to 39");
            // kSizes counts the type word too: a size of 10 leaves (10 - 2) / 2 = 4 parameter
            // words.
            const std::size_t count = (prepare::kSizes[r.type] - 2) / 2;
            need(r.params.size() <= count, "object type " + std::to_string(r.type) + " takes " +
                                               std::to_string(count) + " parameter words");
            out.u16le(r.type);
            // Parameters left out are written as zeros, so the record keeps its type's full length
            // and the next one starts where it should.
            for (std::size_t k = 0; k < count; ++k) {
                out.u16le(static_cast<std::uint16_t>(k < r.params.size() ? r.params[k] : 0));
            }
        }
        // The mark separates screens and none follows the last: three empty screens give two of
        // these marks, then the table's end mark.
        if (s + 1 < table.size()) out.u16le(prepare::kObjectScreenEnd);
    }
    out.u16le(prepare::kObjectTableEnd);
    return bytes(ds_offset, out.data());
}

ExeBuilder& ExeBuilder::monster(std::uint32_t ds_offset, const prepare::MonsterTable& table) {
    const auto& v = table.values;
    // Starts as zeros, so words that no call below sets, such as those at bytes 4, 20 and 24, stay
    // zero.
    std::array<std::uint16_t, prepare::kMonsterRecordSize / 2> w{};
    // Both helpers take a byte offset within the record and halve it to find the word: byte 6 is
    // w[3]. This one stores signed values, the next one unsigned.
    const auto s = [&](std::size_t byte, std::int32_t value) {
        w[byte / 2] = as_i16(value, "monster value");
    };
    const auto u = [&](std::size_t byte, std::int64_t value) {
        w[byte / 2] = as_u16(value, "monster value");
    };
    s(0, v[0]);
    s(2, v[1]);
    s(6, v[2]);
    s(8, v[3]);
    s(10, v[4]);
    s(12, v[5]);
    u(14, v[6]);
    // Values 7 to 10 are stored one higher, so -1 can be given and becomes 0.
    u(16, std::int64_t{v[7]} + 1);
    u(18, std::int64_t{v[8]} + 1);
    u(22, std::int64_t{v[9]} + 1);
    u(26, std::int64_t{v[10]} + 1);
    u(28, v[11]);
    u(30, v[12]);
    // Values 13 to 20 fill the words at bytes 32 to 46.
    for (std::size_t k = 0; k < 8; ++k) s(32 + 2 * k, v[13 + k]);
    return words(ds_offset, w);
}

ExeBuilder& ExeBuilder::l3_caves(const prepare::L3CaveLayouts& layouts) {
    // Two empty layouts mean that no table is wanted; if just one is empty, the 32-record check
    // throws.
    if (layouts.first.empty() && layouts.second.empty()) return *this;
    ByteWriter out;
    write_cave_layout(out, layouts.first);
    write_cave_layout(out, layouts.second);
    return bytes(prepare::kL3CaveLayoutsOffset, out.data());
}

ExeBuilder& ExeBuilder::cave_sizes(const prepare::CaveSizeTable& sizes) {
    std::vector<std::uint16_t> stored;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        // These four entries take no room in the file: entry 26 is stored right after entry 21.
        // Any other value for them is refused, since it would be lost.
        if (k >= 22 && k <= 25) {
            need(sizes[k] == prepare::kDefaultCaveSize, "cave sizes 22 to 25 are not stored and read as 224");
            continue;
        }
        stored.push_back(as_u16(sizes[k], "cave size"));
    }
    return words(prepare::kCaveSizesOffset, stored);
}

ExeBuilder& ExeBuilder::secret_scores(const prepare::SecretScoreTable& scores) {
    return words(prepare::kSecretScoresOffset, unsigned_words(scores, "secret score"));
}

ExeBuilder& ExeBuilder::adlib_voices(const prepare::AdlibSfxVoices& voices) {
    // Every voice has its own offset and so becomes a piece of its own.
    for (std::size_t i = 0; i < voices.voices.size(); ++i) {
        words(prepare::kAdlibVoiceOffsets[i], unsigned_words(voices.voices[i], "voice word"));
    }
    return *this;
}

// The order of the calls does not change the file, because pieces cannot overlap. A table already
// added by hand at the same offset makes this throw.
ExeBuilder& ExeBuilder::tables(const ExeTables& all) {
    for (const prepare::LevelTiles& level : all.tiles) tiles(level);
    for (const auto& [at, table] : all.objects) objects(at, table);
    for (const auto& [at, table] : all.monsters) monster(at, table);
    l3_caves(all.l3_caves);
    cave_sizes(all.cave_sizes);
    secret_scores(all.secret_scores);
    return adlib_voices(all.adlib_voices);
}

Bytes ExeBuilder::build() const {
    std::uint64_t size = header_.size();
    // The file reaches as far as its farthest piece, or the header if that is longer; gaps between
    // pieces stay zero.
    for (const Piece& p : pieces_) size = std::max(size, file_offset(p.ds_offset) + p.bytes.size());
    Bytes out(static_cast<std::size_t>(size), 0);
    std::copy(header_.begin(), header_.end(), out.begin());
    for (const Piece& p : pieces_) {
        std::copy(p.bytes.begin(), p.bytes.end(),
                  out.begin() + static_cast<std::ptrdiff_t>(file_offset(p.ds_offset)));
    }
    if (header_.size() >= 6 && header_[0] == 'M' && header_[1] == 'Z') {
        // The DOS size fields, for tools that look at them; the readers do not.
        const std::uint64_t pages = (size + 511) / 512;
        // A file of 1000 bytes stores 1000 % 512 = 488 as E8 01 and its 2 pages, the last one
        // partly filled, as 02 00.
        out[2] = static_cast<std::uint8_t>(size % 512);
        out[3] = static_cast<std::uint8_t>((size % 512) >> 8);
        out[4] = static_cast<std::uint8_t>(pages);
        out[5] = static_cast<std::uint8_t>(pages >> 8);
    }
    // Comes last because the check is given the finished bytes, with the tables and size fields in
    // place.
    if (prepare::exe_build_delta(out, prepare::kKnownBuilds) != 0) {
        throw std::logic_error("exe builder: the file happens to carry a known build's fingerprint");
    }
    return out;
}

// Hands `check` copies of the file that differ from it only at or after `from`, with the damage
// itself left to for_each_damaged. A `from` beyond the end is cut to the file's size and leaves an
// empty tail.
void for_each_damaged_from(const Bytes& exe, std::uint64_t from,
                           const std::function<void(const Bytes&)>& check, std::size_t max_flips) {
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(from, exe.size()));
    const Bytes tail(exe.begin() + static_cast<std::ptrdiff_t>(keep), exe.end());
    // One buffer for every damaged file: only its tail is rewritten, so the
    // loop never copies the large untouched front again.
    Bytes file = exe;
    for_each_damaged(
        tail,
        [&](const Bytes& damaged) {
            // A damaged tail need not be as long as the one before, so the buffer is resized each
            // time, never below the front part. `check` sees this shared buffer and must copy
            // whatever it wants to keep past its return.
            file.resize(keep + damaged.size());
            std::copy(damaged.begin(), damaged.end(), file.begin() + static_cast<std::ptrdiff_t>(keep));
            check(file);
        },
        max_flips);
}

}  // namespace quorlix::test
