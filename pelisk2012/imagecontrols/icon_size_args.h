#pragma once
// The three in/out wanted-size arguments (width, height, bit depth) that the late-bound image
// loads take after their source: 0 when the caller left them out, and written back after the
// load, so the caller sees the sizes the image control chose.

#include <cstddef>
#include <cstdint>

#include "platform/com/dispatch.h"

namespace pelisk {

template <class F>
vb::Variant with_icon_size(com::Args& a, std::size_t first, F load) {
    auto given = [&](std::size_t i) { return i < a.size() && !a[i].is_missing(); };
    auto opt = [&](std::size_t i) { return given(i) ? a[i].to_int32() : 0; };
    std::int32_t w = opt(first), h = opt(first + 1), d = opt(first + 2);
    const bool ok = load(w, h, d);
    const std::int32_t back[] = {w, h, d};
    for (std::size_t k = 0; k < 3; ++k)
        if (first + k < a.size()) a[first + k] = vb::Variant(back[k]);
    return ok;
}

}  // namespace pelisk
