# cmake -DIN=<file> -DOUT=<file.cpp> -DNAME=<function> -P EmbedFile.cmake
# Writes a C++ source whose function quorlix::presentation::NAME() returns the
# bytes of IN, so the program carries the file inside itself.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.
#include <cstdint>
#include <span>

namespace quorlix::presentation {

namespace {
const std::uint8_t kBytes[${size}] = {${bytes}};
}  // namespace

std::span<const std::uint8_t> ${NAME}() { return kBytes; }

}  // namespace quorlix::presentation
")
