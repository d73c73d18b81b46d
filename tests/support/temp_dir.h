// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quorlix::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating its folder; throws on failure.
void write_file(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

// The permission bits (mode & 0777) of a file, or of the file a link leads
// to; throws when there is none.
unsigned permission_bits(const std::filesystem::path& file);

}  // namespace quorlix::test
