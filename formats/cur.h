// CUR archives: a table of member sizes and names ahead of the members' bytes.
//
// | offset | size     | field                                              |
// |--------|----------|----------------------------------------------------|
// | 0      | 2        | data offset D, little-endian                       |
// | 2      | variable | records: 4-byte size S (LE), name up to a NUL byte |
// | D      | variable | member bytes in table order, no gaps               |
//
// The table ends at fewer than 4 bytes left, a size of 0, or a record whose
// NUL reaches D (that record still counts). Members named *.mat, *.mdi or
// *.pc1 are LZSS-packed, except the one-plane font sheet CHARSET1.MAT.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/bytes.h"

namespace quorlix::formats {

class CurError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ArchiveEntry {
    std::string name;                // as stored, case kept
    std::vector<std::uint8_t> data;  // usable bytes (unpacked when packed)
    std::vector<std::uint8_t> raw;   // bytes exactly as stored
    bool compressed = false;
};

// True when a member of this name is stored LZSS-packed.
bool cur_member_is_packed(const std::string& name);

class CurArchive {
public:
    // Parses the whole archive; throws CurError for a malformed archive and
    // lets LzssError from a packed member through.
    explicit CurArchive(ByteSpan bytes);

    // As above, but hands each finished entry to `on_entry` as soon as it is
    // built, so a caller can keep the members that came before a failure.
    CurArchive(ByteSpan bytes, const std::function<void(const ArchiveEntry&)>& on_entry);

    // First entry whose name matches ignoring case; null when none does.
    const ArchiveEntry* find(const std::string& name) const;
    // As find, but throws CurError "no such archive entry: <name>".
    const ArchiveEntry& get(const std::string& name) const;

    std::vector<ArchiveEntry> entries;
};

}  // namespace quorlix::formats
