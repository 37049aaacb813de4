#pragma once
// Small pictures for the image-list tests; they draw on a 32-bpp win::testing::Surface.

#include <array>
#include <cstdint>
#include <vector>

#include "pelisk2012/imagecore/imagecore_testing.h"
#include "pelisk2012/imaging/image_lists.h"
#include "platform/gdi/gdi_testing.h"

namespace pelisk::image_list_testing {

using testing_util::BGRA;
using testing_util::get;
using testing_util::put;
using win::testing::Surface;

// An opaque picture of one colour, marked by `mark` in its blue byte.
inline vb::Ref<c32bppDIB> solid(int w, int h, BGRA c) {
    auto image = vb::make_ref<c32bppDIB>();
    image->InitializeDIB(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(*image, x, y, c);
    image->Alpha(c[3] == 255 ? ENUM_ALPHA_TYPE::Alpha_None : ENUM_ALPHA_TYPE::Alpha_Complex);
    return image;
}

// Adds a picture through the property page's road (stretched into the cell).
inline vb::Ref<cListImage> add(cListImages& store, c32bppDIB& picture, std::string key = {},
                               std::string tag = {}, std::int32_t index = 0) {
    std::int32_t mode = 1;
    vb::Ref<cListImage> result;
    store.AddImageDIB(&picture, index, std::move(key), std::move(tag), false, mode, result);
    return result;
}

// The colour of cell `cell` (1-based) of the strip at (x, y) from the top.
inline BGRA strip_pixel(cListImages& store, int cell, int x, int y) {
    auto strip = store.ImageStrip();
    return get(*strip, (cell - 1) * store.image_width() + x, y);
}

}  // namespace pelisk::image_list_testing
