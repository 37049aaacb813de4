// USComboBox: the whole control drawn into its retained surface per style and state: the
// background, the arrow button's bands and separator, the frame, the arrow glyph, the
// Dropdown List style's body and text, the place of the edit part, and the window region.
#include <cmath>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/combo_layout.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/numeric.h"
#include "platform/gdi/gdi.h"

namespace pelisk {

namespace {

// Paints the combo box into the control's retained surface. PaintCombo is the entry point: it
// clears the surface, widens a control that is too narrow, computes ArrowRect and TextLeft, and
// then splits by style. Dropdown Combo gets its bands, frame and glyph from DrawComboBody and then
// has its edit part placed. Dropdown List is drawn whole by draw_list_text, text included. The
// helpers read ArrowRect and TextLeft as shared state, so both must be set before they run. Later
// drawing covers earlier drawing, which makes the order of the steps part of the result.
constexpr std::uint32_t disabled_text = 0x99A8AC;
constexpr std::uint32_t disabled_frame = 0xC8D0D4;
constexpr std::uint32_t disabled_separator = 0xC2C9C9;
// At 15 twips per pixel this is 56 pixels.
constexpr std::int32_t min_width_twips = 840;

// The RGB value to draw with; 0 for a value that is no colour.
win::COLORREF rgb(std::uint32_t c) {
    const std::int32_t v = pelisk::TranslateColor(c);
    return v < 0 ? 0 : static_cast<win::COLORREF>(v);
}

// Ties go to the even number: 10.5 gives 10, 9.5 gives 10 and 8.5 gives 8.
int half(double v) { return static_cast<int>(vb::round_half_even(v)); }

struct Band {
    // Both are cast to int and used as indices into a table of four, so they must stay whole
    // numbers from 0 to 3.
    double y1, y2;  // in the band rule below: 0 the arrow's top − 1, 1 H/3, 2 H/2, 3 its bottom + 1
    std::uint32_t c1, c2;
};
// Only the first count entries are drawn; a theme with two bands leaves the third one empty.
struct BandSet {
    Band bands[3];
    int count;
};
// The arrow button's bands, by state (2 hot, 3 pressed) and theme.
constexpr BandSet hot_bands[] = {
    {{{0, 1, 0xD8FCFE, 0xC1F4FE}, {1, 2, 0x5DD8FE, 0x6CDBFE}, {2, 3, 0x62D9FE, 0x8CE4FE}}, 3},
    {{{0, 2, 0xFFFFFF, 0xE7DCD6}, {2, 3, 0xE7DCD6, 0xFFFFFF}, {}}, 2},
    {{{0, 2, 0xF6EAE0, 0xDBC9BA}, {2, 3, 0xDBC9BA, 0xF6EAE0}, {}}, 2},
};
// The row is picked by the theme's number, so the order of the rows must follow ENUM_THEME.
// Colours have red in the low byte: 0x9CD2FE is red FE, green D2, blue 9C.
constexpr BandSet pressed_bands[] = {
    {{{0, 1, 0x9CD2FE, 0x81C4FE}, {1, 2, 0x4EB9FE, 0x56C0FE}, {2, 3, 0x57C2FE, 0x66CFFE}}, 3},
    {{{0, 2, 0xF8F4F1, 0xE7DCD6}, {2, 3, 0xE7DCD6, 0xE7DCD6}, {}}, 2},
    {{{0, 2, 0xF1F0EC, 0xDBC9BA}, {2, 3, 0xDBC9BA, 0xF1F0EC}, {}}, 2},
};

}  // namespace

// A client rectangle starts at 0, so its right edge is the width in pixels; without a window the
// zeroed rectangle gives 0.
int USComboBox::scale_width() const {
    win::RECT r{};
    if (hWnd()) win::GetClientRect(hWnd(), &r);
    return r.right;
}

int USComboBox::scale_height() const {
    win::RECT r{};
    if (hWnd()) win::GetClientRect(hWnd(), &r);
    return r.bottom;
}

// States 2 and 3 fill the arrow button of a Dropdown Combo; other values, such as 1 or -1, leave
// it plain. Without a window nothing is drawn and the paint count stays as it was.
void USComboBox::PaintCombo(std::int32_t state) {
    if (!hWnd()) return;
    // Holds a reference for the whole paint, so the object outlives the calls below even if one of
    // them drops the last outside reference.
    com::Ref<USComboBox> keep(this);
    ++paint_count_;
    last_paint_state_ = state;
    const bool enabled = Enabled();
    const bool list_style = style_ == ENUM_COMBO_STYLE::Dropdown_List;
    // The focus colour applies only where there is an edit part. The same value goes to
    // place_edit_part, so the text box blends with the surface around it.
    const std::uint32_t background = list_style ? back_color_ : (Focused ? back_color_over_ : back_color_);
    step([&] {
        vb::UserControl::BackColor(background);
        Cls();
    });
    step([&] {
        txtCombo->ForeColor(enabled ? fore_color_ : disabled_text);
        if (font_) txtCombo->Font(font_);
        txtCombo->Visible(!list_style);
    });
    step([&] {
        if (UserWidth() < static_cast<float>(min_width_twips)) UserWidth(static_cast<float>(min_width_twips));
    });
    // Read after the widening above, so that a control just widened is laid out at its new size.
    // At 200 x 21 the arrow's rectangle becomes (182, 2)-(198, 19).
    const int sw = scale_width(), sh = scale_height();
    // The arrow's rectangle is known before the body is drawn, so the bands and the glyph go
    // where the arrow is now, also on the first paint after a change of size.
    ArrowRect = win::RECT{sw - 18, 2, sw - 2, sh - 2};
    win::HDC dc = hDC();
    // A style that is neither of the two gets no frame and no arrow, only the background and the
    // edit part.
    if (style_ == ENUM_COMBO_STYLE::Dropdown_Combo) step([&] { DrawComboBody(dc, state); });
    if (UserMode) {
        step([&] {
            win::HRGN r = win::CreateRectRgn(0, 0, sw, sh);
            // On success the system owns the region and it must not be deleted here; only a
            // refused one is still ours to free.
            if (!win::SetWindowRgn(hWnd(), r, win::TRUE)) win::DeleteObject(r);
        });
    }
    std::int32_t reserve = 26;
    step([&] {
        const std::int32_t count = ListCount();
        if (CurrentIndex >= 0 && CurrentIndex < count) {
            // Painting can change the selection: a current item that is disabled gives way to
            // OpenIndex, if there is one.
            if (!ItemEnabled(CurrentIndex) && OpenIndex >= 0) CurrentIndex = OpenIndex;
            // With a current item the edit part is 21 pixels narrower.
            reserve = 47;
        }
    });
    // Set before either branch, since both read it.
    TextLeft = 8;
    if (list_style) step([&] { draw_list_text(dc); });
    else step([&] { place_edit_part(reserve, background); });
    // The window shows the surface again at its next repaint.
    win::InvalidateRect(hWnd(), nullptr, win::FALSE);
}

void USComboBox::draw_list_text(win::HDC dc) {
    const int sw = scale_width(), sh = scale_height();
    step([&] {
        vb::UserControl::Font(font_);
        Label1->Font(font_);
    });
    win::COLORREF text_colour = rgb(Enabled() ? fore_color_ : disabled_text);
    step([&] {
        // The halves meet at the same rounded y, and a gradient fill leaves out its bottom row, so
        // they neither overlap nor leave a gap: a height of 21 gives rows 0 to 9 and 10 to 20.
        DrawGradient(dc, 0, 0, sw, half(sh / 2.0), gradient1_, combo::LightenColor(rgb(gradient2_), 70));
        DrawGradient(dc, 0, half(sh / 2.0), sw, sh, gradient2_, combo::LightenColor(rgb(gradient1_), -500));
    });
    step([&] {
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, rgb(border_color_));
        win::HGDIOBJ old_pen = win::SelectObject(dc, pen);
        // RoundRect fills its inside with the selected brush; the null brush keeps the gradient
        // just drawn.
        win::HGDIOBJ old_brush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
        const int corner = show_corner_ ? 2 : 0;
        win::RoundRect(dc, 0, 0, sw, sh, corner, corner);
        win::SelectObject(dc, old_brush);
        win::SelectObject(dc, old_pen);
        win::DeleteObject(pen);
    });
    step([&] { DrawArrow(dc); });
    if (Focused) {
        // Focus turns the text black, over the colour chosen above.
        text_colour = 0;
        step([&] {
            win::RECT f{2, 2, sw - 18, sh - 2};
            win::DrawFocusRect(dc, &f);
        });
    }
    std::string text;
    step([&] {
        // Label1 serves as the ruler: each candidate becomes its caption and its bounds give the
        // width. Its caption is therefore overwritten by every paint in this style.
        text = combo::fit_text(StoredText, sw - 27, [&](const std::string& s) {
            Label1->Caption(s);
            const win::RECT b = Label1->bounds();
            return static_cast<int>(b.right - b.left);
        });
    });
    drawn_text_ = text;
    step([&] {
        win::HGDIOBJ old = win::SelectObject(dc, font_->handle());
        win::SetTextColor(dc, text_colour);
        win::SetBkMode(dc, win::TRANSPARENT);
        // The rectangle runs across the arrow, but the text was already cut to sw - 27. At a width
        // of 200 it starts at 8 and ends by 181, just left of the arrow at 182.
        win::RECT r{TextLeft, 2, sw - 2, sh - 2};
        DrawTextAuto(dc, text, -1, r, 0x40024);
        win::SelectObject(dc, old);
    });
}

void USComboBox::place_edit_part(std::int32_t reserve, std::uint32_t background) {
    const int sw = scale_width();
    // Must come before the bounds are read, as the label's height stands for one line in the edit
    // part's font.
    step([&] { Label1->Font(txtCombo->Font()); });
    int line = 0;
    step([&] {
        const win::RECT b = Label1->bounds();
        line = b.bottom - b.top;
    });
    // Centred in twips, as the control's height is kept.
    const double top_twips = (UserHeight() - static_cast<double>(line) * vb::twips_per_pixel) / 2.0;
    // For a height of 315 twips and a line of 16 pixels: (315 - 240) / 2 is 37.5 twips, or 2.5
    // pixels, which rounds to 2.
    const int top = half(top_twips / vb::twips_per_pixel);
    // A width of 200 gives 173 with a reserve of 26, and 152 with 47.
    const int width = std::abs(sw - reserve) - 1;
    step([&] {
        txtCombo->Move(static_cast<float>(TextLeft), static_cast<float>(top), static_cast<float>(width),
                       static_cast<float>(line));
    });
    step([&] { txtCombo->BackColor(background); });
}

void USComboBox::DrawComboBody(win::HDC dc, std::int32_t state) {
    const win::RECT a = ArrowRect;
    const int h = a.bottom - a.top;
    const bool enabled = Enabled();
    if (state == 2 || state == 3) {
        const int t = static_cast<int>(theme_);
        // Keeps the table index in range; another theme draws no bands but still gets the
        // separator below.
        if (t >= 0 && t <= 2) {
            const BandSet& set = state == 2 ? hot_bands[t] : pressed_bands[t];
            // H / 3 and H / 2 are y coordinates as they stand, not offsets from the arrow's top.
            const int ys[] = {a.top - 1, half(h / 3.0), half(h / 2.0), a.bottom + 1};
            // At a height of 21, h is 17 and ys is 1, 6, 8, 20. A theme with three bands fills
            // 1-6, 6-8 and 8-20; one with two fills 1-8 and 8-20.
            for (int i = 0; i < set.count; ++i) {
                const Band& b = set.bands[i];
                step([&] {
                    DrawGradient(dc, a.left + 1, ys[static_cast<int>(b.y1)], a.right + 1, ys[static_cast<int>(b.y2)],
                                 b.c1, b.c2);
                });
            }
        }
        const int sw = scale_width(), sh = scale_height();
        // Drawn after the bands because it lies on their first column: sw - 17 equals the arrow's
        // left + 1.
        step([&] { DrawLine(dc, sw - 17, 0, sw - 17, sh, enabled ? border_color_ : disabled_separator); });
    }
    step([&] {
        // Disabled wins over focused.
        const std::uint32_t frame = !enabled ? disabled_frame : Focused ? border_color_over_ : border_color_;
        DrawRectangle(dc, 0, 0, scale_width() - 1, scale_height() - 1, frame);
    });
    step([&] { DrawArrow(dc); });
}

void USComboBox::DrawGradient(win::HDC dc, int x1, int y1, int x2, int y2, std::uint32_t colour1,
                              std::uint32_t colour2) {
    // Without gradients the caller's colours are dropped, so the bands turn flat in GradientColor1
    // as well.
    if (!use_gradient_) colour1 = colour2 = gradient1_;
    const win::COLORREF c1 = rgb(colour1), c2 = rgb(colour2);
    auto vertex = [](int x, int y, win::COLORREF c) {
        win::TRIVERTEX v{};
        v.x = x;
        v.y = y;
        // GDI wants 16 bits per channel, so 0xFE becomes 0xFE00.
        v.Red = static_cast<win::COLOR16>((c & 0xFF) * 256);
        v.Green = static_cast<win::COLOR16>(((c >> 8) & 0xFF) * 256);
        v.Blue = static_cast<win::COLOR16>(((c >> 16) & 0xFF) * 256);
        return v;
    };
    win::TRIVERTEX v[2] = {vertex(x1, y1, c1), vertex(x2, y2, c2)};
    win::GRADIENT_RECT g{0, 1};
    const bool vertical = !use_gradient_ || gradient_mode_ == ENUM_POSITION::Vertical;
    win::GradientFill(dc, v, 2, &g, 1, vertical ? win::GRADIENT_FILL_RECT_V : win::GRADIENT_FILL_RECT_H);
}

void USComboBox::DrawArrow(win::HDC dc) {
    if (!USImageList1) return;
    const win::RECT a = ArrowRect;
    vb::Ref<cImageList> key = USImageList1->ImageLists()->Item(vb::Variant(std::string("Key")));
    if (!key) return;
    // Image 1 is the enabled glyph, 2 the disabled one. At 200 x 21 it lands at x 188 and y 8: 13
    // / 2.0 rounds to 6, plus the top of 2.
    key->Images()->Render(vb::Variant(Enabled() ? 1 : 2), dc, a.right - 10, half((a.bottom - 6) / 2.0) + a.top);
}

void USComboBox::SetComboRegion(int a, int b) {
    const int sw = scale_width(), sh = scale_height();
    win::HRGN round = win::CreateRoundRectRgn(0, 0, sw + 1, sh + 1, a, b);
    win::HRGN square = win::CreateRectRgn(a, b, half(sw / 2.0), sh + 1);
    // The union is written back into round, so square can go at once; round then passes to the
    // window, or is deleted if refused.
    win::CombineRgn(round, round, square, win::RGN_OR);
    win::DeleteObject(square);
    if (!win::SetWindowRgn(hWnd(), round, win::TRUE)) win::DeleteObject(round);
}

void USComboBox::DrawLine(win::HDC dc, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, rgb(colour));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out its end point, so a line to sh stops on row sh - 1.
    win::LineTo(dc, x2, y2);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

// Width and height are distances to the far edges, which are drawn too: 199 covers 200 columns.
// The pen is deselected before it is deleted.
void USComboBox::DrawRectangle(win::HDC dc, int x, int y, int width, int height, std::uint32_t colour) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, rgb(colour));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x, y, nullptr);
    win::LineTo(dc, x + width, y);
    win::LineTo(dc, x + width, y + height);
    win::LineTo(dc, x, y + height);
    win::LineTo(dc, x, y);
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

}  // namespace pelisk
