/*
 * Decodes two kinds of table from the executable, both located through an ExeImage. An object
 * table is a run of variable-length records, each led by a type word that fixes its size, with
 * marker words closing screens and the table. A monster table is one fixed-size record whose words
 * are picked out by byte offset. The overloads for bare bytes build an image and forward to the
 * others.
 */
#include "prepare/exe_objects.h"

#include "prepare/exe_image.h"

namespace quorlix::prepare {

ObjectTable read_object_table(formats::ByteSpan exe, std::uint32_t ds_offset) {
    return read_object_table(ExeImage(exe), ds_offset);
}

ObjectTable read_object_table(const ExeImage& exe, std::uint32_t ds_offset) {
    const formats::ByteView view(exe.bytes);
    const std::uint64_t size = view.size();
    std::uint64_t pos = exe.data_offset(ds_offset);
    ObjectTable screens;
    // A table starting past the end gives no screens instead of an error. The first test also
    // guards the second: for the largest offset, which exe_file_offset returns for a negative sum,
    // pos + 1 would wrap to 0.
    if (pos >= size || pos + 1 >= size) return screens;

    std::vector<ObjectRecord> current;
    for (;;) {
        if (!view.has(pos, 2)) throw ExeTableError("read past end of executable");
        const std::uint16_t type = view.u16le(pos);
        // The end marker closes the open screen even when it is empty, so a screen end directly
        // followed by the table end adds an empty last screen.
        if (type == kObjectTableEnd) {
            screens.push_back(std::move(current));
            return screens;
        }
        if (type == kObjectScreenEnd) {
            screens.push_back(std::move(current));
            // A moved-from vector has unspecified contents, so it is reset before the next screen.
            current = {};
            pos += 2;
        } else {
            // The type indexes kSizes, so it is bounded first, once both markers are ruled out.
            if (type >= kSizes.size()) throw ExeTableError("unknown object type");
            const std::uint64_t record_size = kSizes[type];
            // A record cut off by the end of the file throws, unlike a table that stops between
            // records.
            if (!view.has(pos, record_size)) throw ExeTableError("read past end of executable");
            ObjectRecord record;
            record.type = type;
            // The size counts the type word, so a record of 8 bytes holds (8 - 2) / 2 = 3
            // parameters. An entry below 2 in kSizes would make the subtraction wrap.
            record.params.reserve(static_cast<std::size_t>((record_size - 2) / 2));
            for (std::uint64_t at = pos + 2; at < pos + record_size; at += 2) {
                record.params.push_back(view.i16le(at));
            }
            current.push_back(std::move(record));
            pos += record_size;
        }
        // Quirk: a table that ends between records keeps the screens already
        // closed and drops the one still open.
        if (pos >= size || pos + 1 >= size) return screens;
    }
}

MonsterTable read_monster_table(formats::ByteSpan exe, std::uint32_t ds_offset) {
    return read_monster_table(ExeImage(exe), ds_offset);
}

MonsterTable read_monster_table(const ExeImage& exe, std::uint32_t ds_offset) {
    const formats::ByteView view(exe.bytes);
    const std::uint64_t at = exe.data_offset(ds_offset);
    if (!view.has(at, kMonsterRecordSize)) throw ExeTableError("executable too short for monster table");

    const auto s = [&](std::uint64_t byte) { return std::int32_t{view.i16le(at + byte)}; };
    const auto u = [&](std::uint64_t byte) { return std::int32_t{view.u16le(at + byte)}; };
    MonsterTable table;
    auto& v = table.values;
    // Indexes and byte offsets drift apart because the words at bytes 4, 20 and 24 are left out.
    v[0] = s(0);
    v[1] = s(2);
    v[2] = s(6);
    v[3] = s(8);
    v[4] = s(10);
    v[5] = s(12);
    v[6] = u(14);
    // The four values lowered by one turn a stored 1 into 0 and a stored 0 into -1.
    v[7] = u(16) - 1;
    v[8] = u(18) - 1;
    v[9] = u(22) - 1;
    v[10] = u(26) - 1;
    v[11] = u(28);
    v[12] = u(30);
    // Fills v[13] from byte 32 up to v[20] from byte 46, so kMonsterRecordSize must cover at least
    // 48 bytes.
    for (std::size_t k = 0; k < 8; ++k) v[13 + k] = s(32 + 2 * k);
    return table;
}

const std::vector<MonsterTableRef>& monster_table_refs() {
    // Built on the first call and shared by all callers through the returned reference.
    static const std::vector<MonsterTableRef> refs = {
        {10, 10384, 0}, {11, 10432, 0}, {12, 10480, 0}, {13, 10528, 0}, {26, 18270, 18318},
        {27, 18366, 0}, {33, 22496, 0}, {34, 22544, 0}, {38, 29852, 0}, {39, 29900, 0},
    };
    return refs;
}

}  // namespace quorlix::prepare
