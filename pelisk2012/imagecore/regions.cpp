#include "pelisk2012/imagecore/regions.h"

#include <algorithm>
#include <cstring>

#include "pelisk2012/imagecore/c32bppDIB.h"

namespace pelisk {

namespace {

constexpr std::int32_t kBlock = 2000;

}  // namespace

win::HRGN RegionFromRects(RectList& list, std::int32_t first, std::int32_t last, std::int32_t x_origin,
                          std::int32_t width) {
    if (first < 2 || last < first || last >= static_cast<std::int32_t>(list.size())) return {};
    const std::int32_t count = last - first + 1;
    win::RGNDATAHEADER header{};
    header.dwSize = 32;
    header.iType = 1;  // RDH_RECTANGLES
    header.nCount = static_cast<win::DWORD>(count);
    header.nRgnSize = static_cast<win::DWORD>(count) * 16;
    header.rcBound = win::RECT{x_origin, list[static_cast<std::size_t>(first)].top, x_origin + width,
                               list[static_cast<std::size_t>(last)].bottom};
    static_assert(sizeof(win::RGNDATAHEADER) == 2 * sizeof(win::RECT));
    std::memcpy(&list[static_cast<std::size_t>(first - 2)], &header, sizeof header);
    return win::ExtCreateRegion(nullptr, 32 + 16 * static_cast<win::DWORD>(count),
                                reinterpret_cast<const win::RGNDATA*>(&list[static_cast<std::size_t>(first - 2)]));
}

win::HRGN RegionFromRectList(RectList& list, std::int32_t last, std::int32_t x_origin, std::int32_t width) {
    if (last < 2) return {};
    win::HRGN result{};
    for (std::int32_t first = 2; first <= last; first += kBlock) {
        const std::int32_t end = std::min(first + kBlock - 1, last);
        const win::HRGN block = RegionFromRects(list, first, end, x_origin, width);
        if (!block) {
            if (result) win::DeleteObject(result);
            return {};
        }
        if (!result) {
            result = block;
        } else {
            win::CombineRgn(result, result, block, win::RGN_OR);
            win::DeleteObject(block);
        }
    }
    return result;
}

win::HRGN RegionFromAlpha(const c32bppDIB& image, ENUM_REGION_STYLES style) {
    if (image.Alpha() == ENUM_ALPHA_TYPE::Alpha_None) return win::CreateRectRgn(0, 0, image.Width(), image.Height());
    const std::int32_t w = image.Width(), h = image.Height();
    if (w < 1 || h < 1) return {};
    const auto s = static_cast<std::int32_t>(style);
    if (s < 0 || s > 2) return {};

    const std::uint8_t* bits = image.BitsPointer();
    const auto alpha = [&](std::int32_t x, std::int32_t y) {
        return bits[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4 + 3];
    };
    RectList list(static_cast<std::size_t>(3) * w + 1);
    std::int32_t k = 0;  // rectangles stored
    const auto add = [&](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        if (static_cast<std::size_t>(k + 2) >= list.size()) list.resize(list.size() + static_cast<std::size_t>(3) * w);
        list[static_cast<std::size_t>(k + 2)] = win::RECT{l, t, r, b};
        ++k;
    };
    std::int32_t min_x = w, max_x = -1, min_y = -1, max_y = -1;
    for (std::int32_t y = 0; y < h; ++y) {
        if (style == ENUM_REGION_STYLES::Region_Shaped) {
            std::int32_t run = -1;
            for (std::int32_t x = 0; x < w; ++x) {
                if (alpha(x, y) != 0) {
                    if (run < 0) run = x;
                } else if (run >= 0) {
                    add(run, y, x, y + 1);
                    run = -1;
                }
            }
            if (run >= 0) add(run, y, w, y + 1);
            continue;
        }
        std::int32_t x1 = 0;
        while (x1 < w && alpha(x1, y) == 0) ++x1;
        if (x1 == w) continue;
        std::int32_t x2 = w - 1;
        while (x2 > x1 && alpha(x2, y) == 0) --x2;
        if (style == ENUM_REGION_STYLES::Region_Enclosed) {
            add(x1, y, x2 + 1, y + 1);
        } else {
            min_x = std::min(min_x, x1);
            max_x = std::max(max_x, x2);
            if (min_y < 0) min_y = y;
            max_y = y;
        }
    }
    if (style == ENUM_REGION_STYLES::Region_Bounds) {
        if (min_y < 0) return {};
        return win::CreateRectRgn(min_x, min_y, max_x + 1, max_y + 1);
    }
    if (k == 0) return {};
    win::HRGN region = RegionFromRects(list, 2, k + 1, 0, w);
    if (!region && k > kBlock) region = RegionFromRectList(list, k + 1, 0, w);
    return region;
}

}  // namespace pelisk
