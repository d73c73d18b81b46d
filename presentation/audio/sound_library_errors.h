// The system sound library prints its own error lines on standard error while
// SDL probes for a device (on a machine without a sound card, eight of them
// before our one "running silent" line). This turns them off.
#pragma once

namespace quorlix::presentation {

// Gives the sound library a handler that drops its messages, when the process
// has already loaded that library; nothing otherwise. The library is looked
// up at run time, so the program needs it no more than before.
void quiet_sound_library_errors();

}  // namespace quorlix::presentation
