#pragma once
// Regions from the alpha channel of an image: its bounding box, one run per row from the
// first to the last shape pixel, or every run of shape pixels (alpha not 0).

#include <cstdint>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "platform/gdi/gdi.h"

namespace pelisk {

class c32bppDIB;

// A region in image coordinates (x from the left, y from the top), or null when there is no
// shape pixel or the style is unknown. An image without alpha gives its whole rectangle.
win::HRGN RegionFromAlpha(const c32bppDIB& image, ENUM_REGION_STYLES style);

// The rectangle list: slots 0 and 1 are kept free for the region data header, rectangles
// start at slot 2.
using RectList = std::vector<win::RECT>;

// One region from slots first … last (first ≥ 2); the header overwrites slots first − 2 and
// first − 1. Null when the system refuses.
win::HRGN RegionFromRects(RectList& list, std::int32_t first, std::int32_t last, std::int32_t x_origin,
                          std::int32_t width);
// The rectangles of slots 2 … last, made in blocks of 2000 and joined.
win::HRGN RegionFromRectList(RectList& list, std::int32_t last, std::int32_t x_origin, std::int32_t width);

}  // namespace pelisk
