// USTab's painting: the page frame, the two tab styles, the hover band, the focus
// rectangles, fills, gradients and close boxes. Colours are translated into locals here; a
// paint changes no stored colour and marks nothing changed.
#include <algorithm>
#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/tabstrip/USTab.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/gdi/text_flags.h"

namespace pelisk {

namespace {

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The layout sums below halve odd
// pixel counts often, and another rounding would move pictures and captions by a pixel.
int round_even(double v) { return static_cast<int>(vb::round_half_even(v)); }

win::COLORREF rgb_of(std::uint32_t ole) { return vb::ole_to_rgb(ole); }

// The columns one row of a cut fill covers: [first, end).
std::pair<int, int> row_span(int left, int right, int cut, bool cut_left, bool cut_right) {
    // A cut of -1 covers the whole row from left itself. Any other cut with the left side shaped
    // starts one column further in, which keeps the left border column free even at 0. For left
    // 10, right 50 and both sides cut, a cut of 4 gives [15, 46) and a cut of 0 gives [11, 50).
    if (cut == -1) return {left, right};
    if (cut_left && cut_right) return {left + cut + 1, right - cut};
    if (cut_left) return {left + cut + 1, right};
    // This is also reached when neither side is flagged, so a caller that wants a plain rectangle
    // passes a cut of -1 and not just two false flags.
    return {left, right - cut};
}

// A drawing pass gives the window's DC back when it ends: while one is held every frame
// would recompose the whole window. With windowless controls on the strip the drawing went
// into the surface's image under them, which the next repaint shows.
class DrawPass {
public:
    explicit DrawPass(USTab& t) : t_(t) {}
    ~DrawPass() {
        // Passes nest: DrawTabs holds one while DrawHoverMark and DrawControlBox open their own.
        // When an inner pass ends, the DC is released for the outer one too, so each method that
        // opens a pass calls SyncDrawState before it draws.
        t_.release_hdc();
        if (!t_.lightweights().empty()) win::InvalidateRect(t_.vb::Control::hWnd(), nullptr, win::FALSE);
    }
    // A copy would release the DC a second time when it went out of scope.
    DrawPass(const DrawPass&) = delete;
    DrawPass& operator=(const DrawPass&) = delete;

private:
    USTab& t_;
};

}  // namespace

std::int32_t USTab::ScaleHeightPx() const { return round_even(ScaleHeight()); }
std::int32_t USTab::ScaleWidthPx() const { return round_even(ScaleWidth()); }

// Caches the DC, the rounded client size and the picture side that the drawing pieces below rely
// on. DrawLine, FillRectangle and the caption and picture helpers use dc_ as it stands, so this
// has to run first in every pass.
void USTab::SyncDrawState() {
    dc_ = hDC();
    scale_width_ = ScaleWidthPx();
    scale_height_ = ScaleHeightPx();
    // A picture_size_ of 1 takes the system's large icon width; every other value takes the small
    // one.
    picture_px_ = win::GetSystemMetrics(picture_size_ == 1 ? win::SM_CXICON : win::SM_CXSMICON);
}

void USTab::Cls() {
    require_live("Cls");
    // The call is qualified to reach the base surface; a plain Cls() here would call this method
    // again without end.
    vb::Surface::Cls();
}

// ---- drawing pieces -----------------------------------------------------------------------------

std::uint32_t USTab::OffsetColor(std::uint32_t color, int amount) {
    const win::COLORREF c = rgb_of(color);
    // Each channel is clamped by itself, so a large offset cannot borrow from or carry into its
    // neighbour. With -48, a channel of 240 becomes 192 and one of 16 becomes 0.
    auto ch = [&](int shift) { return std::clamp<int>(static_cast<int>((c >> shift) & 0xFF) + amount, 0, 255); };
    return static_cast<std::uint32_t>(ch(0) | (ch(8) << 8) | (ch(16) << 16));
}

// LineTo leaves out the end point: (0, 5) to (3, 5) paints columns 0, 1 and 2. Callers count on
// this, which is why many ends below are one past the last wanted pixel, and why row_span can hand
// over half-open spans unchanged.
void USTab::DrawLine(int x1, int y1, int x2, int y2, std::uint32_t color) {
    win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, rgb_of(color));
    win::HGDIOBJ old = win::SelectObject(dc_, pen);
    win::MoveToEx(dc_, x1, y1, nullptr);
    win::LineTo(dc_, x2, y2);
    // The old pen goes back first, because GDI does not delete a pen that is still selected into a
    // DC.
    win::SelectObject(dc_, old);
    win::DeleteObject(pen);
}

void USTab::FillRectangle(int x, int y, int width, int height, std::uint32_t color) {
    win::HBRUSH brush = win::CreateSolidBrush(rgb_of(color));
    // FillRect leaves out the right and bottom edges, so exactly width by height pixels are
    // filled.
    win::RECT r{x, y, x + width, y + height};
    win::FillRect(dc_, &r, brush);
    win::DeleteObject(brush);
}

void USTab::GradientFill(int left, int top, int right, int bottom, std::uint32_t top_color,
                         std::uint32_t bottom_color, int cut, bool cut_left, bool cut_right) {
    require_live("GradientFill");
    // The DC is read again because this entry can be called outside a drawing pass, when dc_ may
    // no longer be current. GradientFillRect itself trusts dc_.
    dc_ = hDC();
    GradientFillRect(win::RECT{left, top, right, bottom}, top_color, bottom_color, cut, cut_left, cut_right);
}

void USTab::GradientFillRect(win::RECT r, std::uint32_t top_color, std::uint32_t bottom_color, int cut,
                             bool cut_left, bool cut_right) {
    // The height is the divisor for the colour steps below.
    if (r.bottom == r.top) return;  // no height: nothing to shade
    const win::COLORREF a = rgb_of(top_color), b = rgb_of(bottom_color);
    float ch[3], step[3];
    const float rows = static_cast<float>(r.bottom - r.top);
    for (int k = 0; k < 3; ++k) {
        ch[k] = static_cast<float>((a >> (8 * k)) & 0xFF);
        step[k] = (static_cast<float>((b >> (8 * k)) & 0xFF) - ch[k]) / rows;
    }
    // The bottom row is included, so height + 1 rows are drawn and the last one reaches the bottom
    // colour. A channel going from 0 to 100 between rows 0 and 20 steps by 5 and arrives at 100 on
    // row 20.
    for (int y = r.top; y <= r.bottom; ++y) {
        std::uint32_t c = 0;
        for (int k = 0; k < 3; ++k)
            c |= static_cast<std::uint32_t>(std::clamp(round_even(ch[k]), 0, 255)) << (8 * k);
        const auto [x1, x2] = row_span(r.left, r.right, cut, cut_left, cut_right);
        DrawLine(x1, y, x2, y, c);
        for (int k = 0; k < 3; ++k) ch[k] += step[k];
        // The cut shrinks by one per row until it is 0, which makes the slanted corner: a cut of 4
        // gives 4, 3, 2, 1, 0, 0 and so on. A cut of -1 stays as it is and keeps every row full.
        if (cut > 0) --cut;
    }
}

void USTab::SolidFill(int x1, int y1, int x2, int y2, std::uint32_t color, int cut, bool cut_left, bool cut_right) {
    require_live("SolidFill");
    dc_ = hDC();
    SolidFillRect(win::RECT{x1, y1, x2, y2}, color, cut, cut_left, cut_right);
}

// Both the first and the last row are drawn, so equal top and bottom give one row;
// DrawHoverMarkPropertyPages uses that for the top line. Each row is drawn once per call, which
// matters under the XOR mode of DrawHoverMark, where a row drawn twice would vanish.
void USTab::SolidFillRect(win::RECT r, std::uint32_t color, int cut, bool cut_left, bool cut_right) {
    for (int y = r.top; y <= r.bottom; ++y) {
        const auto [x1, x2] = row_span(r.left, r.right, cut, cut_left, cut_right);
        DrawLine(x1, y, x2, y, color);
        if (cut > 0) --cut;
    }
}

void USTab::draw_tab_picture(const com::Picture& picture, int x, int y, int side) {
    // Only bitmaps take the mask path. The whole bitmap is stretched to a square of the given
    // side, and pixels of the mask colour are left out so that the tab's shading shows through.
    if (use_mask_color_ && picture.Type() == com::PictureType::Bitmap) {
        win::HDC mem = win::CreateCompatibleDC(dc_);
        win::HGDIOBJ old = win::SelectObject(mem, picture.bitmap());
        win::BITMAP bm;
        win::GetObject(picture.bitmap(), sizeof bm, &bm);
        win::TransparentBlt(dc_, x, y, side, side, mem, 0, 0, bm.bmWidth, bm.bmHeight, rgb_of(MaskColor()));
        // The picture's bitmap is taken out of the memory DC before that DC is deleted, so the
        // picture object keeps a bitmap that is selected nowhere.
        win::SelectObject(mem, old);
        win::DeleteDC(mem);
        return;
    }
    vb::PaintPictureArea area;
    area.width1 = static_cast<float>(side);
    area.height1 = static_cast<float>(side);
    PaintPicture(picture, static_cast<float>(x), static_cast<float>(y), area);
    // Later pieces of the same pass draw through dc_, so it is read again after the surface has
    // painted by itself.
    dc_ = hDC();
}

void USTab::select_font(const com::Ref<com::Font>& f) {
    // Without a font object the font selected before stays in use. The previous font is not
    // remembered, so each tab selects its own font before its text is drawn or measured.
    if (f) win::SelectObject(dc_, f->handle());
}

// The text takes the current ForeColor, so the caller sets that first. The background mode is
// transparent, as the caption is drawn over shading that is already there.
void USTab::draw_caption(const std::string& caption, win::RECT& rc, win::UINT flags) {
    win::SetBkMode(dc_, win::TRANSPARENT);
    win::SetTextColor(dc_, rgb_of(ForeColor()));
    DrawTextAuto(dc_, caption, static_cast<int>(caption.size()), rc, flags);
}

// A disabled control wins over the state of the tab. The active tab is indexed directly, so
// callers first make sure that there are tabs.
void USTab::focus_fore_color() {
    const bool active_enabled = tabs_[static_cast<std::size_t>(active_tab_)].Enabled;
    ForeColor(!enabled_ ? disabled_fore_ : active_enabled ? active_fore_ : disabled_fore_);
}

// ---- the page and the strip ---------------------------------------------------------------------

void USTab::DrawTabBody() {
    DrawPass pass(*this);
    SyncDrawState();
    const int maxH = strip_height();
    const bool open = enabled_ && tabs_[static_cast<std::size_t>(active_tab_)].Enabled;
    // The page takes the end colour of the active tab's gradient, so the tab's bottom rows and the
    // page run together without a seam.
    BackColor(open ? active_back_end_ : disabled_back_);
    Cls();
    // The DC and the sizes are read again after the clear, so the frame is drawn with current
    // values.
    SyncDrawState();
    const int sw = scale_width_, sh = scale_height_;
    // Only three sides are drawn here, starting at the strip's lower edge; the top edge comes from
    // the bottom lines of the tabs. The left and right lines stop before row sh - 1, which the
    // last line covers from corner to corner.
    DrawLine(0, maxH, 0, sh - 1, border_color_);
    DrawLine(sw - 1, maxH, sw - 1, sh - 1, border_color_);
    DrawLine(0, sh - 1, sw, sh - 1, border_color_);
}

void USTab::DrawTabs() {
    require_live("DrawTabs");
    DrawPass pass(*this);
    SyncDrawState();
    // The style methods divide by the tab count and index the active tab, so an empty strip has to
    // stop here.
    if (tabs_.empty()) return;
    if (tab_style_ == 0) step([&] { DrawTabsDialogStyle(); });
    else if (tab_style_ == 1) step([&] { DrawTabsPropertyPageStyle(); });
    // The order matters. The style method stores the tab, close box and hover rectangles that the
    // next two steps read, and its fills would cover a band or a box drawn earlier. The -1 below
    // asks for the boxes of all tabs.
    step([&] { DrawHoverMark(); });
    if (use_control_box_) step([&] { DrawControlBox(0, -1); });
}

// Gives all tabs the same width across the strip. A first loop stores every rectangle, then the
// strip is cleared once, and a second loop paints each tab as shading, border, picture, caption
// and focus rectangle.
void USTab::DrawTabsDialogStyle() {
    const int maxH = strip_height();
    const int count = TabCount();
    const int sw = scale_width_;
    const int w = round_even(static_cast<double>(sw) / count);
    for (int i = 0; i < count; ++i) {
        TabInfo& t = tabs_[static_cast<std::size_t>(i)];
        const int left = w * i;
        // The last tab takes up the rounding. A strip of 200 with three tabs gives a width of 67,
        // so the tabs span 0 to 67, 67 to 134 and 134 to 199. Neighbours share a border column,
        // and the last one ends at sw - 1 because the right border is drawn on column R itself.
        const int right = i == count - 1 ? sw - 1 : left + w;
        // All tabs stand on maxH; the active one differs only in how far up it reaches.
        const int top = maxH - (i == active_tab_ ? active_height_ : inactive_height_);
        t.TabRect = win::RECT{left, top, right, maxH};
        t.ControlBoxRect = win::RECT{right - 13, top + 6, right - 3, top + 16};
    }
    FillRectangle(0, 0, sw, maxH, tab_strip_back_);
    // This has to match the corner lines below. On row T + 1 the cut is 3, so shading starts at L
    // + 4, just inside the slanted border pixel at L + 3. Changing the 4 here means changing the 4
    // in those lines too.
    const int cut = show_tabs_corner_ ? 4 : 0;
    for (int i = 0; i < count; ++i) {
        const TabInfo& t = tabs_[static_cast<std::size_t>(i)];
        const int L = t.TabRect.left, T = t.TabRect.top, R = t.TabRect.right, B = t.TabRect.bottom;
        const bool on = enabled_ && t.Enabled;
        const bool active = i == active_tab_;
        if (active) {
            if (on) GradientFill(L, T, R, B, active_back_start_, active_back_end_, cut, true, true);
            else GradientFill(L, T, R, B, disabled_back_, disabled_back_, cut, true, true);
            if (show_tabs_corner_) {
                DrawLine(L, T + 4, L + 4, T, border_color_);
                DrawLine(L + 4, T, R - 4, T, border_color_);
                DrawLine(R - 4, T, R, T + 4, border_color_);
                DrawLine(R, T + 4, R, B + 1, border_color_);
                // The active tab's lower edge is drawn in its own fill colour, not the border
                // colour, so it stays open to the page. It starts at L + 1 to spare the left
                // border column. Inactive tabs get a border line here instead.
                DrawLine(L + 1, B + 1, R, B + 1, on ? active_back_end_ : disabled_back_);
                DrawLine(L, T + 4, L, B + 1, border_color_);
            } else {
                DrawLine(L, T, R, T, border_color_);
                DrawLine(R, T, R, B, border_color_);
                if (!enabled_) DrawLine(L, B, R, B, disabled_back_);
                else DrawLine(L + 1, B, R, B, t.Enabled ? active_back_end_ : disabled_back_);
                DrawLine(L, T, L, B, border_color_);
            }
            select_font(active_font_);
            ForeColor(on ? active_fore_ : disabled_fore_);
        } else {
            if (on) GradientFill(L, T, R, B, inactive_back_start_, inactive_back_end_, cut, true, true);
            else GradientFill(L, T, R, B, disabled_back_, disabled_back_, cut, true, true);
            if (show_tabs_corner_) {
                DrawLine(L, T + 4, L + 4, T, border_color_);
                DrawLine(L + 4, T, R - 4, T, border_color_);
                DrawLine(R - 4, T, R, T + 4, border_color_);
                DrawLine(R, T + 4, R, B + 1, border_color_);
                DrawLine(L, B + 1, R + 1, B + 1, border_color_);
                DrawLine(L, T + 4, L, B + 1, border_color_);
            } else {
                DrawLine(L, T, R, T, border_color_);
                DrawLine(R, T, R, B, border_color_);
                DrawLine(L, B, R, B, border_color_);
                DrawLine(L, T, L, B, border_color_);
            }
            select_font(inactive_font_);
            ForeColor(on ? inactive_fore_ : disabled_fore_);
        }
        win::RECT rc{L + 3, T + 2, R - 2, B};
        int s = 0, py = 0, remembered = 0;
        if (t.Picture) {
            // The picture may be one pixel taller than the text area, no more. With T at 0 and B
            // at 20, the area runs from 2 to 20; a 16 pixel picture leaves 2 spare rows and starts
            // at row 3.
            s = std::min(picture_px_, rc.bottom + 1 - rc.top);
            py = rc.top + round_even((rc.bottom - rc.top - s) / 2.0);
            // Alignments 0 and 1 pin the picture to the tab's left or right edge and can be drawn
            // now. Alignments 2 and 3 put it beside the caption, whose place is not known yet, so
            // only the edge it must not cross is kept.
            if (picture_alignment_ == 0 || picture_alignment_ == 1) {
                int x = picture_alignment_ == 0 ? rc.left : rc.right - s;
                // On the active tab the picture moves one pixel inwards and one up, but not above
                // the text area.
                if (active) {
                    x += picture_alignment_ == 0 ? 1 : -1;
                    py = std::max<int>(rc.top, py - 1);
                }
                step([&] { draw_tab_picture(*t.Picture, x, py, s); });
            } else if (picture_alignment_ == 2) {
                remembered = rc.left;
            } else if (picture_alignment_ == 3) {
                remembered = rc.right;
            }
        }
        win::RECT m = rc;
        // DT_CALCRECT draws nothing; it shrinks m to the size of the caption, keeping its left and
        // top. A copy is used because rc is still the input.
        DrawTextAuto(dc_, t.Caption, static_cast<int>(t.Caption.size()), m,
                     win::DT_CALCRECT | win::DT_SINGLELINE | win::DT_END_ELLIPSIS);
        // Centres the measured caption in the tab. With L at 0, R at 100 and a caption 40 wide, m
        // runs from 3 to 43, so nl is 3 - 1 + 50 - 21.5 = 30.5, rounded to 30. The new rectangle
        // runs from 30 to 72, two wider than the text.
        const int nl = round_even(m.left - 1 + R / 2.0 - m.right / 2.0);
        const int nt = round_even(m.top + B / 2.0 - m.bottom / 2.0);
        rc = win::RECT{nl, nt, nl + (m.right - m.left) + 2, nt + (m.bottom - m.top) + 1};
        if (t.Picture && (picture_alignment_ == 2 || picture_alignment_ == 3)) {
            int x;
            if (picture_alignment_ == 2) {
                // A long caption pushes the picture outwards, so it is held at the inner edge of
                // the tab, even if it then overlaps the text. Alignment 3 does the same on the
                // right.
                x = std::max(rc.left - s - 1, remembered);
            } else {
                x = rc.right + 1;
                if (x + s > remembered) x = remembered - s;
            }
            step([&] { draw_tab_picture(*t.Picture, x, py, s); });
        }
        // The caption is drawn with a copy, since the focus rectangle below is built from rc.
        win::RECT text = rc;
        draw_caption(t.Caption, text, win::DT_CENTER | win::DT_SINGLELINE);
        if (active && user_mode_ && show_focus_rect_ && is_focused_) {
            win::RECT f = rc;
            f.top += show_tabs_corner_ && use_focused_color_ ? 1 : -1;
            f.left -= 1;
            f.right += 1;
            win::SetTextColor(dc_, 0);
            win::DrawFocusRect(dc_, &f);
        }
    }
    // Carries the two sides of the frame on below the tabs; LineTo stops before maxH + 4, so this
    // is three rows.
    DrawLine(0, maxH + 1, 0, maxH + 4, border_color_);
    DrawLine(sw - 1, maxH + 1, sw - 1, maxH + 4, border_color_);
    // The hover band starts out on the active tab after each repaint, using the rectangle just
    // laid out.
    hover_rect_ = tabs_[static_cast<std::size_t>(active_tab_)].TabRect;
}

// Sizes each tab to its caption and lays the tabs from left to right. Neighbours of the active tab
// are shaped against it, so the painting loop has one branch for the active tab, one for each side
// of it, and one for the rest.
void USTab::DrawTabsPropertyPageStyle() {
    const int maxH = strip_height();
    const int count = TabCount();
    const int sw = scale_width_;
    const int s = std::min(maxH - 2, picture_px_);
    // The font has to be in the DC before the measuring loop. Every tab is measured with it, the
    // active one included.
    select_font(inactive_font_);
    int prev_right = 0;
    for (int i = 0; i < count; ++i) {
        TabInfo& t = tabs_[static_cast<std::size_t>(i)];
        // Measured as shown: "&&" is one "&", and a marker's letter does not count.
        std::string measure;
        for (std::size_t k = 0; k < t.Caption.size(); ++k) {
            measure += t.Caption[k];
            if (t.Caption[k] == '&' && k + 1 < t.Caption.size() && t.Caption[k + 1] == '&') ++k;
        }
        if (measure.find('&') != std::string::npos && !measure.empty()) {
            // The text is turned into code points so that dropping the last one cannot split a
            // multi-byte character. It is the end that is shortened, not the marker: "&File" is
            // measured as "&Fil", which has as many characters as are shown.
            std::u32string u = vb::utf8_to_u32(measure);
            u.pop_back();
            measure = vb::u32_to_utf8(u);
        }
        win::SIZE ext{};
        win::GetTextExtentPoint32(dc_, measure, &ext);
        // 14 pixels of padding, plus the picture and one column of space when there is one.
        const int w = ext.cx + 14 + (t.Picture ? s + 1 : 0);
        const bool active = i == active_tab_;
        int left, right;
        if (i == 0) {
            left = active ? 0 : 2;
            right = active ? w : w + 1;
        } else {
            // The active tab and the one after it start flush with the tab before; the others
            // leave one free column. With widths of 50 and tab 1 active, the tabs span 2 to 51, 51
            // to 101 and 101 to 151.
            left = (active || i == active_tab_ + 1) ? prev_right : prev_right + 1;
            right = left + w;
        }
        // Room for the close box is added after the text width, so the box, placed from the right
        // edge below, gets space of its own.
        if (use_control_box_) right += active ? 21 : 15;
        const int top = maxH - (active ? active_height_ : inactive_height_);
        t.TabRect = win::RECT{left, top, right, maxH};
        t.ControlBoxRect = win::RECT{right - 13, top + 6, right - 3, top + 16};
        prev_right = right;
    }
    FillRectangle(0, 0, sw, maxH, tab_strip_back_);
    const int cut = show_tabs_corner_ ? 2 : 0;
    // True when the active tab is less than two pixels taller than the others. A neighbour then
    // needs its own edge and corner on the side facing the active tab; otherwise it runs flat up
    // to it. Heights of 20 and 19 give true, 20 and 18 give false.
    const bool tall = inactive_height_ + 2 > active_height_;
    const std::uint32_t bc = border_color_;
    for (int i = 0; i < count; ++i) {
        const TabInfo& t = tabs_[static_cast<std::size_t>(i)];
        const int L = t.TabRect.left, T = t.TabRect.top, R = t.TabRect.right, B = t.TabRect.bottom;
        const bool on = enabled_ && t.Enabled;
        const std::uint32_t in_a = on ? inactive_back_start_ : disabled_back_;
        const std::uint32_t in_b = on ? inactive_back_end_ : disabled_back_;
        if (i == active_tab_) {
            const std::uint32_t a = on ? active_back_start_ : disabled_back_, b = on ? active_back_end_ : disabled_back_;
            GradientFillRect(t.TabRect, a, b, cut, true, true);
            if (show_tabs_corner_) {
                // As the end point is left out, this paints (L, T + 2), (L + 1, T + 1) and (L + 2,
                // T). The end at T - 1 is only there to aim the slant.
                DrawLine(L, T + 2, L + 3, T - 1, bc);
                DrawLine(L + 2, T, R - 2, T, bc);
                DrawLine(R - 2, T + 1, R, T + 3, bc);
                DrawLine(R - 1, T + 2, R - 1, B + 1, bc);
                // No line is drawn along B for the active tab, while every inactive branch draws
                // one. That gap is what joins the active tab to the page.
                DrawLine(L, T + 2, L, B + 1, bc);
            } else {
                GradientFillRect(t.TabRect, a, b, -1, false, false);
                DrawLine(L, T, L + 3, T, bc);
                DrawLine(L + 2, T, R - 2, T, bc);
                DrawLine(R - 2, T, R, T, bc);
                DrawLine(R - 1, T, R - 1, B + 1, bc);
                DrawLine(L, T, L, B + 1, bc);
            }
            select_font(active_font_);
            ForeColor(on ? active_fore_ : disabled_fore_);
        } else {
            if (i == active_tab_ - 1) {
                // The right side is cut only when tall is set; otherwise the shading runs straight
                // up to the active tab.
                GradientFill(L, T, R, B, in_a, in_b, cut, true, tall);
                if (show_tabs_corner_) {
                    DrawLine(L, T + 2, L + 3, T - 1, bc);
                    if (tall) {
                        DrawLine(L + 2, T, R - 2, T, bc);
                        DrawLine(R - 2, T + 1, R, T + 3, bc);
                        DrawLine(R - 1, T + 2, R - 1, B + 1, bc);
                    } else {
                        DrawLine(L + 2, T, R, T, bc);
                    }
                    DrawLine(L, B, R + 1, B, bc);
                    DrawLine(L, T + 2, L, B + 1, bc);
                } else {
                    DrawLine(L, T, L + 3, T, bc);
                    if (tall) {
                        DrawLine(L + 2, T, R - 2, T, bc);
                        DrawLine(R - 2, T, R, T, bc);
                        DrawLine(R - 1, T, R - 1, B + 1, bc);
                    } else {
                        DrawLine(L + 2, T, R, T, bc);
                    }
                    DrawLine(L, B, R + 1, B, bc);
                    DrawLine(L, T, L, B + 1, bc);
                }
            } else if (i == active_tab_ + 1) {
                // This mirrors the branch above. When tall is not set, the shading starts at L
                // itself, flush with the active tab, because only the right side is cut.
                GradientFill(L, T, R - 1, B, in_a, in_b, cut, tall, true);
                if (show_tabs_corner_) {
                    if (tall) {
                        DrawLine(L, T + 2, L + 3, T - 1, bc);
                        DrawLine(L + 2, T, R - 2, T, bc);
                        DrawLine(L, T + 2, L, B + 1, bc);
                    } else {
                        DrawLine(L, T, R - 2, T, bc);
                    }
                    DrawLine(R - 2, T + 1, R, T + 3, bc);
                    DrawLine(R - 1, T + 2, R - 1, B, bc);
                    DrawLine(L, B, R + 1, B, bc);
                } else {
                    if (tall) {
                        DrawLine(L, T, L + 3, T, bc);
                        DrawLine(L + 2, T, R - 2, T, bc);
                        DrawLine(L, T, L, B + 1, bc);
                    } else {
                        DrawLine(L, T, R - 2, T, bc);
                    }
                    DrawLine(R - 2, T, R, T, bc);
                    DrawLine(R - 1, T, R - 1, B, bc);
                    DrawLine(L, B, R + 1, B, bc);
                }
            } else {
                GradientFill(L, T, R - 1, B, in_a, in_b, cut, true, true);
                if (show_tabs_corner_) {
                    DrawLine(L, T + 2, L + 3, T - 1, bc);
                    DrawLine(L + 2, T, R - 2, T, bc);
                    DrawLine(R - 2, T + 1, R, T + 3, bc);
                    DrawLine(R - 1, T + 2, R - 1, B, bc);
                    DrawLine(L, B, R + 1, B, bc);
                    DrawLine(L, T + 2, L, B + 1, bc);
                } else {
                    DrawLine(L, T, L + 3, T, bc);
                    DrawLine(L + 2, T, R - 2, T, bc);
                    DrawLine(R - 2, T, R, T, bc);
                    DrawLine(R - 1, T, R - 1, B, bc);
                    DrawLine(L, B, R + 1, B, bc);
                    DrawLine(L, T, L, B + 1, bc);
                }
            }
            select_font(inactive_font_);
            ForeColor(on ? inactive_fore_ : disabled_fore_);
        }
        // Closes the gap before an inactive first tab, which starts at column 2. When the first
        // tab is active, L is 0 and the line falls outside the window.
        if (i == 0) DrawLine(L - 2, B, L, B, bc);
        win::RECT rc{L + 2, T + 2, R - 2, B};
        if (use_control_box_) {
            rc.left -= 2;
            rc.right -= 2;
        }
        const win::UINT flags = win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE;
        if (!t.Picture) {
            draw_caption(t.Caption, rc, flags);
        } else {
            const int top = rc.top + round_even((rc.bottom - rc.top - s) / 2.0);
            // Tabs here are as wide as their content, so alignments 0 and 2 both put the picture
            // at the left edge, and 1 and 3 at the right. The caption is then centred in what
            // remains.
            if (picture_alignment_ == 0 || picture_alignment_ == 2) {
                step([&] { draw_tab_picture(*t.Picture, rc.left + 2, top, s); });
                win::RECT text = rc;
                text.left += s - 1;
                draw_caption(t.Caption, text, flags);
            } else if (picture_alignment_ == 1 || picture_alignment_ == 3) {
                step([&] { draw_tab_picture(*t.Picture, rc.right - s - 2, top, s); });
                win::RECT text = rc;
                text.right = rc.right - s - 5;
                draw_caption(t.Caption, text, flags);
            }
        }
        if (i == active_tab_ && user_mode_ && show_focus_rect_ && is_focused_) {
            win::RECT f{L + 1, show_tabs_corner_ && use_focused_color_ ? T + 3 : T + 1, R - 1, B};
            win::SetTextColor(dc_, 0);
            win::DrawFocusRect(dc_, &f);
        }
    }
    const TabInfo& last = tabs_.back();
    // Continues the base line from the last tab to the end of the strip, so the page has a top
    // edge there as well.
    DrawLine(last.TabRect.right, last.TabRect.bottom, sw, last.TabRect.bottom, bc);
    hover_rect_ = tabs_[static_cast<std::size_t>(active_tab_)].TabRect;
}

// ---- the hover band and the focus rectangle -----------------------------------------------------

void USTab::DrawHoverMark() {
    if (!use_focused_color_ || tabs_.empty() || (tab_style_ != 0 && tab_style_ != 1)) return;
    DrawPass pass(*this);
    SyncDrawState();
    const int old = win::SetROP2(dc_, win::R2_XORPEN);
    step([&] {
        // On the first use the band belongs to the active tab, which fits the rectangle the style
        // methods leave in hover_rect_.
        if (!hover_init_) {
            hover_tab_ = active_tab_;
            hover_init_ = true;
        }
        if (tab_style_ == 0) DrawHoverMarkDialog();
        else DrawHoverMarkPropertyPages();
    });
    // SetROP2 returns 0 on failure, so the normal copy mode is the fallback. Left in XOR mode, the
    // DC would garble the next ordinary line drawn with it.
    win::SetROP2(dc_, old ? old : win::R2_COPYPEN);
}

// The band's pen: the mark colour XOR the colour it is drawn over, so that the band shows
// the mark colour and a second drawing takes it away; 0 when the mark would not show.
void USTab::DrawHoverMarkDialog() {
    const win::COLORREF hover = rgb_of(hover_color_), focused = rgb_of(focused_color_);
    const win::COLORREF a_start = rgb_of(active_back_start_), in_start = rgb_of(inactive_back_start_);
    std::uint32_t pen;
    if (hover_tab_ != active_tab_) {
        if (hover == a_start || hover == in_start) return;
        pen = hover ^ in_start;
    } else {
        if (focused == a_start) return;
        // For a mark of 0x0000FF on a white tab the pen is 0xFFFF00: white XOR pen gives the mark,
        // and the mark XOR pen gives white again.
        pen = a_start ^ focused;
    }
    const win::RECT& h = hover_rect_;
    // The band starts one row below the tab's top, where the shading's cut has already gone from 4
    // to 3, so a cut of 3 follows the same slant.
    SolidFill(h.left, h.top + 1, h.right, h.top + 2, pen, show_tabs_corner_ ? 3 : 0, true, true);
}

void USTab::DrawHoverMarkPropertyPages() {
    const win::COLORREF hover = rgb_of(hover_color_), focused = rgb_of(focused_color_);
    const win::COLORREF a_start = rgb_of(active_back_start_), in_start = rgb_of(inactive_back_start_);
    const int l = hover_rect_.left, t = hover_rect_.top, r = hover_rect_.right;
    const bool corner = show_tabs_corner_;
    std::uint32_t pen;
    if (hover_tab_ == active_tab_) {
        if (focused == a_start) return;
        pen = focused ^ a_start;
        // Starting at l - 1 with a cut of 2, the first row covers [l + 2, r - 2) and the second [l
        // + 1, r - 1). Both stay just inside the slanted border and the side lines.
        if (corner) SolidFill(l - 1, t + 1, r, t + 2, pen, 2, true, true);
        else SolidFill(l, t + 1, r - 1, t + 2, pen, 0, true, true);
        return;
    }
    if (hover == a_start || hover == in_start) return;
    pen = hover ^ a_start;
    // Beside the active tab the band also takes the top line, shaped against it.
    if (hover_tab_ == active_tab_ - 1 || hover_tab_ == active_tab_ + 1) {
        const bool left_of = hover_tab_ == active_tab_ - 1;
        const int x1 = left_of ? (corner ? l - 1 : l) : (corner ? l - 3 : l - 2);
        const int x2 = left_of && corner ? r + 1 : r;
        const int cut = corner ? 2 : 0;
        // The two calls cover different rows, t and then t + 1 to t + 2, so no pixel is inverted
        // twice. The cut starts afresh in the second call.
        SolidFill(x1, t, x2, t, pen, cut, true, true);
        SolidFill(x1, t + 1, x2, t + 2, pen, cut, true, true);
    } else if (corner) {
        SolidFill(l - 1, t + 1, r, t + 2, pen, 2, true, true);
    } else {
        SolidFill(l, t + 1, r - 1, t + 2, pen, 0, true, true);
    }
}

// DrawFocusRect inverts pixels, so one call shows the rectangle and the next hides it. This method
// does not look at is_focused_; the caller has to keep the calls paired.
void USTab::ShowHideFocus() {
    require_live("ShowHideFocus");
    DrawPass pass(*this);
    SyncDrawState();
    if (tab_style_ == 0) step([&] { DrawFocusRectDialog(); });
    else if (tab_style_ == 1) step([&] { DrawFocusRectPropertyPages(); });
}

void USTab::DrawFocusRectPropertyPages() {
    if (!user_mode_ || !show_focus_rect_ || tabs_.empty()) return;
    const win::RECT& a = tabs_[static_cast<std::size_t>(active_tab_)].TabRect;
    win::RECT r{a.left + 2, a.top + 2, a.right - 2, a.bottom};
    focus_fore_color();
    r.top += show_tabs_corner_ ? 1 : -1;
    r.left -= 1;
    r.right += 1;
    if (!(show_tabs_corner_ && use_focused_color_)) r.top -= 2;
    win::SetTextColor(dc_, 0);
    win::DrawFocusRect(dc_, &r);
}

// The caption's rectangle is not stored anywhere, so it is worked out again the way
// DrawTabsDialogStyle does it, with the active font. A change to the centring there has to be made
// here too, or the inverted rectangles no longer cover each other.
void USTab::DrawFocusRectDialog() {
    if (!user_mode_ || !show_focus_rect_ || tabs_.empty()) return;
    const TabInfo& t = tabs_[static_cast<std::size_t>(active_tab_)];
    const win::RECT& a = t.TabRect;
    win::RECT r{a.left + 3, a.top + 2, a.right - 2, a.bottom};
    select_font(active_font_);
    DrawTextAuto(dc_, t.Caption, static_cast<int>(t.Caption.size()), r,
                 win::DT_CALCRECT | win::DT_SINGLELINE | win::DT_END_ELLIPSIS);
    // Width and height are taken before the edges are overwritten. Below, left is set before right
    // and top before bottom, as each centring sum still needs the measured far edge.
    const int w = (r.right - r.left) + 2, h = (r.bottom - r.top) + 1;
    r.left = round_even(r.left - 1 + a.right / 2.0 - r.right / 2.0);
    r.right = r.left + w;
    r.top = round_even(a.bottom / 2.0 + r.top - r.bottom / 2.0);
    r.bottom = r.top + h;
    focus_fore_color();
    r.top += show_tabs_corner_ ? 1 : -1;
    r.left -= 1;
    r.right += 1;
    win::SetTextColor(dc_, 0);
    win::DrawFocusRect(dc_, &r);
}

// ---- close boxes --------------------------------------------------------------------------------

void USTab::DrawControlBox(int state, int index) {
    DrawPass pass(*this);
    SyncDrawState();
    auto draw = [&](int i, std::uint32_t top, std::uint32_t bottom) {
        const win::RECT& b = tabs_[static_cast<std::size_t>(i)].ControlBoxRect;
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, rgb_of(ForeColor()));
        win::HGDIOBJ old_pen = win::SelectObject(dc_, pen);
        // With the null brush RoundRect draws only the outline; the inside is shaded separately. A
        // stock brush does not have to be deleted.
        win::HGDIOBJ old_brush = win::SelectObject(dc_, win::GetStockObject(win::NULL_BRUSH));
        win::RoundRect(dc_, b.left, b.top, b.right, b.bottom, 2, 2);
        win::SelectObject(dc_, old_brush);
        win::SelectObject(dc_, old_pen);
        win::DeleteObject(pen);
        // The bottom is given as b.bottom - 2 because the gradient includes its last row, while
        // the right edge is left out. Both then end just inside the outline.
        GradientFill(b.left + 1, b.top + 1, b.right - 1, b.bottom - 2, top, bottom, -1, true, true);
        const std::uint32_t cross = OffsetColor(border_color_, -192);
        // In a 10 by 10 box this stroke paints (3, 6) to (6, 3) and the next one (3, 3) to (6, 6),
        // since end points are left out. The different end offsets are what make the cross even.
        DrawLine(b.left + 3, b.bottom - 4, b.right - 3, b.top + 2, cross);
        DrawLine(b.left + 3, b.top + 3, b.right - 3, b.bottom - 3, cross);
    };
    auto start_of = [&](int i) { return i == active_tab_ ? active_back_start_ : inactive_back_start_; };
    auto end_of = [&](int i) { return i == active_tab_ ? active_back_end_ : inactive_back_end_; };
    if (index == -1) {
        ForeColor(border_color_);
        for (int i = 0; i < TabCount(); ++i) {
            if (enabled_ && tabs_[static_cast<std::size_t>(i)].Enabled) {
                draw(i, start_of(i), end_of(i));
            } else {
                // A tab that cannot be used gets a flat box, darker than its end colour, instead
                // of a gradient.
                const std::uint32_t c = OffsetColor(end_of(i), -48);
                draw(i, c, c);
            }
        }
        return;
    }
    // An index outside the current tabs draws nothing.
    if (index < 0 || index >= TabCount()) return;
    // State 1 darkens only the lower end of the gradient, so a channel of 240 becomes 219. State 2
    // fills the box flat at 192. Any other state draws the normal look.
    if (state == 1) {
        draw(index, start_of(index), OffsetColor(end_of(index), -21));
    } else if (state == 2) {
        const std::uint32_t c = OffsetColor(end_of(index), -48);
        draw(index, c, c);
    } else {
        draw(index, start_of(index), end_of(index));
    }
}

}  // namespace pelisk
