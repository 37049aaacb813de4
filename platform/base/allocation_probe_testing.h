#pragma once
// A look at the memory a piece of code asks for, for tests that show a decoder allocates no
// more than its input can fill, or that a reader holds no more than a few copies of what it
// reads. A test program gets its own operator new, and its own malloc family (which
// hands on to the C library's), so that the bytes the C libraries it calls take (a database
// client's packets) count as well. Under the address sanitizer, whose malloc is its own, only
// operator new counts.

#include <cstddef>

namespace vb::testing {

// While it lives, records the largest single request made through operator new, and refuses
// (std::bad_alloc) every request above `refuse_above` bytes, so that a test of a lying size
// never really takes the gigabytes the size asks for. One probe at a time.
class AllocationProbe {
public:
    explicit AllocationProbe(std::size_t refuse_above = std::size_t(64) << 20);
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    // The largest request since the probe was made, refused ones included.
    std::size_t largest() const;
    // The most heap bytes that were taken at one moment since the probe was made, beyond those
    // taken when it was made (what a piece of code holds at its worst, all its copies at once).
    std::size_t peak() const;
};

}  // namespace vb::testing
