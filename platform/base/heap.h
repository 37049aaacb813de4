#pragma once
// How the C library's allocator treats the program's large short-lived blocks.

namespace vb {

// Keeps blocks of up to a few megabytes in the program's heap and the heap's freed top in the
// process: a statement of thousands of values takes and frees blocks of hundreds of kilobytes
// (its values, their binding, the client library's packet), which the allocator's defaults
// map and unmap, or trim from the heap and grow again, every time - each time the system
// clears the pages anew. Called once by the program's start, before anything is allocated in
// earnest.
void tune_heap();

}  // namespace vb
