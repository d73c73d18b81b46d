/*
 * Lays out an archive as a two-byte data offset, a table of stored sizes and zero-terminated
 * names, and then the stored bytes in the order the members were added. Packing is settled when a
 * member is added, so bytes() only joins what is held and can be called again after more
 * additions.
 */
#include "tests/support/cur_writer.h"

#include <stdexcept>

#include "formats/cur.h"
#include "tests/support/byte_writer.h"
#include "tests/support/lzss_encoder.h"

namespace quorlix::test {

CurWriter& CurWriter::add(const std::string& name, const std::vector<std::uint8_t>& plain) {
    return add_stored(name, formats::cur_member_is_packed(name) ? lzss_pack(plain) : plain);
}

CurWriter& CurWriter::add_stored(const std::string& name, const std::vector<std::uint8_t>& stored) {
    // A size of 0 would end the member table early.
    if (stored.empty()) throw std::invalid_argument("CurWriter: a member cannot be empty");
    members_.push_back({name, stored});
    return *this;
}

std::vector<std::uint8_t> CurWriter::bytes() const {
    ByteWriter table;
    for (const Member& m : members_) {
        table.u32le(static_cast<std::uint32_t>(m.stored.size())).text(m.name).u8(0);
    }
    // The offset counts its own two bytes: a single member named "A.X" makes a table of 4 + 3 + 1
    // = 8 bytes, so data starts at 10.
    const std::size_t data_offset = 2 + table.size();
    if (data_offset > 0xFFFF) throw std::length_error("CurWriter: member table too large");
    ByteWriter out;
    out.u16le(static_cast<std::uint32_t>(data_offset)).bytes(table.data());
    for (const Member& m : members_) out.bytes(m.stored);
    return out.take();
}

}  // namespace quorlix::test
