/*
 * Answers whether eight-pixel code may run: processor support is probed once, the switch read on
 * each call.
 */
#include "platform/gdi/simd.h"

namespace win::detail {

namespace {

bool& allowed() {
    static bool value = true;
    return value;
}

}  // namespace

bool avx2_enabled() {
#if defined(__x86_64__)
    static const bool present = __builtin_cpu_supports("avx2");
    return present && allowed();
#else
    return false;
#endif
}

void allow_avx2(bool on) { allowed() = on; }

}  // namespace win::detail
