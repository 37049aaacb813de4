/*
 * Counts the heap bytes the program holds, and lets a probe record the largest operator new
 * request and refuse those above a limit. The operator new forms end in take and the delete forms
 * in give. Bytes are counted once per block: inside the replaced malloc family where it is
 * compiled in, otherwise in take and give. The live count runs all the time, while an
 * AllocationProbe marks a starting point and arms the recording and refusal. That state is global,
 * so probes must not overlap: a second one resets the first's figures, and the end of either
 * disarms both.
 */
#include "platform/base/allocation_probe_testing.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer brings its own malloc, so here only blocks from operator new are counted.
#define PROBE_OWN_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROBE_OWN_MALLOC 0
#endif
#endif
#ifndef PROBE_OWN_MALLOC
#define PROBE_OWN_MALLOC 1
#endif

namespace {

std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_refuse_above{0};

// Heap bytes taken, counted from the start of the program (by the size the allocator really
// gave, which a free gives back the same), and the most of them at one moment since the probe
// was made. Signed: a block taken before the count started may be given back during it.
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};
std::atomic<std::int64_t> g_base{0};

void taken(void* p) {
    if (!p) return;
    const auto n = static_cast<std::int64_t>(::malloc_usable_size(p));
    // fetch_add returns the total before this block, hence the added n.
    const std::int64_t now = g_live.fetch_add(n, std::memory_order_relaxed) + n;
    std::int64_t seen = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > seen && !g_peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}
// Must run before the block is released, while its usable size can still be read.
void given_back(void* p) {
    if (p) g_live.fetch_sub(static_cast<std::int64_t>(::malloc_usable_size(p)), std::memory_order_relaxed);
}

void* take(std::size_t size, std::size_t alignment) {
    if (g_armed.load(std::memory_order_relaxed)) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
        // The size is recorded before the refusal: with a limit of 1000, a request for 5000 throws
        // yet largest() gives 5000. A request for exactly 1000 passes.
        if (size > g_refuse_above.load(std::memory_order_relaxed)) throw std::bad_alloc();
    }
    // malloc(0) may return null, which would be taken for exhaustion below.
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // Rounds up to a multiple of the alignment: 100 bytes at 64 become 128.
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        p = std::aligned_alloc(alignment, rounded);
    }
    if (!p) throw std::bad_alloc();
    if (!PROBE_OWN_MALLOC) taken(p);
    return p;
}

void give(void* p) {
    if (!PROBE_OWN_MALLOC) given_back(p);
    std::free(p);
}

}  // namespace

namespace vb::testing {

AllocationProbe::AllocationProbe(std::size_t refuse_above) {
    g_largest = 0;
    g_refuse_above = refuse_above;
    const std::int64_t now = g_live.load();
    g_base = now;
    g_peak = now;
    // Armed last, once the limit and starting figures are set.
    g_armed = true;
}

AllocationProbe::~AllocationProbe() { g_armed = false; }

std::size_t AllocationProbe::largest() const { return g_largest.load(); }

// Growth over the starting point: a base of 10000 and a peak of 14000 give 4000.
std::size_t AllocationProbe::peak() const {
    const std::int64_t over = g_peak.load() - g_base.load();
    return over > 0 ? static_cast<std::size_t>(over) : 0;
}

}  // namespace vb::testing

void* operator new(std::size_t size) { return take(size, 0); }
void* operator new[](std::size_t size) { return take(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return take(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return take(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return take(size, 0);
    } catch (...) {
        // A refusal by the probe also arrives here and becomes null.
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
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, std::align_val_t) noexcept { give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }

#if PROBE_OWN_MALLOC
// The C library's allocator, counted: every library of the program (the database client, the
// C++ runtime) asks through these. The C library keeps its own under these names.
extern "C" {
// Calling malloc by its public name from the replacements below would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);

void* malloc(std::size_t size) noexcept {
    void* p = __libc_malloc(size);
    taken(p);
    return p;
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    taken(p);
    return p;
}
void* realloc(void* old, std::size_t size) noexcept {
    // Read first, because the old block may be gone after the call.
    const auto before = old ? static_cast<std::int64_t>(::malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, size);
    // A failed resize leaves the old block alive and counted; size 0 frees it and returns null.
    // Subtracting before adding keeps both sizes out of the peak.
    if (p || size == 0) g_live.fetch_sub(before, std::memory_order_relaxed);
    taken(p);
    return p;
}
void free(void* p) noexcept {
    given_back(p);
    __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    void* p = __libc_memalign(alignment, size);
    taken(p);
    return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    // Rejects alignments that are not powers of two: 48 & 47 is 32, not 0.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, size);
    // Null for size 0 is not a failure.
    if (!p && size) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(std::size_t size) noexcept {
    void* p = __libc_valloc(size);
    taken(p);
    return p;
}
void* pvalloc(std::size_t size) noexcept {
    void* p = __libc_pvalloc(size);
    // The size is rounded up to whole pages, and the usable size counts that.
    taken(p);
    return p;
}
}
#endif
