#pragma once
// Whether the software drawing may take its eight-pixel (AVX2) forms: where the processor
// has AVX2, unless a test has switched them off to hold the four-pixel (SSE2) forms against
// their plain twins too. One switch for the GDI layer and the GDI+ stand-in above it.

namespace win::detail {

bool avx2_enabled();
// Tests: false keeps every line on its SSE2 form until switched on again.
void allow_avx2(bool allowed);

}  // namespace win::detail
