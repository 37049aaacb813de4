#pragma once
// Whether the software drawing may take its eight-pixel (AVX2) forms: where the processor
// has AVX2, unless a test has switched them off to hold the four-pixel (SSE2) forms against
// their plain twins too. One switch for the GDI layer and the GDI+ stand-in above it.

// Code between PELISK_AVX2_BEGIN and PELISK_AVX2_END is compiled for AVX2 whatever the
// build's target, so it must be reached only after avx2_enabled() said yes. Put the pair
// after the includes, around the eight-pixel forms alone.
#if defined(__x86_64__)
#if defined(__clang__)
#define PELISK_AVX2_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define PELISK_AVX2_END _Pragma("clang attribute pop")
#else
#define PELISK_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define PELISK_AVX2_END _Pragma("GCC pop_options")
#endif
#endif

namespace win::detail {

bool avx2_enabled();
// Tests: false keeps every line on its SSE2 form until switched on again.
void allow_avx2(bool allowed);

}  // namespace win::detail
