// TransparentBlt: a stretched copy that leaves out one colour of the source.
#include <algorithm>
#include <vector>

#include "platform/gdi/blit_internal.h"

namespace win {

using namespace detail;

// Walks the visible destination pixels and fetches a source pixel for each. A bad handle, a size
// of zero or less, or a source without pixels fails; a destination without pixels or wholly
// clipped away succeeds and draws nothing. Mirrored copies through negative sizes are refused.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int x_src,
                    int y_src, int src_width, int src_height, UINT transparent) {
    DcObject* d = find_dc(dest);
    DcObject* s = find_dc(src);
    if (!d || !s) return FALSE;
    if (width <= 0 || height <= 0 || src_width <= 0 || src_height <= 0) return FALSE;
    const BlitSource bs = source_of(*s);
    if (!bs.view.valid()) return FALSE;
    if (!d->view.valid()) return TRUE;

    using i64 = long long;
    const POINT dp = to_device(*d, x, y);
    const POINT sp = to_device(*s, x_src, y_src);
    const RECT box = d->clip_region.box();
    // 64-bit sums keep x + width from overflowing, and clamping to the clip box keeps the column
    // table as small as the visible part.
    const i64 vx0 = std::max<i64>(dp.x, box.left), vx1 = std::min<i64>(i64(dp.x) + width, box.right);
    const i64 vy0 = std::max<i64>(dp.y, box.top), vy1 = std::min<i64>(i64(dp.y) + height, box.bottom);
    if (vx0 >= vx1 || vy0 >= vy1) return TRUE;

    // Destination pixel centres pick their source pixel; -1 where that lies off the source.
    auto source_index = [](i64 i, i64 s0, i64 slen, i64 dlen, int limit) -> int {
        // Stretching 2 source pixels over 4 sends 0, 1, 2, 3 to 0, 0, 1, 1: for i = 2, (5 * 2) / 8
        // is 1. The product can exceed 64 bits for huge sizes.
        const i64 v = s0 + i64((static_cast<__int128>(2 * i + 1) * slen) / (2 * dlen));
        return v < 0 || v >= limit ? -1 : int(v);
    };
    std::vector<int> cols(std::size_t(vx1 - vx0));
    for (i64 i = vx0; i < vx1; ++i)
        cols[std::size_t(i - vx0)] = source_index(i - dp.x, sp.x, src_width, width, bs.view.width);

    // A DC copying onto itself reads the source as it was before the copy.
    PixelView sv = bs.view;
    std::vector<std::uint32_t> snapshot;
    if (sv.top == d->view.top) {
        snapshot.resize(std::size_t(sv.width) * std::size_t(sv.height));
        for (int r = 0; r < sv.height; ++r)
            load_row(sv, 0, r, sv.width, snapshot.data() + std::size_t(r) * std::size_t(sv.width));
        const bool mono = sv.mono_ddb;
        // The copy now holds plain 32-bit pixels, so the view must describe that: four bytes each,
        // no colour table. The monochrome flag stays, as the colour rules below depend on it.
        sv.bpp = 32;
        sv.top = reinterpret_cast<std::uint8_t*>(snapshot.data());
        sv.pitch = std::ptrdiff_t(sv.width) * 4;
        sv.colors = nullptr;
        sv.color_count = 0;
        sv.mono_ddb = mono;
    }

    // The key is compared with the source's own colours; a monochrome source then takes
    // the destination's text and background colours, as in any blit.
    const std::uint32_t key = to_pixel(transparent & 0xFFFFFFu);
    // At most one of these two is true; otherwise pixels are copied as they are.
    const bool mono_to_color = sv.mono_ddb && !d->view.mono_ddb;
    const bool color_to_mono = !sv.mono_ddb && d->view.mono_ddb;
    const std::uint32_t fg = surface_pixel(*d, d->text_color);
    const std::uint32_t bg = surface_pixel(*d, d->bk_color);
    const std::uint32_t src_bk = to_pixel(bs.bk_color);

    const POINT so = d->surface_origin;
    std::vector<std::uint32_t> srow(std::size_t(sv.width)), drow;
    // When enlarging, neighbouring destination rows share a source row, which is then loaded once.
    int cached = -1;
    d->clip_region.for_each_in(RECT{int(vx0), int(vy0), int(vx1), int(vy1)},
                               [&](int y0, int y1, int x0, int x1) {
        const int n = x1 - x0;
        drow.resize(std::size_t(n));
        for (int yy = y0; yy < y1; ++yy) {
            const int r = source_index(yy - dp.y, sp.y, src_height, height, sv.height);
            if (r < 0) continue;
            if (r != cached) {
                load_row(sv, 0, r, sv.width, srow.data());
                cached = r;
            }
            // Whole spans are written back, so the existing pixels are loaded first; those skipped
            // below keep their value.
            load_row(d->view, x0 + so.x, yy + so.y, n, drow.data());
            bool changed = false;
            for (int i = 0; i < n; ++i) {
                const int c = cols[std::size_t(x0 - vx0 + i)];
                if (c < 0) continue;
                std::uint32_t px = srow[std::size_t(c)];
                if ((px & 0xFFFFFFu) == key) continue;
                // From monochrome, zero takes the text colour and anything else the background
                // colour. To monochrome, the source's background colour turns white and the rest
                // black.
                if (mono_to_color) px = (px & 0xFFFFFFu) ? bg : fg;
                else if (color_to_mono) px = (px & 0xFFFFFFu) == src_bk ? 0x00FFFFFFu : 0u;
                drow[std::size_t(i)] = px;
                changed = true;
            }
            if (changed) store_row(d->view, x0 + so.x, yy + so.y, n, drow.data());
        }
    });
    return TRUE;
}

}  // namespace win
