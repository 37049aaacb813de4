#pragma once
// The form frame's title-bar arithmetic, apart from any window: which skin picture a state
// draws, where the caption buttons lie, what the pointer is over, and how a mouse message's
// position splits. USForm paints and answers messages with these.

#include <cstdint>
#include <vector>

namespace pelisk::title_bar {

// 100, 200, 300 for the themes 0, 1, 2; 0 for any other value.
std::int16_t ThemeResourceBase(std::int32_t theme);
// Width of the caption-button strip: 76 for themes 0 and 1, 107 for theme 2 (76 otherwise).
int strip_width(std::int32_t theme);

// The strip picture for the present state (CaptionStripId): h the button under the mouse
// (0 to 3), pressed any key-state flags of the message.
std::int16_t caption_strip_id(std::int32_t theme, bool run_mode, bool host_active, bool maximised, int h,
                              std::int32_t pressed);
// The plain strip PaintTitleBar draws for strip 0.
std::int16_t plain_strip_id(std::int32_t theme, bool run_mode, bool host_active, bool maximised);

struct Buttons {
    bool control_box = true;
    bool show_min = true, show_max = true, show_close = true;
    bool enable_min = true, enable_max = true, enable_close = true;
};

// The background runs laid over hidden buttons, in order: x from and width.
struct Run {
    int x, width;
};
std::vector<Run> hidden_button_runs(std::int32_t theme, int W, const Buttons& b);

// HitTestCaptionButtons: 0 none, 1 minimise, 2 maximise or restore, 3 close; `in_strip`
// tells whether the point lies in the strip band at all (outside it the tooltip is cleared).
struct Hit {
    int button = 0;
    bool in_strip = false;
    bool in_cell = false;  // inside a button's range (shown and enabled or not)
};
Hit hit_test(std::int32_t theme, int W, const Buttons& b, int x, int y);

// SplitMousePosition without the pump: x = lParam and &HFFFF, y = (lParam \ 65536) and &HFFFF.
void split_mouse_position(std::int32_t lParam, std::int32_t& x, std::int32_t& y);

// The host's notched top corners: the rectangles taken out of (0, 0)-(W, H).
struct Rect {
    int left, top, right, bottom;
};
std::vector<Rect> corner_cuts(int W);

}  // namespace pelisk::title_bar
