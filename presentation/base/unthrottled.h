// The process-wide "unthrottled" flag: set once by the game session for
// scripted runs that must not wait (tick pacing, paused frames, music fades,
// the timed screens all skip their waits while it is set).
#pragma once

#include <atomic>

namespace quorlix::presentation {

inline std::atomic<bool> g_unthrottled{false};

}  // namespace quorlix::presentation
