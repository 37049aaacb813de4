/*
 * Replaces the program's global operator new and delete, so that a live probe can watch and limit
 * what is asked of them. The replaced new forms all go through take, which reads the shared
 * atomics; the probe's constructor sets these and its destructor disarms them. With no probe
 * alive, take just allocates.
 */
#include "platform/base/allocation_probe_testing.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_refuse_above{0};

void* take(std::size_t size, std::size_t alignment) {
    if (g_armed.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads `seen`, so the loop ends once this size is stored or another
        // thread has stored one at least as large. It runs before the refusal, so refused sizes
        // are recorded too.
        while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
        if (size > g_refuse_above.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for a failure below.
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at alignment 32
        // become 64.
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        p = std::aligned_alloc(alignment, rounded);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

namespace vb::testing {

AllocationProbe::AllocationProbe(std::size_t refuse_above) {
    g_largest = 0;
    g_refuse_above = refuse_above;
    // Armed last, so that this thread's next request meets the new limit and a cleared record.
    g_armed = true;
}

AllocationProbe::~AllocationProbe() { g_armed = false; }

std::size_t AllocationProbe::largest() const { return g_largest.load(); }

}  // namespace vb::testing

void* operator new(std::size_t size) { return take(size, 0); }
void* operator new[](std::size_t size) { return take(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return take(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return take(size, static_cast<std::size_t>(a)); }
// A refusal by the probe reaches nothrow callers as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return take(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return take(size, 0);
    } catch (...) {
        return nullptr;
    }
}
// Memory from malloc and from aligned_alloc is both released with free, so the delete forms need
// not know which one took it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
