/*
 * Works out colours, the drop-down's rectangle and shortened text purely from the arguments. The
 * functions share no state and do not call each other, so they can be used in any order. Text
 * measuring is left to the caller's function.
 */
#include "pelisk2012/lists/combo_layout.h"

#include <algorithm>

#include "platform/base/vbstring.h"

namespace pelisk::combo {

std::uint32_t LightenColor(std::uint32_t rgb, std::int32_t amount) {
    // With amount 51, k is 204 and a channel of 100 becomes 51 + 80 = 131. With -51, k is 306 and
    // 100 becomes -51 + 120 = 69.
    const std::int64_t k = 255 - static_cast<std::int64_t>(amount);
    auto channel = [&](int shift) {
        const std::int64_t c = (rgb >> shift) & 0xFF;
        // Whole-number division truncates toward zero, as the runtime's "\" does.
        const std::int64_t v = amount + c * k / 255;
        // A channel of 20 with amount -51 gives -27; unclamped, its bits would spill into the
        // neighbouring channels.
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255));
    };
    return channel(0) | channel(8) << 8 | channel(16) << 16;
}

ListPlacement place_list(const win::RECT& control, int width, int height, int rows, int row_height,
                         const win::RECT& work_area) {
    ListPlacement p;
    p.left = control.left;
    p.width = width;
    p.height = height;
    p.rows = rows;
    const int below_top = control.bottom + 1;
    const int room_below = work_area.bottom - below_top;
    const int room_above = control.top - 1 - work_area.top;
    // Reads p.height when called, so a shortened height must be set before it runs.
    auto above = [&] {
        p.above = true;
        p.top = control.top - p.height - 1;
    };
    p.top = below_top;
    if (height <= room_below) return p;
    // For a control from 300 to 321 in a work area from 0 to 400, a list 169 high has 78 pixels
    // below and 299 above, so it goes above with its top at 130.
    if (height <= room_above) {
        above();
        return p;
    }
    // Room on neither side: the side with more of it, in whole rows.
    const int room = std::max(room_below, room_above);
    const int extra = std::max(0, height - rows * std::max(row_height, 1));
    if (row_height > 0) {
        // Eight rows of 21 in a height of 169 leave 1 extra; a room of 100 then fits 99 / 21 = 4
        // rows, 85 pixels high. The upper bound is at least 1 because clamp needs it no lower than
        // the lower one.
        int fit = (room - extra) / row_height;
        p.rows = std::clamp(fit, 1, std::max(rows, 1));
        p.height = p.rows * row_height + extra;
    }
    // With equal room the list stays below.
    if (room_above > room_below) above();
    return p;
}

std::string fit_text(const std::string& text, int width, const std::function<int(const std::string&)>& width_of) {
    if (width_of(text) <= width) return text;
    static const std::string dots = "...";
    // The widths of the heads grow with their length: the longest that fits with the dots.
    long long lo = 0, hi = static_cast<long long>(vb::Len(text)) - 1;
    if (width_of(dots) > width) return {};
    while (lo < hi) {
        // Rounding up makes the search end: with lo = 3 and hi = 4, rounding down would try 3
        // again and again.
        const long long mid = (lo + hi + 1) / 2;
        if (width_of(vb::Left(text, mid) + dots) <= width) lo = mid;
        else hi = mid - 1;
    }
    return vb::Left(text, lo) + dots;
}

}  // namespace pelisk::combo
