// What the screen shows, for the desktop window's device context: this program's own
// top-level windows, composed back to front over the desktop colour as the display shows
// them (window regions, colour keys and opacity applied). Nothing of other programs is
// read: the picture is the same on every display.
#include <algorithm>

#include "platform/gdi/dc_internal.h"
#include "platform/user/user_internal.h"

namespace win::wm {

void refresh_screen_image() {
    flush_frames();
    detail::PixelView screen = detail::screen_view();
    if (!screen.valid()) return;
    const std::uint32_t desk = detail::to_pixel(GetSysColor(COLOR_DESKTOP));
    for (int y = 0; y < screen.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(screen.row(y));
        std::fill(row, row + screen.width, desk);
    }
    auto& s = state();
    for (auto it = s.top_levels.rbegin(); it != s.top_levels.rend(); ++it) {
        Window* w = find(*it);
        if (!w || !w->on_screen() || w->frame.empty()) continue;
        const int fw = w->frame_width, fh = w->frame_height;
        const bool layered = (w->ex_style & WS_EX_LAYERED) != 0;
        const int a = layered && (w->layered_flags & LWA_ALPHA) ? w->alpha : 255;
        const bool keyed = layered && (w->layered_flags & LWA_COLORKEY);
        const std::uint32_t key = detail::to_pixel(w->color_key) & 0xFFFFFF;
        const int x0 = std::max(0, -w->rect.left), x1 = std::min(fw, screen.width - w->rect.left);
        for (int y = std::max(0, -w->rect.top); y < fh && w->rect.top + y < screen.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(screen.row(w->rect.top + y));
            for (int x = x0; x < x1; ++x) {
                if (w->window_region && !w->window_region->contains(x, y)) continue;
                const std::uint32_t src = w->frame[std::size_t(y) * fw + x] & 0xFFFFFF;
                if (keyed && src == key) continue;
                std::uint32_t& dst = row[w->rect.left + x];
                if (a == 255) {
                    dst = src;
                    continue;
                }
                std::uint32_t out = 0;
                for (int sh = 0; sh <= 16; sh += 8) {
                    const std::uint32_t c = (((src >> sh) & 0xFF) * a + ((dst >> sh) & 0xFF) * (255 - a) + 127) / 255;
                    out |= c << sh;
                }
                dst = out;
            }
        }
    }
}

}  // namespace win::wm
