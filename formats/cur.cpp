/*
 * Splits an archive into named members. The constructor first reads the table of sizes and names
 * to its end, then walks the data area in the same order, so a member's position is the data
 * offset plus the sizes before it. The name alone decides whether a member goes through
 * lzss_decompress, and the stored bytes are kept beside the result. Lookups scan the entries in
 * order, ignoring case.
 */
#include "formats/cur.h"

#include <cctype>

#include "formats/bytes.h"
#include "formats/lzss.h"

namespace quorlix::formats {
namespace {

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct TableRecord {
    std::string name;
    std::uint32_t size;
};

std::vector<TableRecord> read_table(const ByteView& in, std::uint16_t data_offset) {
    std::vector<TableRecord> table;
    std::uint64_t pos = 2;
    while (in.has(pos, 4)) {
        const std::uint32_t size = in.u32le(pos);
        if (size == 0) break;
        std::uint64_t end = pos + 4;
        while (end < in.size() && in.u8(end) != 0) ++end;
        if (end >= in.size()) throw CurError("unterminated name in FAT");
        const ByteSpan name = in.bytes(pos + 4, end - (pos + 4));
        table.push_back({std::string(name.begin(), name.end()), size});
        pos = end + 1;
        // Once the next record would start at or past the data offset, the table is over; going on
        // would read member bytes as a size. With offset 12 and "A.MAT" in bytes 6-10, the NUL is
        // byte 11 and pos becomes 12.
        if (pos >= data_offset) break;
    }
    return table;
}

}  // namespace

bool cur_member_is_packed(const std::string& name) {
    const std::string l = lower(name);
    if (l == "charset1.mat") return false;
    const auto dot = l.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = l.substr(dot);
    return ext == ".mat" || ext == ".mdi" || ext == ".pc1";
}

CurArchive::CurArchive(ByteSpan bytes) : CurArchive(bytes, {}) {}

CurArchive::CurArchive(ByteSpan bytes, const std::function<void(const ArchiveEntry&)>& on_entry) {
    const ByteView in(bytes);
    if (!in.has(0, 2)) throw CurError("archive too short for data-offset header");
    const std::uint16_t data_offset = in.u16le(0);
    // The table starts at byte 2, so an offset of 2 or less leaves no room for it and gives no
    // entries.
    if (data_offset < 3) return;

    std::uint64_t offset = data_offset;
    for (TableRecord& record : read_table(in, data_offset)) {
        if (!in.has(offset, record.size)) throw CurError("archive truncated: data for entry " + record.name);
        ArchiveEntry entry;
        const ByteSpan stored = in.bytes(offset, record.size);
        entry.raw.assign(stored.begin(), stored.end());
        entry.compressed = cur_member_is_packed(record.name);
        entry.data = entry.compressed ? lzss_decompress(entry.raw) : entry.raw;
        entry.name = std::move(record.name);
        offset += record.size;
        // Must run before the move below, which takes the entry's contents away.
        if (on_entry) on_entry(entry);
        entries.push_back(std::move(entry));
    }
}

const ArchiveEntry* CurArchive::find(const std::string& name) const {
    const std::string key = lower(name);
    for (const ArchiveEntry& e : entries) {
        // The pointer refers into entries, so changing that vector can invalidate it.
        if (lower(e.name) == key) return &e;
    }
    return nullptr;
}

const ArchiveEntry& CurArchive::get(const std::string& name) const {
    if (const ArchiveEntry* e = find(name)) return *e;
    throw CurError("no such archive entry: " + name);
}

}  // namespace quorlix::formats
