// USToolBar: painting of the strips, the buttons in their looks, and the icons.

#include <cmath>
#include <vector>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "pelisk2012/toolbartree/toolbar_drawing.h"
#include "platform/base/numeric.h"
#include "platform/gdi/text_flags.h"

namespace pelisk {

namespace {

// Packs a colour in GDI's order, with red in the lowest byte: rgb(193, 168, 120) is 0x78A8C1.
constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16);
}
// Fixed colours that don't follow colours_. The low1 and low2 pairs are the gradients of a
// button's lower part.
constexpr std::uint32_t look_frame = rgb(193, 168, 120), hover_fill = rgb(254, 247, 200), hover_low1 = rgb(255, 211, 73),
                        hover_low2 = rgb(255, 230, 146), pressed_fill = rgb(255, 192, 121), pressed_low1 = rgb(254, 174, 66),
                        pressed_low2 = rgb(254, 216, 112), dropdown_frame = rgb(121, 153, 196), grey_text = rgb(128, 128, 128),
                        white = 0xFFFFFF, black = 0;

// Halves go to the even neighbour: 6.5 gives 6 and 7.5 gives 8. The layout below depends on this
// to the pixel.
int round_even(double v) { return static_cast<int>(vb::round_half_even(v)); }

}  // namespace

// ---- strips on the control ----------------------------------------------------------------------

void USToolBar::present(ToolbarStrip& s) {
    // Copies the off-screen strip to its place on the control. A strip without a device context is
    // skipped, so callers needn't check.
    step([&] {
        if (!s.dc) return;
        win::BitBlt(hDC(), s.x, s.y, s.w, s.h, s.dc, 0, 0, win::SRCCOPY);
    });
}

// Fills the two bottom pixel rows with the back colour, copies the strips, and draws the white
// line last so that no strip covers it. The right strip follows the centre one because it lies
// over its last column.
void USToolBar::present_all() {
    step([&] {
        win::RECT c{};
        win::GetClientRect(vb::Control::hWnd(), &c);
        win::HBRUSH b = win::CreateSolidBrush(TranslateColor(vb::UserControl::BackColor()) & 0xFFFFFF);
        win::RECT bottom{0, c.bottom - 2, c.right, c.bottom};
        win::FillRect(hDC(), &bottom, b);
        win::DeleteObject(b);
        present(left_);
        present(center_);
        present(right_);
        DrawLine(hDC(), 0, c.bottom - 2, c.right, c.bottom - 2, white);  // Line1
    });
}

// Replaces the stored background, for instance after a colour change. The old stored picture is
// dropped before the gradient is painted and stored, so a later restore() can't bring it back.
// Buttons are not painted here; PaintAllButtons has to put them back.
void USToolBar::RepaintStripBackground() {
    require_live("RepaintStripBackground");
    center_.restore();
    center_.drop_stored();
    PaintBackgroundGradient(center_.dc, colours_[GradientColor1], colours_[GradientColor2], 0, 0, center_.w, center_.h);
    center_.store();
    present(center_);
    PaintEndPanel(colours_[RightColor2], colours_[RightColor1]);
}

void USToolBar::PaintGripper() {
    require_live("PaintGripper");
    if (!left_.dc) return;
    PaintBackgroundGradient(left_.dc, colours_[GradientColor1], colours_[GradientColor2], 0, 0, left_.w, left_.h);
    if (show_gripper_) {
        const int H = right_.h;
        // The grip marks take up about 60 percent of the height at 4 pixels each, centred. For H =
        // 26, n is 3.9 rounded to 4, and y0 is 6.5 rounded to 6, so the white marks sit at rows 6,
        // 10, 14 and 18.
        const int n = round_even((H - H * 0.4) / 2 / 2);
        const int y0 = round_even((H - (n - 1) * 4 - 1) / 2.0);
        for (int k = 0; k < n; ++k) {
            DrawFrame(left_.dc, 5, y0 + 4 * k, 1, 1, white);
            // One pixel up and to the left of the white mark, which makes each pair look raised.
            DrawFrame(left_.dc, 4, y0 - 1 + 4 * k, 1, 1, colours_[GripperColor]);
        }
    }
    left_.store();
    present(left_);
}

// The caller picks the state through the two gradient colours: normal, hover or pressed. The
// gripper is repainted too, even when there is no right strip.
void USToolBar::PaintEndPanel(std::uint32_t first, std::uint32_t second) {
    require_live("PaintEndPanel");
    PaintGripper();
    if (!right_.dc) return;
    win::HDC dc = right_.dc;
    const int W = right_.w, H = right_.h;
    // A hidden panel shows the strip's own gradient, so the toolbar runs on to its end.
    if (!show_end_panel_) {
        PaintBackgroundGradient(dc, colours_[GradientColor1], colours_[GradientColor2], 0, 0, W, H);
    } else {
        // The first two columns keep the strip's gradient, and the pixels set below shape the
        // panel's corners within them.
        PaintBackgroundGradient(dc, colours_[GradientColor1], colours_[GradientColor2], 0, 0, 2, H);
        PaintBackgroundGradient(dc, first, second, 2, 0, W, H);
        const std::int32_t g1 = TranslateColor(colours_[GradientColor1]), g2 = TranslateColor(colours_[GradientColor2]);
        // Blends of strip and panel colour soften the two left corners, at the top with the first
        // colours and at the bottom with the second.
        const std::uint32_t t = MixColors(static_cast<std::uint32_t>(g1), first);
        const std::uint32_t b = MixColors(static_cast<std::uint32_t>(g2), second);
        win::SetPixel(dc, 0, 0, t);
        win::SetPixel(dc, 1, 1, t);
        win::SetPixel(dc, 1, 0, first & 0xFFFFFF);
        win::SetPixel(dc, 0, H - 1, b);
        win::SetPixel(dc, 1, H - 2, b);
        win::SetPixel(dc, 1, H - 1, second & 0xFFFFFF);
        // The white triangle is the black one shifted by a pixel right and down. It must be drawn
        // first so that only its edge shows as a highlight.
        const win::POINT white_tri[] = {{5, H - 7}, {9, H - 7}, {7, H - 5}};
        FillPolygon(dc, white, win::WHITE_BRUSH, white_tri, 3);
        const win::POINT black_tri[] = {{4, H - 8}, {8, H - 8}, {6, H - 6}};
        FillPolygon(dc, black, win::BLACK_BRUSH, black_tri, 3);
        DrawLine(dc, 4, H - 11, 9, H - 11, black);
        DrawLine(dc, 5, H - 10, 10, H - 10, white);
        // Two small arrow marks, 4 pixels apart, each with the same white highlight.
        if (is_strech_) {
            for (int k = 0; k < 2; ++k) {
                DrawLine(dc, 4 * k + 4, 5, 4 * k + 4, 8, black);
                win::SetPixel(dc, 4 * k + 5, 6, black);
                win::SetPixel(dc, 4 * k + 5, 7, white);
                win::SetPixel(dc, 4 * k + 6, 7, white);
                win::SetPixel(dc, 4 * k + 5, 8, white);
            }
        }
    }
    present(right_);
    present(left_);
}

// A coloured line with a white one beside it, one pixel lower, gives an engraved groove.
void USToolBar::PaintSeparator(std::uint32_t colour, int left, int top, int row_height) {
    DrawLine(center_.dc, left + 1, top, left + 1, top + row_height, colour);
    DrawLine(center_.dc, left + 2, top + 1, left + 2, top + row_height + 1, white);
}

// Works out the caption rectangle and the icon's top left corner, using 4 pixels as margin and as
// gap. Outputs that don't apply are left untouched, so the caller must set them beforehand, as
// PaintButton does with zeros.
void USToolBar::PlaceButtonContent(std::int16_t index, int x, int y, int w, int h, win::RECT& caption, int& ix, int& iy) {
    const ToolbarButton& b = buttons_[static_cast<std::size_t>(index)];
    const int s = b.IconSize;
    com::Ref<com::Font> f = measuring_font(b);
    win::SelectObject(center_.dc, f->handle());
    int tw = 0, th = 0;
    if (!b.Caption.empty()) {
        // DT_CALCRECT draws nothing and only sizes the rectangle, which is why the font has to be
        // selected first.
        win::RECT r{0, 0, 0, 0};
        DrawTextAuto(center_.dc, b.Caption, -1, r, win::DT_CALCRECT | win::DT_SINGLELINE);
        tw = r.right - r.left;
        th = r.bottom - r.top;
    }
    if (!b.Icon) {
        caption = win::RECT{x + 4, y + 4, x + w - 4, y + h - 4};
        return;
    }
    if (b.Caption.empty()) {
        // An icon alone is centred: x = 10, w = 30 and s = 16 put it at 17.
        ix = round_even(x + (w - s) / 2.0);
        iy = round_even(y + (h - s) / 2.0);
        return;
    }
    switch (b.Alignment) {
    // Icon on the left. With x = 10 and s = 16 it covers 14 to 30 and the caption begins at 34.
    case 0:
        ix = x + 4;
        iy = round_even(y + (h - s) / 2.0);
        caption = win::RECT{x + s + 8, y + 4, x + w - 4, y + h - 4};
        break;
    // Icon on the right, straight after the measured text and not at the button's edge.
    case 1:
        ix = x + 8 + tw;
        iy = round_even(y + (h - s) / 2.0);
        caption = win::RECT{x + 4, y + 4, x + w - 8 - s, y + h - 4};
        break;
    // Icon above the caption, the two centred as a group. With y = 0, h = 50, s = 16 and th = 13,
    // the icon starts at 8.5, rounded to 8.
    case 2:
        ix = round_even(x + (w - s) / 2.0);
        iy = round_even(y + (h - s - th - 4) / 2.0);
        caption = win::RECT{x + 4, y + s + 8, x + w - 4, y + h - 4};
        break;
    // Caption above the icon. The same numbers put the caption at 8 to 22 and the icon at 26; top
    // stays unrounded so that each edge is rounded only once.
    case 3: {
        ix = round_even(x + (w - s) / 2.0);
        const double top = (h - s - th - 4) / 2.0;
        iy = round_even(y + top + th + 4);
        caption = win::RECT{x + 4, round_even(y + top), x + w - 4, round_even(y + top + th)};
        break;
    }
    default: break;
    }
}

// Paints background, caption, drop-down arrow and icon in that order, then copies the strip to the
// control. It doesn't store the strip: a caller that wants the look to last calls store(), while
// hover and pressed looks vanish with the next restore().
void USToolBar::PaintButton(ToolbarStrip& s, std::int32_t look, int x, int y, int w, int h, std::int16_t index) {
    require_live("PaintButton");
    if (!s.dc || index < 0 || index > count_) return;
    win::HDC dc = s.dc;
    const ToolbarButton& b = buttons_[static_cast<std::size_t>(index)];
    ButtonRuntimeState& st = states_[static_cast<std::size_t>(index)];
    const int L = b.Left, T = b.Top, Wb = b.Width, Hb = b.Height;
    // Shades the button from a third of its height downwards. With T = 2 and Hb = 24 the box
    // starts at row 10 and is 13 high.
    auto lower = [&](std::uint32_t c1, std::uint32_t c2) {
        const int ly = round_even(T + Hb / 3.0);
        const int lh = round_even(Hb - (Hb / 3.0 + T) - 1);
        PaintGradientBox(dc, c1, c2, L + 1, ly, Wb - 1, lh, false, 0);
    };
    // Clears the button's column with the strip's gradient, from the top of the strip and slightly
    // wider than the button so that its frame goes too.
    auto wipe = [&] {
        PaintGradientBox(dc, colours_[GradientColor1], colours_[GradientColor2], x, 0, w + 1, s.h - 2, false, 0);
        st.IsDown = false;
    };
    const int style = b.Style;
    step([&] {
        switch (look) {
        case 0:
        case 5:
            // A Style 0 button isn't wiped here; it counts on the caller having restored or wiped
            // the strip.
            if (style != 0) wipe();
            break;
        case 1:
            PaintGradientBox(dc, hover_fill, hover_fill, x, y, w, h, true, look_frame);
            lower(hover_low1, hover_low2);
            st.IsDown = false;
            break;
        case 2:
            PaintGradientBox(dc, pressed_fill, pressed_fill, x, y, w, h, true, look_frame);
            lower(pressed_low1, pressed_low2);
            break;
        // Looks 3 and 4 are the down looks. For Style 1 they use the same two colours in opposite
        // order; for Style 2, look 3 is look 4 lightened with white.
        case 3:
            if (style == 1)
                PaintGradientBox(dc, colours_[GradientColorDown1], colours_[GradientColorDown2], x, y, w, h, true, look_frame);
            else if (style == 2)
                PaintGradientBox(dc, MixColors(colours_[GradientColor2], white), MixColors(colours_[GradientColor1], white), x, y,
                                 w, h, true, dropdown_frame);
            break;
        case 4:
            if (style == 1)
                PaintGradientBox(dc, colours_[GradientColorDown2], colours_[GradientColorDown1], x, y, w, h, true, look_frame);
            else if (style == 2)
                PaintGradientBox(dc, colours_[GradientColor2], colours_[GradientColor1], x, y, w, h, true, dropdown_frame);
            break;
        default: break;
        }
    });
    win::RECT caption{0, 0, 0, 0};
    int ix = 0, iy = 0;
    step([&] { PlaceButtonContent(index, x, y, w, h, caption, ix, iy); });
    step([&] {
        win::SetTextColor(dc, (look == 5 ? grey_text : static_cast<std::uint32_t>(TranslateColor(b.ForeColor))) & 0xFFFFFF);
        win::SetBkMode(dc, win::TRANSPARENT);
        win::SelectObject(dc, measuring_font(b)->handle());
        DrawTextAuto(dc, b.Caption, -1, caption, win::DT_SINGLELINE | win::DT_VCENTER);
    });
    if (style == 2) {
        step([&] {
            // The arrow sits 11 pixels in from the right edge. For x = 10, y = 2, w = 40 and h =
            // 22 its points are (39, 12), (45, 12) and (42, 15).
            const double ax = x + w - 7 - 4, ay = y + (h + 2 - 4) / 2.0;
            const win::POINT p[] = {{round_even(ax), round_even(ay)}, {round_even(ax + 6), round_even(ay)},
                                    {round_even(ax + 3), round_even(ay + 3)}};
            FillPolygon(dc, black, win::BLACK_BRUSH, p, 3);
        });
    }
    if (b.Icon) {
        step([&] {
            // PaintIcon reads this member rather than a parameter, so it has to be set before the
            // call.
            use_mask_now_ = b.UseMaskColor;
            // Once a button has been hot, the image list is tried first. The return leaves only
            // this lambda, so present() below still runs.
            if (image_list_source_ && hot_index_ > 0 &&
                render_from_list(index, dc, ix, iy, b.IconSize, b.IconSize, b.State == 5))
                return;
            const com::Ref<com::Picture>& pic = st.PreparedIcon ? st.PreparedIcon : b.Icon;
            if (pic) PaintIcon(dc, ix, iy, b.IconSize, b.IconSize, *pic, b.MaskColor, look == 5);
        });
    }
    present(s);
}

// Paints the shown buttons in a range and stores the result as the picture that restore() goes
// back to. A to of -1 means the last button, and both ends are clamped to 1 and count_.
void USToolBar::PaintAllButtons(bool wipe, std::int16_t from, std::int16_t to) {
    require_live("PaintAllButtons");
    PaintEndPanel(colours_[RightColor2], colours_[RightColor1]);
    if (!center_.dc) return;
    if (to == -1) to = static_cast<std::int16_t>(count_);
    if (from < 1) from = 1;
    if (to > count_) to = static_cast<std::int16_t>(count_);
    // With nothing to paint, the strip as it stands still becomes the stored picture.
    if (count_ < 1 || from > to) {
        center_.store();
        return;
    }
    if (wipe) {
        const int SW = center_.w, SH = center_.h;
        const ToolbarButton& f = buttons_[static_cast<std::size_t>(from)];
        const ToolbarButton& t = buttons_[static_cast<std::size_t>(to)];
        int x, w;
        // When the range starts at the last button, the wipe runs on almost to the strip's end.
        // Otherwise it covers the range and a small margin: from Left = 10 to a last button at 40
        // with width 20 gives x = 9 and w = 53.
        if (from == count_) {
            x = f.Left;
            w = SW - f.Left - 2;
        } else {
            x = f.Left - 1;
            w = t.Left - f.Left + t.Width + 3;
        }
        if (from == 1) x = 0;
        PaintGradientBox(center_.dc, colours_[GradientColor1], colours_[GradientColor2], x, 0, w, SH - 2, false, 0);
    }
    for (std::int32_t i = from; i <= to; ++i) {
        const ToolbarButton& b = buttons_[static_cast<std::size_t>(i)];
        const ButtonRuntimeState& s = states_[static_cast<std::size_t>(i)];
        if (!s.IsShown) continue;
        step([&] {
            if (b.Type == 1) PaintSeparator(colours_[GripperColor], b.Left, b.Top, b.RHeight);
            else PaintButton(center_, s.CurrentState, b.Left, b.Top, b.Width, b.RHeight, static_cast<std::int16_t>(i));
        });
    }
    center_.store();
    present(center_);
}

// ---- icons ------------------------------------------------------------------------------------

void USToolBar::PrepareButtonIcon(std::int16_t index) {
    ToolbarButton& b = buttons_[static_cast<std::size_t>(index)];
    if (!b.Icon) return;
    ButtonRuntimeState& s = states_[static_cast<std::size_t>(index)];
    win::HBITMAP bm = b.Icon->bitmap();
    // A picture without a bitmap, such as an icon, is used as it is.
    if (!bm) {
        s.PreparedIcon = b.Icon;
        return;
    }
    win::BITMAP info{};
    if (!win::GetObject(bm, sizeof(info), &info)) return;
    const int w = info.bmWidth, h = std::abs(info.bmHeight);
    win::HDC src = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ src_old = win::SelectObject(src, bm);
    const win::COLORREF key = win::GetPixel(src, 0, 0);
    // Mask: 1 where the key colour is.
    win::HBITMAP mask = win::CreateBitmap(w, h, 1, 1, nullptr);
    win::HDC mdc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ mold = win::SelectObject(mdc, mask);
    // Copying colour to monochrome sets the bits whose pixel equals the source's background
    // colour, so the key has to be that colour during the copy.
    win::COLORREF bk = win::SetBkColor(src, key);
    win::BitBlt(mdc, 0, 0, w, h, src, 0, 0, win::SRCCOPY);
    win::SetBkColor(src, bk);
    // Colour image: the key colour's pixels black.
    win::HBITMAP colour = win::CreateCompatibleBitmap(hDC(), w, h);
    win::HDC cdc = win::CreateCompatibleDC(hDC());
    win::HGDIOBJ cold = win::SelectObject(cdc, colour);
    win::BitBlt(cdc, 0, 0, w, h, src, 0, 0, win::SRCCOPY);
    // When the mask is copied to colour, set bits take the background colour and clear bits the
    // text colour. ANDing with black therefore blanks the key pixels, and ANDing with white keeps
    // the others.
    win::SetBkColor(cdc, 0);
    win::SetTextColor(cdc, 0xFFFFFF);
    win::BitBlt(cdc, 0, 0, w, h, mdc, 0, 0, win::SRCAND);
    // The bitmaps must be out of their device contexts before the icon is built from them.
    win::SelectObject(mdc, mold);
    win::SelectObject(cdc, cold);
    win::SelectObject(src, src_old);
    win::DeleteDC(mdc);
    win::DeleteDC(cdc);
    win::DeleteDC(src);
    win::ICONINFO ii{};
    ii.fIcon = win::TRUE;
    ii.xHotspot = ii.yHotspot = 16;
    ii.hbmMask = mask;
    ii.hbmColor = colour;
    win::HICON icon = win::CreateIconIndirect(&ii);
    // CreateIconIndirect makes its own copies, so both bitmaps are still ours to delete.
    win::DeleteObject(mask);
    win::DeleteObject(colour);
    // If no icon could be made this is null, and PaintButton uses b.Icon.
    s.PreparedIcon = icon ? com::Picture::from_icon(icon) : nullptr;
}

// Reads the background and the icon as pixels, merges them in memory and writes the block back. A
// negative w or h means the picture's own size, and zero draws nothing.
void USToolBar::PaintIcon(win::HDC dc, int x, int y, int w, int h, const com::Picture& picture, std::uint32_t mask,
                          bool disabled) {
    if (w == 0 || h == 0) return;
    if (w < 0) w = picture.pixel_width();
    if (h < 0) h = picture.pixel_height();
    if (w <= 0 || h <= 0) return;
    // The source image: a bitmap as it is, anything else drawn over the mask colour.
    win::HDC src = win::CreateCompatibleDC(dc);
    win::HBITMAP made;
    win::HGDIOBJ src_old;
    if (picture.bitmap()) {
        src_old = win::SelectObject(src, picture.bitmap());
    } else {
        made = win::CreateCompatibleBitmap(dc, w, h);
        src_old = win::SelectObject(src, made);
        win::HBRUSH brush = win::CreateSolidBrush(mask & 0xFFFFFF);
        win::RECT all{0, 0, w, h};
        win::FillRect(src, &all, brush);
        win::DeleteObject(brush);
        if (picture.icon()) win::DrawIconEx(src, 0, 0, picture.icon(), w, h, 0, win::HBRUSH{}, win::DI_NORMAL);
    }
    // Both images as 24-bit rows; each row is padded to a multiple of 4 bytes.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> back(static_cast<std::size_t>(stride) * h), icon(static_cast<std::size_t>(stride) * h);
    win::BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biBitCount = 24;
    // Goes through a temporary bitmap, which is deselected before GetDIBits as that call requires.
    // Both reads and the final write share one header, so the row order matches throughout.
    auto read = [&](win::HDC from, int fx, int fy, std::vector<std::uint8_t>& out) {
        win::HBITMAP tmp = win::CreateCompatibleBitmap(dc, w, h);
        win::HDC tdc = win::CreateCompatibleDC(dc);
        win::HGDIOBJ o = win::SelectObject(tdc, tmp);
        win::BitBlt(tdc, 0, 0, w, h, from, fx, fy, win::SRCCOPY);
        win::SelectObject(tdc, o);
        win::GetDIBits(tdc, tmp, 0, static_cast<win::UINT>(h), out.data(), &bi, win::DIB_RGB_COLORS);
        win::DeleteDC(tdc);
        win::DeleteObject(tmp);
    };
    read(dc, x, y, back);
    read(src, 0, 0, icon);
    win::SelectObject(src, src_old);
    win::DeleteDC(src);
    if (made) win::DeleteObject(made);
    const bool transparent = use_mask_now_;
    const std::uint32_t key = mask & 0xFFFFFF;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const std::size_t p = static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c) * 3;
            const std::uint32_t blue = icon[p], green = icon[p + 1], red = icon[p + 2];
            // Takes the colour as the device would show it, so the comparison with the key is made
            // on that value.
            const std::uint32_t value = win::GetNearestColor(dc, red | (green << 8) | (blue << 16));
            // A skipped pixel keeps the background already held in back.
            if (transparent && value == key) continue;
            if (!disabled) {
                back[p] = static_cast<std::uint8_t>(blue);
                back[p + 1] = static_cast<std::uint8_t>(green);
                back[p + 2] = static_cast<std::uint8_t>(red);
            } else {
                // Weighted grey with red rounded on its own first: red 200, green 100 and blue 100
                // give 60 + 59 + 11 = 130.
                const double r3 = vb::round_half_even(red * 0.3);
                const auto g = static_cast<std::uint8_t>(vb::round_half_even(r3 + green * 0.59 + blue * 0.11));
                back[p] = back[p + 1] = back[p + 2] = g;
            }
        }
    win::SetDIBitsToDevice(dc, x, y, static_cast<win::DWORD>(w), static_cast<win::DWORD>(h), 0, 0, 0,
                           static_cast<win::UINT>(h), back.data(), &bi, win::DIB_RGB_COLORS);
}

}  // namespace pelisk
