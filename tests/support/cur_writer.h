// Writes CUR archives. Members whose names the game stores packed are packed
// with the test LZSS packer unless added raw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorlix::test {

class CurWriter {
public:
    // Adds a member; packs it when the name calls for it (*.mat, *.mdi, *.pc1
    // but CHARSET1.MAT).
    CurWriter& add(const std::string& name, const std::vector<std::uint8_t>& plain);
    // Adds a member exactly as given, whatever its name says.
    CurWriter& add_stored(const std::string& name, const std::vector<std::uint8_t>& stored);

    std::vector<std::uint8_t> bytes() const;

private:
    struct Member {
        std::string name;
        std::vector<std::uint8_t> stored;
    };
    std::vector<Member> members_;
};

}  // namespace quorlix::test
