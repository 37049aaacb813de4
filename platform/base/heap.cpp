#include "platform/base/heap.h"

#include <malloc.h>

namespace vb {

void tune_heap() {
    // Blocks below this come from the heap (the default, 128 KiB, grows only by the blocks
    // freed, and setting the trim below fixes it there).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    // The heap's freed top is given back to the system once it passes this, not at every
    // free of a large block on top.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

}  // namespace vb
