#pragma once
// A look at the memory a piece of code asks for, for tests that show a decoder allocates no
// more than its input can fill. A program that uses it gets its own operator new, which
// counts while a probe lives.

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
};

}  // namespace vb::testing
