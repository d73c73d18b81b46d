// The word a boss fight returns to the game sequence.
#pragma once

#include <cstdint>

namespace quorlix::presentation {

// The flag word a boss fight returns, tested in this order.
namespace boss_result {
inline constexpr std::uint32_t kQuit = 0x1000000;
inline constexpr std::uint32_t kRestart = 0x10000;
inline constexpr std::uint32_t kStop = 0x100;
inline constexpr std::uint32_t kAdvance = 0x1;
}  // namespace boss_result

}  // namespace quorlix::presentation
