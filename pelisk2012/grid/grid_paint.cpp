// USFlexGrid: the one paint pass (caption band, headers, row numbers, row bands, cells,
// totals line, grid lines, focus rectangle) and its drawing primitives.
#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/convert.h"
#include "platform/com/dispatch.h"
#include "platform/gdi/text.h"
#include "platform/gdi/user_drawing.h"

namespace pelisk {

using namespace grid;

namespace {

// Rounds with the current floating-point mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. The centring sums below inherit this.
std::int32_t nearest(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }
// The mask drops the high byte, so a colour of -1 ends up as 0xFFFFFF.
win::COLORREF rgb(std::int32_t c) { return static_cast<win::COLORREF>(c) & 0xFFFFFF; }

// LineTo leaves out its end pixel, so a 1-pixel line from x to x + 9 colours nine pixels. Callers
// count on this for exact lengths.
void DrawLine(win::HDC dc, int x1, int y1, int x2, int y2, std::int32_t color, int width) {
    win::HPEN pen = win::CreatePen(static_cast<int>(win::PS_SOLID), width, rgb(color));
    win::HGDIOBJ old = win::SelectObject(dc, pen);
    win::MoveToEx(dc, x1, y1, nullptr);
    win::LineTo(dc, x2, y2);
    // The old pen goes back first, because GDI does not delete a pen that is still selected into a
    // DC.
    win::SelectObject(dc, old);
    win::DeleteObject(pen);
}

void FillOrFrameRect(win::HDC dc, const win::RECT& r, std::int32_t color, bool fill) {
    win::HBRUSH b = win::CreateSolidBrush(rgb(color));
    // FillRect leaves out the right and bottom edges of the rectangle, so callers that want the
    // last row covered pass bottom + 1. FrameRect draws a 1-pixel frame just inside the same
    // bounds.
    if (fill) win::FillRect(dc, &r, b);
    else win::FrameRect(dc, &r, b);
    win::DeleteObject(b);
}

// An outline with square corners and no fill, `width` pixels wide, centred on the edges as
// the control's box drawing does.
void OutlineBox(win::HDC dc, int x1, int y1, int x2, int y2, std::int32_t color, int width) {
    win::HPEN pen = win::CreatePen(static_cast<int>(win::PS_SOLID), width, rgb(color));
    win::HGDIOBJ old_pen = win::SelectObject(dc, pen);
    // The null brush leaves the inside of the box as it was, so a progress bar drawn before its
    // frame stays visible. It is a stock object and needs no delete.
    win::HGDIOBJ old_brush = win::SelectObject(dc, win::GetStockObject(win::NULL_BRUSH));
    // Rectangle excludes its right and bottom coordinates; the + 1 puts the lines on x2 and y2
    // themselves.
    win::Rectangle(dc, x1, y1, x2 + 1, y2 + 1);
    win::SelectObject(dc, old_brush);
    win::SelectObject(dc, old_pen);
    win::DeleteObject(pen);
}

// A linear two-colour gradient through GradientFill: channel x 256 per vertex.
void FillGradient(win::HDC dc, const win::RECT& r, std::int32_t c1, std::int32_t c2, bool vertical) {
    win::TRIVERTEX v[2];
    v[0].x = r.left, v[0].y = r.top;
    v[1].x = r.right, v[1].y = r.bottom;
    // The lowest byte of a colour is red, the next green, the third blue. For 0xFBEFCC, red is
    // 0xCC = 204 and becomes 204 * 256 = 52224; the largest channel, 255, gives 65280 and still
    // fits 16 bits.
    auto put = [](win::TRIVERTEX& t, std::int32_t c) {
        t.Red = static_cast<win::COLOR16>((c & 0xFF) * 256);
        t.Green = static_cast<win::COLOR16>(((c >> 8) & 0xFF) * 256);
        t.Blue = static_cast<win::COLOR16>(((c >> 16) & 0xFF) * 256);
        t.Alpha = 0;
    };
    put(v[0], c1);
    put(v[1], c2);
    // Names the two corner vertices by index: v[0] is the upper left and v[1] the lower right.
    // Like FillRect, the fill stops one pixel short of right and bottom.
    win::GRADIENT_RECT g{0, 1};
    win::GradientFill(dc, v, 2, &g, 1, vertical ? win::GRADIENT_FILL_RECT_V : win::GRADIENT_FILL_RECT_H);
}

std::int32_t AdjustOleColor(std::uint32_t ole, std::int32_t delta) {
    std::int32_t c = TranslateGridColor(ole);
    // TranslateGridColor can answer -1, which is no usable colour to shift, so white stands in
    // before the adjustment.
    if (c == -1) c = 0xFFFFFF;
    return AdjustColor(c, delta);
}

// 14 pixels high around the middle, for the classic check box.
void squeeze_to_14(win::RECT& r) {
    // Half of the height above 14, as a negative number. A row from 100 to 120 gives (114 - 120) /
    // 2 = -3, so the box becomes 103 to 117. Integer division drops the odd pixel: 21 high becomes
    // 15, and heights up to 15 stay unchanged.
    const int d = ((r.top + 14) - r.bottom) / 2;
    if (d < 0) {
        r.top += -d;
        r.bottom -= -d;
    }
}

// Tries the visual style first and falls back to the classic frame control when there is no theme
// or the themed drawing fails. `r` is a copy, so the squeeze for the classic box does not reach
// the caller's rectangle.
void draw_check_box(win::HDC dc, win::HWND hwnd, win::RECT r, bool checked) {
    bool themed = false;
    if (IsWindowsNT()) {
        win::HTHEME t = win::OpenThemeData(hwnd, "Button");
        if (t) {
            // DrawThemeBackground returns an HRESULT, where 0 is success; any other result leaves
            // `themed` false and the classic box is drawn. The theme handle is closed either way.
            themed = win::DrawThemeBackground(t, dc, 3, checked ? 5 : 0, &r, &r) == 0;
            win::CloseThemeData(t);
        }
    }
    if (themed) return;
    squeeze_to_14(r);
    win::DrawFrameControl(dc, &r, win::DFC_BUTTON, checked ? 0x4400u : 0x4000u);
}

}  // namespace

// ---- border, caption, headers ------------------------------------------------------------------

void USFlexGrid::PaintBorder() {
    win::HDC dc = hDC();
    if (!dc) return;
    win::RECT r{0, 0, static_cast<int>(scale_width()), static_cast<int>(scale_height())};
    // With any border style but 1 the frame is still drawn, in the back colour, so the edge pixels
    // are covered whatever was painted there. Headers and rows run over the edges, which is why
    // the callers draw the border again after them.
    FillOrFrameRect(dc, r, TranslateGridColor(border_style_ == 1 ? border_color_ : back_color_), false);
}

// `rect` is an in/out argument: with themes 0 to 2 its top moves down by one, and for states 2 and
// 3 its left moves right by two. Callers that need the original bounds afterwards must set them
// again, as PaintCaption does with the top.
void USFlexGrid::PaintHeaderBackground(win::HDC dc, win::RECT& rect, std::int32_t state, bool captionColors) {
    // Recorded before the range check, so even a state that draws nothing is remembered.
    // PaintHeaders reads it right after this call to choose the heading's text colour.
    last_header_state_ = state;
    const std::int32_t g1 = static_cast<std::int32_t>(captionColors ? caption_gradient_color1_ : header_gradient_color1_);
    const std::int32_t g2 = static_cast<std::int32_t>(captionColors ? caption_gradient_color2_ : header_gradient_color2_);
    if (state < 1 || state > 3) return;
    if (theme_ >= 0 && theme_ <= 2) {
        rect.top += 1;
        if (state == 1) {
            FillGradient(dc, rect, g1, g2, true);
            DrawLine(dc, rect.left, rect.bottom - 1, rect.right, rect.bottom - 1, 0xFFFFFF, 1);
            // The gradient stops before rect.bottom, so this line fills the row the gradient left
            // free and separates the header from the first row.
            DrawLine(dc, rect.left, rect.bottom, rect.right, rect.bottom, static_cast<std::int32_t>(grid_color_), 1);
            DrawLine(dc, rect.left + 1, rect.top + 3, rect.left + 1, rect.bottom - 3, 0xFFFFFF, 1);
        } else {
            rect.left += 2;
            FillOrFrameRect(dc, rect, state == 2 ? 0xF3F8FA : 0xD8E9EC, true);
            DrawLine(dc, rect.left + 2, rect.bottom - 1, rect.right - 2, rect.bottom - 1, 0x19B1F9, 1);
            DrawLine(dc, rect.left + 1, rect.bottom - 2, rect.right - 1, rect.bottom - 2, 0x47C2FC, 1);
            // Three lines stacked upwards from the bottom, each one pixel wider at both ends than
            // the one below it, so the coloured edge looks rounded at its corners.
            DrawLine(dc, rect.left, rect.bottom - 3, rect.right, rect.bottom - 3, 0xA9F8, 1);
        }
        return;
    }
    // A working copy for the gradient pieces. In this branch the caller's rectangle keeps its
    // values, and the frame at the end can still use the full bounds.
    win::RECT r = rect;
    r.left = rect.left + 2;
    const std::int32_t h = nearest(rect.bottom * 0.28), half = nearest(rect.bottom / 2.0);
    if (state == 1) {
        r.bottom = half;
        FillGradient(dc, r, g1, AdjustColor(g2, 4), true);
        // The lower half starts one pixel inside the upper one, so rounding leaves no gap between
        // them. It also runs one pixel past the bottom, and the line drawn last covers that extra
        // row.
        r.top = half - 1;
        r.bottom = rect.bottom + 1;
        FillGradient(dc, r, AdjustColor(g2, -4), g2, true);
        DrawLine(dc, rect.left + 1, rect.top + 3, rect.left + 1, rect.bottom - 3, g2, 1);
        DrawLine(dc, rect.left, rect.bottom, rect.right, rect.bottom, 0xDBC9BA, 1);
    } else if (state == 2) {
        r.right = rect.right - 1;
        r.bottom = rect.bottom - h;
        FillGradient(dc, r, AdjustColor(0xFBEFCC, 15), AdjustColor(0xFBEFCC, 5), true);
        // The second gradient overlaps the first and wins where they meet. For a rectangle from 0
        // to 20, h is 6: the first fills 0 to 14, then the second fills 6 to 20. Swapping the two
        // calls would change the look.
        r.top = rect.top + h;
        r.bottom = rect.bottom;
        FillGradient(dc, r, 0xFBEFCC, AdjustColor(0xE6C97C, 30), true);
        FillOrFrameRect(dc, rect, 0xE6C97C, false);
    } else {
        r.right = rect.right - 1;
        r.bottom = rect.bottom - h;
        FillGradient(dc, r, 0xFBEFCC, AdjustColor(0xFBEFCC, -10), true);
        r.top = rect.top + h;
        r.bottom = rect.bottom - 5;
        FillGradient(dc, r, 0xFBEFCC, AdjustColor(0xE6C97C, 10), true);
        // The last five rows get a gradient of their own that ends in the frame colour, so the
        // body above must stop at rect.bottom - 5.
        r.top = rect.bottom - 5;
        r.bottom = rect.bottom;
        FillGradient(dc, r, AdjustColor(0xE6C97C, 10), 0xE6C97C, true);
        FillOrFrameRect(dc, rect, 0xE6C97C, false);
    }
}

void USFlexGrid::PaintCaption() {
    // Without a caption nothing is drawn, not even the band's background.
    if (caption_.empty()) return;
    win::HDC dc = hDC();
    if (!dc) return;
    win::HGDIOBJ old = win::SelectObject(dc, header_font());
    win::SetTextColor(dc, rgb(TranslateGridColor(fore_color_header_)));
    win::SetBkMode(dc, win::TRANSPARENT);
    win::RECT r{0, 0, nearest(scale_width()), caption_band_height_};
    PaintHeaderBackground(dc, r, 1, true);
    const std::int32_t th = measure_height(caption_, header_font());
    // Centres the text by its measured height: a band of 24 with text 14 high gives (24 - 14) / 2
    // + 1 = 6. It must follow PaintHeaderBackground, which may have moved r.top.
    r.top = (caption_band_height_ - th) / 2 + 1;
    r.left += 10;
    r.right -= 10;
    DrawTextAuto(dc, caption_, -1, r,
                 static_cast<win::UINT>(caption_alignment_ | text_draw_flags_ | 0x800 | (caption_word_wrap_ ? 0x10 : 0)));
    win::SelectObject(dc, old);
}

// Draws a triangle as a stack of shrinking horizontal lines, the widest first. Direction 2 starts
// at the bottom row and goes up, so the tip points up; any other non-zero direction starts at the
// top and points down.
void USFlexGrid::DrawSortArrow(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t direction) {
    if (direction == 0) return;
    win::HDC dc = hDC();
    const std::int32_t color = TranslateGridColor(0x80000015u);
    const std::int32_t y0 = direction == 2 ? y + h - 1 : y;
    for (std::int32_t i = 0; i < h; ++i) {
        const std::int32_t row = direction == 2 ? y0 - i : y0 + i;
        // Each line is inset by one more pixel on both sides: with w = 9 and h = 5 the widths are
        // 9, 7, 5, 3 and 1. A height above half the width would make the lengths run negative.
        DrawLine(dc, x + i, row, x + i + (w - 2 * i), row, color, 1);
    }
}

// `p` is a display position, turned into a column through column_order_. A negative `p` is
// accepted just for the row-number cell, which gets a background and no text.
void USFlexGrid::PaintHeaders(std::int32_t p, std::int32_t state, bool forceSingleLine, bool rowNumberCell) {
    if (!show_column_headers_ || (p <= -1 && !rowNumberCell)) return;
    win::HDC dc = hDC();
    if (!dc) return;
    win::HGDIOBJ old = win::SelectObject(dc, header_font());
    win::SetBkMode(dc, win::TRANSPARENT);
    if (p >= 0 && (p == drag_header_ || p == swap_header_)) state = 3;
    // Comes after the drag and swap test on purpose: when sorting, dragging and swapping are all
    // off, the header does not react to the mouse and the normal state wins.
    if (!allow_column_sort_ && !allow_column_drag_ && !allow_column_swap_) state = 1;
    win::RECT cell;
    if (rowNumberCell) {
        cell = win::RECT{-1, caption_band_height_, nearest(row_number_width_), rows_top_};
        PaintHeaderBackground(dc, cell, 1, false);
        // This early return needs its own restore, since the one at the end of the method is not
        // reached.
        win::SelectObject(dc, old);
        return;
    }
    const std::int32_t ci = column_order_.at(static_cast<std::size_t>(p));
    const GridColumn& c = columns_.at(static_cast<std::size_t>(ci));
    // c.Left counts from the right edge of the row-number column, so row_number_width_ is added
    // throughout. The cell begins one pixel early to overlap its left neighbour's edge.
    cell = win::RECT{nearest(row_number_width_ + c.Left - 1), caption_band_height_,
                     nearest(row_number_width_ + c.Left + c.PixelWidth), rows_top_};
    PaintHeaderBackground(dc, cell, state, false);
    bool arrow = false;
    if (c.PixelWidth >= 9) {
        // The arrow stands 12 pixels in from the column's right edge. If that edge is at 100, the
        // 9-pixel arrow of the first sort column covers 88 to 96, and the heading below is cut at
        // 87 so the two do not touch. The second sort column gets a smaller arrow, 6 by 3.
        const std::int32_t x = nearest(row_number_width_ + c.Left + c.PixelWidth - 12);
        if (ci == sort_column1_) {
            DrawSortArrow(x, caption_band_height_ + 6, 9, 5, c.SortType);
            arrow = true;
        } else if (ci == sort_column2_) {
            DrawSortArrow(x, caption_band_height_ + 6, 6, 3, c.SortType);
            arrow = true;
        }
    }
    win::RECT t{nearest(row_number_width_ + c.Left + 5), caption_band_height_,
                nearest(row_number_width_ + c.Left + c.PixelWidth - (arrow ? 13 : 6)), rows_top_};
    // The heading shifts one pixel up in state 2 and one down in state 3, which gives the lifted
    // and the pressed look.
    if (state == 2) t.top -= 1;
    if (state == 3) t.top += 1;
    // Uses the state PaintHeaderBackground has just stored, so this line cannot move above that
    // call.
    win::SetTextColor(dc, rgb(TranslateGridColor(last_header_state_ == 1 ? fore_color_header_ : fore_color_header_over_)));
    if (column_header_lines_ > 1 && !forceSingleLine && (c.DefaultCellFlags & grid::CellWordWrap)) {
        // The heading is first broken into lines, then measured into `m`, then moved down by half
        // of the height left over. A band of 40 with text 28 high moves it by 6.
        std::string text = wrap_heading(c.Heading, t.right - t.left, column_header_lines_);
        win::RECT m{0, 0, t.right - t.left, 0};
        DrawTextAuto(dc, text, -1, m, 0x400 | 0x800 | 0x10);
        t.top += nearest(((rows_top_ - caption_band_height_) - (m.bottom - m.top)) / 2.0);
        DrawTextAuto(dc, text, -1, t, static_cast<win::UINT>(c.Alignment | text_draw_flags_ | 0x40810));
    } else {
        DrawTextAuto(dc, c.Heading, -1, t, static_cast<win::UINT>(c.Alignment | text_draw_flags_ | 0x820));
    }
    win::SelectObject(dc, old);
}

// Places the headers from left to right, storing each drawn column's Left on the way, and returns
// the right edge of the last one, row-number column included. paint_pass keeps that as
// header_right_, where row bands and lines end. With no columns it returns 0 and just draws the
// border.
std::int32_t USFlexGrid::LayoutHeaders(bool forceSingleLine) {
    std::int32_t width = 0;
    if (Cols() > 0) {
        // With no rows there is nothing below to repaint the area, so the background and caption
        // are redone here. A held mouse skips this; RepaintHeaders makes use of that.
        if (!mouse_captured_ && last_row_ == -1) {
            if (win::HDC dc = hDC()) {
                win::RECT all{0, 0, nearest(scale_width()), nearest(scale_height())};
                FillOrFrameRect(dc, all, TranslateGridColor(back_color_background_), true);
            }
            PaintCaption();
        }
        // Every header is about to be drawn in its normal state, so no header counts as hot any
        // more.
        hot_header_ = -1;
        if (show_row_numbers_) PaintHeaders(-1, 1, false, true);
        std::int32_t first = 0;
        // When the first column in display order is hidden, the scroll position is one short of
        // the column to start with. start_columns makes the same correction for the cells.
        if (hbar_shown_ && !columns_[static_cast<std::size_t>(column_order_[0])].Visible) first = ScrollBarPos(0) + 1;
        std::int32_t x = 0;
        for (std::int32_t p = first; p < Cols(); ++p) {
            const std::int32_t s = ScrollBarPos(0);
            // Skips the columns scrolled away but keeps the frozen ones. With freeze_at_col_ 1 and
            // position 4, columns 0 and 1 are drawn, 2 and 3 skipped, and drawing goes on at 4.
            if (p < s && p > freeze_at_col_) continue;
            GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(p)])];
            if (!c.Visible) continue;
            // Skipped and hidden columns keep the Left of an earlier layout, so that value means
            // something just for columns drawn in the latest one.
            c.Left = x;
            PaintHeaders(p, 1, forceSingleLine, false);
            x += c.PixelWidth;
        }
        width = nearest(row_number_width_ + x);
    }
    PaintBorder();
    return width;
}

void USFlexGrid::RepaintHeaders(bool singleLine) {
    if (Cols() <= 0) return;
    const bool captured = mouse_captured_;
    // Pretends the mouse is captured while a button is down, so that LayoutHeaders does not wipe
    // the background of a grid without rows. The real value is put back afterwards.
    mouse_captured_ = captured || button_down_;
    LayoutHeaders(singleLine);
    mouse_captured_ = captured;
}

// Returns true when the visual style drew the button, false when the header background stood in
// for it. The caller's rectangle is one pixel wider and higher afterwards, so pass a copy if the
// bounds are still needed.
bool USFlexGrid::DrawButton(win::RECT& rect, std::int32_t state) {
    rect.right += 1;
    rect.bottom += 1;
    win::HDC dc = hDC();
    if (IsWindowsNT()) {
        if (win::HTHEME t = win::OpenThemeData(hWnd(), "Button")) {
            const bool ok = win::DrawThemeBackground(t, dc, 1, state, &rect, &rect) == 0;
            win::CloseThemeData(t);
            if (ok) return true;
        }
    }
    PaintHeaderBackground(dc, rect, state, false);
    return false;
}

// ---- the pass ----------------------------------------------------------------------------------

void USFlexGrid::PaintGrid(bool PaintNow, bool HideFocus) {
    if (paint_blocked_) return;
    // Pulls the current row back when rows were removed. With no rows last_row_ is -1, and so is
    // row_ then, which paint_focus_rect takes as no current row.
    if (row_ > last_row_) row_ = last_row_;
    // Handlers run by the message pump or by RequestRowData may drop the last outside reference;
    // this one keeps the object alive until the method returns, so terminated_ can still be read.
    com::Ref<USFlexGrid> keep(this);
    painting_ = true;
    // A call without PaintNow draws nothing and leaves the repaint marked as pending.
    repaint_pending_ = !PaintNow;
    // paint_pass just reports that more rows are wanted. The event is raised after painting_ is
    // cleared, so a handler that adds rows does not run in the middle of the row loop.
    bool request = false;
    if (PaintNow && hWnd()) {
        ++paint_passes_;
        try {
            paint_pass(HideFocus, request);
        } catch (...) {
            // A failure inside the pass ends the drawing where it is.
        }
    }
    // The window DC is given back after each pass: one held on would make every frame
    // recompose the whole window, also the many passes that draw nothing.
    release_hdc();
    // Messages run after a pass that drew; a let while painting is off (a fill with Redraw
    // off sets several formats per row) only marks the repaint, and running the whole
    // program's messages for each of those made large fills take minutes.
    if (PaintNow) step([&] { win::DoEvents(); });
    // A handler run by the pump may have ended the control: nothing of it is touched then.
    if (terminated_) return;
    // Also lifts a block that was set while the pass or the message pump was running.
    paint_blocked_ = false;
    painting_ = false;
    if (request) RequestRowData.raise(row_last_visible_);
    // The notches held while drawing, in their order; each one's pass may hold more.
    if (wheel_draining_) return;
    // Handling a notch can lead back into PaintGrid. That inner call returns at the test above, so
    // the notches are worked off by this one loop and not by nested ones.
    wheel_draining_ = true;
    while (!held_wheel_.empty() && !terminated_ && !painting_) {
        const win::WPARAM notch = held_wheel_.front();
        // Removed before it is handled, so a nested call that adds notches finds the queue without
        // this one, and the order is kept.
        held_wheel_.erase(held_wheel_.begin());
        step([&] { handle_scroll(win::WM_MOUSEWHEEL, notch); });
    }
    wheel_draining_ = false;
}

// What the steps of one pass share: the window DC (drawing a picture may hand out another),
// the client size, the line colours, the row-number column's width, the top of the next row,
// and the font and text the last cell left.
struct USFlexGrid::PaintPass {
    win::HDC dc;
    float sw = 0, sh = 0;
    std::int32_t grid_rgb = 0;
    std::int32_t header_mid = 0;
    std::int32_t header_line = 0;
    std::int32_t rnw = 0;
    // Starts at rows_top_ and grows by the height of each painted row, so after paint_rows it is
    // the bottom of the last row drawn. The totals and the grid lines start from there.
    std::int32_t y = 0;
    win::HFONT last_font{};
    std::string last_text;
};

// The order matters: the first row is settled before the row numbers are measured, and their width
// before the headers are laid out, since headers and cells are both offset by it. Totals, grid
// lines, focus rectangle and border then go on top of the rows.
void USFlexGrid::paint_pass(bool HideFocus, bool& request) {
    PaintPass p;
    p.dc = hDC();
    if (!p.dc) return;
    p.sw = scale_width();
    p.sh = scale_height();
    start_columns();
    prepare_pass(p);
    // 5. No rows.
    if (last_row_ == -1) {
        PaintCaption();
        header_right_ = LayoutHeaders(false);
        // With no rows the event is raised at once, with -1, and `request` stays false, so
        // PaintGrid does not raise it a second time.
        RequestRowData.raise(-1);
        return;
    }
    const std::int32_t last = start_rows();
    measure_row_numbers(last);
    // 9. Header.
    PaintCaption();
    header_right_ = LayoutHeaders(false);
    const std::int32_t i = paint_rows(p);
    // 12. After the rows.
    row_last_visible_ = std::min(i, last_row_);
    // More rows are asked for when the last row was reached or when space is left below the rows.
    // If the loop ran to its end, i is last_row_ + 1, hence the std::min above.
    request = (i >= last_row_) || (p.sh > p.y);
    // i passes last_row_ just when the loop was not stopped by a full client area. A last row that
    // runs over the bottom edge therefore leaves the totals line out.
    const bool totals_drawn = total_line_show_ && i > last_row_;
    if (totals_drawn) paint_totals(p);
    paint_grid_lines(p, totals_drawn);
    if (!HideFocus) paint_focus_rect(p.dc);
    PaintBorder();
}

// 3. Column start: the first scrolled column, never one of the frozen ones.
void USFlexGrid::start_columns() {
    first_column_ = ScrollBarPos(0);
    if (Cols() > 0 && hbar_shown_ && !columns_[static_cast<std::size_t>(column_order_[0])].Visible) ++first_column_;
    // freeze_at_col_ is the display index of the last frozen column. With 2 frozen up to index 2
    // and the bar at 0, the first scrolled column becomes 3, and the bar is moved to match so
    // later reads agree.
    if (first_column_ < freeze_at_col_) {
        first_column_ = freeze_at_col_ + 1;
        SetScrollBarPos(0, first_column_);
    }
}

// 4. Preparation: the colours of the pass, the background and the border.
void USFlexGrid::prepare_pass(PaintPass& p) {
    p.grid_rgb = TranslateGridColor(grid_color_);
    p.y = rows_top_;
    // The blended header colour fills the row-number cells, and header_line, derived from it,
    // draws the lines between them.
    p.header_mid = BlendColors(static_cast<std::int32_t>(header_gradient_color1_),
                               static_cast<std::int32_t>(header_gradient_color2_), 128);
    p.header_line = AdjustColor(p.header_mid, -40);
    {
        win::RECT all{0, 0, static_cast<int>(p.sw), static_cast<int>(p.sh)};
        FillOrFrameRect(p.dc, all, TranslateGridColor(back_color_background_), true);
    }
    // The fill above covered the whole client area, edges included, so the frame has to follow it.
    PaintBorder();
    win::SetBkMode(p.dc, win::TRANSPARENT);
}

// 6. Row start and 7. keyboard follow for tall rows: the first row shown, scrolled on when
// the row the Down key reached lies below the rows that fit; the last row the pass reaches.
std::int32_t USFlexGrid::start_rows() {
    const std::int32_t n = VisibleRowCount();
    row_first_visible_ = ScrollBarPos(1);
    if (row_first_visible_ < 0) row_first_visible_ = 0;
    // An estimate in rows of default height; paint_rows stops by real pixels, so tall rows can end
    // the pass sooner.
    std::int32_t L = std::min(row_first_visible_ + n, last_row_);
    if ((allow_word_wrap_ || allow_row_resizing_) && row_ > 0 && last_key_code_ == 40) {
        // The pixels left for rows: VisibleHeight is in twips and is converted, then the part
        // above the first row is taken off.
        const std::int32_t A = nearest(VisibleHeight() / static_cast<double>(vb::twips_per_pixel) - rows_top_);
        std::int32_t k = row_first_visible_;
        std::int32_t h = total_line_show_ ? default_row_height_ : 0;
        for (std::int32_t i = row_first_visible_; i <= L; ++i) {
            const GridRow& r = row_at(i);
            if (r.Visible) {
                // Counts a tall row as several default ones. With a default of 20, a row of 60
                // counts 3, one of 30 counts nearest(1.5) = 2 and one of 25 counts 1. A default
                // height of 0 is replaced by 1 to avoid dividing by zero.
                k += nearest(r.Height / static_cast<double>(default_row_height_ == 0 ? 1 : default_row_height_));
                h += r.Height;
            }
            // Leaves after the current row has been added, so its own height is part of the sum.
            if (i == row_) break;
        }
        if (k > L && h > A) {
            // Example: first row 0, n = 10, L = 10, default height 20, rows of 60 and row_ = 4.
            // Five rows give k = 15 and h = 300; if A is 200, the start becomes min(0 + 5, 4) = 4.
            // The limit row_ keeps the current row from scrolling off the top.
            row_first_visible_ = std::min(row_first_visible_ + (k - L), row_);
            SetScrollBarPos(1, row_first_visible_);
            L = row_first_visible_ + n;
        }
    }
    // L may just have been raised past the end of the rows, so it is limited once more.
    return std::min(L, last_row_);
}

// 8. Row-number column: as wide as the largest number it shows.
void USFlexGrid::measure_row_numbers(std::int32_t last) {
    if (show_row_numbers_) {
        // With show_row_numbers_vary_ the width follows the largest number this pass may reach and
        // can change while scrolling; otherwise it follows the total row count and stays put. Five
        // pixels of margin are added, and 19 is the least width: a number 7 wide gives 12 and is
        // raised to 19.
        const std::int32_t N = show_row_numbers_vary_ ? last + 1 : last_row_ + 1;
        row_number_width_ = static_cast<float>(std::max(measure_width(std::to_string(N), base_font()) + 5, 19));
    } else {
        row_number_width_ = 0;
    }
}

// 10. Parity start and 11. the rows, each with its number, band, cells and line, until the
// client area is full. Returns the display index the rows stopped at.
std::int32_t USFlexGrid::paint_rows(PaintPass& p) {
    // Takes the parity from the index of the first visible row, so a row keeps its band colour
    // while the grid scrolls. The loop flips it before use: row 0 starts with false, becomes true
    // and gets the normal colour, and row 1 gets the even-row colour if enabled.
    bool parity = false;
    for (std::int32_t r = row_first_visible_; r <= last_row_; ++r) {
        if (row_at(r).Visible) {
            parity = (r % 2) != 0;
            break;
        }
    }
    p.last_font = base_font();
    win::SelectObject(p.dc, p.last_font);
    p.rnw = nearest(row_number_width_);
    std::int32_t i = row_first_visible_;
    struct ClipOff {
        win::HDC dc;
        // A null region removes the clipping. Done in a destructor, it also happens when a cell
        // throws and the exception leaves for PaintGrid.
        ~ClipOff() { win::SelectClipRgn(dc, win::HRGN{}); }
    } clip_off{p.dc};
    for (; i <= last_row_; ++i) {
        const GridRow& row = row_at(i);
        // A group header is drawn even when its Visible is false. Skipped rows do not flip the
        // parity, so the bands alternate among the rows actually shown.
        if (!row.GroupHeader && !row.Visible) continue;
        parity = !parity;
        if (show_row_numbers_) paint_row_number(p, i, row);
        const bool selected_look = paint_row_band(p, row, parity);
        std::int32_t x = p.rnw;
        for (std::int32_t c = 0; c < Cols(); ++c) {
            // Set before each cell as the default for selected rows. paint_cell replaces it with
            // the cell's own colour when the row is not selected or the text colour is to be kept.
            win::SetTextColor(p.dc, rgb(TranslateGridColor(fore_color_selected_)));
            const std::int32_t ci = column_order_[static_cast<std::size_t>(c)];
            const GridColumn& col = columns_[static_cast<std::size_t>(ci)];
            // The same test as in LayoutHeaders, paint_totals and paint_grid_lines; they have to
            // agree, or cells, totals and column lines drift away from each other.
            if (!((c > freeze_at_col_ && c < first_column_) || !col.Visible)) {
                paint_cell(p, i, c, row, x, selected_look);
                x += col.PixelWidth;
            }
            if (p.sw < x) break;
        }
        // The lines run across the whole row, so the last cell's clip must go first. The row's
        // line lies on its top pixel and is drawn after the cells, which would otherwise cover it.
        win::SelectClipRgn(p.dc, win::HRGN{});
        if (grid_lines_ == 1 || grid_lines_ == 3) DrawLine(p.dc, p.rnw, p.y, header_right_, p.y, p.grid_rgb, grid_line_width_);
        if (show_row_numbers_) DrawLine(p.dc, 0, p.y, p.rnw, p.y, p.header_line, grid_line_width_);
        p.y += row.Height;
        // Breaking here leaves i at the row that crossed the bottom edge, which paint_pass records
        // as the last visible one.
        if (p.sh < p.y) break;
    }
    return i;
}

void USFlexGrid::paint_row_number(PaintPass& p, std::int32_t i, const GridRow& row) {
    win::RECT nr{0, p.y, p.rnw, p.y + row.Height};
    FillOrFrameRect(p.dc, nr, p.header_mid, true);
    win::SetTextColor(p.dc, rgb(TranslateGridColor(fore_color_header_)));
    nr.left += 1;
    // In the font the column was measured in, not the last cell's (a bold one is wider).
    win::SelectObject(p.dc, base_font());
    DrawTextAuto(p.dc, std::to_string(i + 1), -1, nr, static_cast<win::UINT>(text_draw_flags_ | 0x825));
    // Gives the DC the font that last_font names, so the two stay in step for the cells that
    // follow.
    win::SelectObject(p.dc, p.last_font);
}

// The row's band: its colour by parity, or the selection's look. True when the row is drawn
// as selected.
bool USFlexGrid::paint_row_band(PaintPass& p, const GridRow& row, bool parity) {
    const win::HDC dc = p.dc;
    const std::int32_t y = p.y, rnw = p.rnw;
    // A selected row looks selected just when multi-select or the row highlight is on; otherwise
    // it is painted like any other row.
    const bool selected_look = row.has(grid::RowSelected) && (multi_select_ > 0 || focus_row_highlight_);
    const std::int32_t P = TranslateGridColor(back_color_even_rows_enabled_ && !parity ? back_color_even_rows_ : back_color_);
    if (!selected_look) {
        // The band starts below the row's top line and reaches one pixel into the next row, where
        // that row's own line or band goes over it.
        FillOrFrameRect(dc, win::RECT{rnw, y + 1, header_right_, y + row.Height + 1}, P, true);
        return false;
    }
    std::int32_t left;
    if (first_column_ == 0 && Cols() > 0) {
        // While the first column is not scrolled away, the strip for check box and image keeps the
        // plain row colour and the highlight starts after it. A first column narrower than
        // text_indent_ limits the strip to its own width.
        const std::int32_t w = std::min(columns_[static_cast<std::size_t>(column_order_[0])].PixelWidth, text_indent_);
        win::RECT lead{rnw, y + 1, nearest(row_number_width_ + w), y + row.Height + 1};
        FillOrFrameRect(dc, lead, P, true);
        left = lead.right - 1;
    } else {
        left = rnw - 1;
    }
    win::RECT band{left, y + 1, header_right_, y + row.Height + 1};
    if (row_check_boxes_) band.left -= 14;
    if (theme_ == 2) band.bottom -= 1;
    std::int32_t S;
    // The index is tested against no_format before the pool is read. The first cell's format
    // decides the blend for the whole row: a background of its own shows through the selection,
    // and the normal back colour gives way to the selection colour.
    if (alpha_blend_selection_ && !row.Cells.empty() && row.Cells[0].FormatIndex != no_format) {
        const CellFormat& f = pool_.at(row.Cells[0].FormatIndex);
        const std::uint32_t X = f.BackColor == back_color_ ? back_color_selected2_ : f.BackColor;
        S = BlendColors(TranslateGridColor(X), TranslateGridColor(back_color_), 150);
    } else {
        S = TranslateGridColor(back_color_selected2_);
    }
    // Style 0 is a solid band, 1 a top-to-bottom gradient and 2 a left-to-right one. Style 1 with
    // a theme other than 0 to 2, or an unlisted style, draws no band, yet the row still counts as
    // selected for its cells.
    switch (focus_row_highlight_style_) {
        case 0: FillOrFrameRect(dc, band, S, true); break;
        case 1:
            if (theme_ == 0 || theme_ == 1) FillGradient(dc, band, S, TranslateGridColor(back_color_), true);
            else if (theme_ == 2)
                FillGradient(dc, band, static_cast<std::int32_t>(back_color_selected1_),
                             static_cast<std::int32_t>(back_color_selected2_), true);
            break;
        case 2: FillGradient(dc, band, S, TranslateGridColor(back_color_), false); break;
        default: break;
    }
    return true;
}

// One cell of a shown column, clipped to it: its background and text colour, the first
// column's check box and row image, a check box, button or progress bar by the column's type,
// then its text.
void USFlexGrid::paint_cell(PaintPass& p, std::int32_t i, std::int32_t c, const GridRow& row, std::int32_t x,
                            bool selected_look) {
    const win::HDC dc = p.dc;
    const std::int32_t y = p.y;
    const std::int32_t ci = column_order_[static_cast<std::size_t>(c)];
    const GridColumn& col = columns_[static_cast<std::size_t>(ci)];
    // One region object is reused for every cell. SelectClipRgn works with a copy, so resetting
    // the region for the next cell does not disturb the clip until it is selected again.
    win::SetRectRgn(clip_region_, x, y, x + col.PixelWidth, y + row.Height);
    win::SelectClipRgn(dc, clip_region_);
    const GridCell& cell = row.Cells.at(static_cast<std::size_t>(ci));
    const CellFormat& fmt = pool_.at(cell.FormatIndex);
    win::RECT cr{x, y, x + col.PixelWidth, y + row.Height};
    // 1. Background and text colour.
    if (!selected_look) {
        if (fmt.BackColor != back_color_) FillOrFrameRect(dc, cr, TranslateGridColor(fmt.BackColor), true);
        win::SetTextColor(dc, rgb(TranslateGridColor(fmt.ForeColor)));
    } else if (focus_row_highlight_keep_text_fore_color_) {
        win::SetTextColor(dc, rgb(TranslateGridColor(fmt.ForeColor)));
    }
    win::RECT tr;
    if (c == 0) {
        if (!row.GroupHeader && row_check_boxes_) {
            win::RECT cb{nearest(row_number_width_ + 3), y, nearest(row_number_width_ + check_box_size_),
                         y + row.Height};
            draw_check_box(dc, hWnd(), cb, row.has(grid::RowChecked));
        }
        if (has_image_list_ && row.Image != 0) {
            // Centring puts half of the spare height above the image: a row of 24 with an image of
            // 16 gives 4.
            const std::int32_t off = center_row_image_ ? (row.Height - image_height_) / 2 : min_vertical_offset_;
            const std::int32_t ix = nearest(row_number_width_ + check_indent_);
            const std::int32_t style = selected_look && apply_selection_to_images_ ? 2 : 1;
            step([&] {
                vb::Variant li = com::call(*image_list_, "ListImages");
                // The absolute value lets a negative image number name the same list item as its
                // positive one.
                com::Object& item =
                    com::object_of(com::call(com::object_of(li), "Item", {vb::Variant(std::abs(row.Image))}));
                com::call(item, "Draw", {vb::Variant(static_cast<std::int32_t>(dc.id)), vb::Variant(ix),
                                         vb::Variant(y + off), vb::Variant(style)});
            });
        }
        // The first column's text starts after the indent kept for check box and image, whether or
        // not this row has them, so texts line up down the column.
        tr = win::RECT{nearest(row_number_width_ + text_indent_ + 3), y, x + col.PixelWidth - 3, y + row.Height};
    } else {
        const int a = cell.Alignment;
        // Alignments 1, 5 and 9 use the full cell width; the others keep 3 pixels free on both
        // sides.
        tr = (a == 1 || a == 5 || a == 9) ? cr : win::RECT{cr.left + 3, cr.top, cr.right - 3, cr.bottom};
    }
    bool draw_text = true;
    const bool group = row.GroupHeader;
    if (col.DataType == TypeBoolean) {
        draw_text = false;
        if (!group) {
            win::RECT cb{};
            // HitTest fills `cb` with the place of the check box, so drawing and hit testing share
            // one geometry. Group headers show neither box nor text in such a column.
            HitTest(i, c, y, cb, 1);
            draw_check_box(dc, hWnd(), cb, (cell.Flags & grid::CellChecked) != 0);
        }
    } else if (col.DataType == TypeButton && !group) {
        win::RECT br = cr;
        // Pressed means the mouse is held, went down on this row, and this is the current column.
        // `br` is a copy because DrawButton enlarges what it gets.
        const bool pressed = mouse_captured_ && mouse_down_row_ == i && col_ == c;
        DrawButton(br, pressed ? 3 : 1);
        win::SetTextColor(dc, rgb(TranslateGridColor(0x80000012u)));
    } else if (col.DataType == TypeProgressBar && !group && cell.Flags >= 0) {
        // The text is read as a percentage of the column width: a column of 101 pixels with the
        // text 50 gives (101 - 1) / 100 * 50 = 50. Values above 100 run past the column and are
        // cut by the cell's clip. Cells with negative Flags skip the bar and show their text
        // alone.
        const std::int32_t len = nearest((col.PixelWidth - 1) / 100.0 * ParseNumber(cell.Text));
        if (len > 0) {
            FillGradient(dc, win::RECT{x + 2, y + 1, x + len, y + row.Height - 1},
                         static_cast<std::int32_t>(progress_bar_color1_),
                         static_cast<std::int32_t>(progress_bar_color2_), true);
        }
        // The frame's bottom edge lies on the row's last pixel, inside the
        // cell's clip, so the frame is closed (one row lower it is clipped away).
        OutlineBox(dc, x + 2, y + 1, x + col.PixelWidth - 1, y + row.Height - 1,
                   TranslateGridColor(progress_bar_border_color_), 1);
        tr = win::RECT{cr.left + 3, cr.top + 3, cr.right - 3, cr.bottom - 3};
    }
    if (draw_text) paint_cell_text(p, i, c, row, tr, selected_look);
}

// Steps 5 to 9 of a cell: its font, its text (formatted by the column), the word wrap, the
// picture or image beside it, and the text in what is left of `tr`.
void USFlexGrid::paint_cell_text(PaintPass& p, std::int32_t i, std::int32_t c, const GridRow& row, win::RECT tr,
                                 bool selected_look) {
    const std::int32_t y = p.y;
    const std::int32_t ci = column_order_[static_cast<std::size_t>(c)];
    const GridColumn& col = columns_[static_cast<std::size_t>(ci)];
    const GridCell& cell = row.Cells.at(static_cast<std::size_t>(ci));
    const CellFormat& fmt = pool_.at(cell.FormatIndex);
    const bool group = row.GroupHeader;
    // 5. Font.
    const std::int16_t styles = (col.DataType == TypeProgressBar && !group) ? 0 : cell.Flags;
    // Remembered in the pass because paint_row_number swaps the font, and a new DC after a picture
    // needs it selected again.
    p.last_font = cell_font(fmt.FontName, styles);
    win::SelectObject(p.dc, p.last_font);
    // 6. Text.
    std::int32_t A = col.PixelWidth - 15;
    std::string s = cell.Text;
    // The format applies to the local copy just for display; the stored text stays as it is.
    if (!col.Format.empty())
        s = col.DataType == TypeDate ? ReformatDate(cell.Text, col.Format)
                                     : SafeFormat(vb::Variant(cell.Text), vb::Variant(col.Format), 1, 1);
    win::UINT F = static_cast<win::UINT>(cell.Alignment) | 0x20;
    const bool has_image = fmt.Image != 0 || (c == 0 && row.Image != 0);
    if (has_image) A -= image_width_;
    std::int32_t image = fmt.Image;
    // A carriage return in the text already makes it multi-line, so the wrapping trial below is
    // not needed for it.
    bool multi = s.find('\r') != std::string::npos;
    // 7. Word wrap.
    const bool wraps = allow_word_wrap_ && (cell.Flags & grid::CellWordWrap);
    if (wraps && min_row_height_ > 0 && !multi) {
        if (wrap_text_cell(s, A).find('\r') != std::string::npos) multi = true;
    }
    if (wraps) {
        win::RECT m{0, 0, A - (has_image ? image_width_ : 0), row.Height};
        DrawTextAuto(p.dc, s, -1, m, static_cast<win::UINT>(text_draw_flags_ | 0xC20));
        const std::int32_t W = m.right - m.left;
        // Switches to wrapped drawing when the line is too wide and the row is taller than
        // default, or when the text has several lines. A column of 100 without image has A = 85,
        // so a text 80 wide counts as too wide (86 > 85). In a row of default height it stays on
        // one line.
        if ((W + 6 > A && default_row_height_ < row.Height) || multi) {
            F = static_cast<win::UINT>(cell.Alignment) | 0x10;
            win::RECT m2{0, 0, A, row.Height};
            DrawTextAuto(p.dc, s, -1, m2, static_cast<win::UINT>(text_draw_flags_ | 0xC10));
            // A wrapping cell swaps its own image for expand_row_image_ when the wrapped text is
            // higher than one header line, and otherwise shows none.
            image = (m2.bottom - m2.top) > header_text_height_ ? expand_row_image_ : 0;
            tr.top += min_vertical_offset_;
        }
    }
    // 8. Picture or image.
    com::Ref<com::Picture> pic;
    if (row.Extras && static_cast<std::size_t>(ci) < row.Extras->Pictures.size())
        pic = row.Extras->Pictures[static_cast<std::size_t>(ci)];
    // A picture takes the place of the image. The width test also keeps the division below from
    // dividing by zero.
    if (pic && pic->Width() > 0) {
        win::RECT R{};
        HitTest(i, c, y, R, 0);
        const float ratio = static_cast<float>(pic->Height()) / static_cast<float>(pic->Width());
        float w = static_cast<float>(R.right - R.left), h = static_cast<float>(R.bottom - R.top);
        // Fits the picture into R with its proportions kept. In a space of 40 by 30, a ratio of
        // 0.5 limits the height to 20; a ratio of 1 limits the width to 30.
        if (w > 0 && h / w > ratio) h = ratio * w;
        else w = h / ratio;
        const std::int32_t pw = static_cast<std::int32_t>(pic->Width()) / vb::twips_per_pixel;
        const std::int32_t ia = col.ImageAlignment;
        if (ia == 5 && pw < col.PixelWidth) R.left += nearest(std::abs(col.PixelWidth - w)) / 2 - 2;
        else if ((ia == 2 || ia == 6 || ia == 10) && pw < col.PixelWidth) R.left += col.PixelWidth - pw - 5;
        step([&] {
            vb::PaintPictureArea area;
            area.width1 = w;
            area.height1 = h;
            PaintPicture(*pic, static_cast<float>(R.left + 1), static_cast<float>(R.top + 1), area);
        });
        // Painting the picture may have handed out another DC, which starts with default settings,
        // so clip, font and background mode are set again before the text.
        p.dc = hDC();
        win::SelectClipRgn(p.dc, clip_region_);
        win::SelectObject(p.dc, p.last_font);
        win::SetBkMode(p.dc, win::TRANSPARENT);
    } else if (image != 0) {
        win::RECT R{};
        HitTest(i, c, y, R, 2);
        const std::int32_t iw = R.right - R.left;
        std::int32_t off = 0;
        // 0 to 2 put the image at the top, 4 to 6 in the middle, 8 to 10 at the bottom. Left and
        // right alignments take the image's width off the text rectangle on that side; 5 leaves it
        // alone, so text and image share the space.
        switch (col.ImageAlignment) {
            case 0: case 1: off = min_vertical_offset_; tr.left += iw; break;
            case 2: off = min_vertical_offset_; tr.right -= iw; break;
            case 4: off = (row.Height - image_height_) / 2; tr.left += iw; break;
            case 5: off = (row.Height - image_height_ - min_vertical_offset_) / 2; break;
            case 6: off = (row.Height - image_height_) / 2; tr.right -= iw; break;
            case 8: case 9: off = row.Height - image_height_ - min_vertical_offset_; tr.left += iw; break;
            case 10: off = row.Height - image_height_ - min_vertical_offset_; tr.right -= iw; break;
            default: off = min_vertical_offset_; break;
        }
        if (R.left >= 0 && image_list_) {
            const std::int32_t style = selected_look && apply_selection_to_images_ ? 2 : 1;
            const win::HDC dc = p.dc;
            step([&] {
                vb::Variant li = com::call(*image_list_, "ListImages");
                com::Object& item =
                    com::object_of(com::call(com::object_of(li), "Item", {vb::Variant(std::abs(image))}));
                com::call(item, "Draw", {vb::Variant(static_cast<std::int32_t>(dc.id)),
                                         vb::Variant(R.left), vb::Variant(y + off), vb::Variant(style)});
            });
        }
    }
    // 9. The text.
    DrawTextAuto(p.dc, s, -1, tr, F | static_cast<win::UINT>(text_draw_flags_) | 0x800);
    // Keeps the text as displayed; paint_totals uses the last one to measure its line height.
    p.last_text = s;
}

// Tells whether a cell's displayed text fits on one line in its column. `vCol` is a column index,
// not a display position, and positions outside the grid count as fitting. The format and room
// must follow paint_cell and paint_cell_text: change them together.
bool USFlexGrid::cell_text_whole(std::int32_t vRow, std::int32_t vCol) {
    if (vRow < 0 || vRow >= ListCount() || vCol < 0 || vCol >= Cols()) return true;
    const GridRow& row = row_at(vRow);
    const GridColumn& col = columns_[static_cast<std::size_t>(vCol)];
    const GridCell& cell = row.Cells.at(static_cast<std::size_t>(vCol));
    std::string s = cell.Text;
    if (!col.Format.empty())
        s = col.DataType == TypeDate ? ReformatDate(cell.Text, col.Format)
                                     : SafeFormat(vb::Variant(cell.Text), vb::Variant(col.Format), 1, 1);
    // The room paint_cell gives the text: the first column's after the row numbers' indent,
    // the others' three pixels in from each side unless centred.
    const int a = cell.Alignment;
    std::int32_t room = col.PixelWidth - 6;
    // A first column 100 wide with an indent of 20 has 100 - 6 - 20 = 74 pixels for its text,
    // before an image takes its share.
    if (ColumnDisplayIndex(vCol) == 0) room -= text_indent_;
    else if (a == 1 || a == 5 || a == 9) room = col.PixelWidth;
    const bool has_image = pool_.at(cell.FormatIndex).Image != 0 || (ColumnDisplayIndex(vCol) == 0 && row.Image != 0);
    if (has_image) room -= image_width_;
    return measure_width(s, cell_font(pool_.at(cell.FormatIndex).FontName, cell.Flags)) <= room;
}

// The totals line under the last row, in the header's colours.
void USFlexGrid::paint_totals(PaintPass& p) {
    const win::HDC dc = p.dc;
    const std::int32_t y = p.y;
    win::RECT band{0, y + 1, header_right_, y + default_row_height_ + 1};
    PaintHeaderBackground(dc, band, 1, false);
    DrawLine(dc, 0, y, header_right_, y, p.grid_rgb, grid_line_width_);
    // The totals in the font their column was measured in, not the last cell's (a bold
    // amount left its font behind and cut the widest totals short).
    win::SelectObject(dc, base_font());
    // An empty last text would give no useful height, so a single letter is measured in its place.
    const std::int32_t text_h = measure_height(p.last_text.empty() ? std::string("A") : p.last_text, base_font());
    std::int32_t x = p.rnw;
    for (std::int32_t c = 0; c < Cols(); ++c) {
        const std::int32_t ci = column_order_[static_cast<std::size_t>(c)];
        const GridColumn& col = columns_[static_cast<std::size_t>(ci)];
        if ((c > freeze_at_col_ && c < first_column_) || !col.Visible) continue;
        // Settings and totals are stored by column index, so they follow a column when the display
        // order changes.
        const TotalLineColumn& t = total_line_columns_[static_cast<std::size_t>(ci)];
        win::RECT tr{x + 3, y + 3, x + col.PixelWidth - 3, y + default_row_height_};
        // With a default height of 20 the rectangle is 17 high; text 13 high moves down by 2.
        tr.top += nearest(((tr.bottom - tr.top) - text_h) / 2.0);
        if (!t.Invisible) {
            win::SetTextColor(dc, rgb(TranslateGridColor(t.ForeColor)));
            std::string text;
            if (col.DataType == TypeNumeric) {
                const grid::ColumnTotal& total = total_of(ci);
                // The sum as its exact text, so the format shows every digit of it.
                const vb::Variant v = t.Average ? vb::Variant(total.value() / (last_row_ + 1)) : vb::Variant(total.text());
                text = !col.Format.empty() ? SafeFormat(v, vb::Variant(col.Format), 1, 1) : vb::CStr(v);
                if (!t.Caption.empty()) text = t.Caption + " " + text;
            } else {
                // Columns that are not numeric show just their caption. An invisible total draws
                // nothing but still moves x on, so later columns stay in place.
                text = t.Caption;
            }
            if (!text.empty())
                DrawTextAuto(dc, text, -1, tr, static_cast<win::UINT>(text_draw_flags_ | t.Alignment | 0x800));
        }
        x += col.PixelWidth;
    }
}

// The line under the last row (when no totals line closes the rows) and the column lines, a
// double one after the frozen columns.
void USFlexGrid::paint_grid_lines(const PaintPass& p, bool totals_drawn) {
    const win::HDC dc = p.dc;
    const std::int32_t y = p.y;
    if (!total_line_show_ && (grid_lines_ == 1 || grid_lines_ == 3)) DrawLine(dc, 0, y, header_right_, y, p.grid_rgb, grid_line_width_);
    if (grid_lines_ == 1 || grid_lines_ == 2) {
        // Column lines run down through the totals line when it was drawn and otherwise stop at
        // the last row.
        const std::int32_t B = totals_drawn ? y + default_row_height_ : y;
        std::int32_t x = p.rnw;
        bool twice = false;
        for (std::int32_t c = 0; c < Cols(); ++c) {
            const GridColumn& col = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(c)])];
            if (!((c > freeze_at_col_ && c < first_column_) || !col.Visible)) {
                DrawLine(dc, x, rows_top_, x, B, p.grid_rgb, twice ? 2 * grid_line_width_ : grid_line_width_);
                twice = false;
                x += col.PixelWidth;
            }
            // Set outside the visibility test and cleared by the next line drawn, so the mark
            // survives hidden and scrolled columns. With freeze_at_col_ 1 and first_column_ 4, the
            // double line stands at the left of column 4.
            if (c == freeze_at_col_) twice = true;
        }
        // The loop draws left edges; this closes the right side of the last column.
        DrawLine(dc, x, rows_top_, x, B, p.grid_rgb, grid_line_width_);
    }
}

// The focus rectangle around the current row or cell, in the style chosen.
void USFlexGrid::paint_focus_rect(win::HDC dc) {
    // Nothing is drawn without a current row or with mode 0, nor when RowTop answers -1 for the
    // row. Mode 1 frames the whole row, mode 2 the current cell, with col_ as a display position.
    if (row_ == -1 || focus_rect_mode_ == 0) return;
    const std::int32_t top = RowTop(row_, row_first_visible_);
    if (top == -1) return;
    const std::int32_t h = row_at(row_).Height;
    win::RECT fr{};
    if (focus_rect_mode_ == 1) {
        fr = win::RECT{1, top + 1, header_right_, top + h};
    } else if (focus_rect_mode_ == 2 && col_ >= 0 && col_ < Cols()) {
        const std::int32_t left = ColumnLeft(col_);
        // The rectangle ends at the column's right edge.
        fr = win::RECT{left, top + 1, left + columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(col_)])].PixelWidth, top + h};
    } else {
        return;
    }
    // A rectangle that ends within the row-number column belongs to a cell out of view on the
    // left.
    if (fr.right <= row_number_width_) return;
    const std::int32_t C = focus_row_highlight_ ? static_cast<std::int32_t>(focus_rect_color_)
                                                : AdjustOleColor(back_color_selected1_, -50);
    switch (focus_rect_style_) {
        case 0:
            if (theme_ == 2) {
                OutlineBox(dc, fr.left, fr.top, fr.right, fr.bottom, TranslateGridColor(focus_rect_color_), 1);
            } else {
                // DrawFocusRect works with the DC's text colour, which the last cell or total left
                // behind, so black is set first. It combines with the pixels by XOR: drawing it
                // twice in the same place would erase it, but each pass repaints the rows
                // beforehand.
                win::SetTextColor(dc, 0);
                win::DrawFocusRect(dc, &fr);
            }
            break;
        case 1: OutlineBox(dc, fr.left, fr.top, fr.right, fr.bottom, C, 3); break;
        case 2: FillOrFrameRect(dc, fr, C, false); break;
        default: break;
    }
}

std::string USFlexGrid::wrap_text_cell(const std::string& s, std::int32_t width) {
    win::HDC dc = hDC();
    // WrapText asks the callback for the pixel width of pieces of text. The measuring uses
    // whatever font the DC holds, so paint_cell_text selects the cell's font first; it then looks
    // for a carriage return in the result to learn whether the text was broken.
    return WrapText(s, width, -1, [&](std::string_view t) {
        win::RECT r{0, 0, 0, 0};
        DrawTextAuto(dc, t, -1, r, 0x400 | 0x800 | 0x20);
        return static_cast<int>(r.right - r.left);
    });
}

}  // namespace pelisk
