#include "tests/support/fuzz_seeds.h"

#include "tests/support/cur_writer.h"
#include "tests/support/lzss_encoder.h"

namespace quorlix::test {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n, int mul) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>((i * mul) % 37));
    return out;
}

}  // namespace

std::map<std::string, std::vector<std::vector<std::uint8_t>>> fuzz_seeds() {
    std::map<std::string, std::vector<std::vector<std::uint8_t>>> seeds;
    seeds["lzss"] = {lzss_pack(pattern(300, 3)), lzss_pack(pattern(40, 1))};
    seeds["sqz"] = {sqz_pack(pattern(2000, 5)), sqz_pack(pattern(500, 7), 60)};
    seeds["cur"] = {CurWriter().add("A.MAT", pattern(64, 2)).add("B.DUR", pattern(24, 1)).add("CHARSET1.MAT", {1, 2}).bytes()};
    return seeds;
}

}  // namespace quorlix::test
