// How the process's allocator serves the large picture buffers: a wide canvas
// at 6x is some 14 MB, and the screen changes and transitions make and free
// several of them. Left to itself, glibc maps each such block fresh and gives
// it back when it is freed, so every screen change page-faults through tens
// of megabytes of new memory; or, once it has raised its own mapping
// threshold, keeps them in a heap it trims by chance. Here they come from the
// heap and what is freed stays there for the next one: the peak stays what is
// live at once, and the memory is reused without faults. The worker threads
// share the one heap.
#pragma once

namespace quorlix::presentation {

// Set once at start-up, before the first picture; a no-op where the C
// library has no such setting.
void keep_picture_memory_in_heap();

}  // namespace quorlix::presentation
