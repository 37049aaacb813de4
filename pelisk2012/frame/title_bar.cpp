/*
 * Works out the caption buttons of the form frame from plain values, keeping nothing between
 * calls. On the paint side a state gives a picture id, and background runs are laid over hidden
 * buttons; on the mouse side a message position is split and tested against the button ranges.
 * Both sides measure from the same strip start, W - 76 or W - 107, so their offsets have to change
 * together.
 */
#include "pelisk2012/frame/title_bar.h"

namespace pelisk::title_bar {

std::int16_t ThemeResourceBase(std::int32_t theme) {
    switch (theme) {
    case 0: return 100;
    case 1: return 200;
    case 2: return 300;
    default: return 0;
    }
}

int strip_width(std::int32_t theme) { return theme == 2 ? 107 : 76; }

std::int16_t caption_strip_id(std::int32_t theme, bool run_mode, bool host_active, bool maximised, int h,
                              std::int32_t pressed) {
    if (!run_mode) return 0;
    int B = ThemeResourceBase(theme);
    // Hot pictures follow the plain one by h (1 to 3) and pressed ones by h + 3; without a hot
    // button no press shows. Theme 0, active, h 3, pressed: 100 + 71 + 3 + 3 = 177.
    int p = h > 0 && pressed != 0 ? 3 : 0;
    if (host_active) return static_cast<std::int16_t>(B + (maximised ? 61 : 71) + h + p);
    return static_cast<std::int16_t>(B + (maximised ? 55 : 51) + h);
}

std::int16_t plain_strip_id(std::int32_t theme, bool run_mode, bool host_active, bool maximised) {
    int B = ThemeResourceBase(theme);
    if (!run_mode) return static_cast<std::int16_t>(B + 71);
    if (host_active) return static_cast<std::int16_t>(B + (maximised ? 61 : 71));
    return static_cast<std::int16_t>(B + (maximised ? 55 : 51));
}

std::vector<Run> hidden_button_runs(std::int32_t theme, int W, const Buttons& b) {
    std::vector<Run> runs;
    bool none = !b.control_box || (!b.show_min && !b.show_max && !b.show_close);
    if (theme == 0 || theme == 1) {
        if (none) runs.push_back({W - 76, 71});
        if (!b.show_min) runs.push_back({W - 76, 23});
        if (!b.show_max) runs.push_back({W - 52, 23});
        if (!b.show_close) runs.push_back({W - 28, 23});
    } else if (theme == 2) {
        if (none) runs.push_back({W - 107, 103});
        // The single runs of theme 2 leave one column between them: 30 wide from W - 107 stops
        // short of column W - 77, and the next starts at W - 76. This joined run covers it.
        if (!b.show_min && !b.show_max && b.show_close) runs.push_back({W - 107, 56});
        if (!b.show_max && !b.show_close && b.show_min) runs.push_back({W - 76, 72});
        if (!b.show_min) runs.push_back({W - 107, 30});
        if (!b.show_max) runs.push_back({W - 76, 25});
        if (!b.show_close) runs.push_back({W - 50, 48});
    }
    return runs;
}

Hit hit_test(std::int32_t theme, int W, const Buttons& b, int x, int y) {
    Hit hit;
    if (!b.control_box) return hit;
    int S;
    int ranges[3][2];
    if (theme == 0 || theme == 1) {
        if (x <= W - 76 || y < 6 || y > 26) return hit;
        S = 76;
        int r[3][2] = {{2, 22}, {25, 46}, {50, 71}};
        std::copy(&r[0][0], &r[0][0] + 6, &ranges[0][0]);
    } else if (theme == 2) {
        if (x <= W - 107 || y >= 22) return hit;
        S = 107;
        int r[3][2] = {{2, 29}, {30, 55}, {56, 101}};
        std::copy(&r[0][0], &r[0][0] + 6, &ranges[0][0]);
    } else {
        return hit;
    }
    hit.in_strip = true;
    int rx = x - (W - S);
    const bool usable[3] = {b.show_min && b.enable_min, b.show_max && b.enable_max, b.show_close && b.enable_close};
    for (int i = 0; i < 3; ++i)
        if (rx >= ranges[i][0] && rx <= ranges[i][1]) {
            hit.in_cell = true;
            if (usable[i]) hit.button = i + 1;
        }
    return hit;
}

void split_mouse_position(std::int32_t lParam, std::int32_t& x, std::int32_t& y) {
    x = lParam & 0xFFFF;
    // Division truncates toward zero, unlike a shift: -65541 / 65536 is -1, so y is 65535, not
    // 65534.
    y = (lParam / 65536) & 0xFFFF;
}

std::vector<Rect> corner_cuts(int W) {
    return {{0, 0, 2, 2}, {0, 0, 1, 4}, {0, 0, 4, 1}, {W - 2, 0, W, 2}, {W - 4, 0, W, 1}, {W - 1, 0, W, 4}};
}

}  // namespace pelisk::title_bar
