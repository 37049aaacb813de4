#pragma once
// The software ways' AVX2 switch is the GDI layer's: one switch for both.

#include "platform/gdi/simd.h"

namespace gdiplus {

using win::detail::allow_avx2;
using win::detail::avx2_enabled;

}  // namespace gdiplus
