/*
 * Shows a topmost popup beside the mouse pointer and takes it down again. Show prepares the text,
 * measures it, settles size and position, saves the screen pixels under the shadow, paints into a
 * memory bitmap and copies that to the window; a timer may then call Hide. The window is a STATIC
 * control whose procedure is replaced by tip_proc, which finds its object through a map keyed by
 * window id and repaints from the same bitmap. Hide and the destructor both go through
 * hide_window, which undoes the window, its timer and its map entry together. The bitmap outlives
 * the window until the next drawing or the destructor.
 */
#include "pelisk2012/dialogs/qj_infotip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text.h"
#include "platform/gdi/user_drawing.h"
#include "platform/user/nonclient_metrics.h"

namespace pelisk {

const com::Guid QJ_INFOTIP::clsid = com::Guid::of("{866b699e-c138-4e5d-b2cb-609a37c67acd}");
const com::Guid QJ_INFOTIP::iid = com::Guid::of("{cd51200e-f20a-4f2a-b21c-4494865af490}");
const com::Guid QJ_INFOTIP::events_iid = com::Guid::of("{29cf6cab-4779-4b66-90ec-2f94d2a1d1c4}");

namespace {

// The library's version, as Version writes it.
constexpr int version_major = 5, version_minor = 0, version_revision = 36;
// Windows keys these timers by window and id together, so one id serves every tip without a clash.
constexpr win::UINT_PTR timeout_timer = 0;
// The drop shadow: four pixels right of and below the body.
constexpr int shadow_margin = 4;

// Halves to the even integer.
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// A colour whose top byte is 0x80 is the system colour of its low byte.
win::COLORREF tip_color(std::uint32_t c) {
    // For example 0x80000018 asks for system colour 0x18, while 0x000000FF is passed on as plain
    // red.
    if ((c & 0xFF000000u) == 0x80000000u) return win::GetSysColor(static_cast<int>(c & 0xFF));
    return c;
}

// A value outside the three alignments keeps the flag passed in. Show passes the title's flag on
// to the message this way, so an unknown TextAlignment follows the title, or the left edge when no
// title is drawn.
win::UINT align_flag(EInfoTipTextAlignment a, win::UINT last) {
    switch (a) {
    case EInfoTipTextAlignment::eitta_Left: return win::DT_LEFT;
    case EInfoTipTextAlignment::eitta_Center: return win::DT_CENTER;
    case EInfoTipTextAlignment::eitta_Right: return win::DT_RIGHT;
    default: return last;
    }
}

// Shared by all tips, because tip_proc is static and has only the window handle to go by. The
// pointers do not own their tips: Show adds an entry when it makes a window, and hide_window
// removes it before the window or the object goes.
std::unordered_map<std::uint32_t, QJ_INFOTIP*>& tips() {
    static std::unordered_map<std::uint32_t, QJ_INFOTIP*> m;
    return m;
}

// The product is divided as a double and floored before the subtraction: c = 255 with amount 60
// gives 255 - 60 = 195, and c = 12 with amount 15 loses floor(0.7) = 0 and stays 12. For amounts
// from 0 to 255 the result stays between 0 and c.
std::uint8_t darken_channel(std::uint32_t c, std::int32_t amount) {
    return static_cast<std::uint8_t>(c - static_cast<std::uint32_t>(std::floor(c * amount / 255.0)));
}

}  // namespace

// Red sits in the low byte, as in a COLORREF, and the top byte of the result is zero. With amount
// 60, 0x3060A0 becomes 0x254A7B: red 160 - 37, green 96 - 22, blue 48 - 11.
std::uint32_t DarkenColor(std::int32_t amount, std::uint32_t colour) {
    std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return darken_channel(r, amount) | std::uint32_t(darken_channel(g, amount)) << 8 |
           std::uint32_t(darken_channel(b, amount)) << 16;
}

QJ_INFOTIP::~QJ_INFOTIP() {
    // The end of the object hides the tip and raises Hide, as Hide does, without taking a
    // reference to an object already going.
    step([&] { hide_window(); });
    step([&] { HideEvent.raise(); });
    // The message font is still selected in the buffer's device context after a Show, so the
    // context has to go before the font is deleted.
    free_buffer();
    if (font_) win::DeleteObject(font_);
}

std::string QJ_INFOTIP::Version() const {
    char rev[8];
    std::snprintf(rev, sizeof rev, "%02d", version_revision);
    return std::to_string(version_major) + "." + std::to_string(version_minor) + "." + rev;
}

// The window is gone before the event is raised, so a handler reads hWnd as 0 and may call Show
// again. The event is raised even when no tip was showing.
void QJ_INFOTIP::Hide() {
    hide_window();
    com::Ref<QJ_INFOTIP> keep(this);  // a handler may drop the last reference
    HideEvent.raise();
}

void QJ_INFOTIP::hide_window() {
    if (window_) {
        win::HWND w = window_;
        // Cleared before DestroyWindow sends its messages, so a nested call finds nothing left to
        // hide; the copy w carries the handle through the rest of the clean-up.
        window_ = win::HWND{};
        // Removed before the window is destroyed: the messages sent during destruction then reach
        // DefWindowProc through tip_proc instead of this object.
        tips().erase(w.id);
        win::KillTimer(w, timeout_timer);
        under_right_.clear();
        under_bottom_.clear();
        win::DestroyWindow(w);
    }
}

// Builds the tip's font, selects it into dc and keeps it in font_ in place of the one before. The
// status bar font supplies the character set in both cases, and the face, style and size too when
// UseSystemFont is set. Show calls this again before each piece of text it measures or draws in
// another weight.
void QJ_INFOTIP::SelectTipFont(win::HDC dc, bool for_title) {
    win::NONCLIENTMETRICS m;
    win::SystemParametersInfo(win::SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
    const win::LOGFONT& status = m.lfStatusFont;
    win::LOGFONT lf;
    lf.lfCharSet = status.lfCharSet;
    const int dpi = win::GetDeviceCaps(dc, win::LOGPIXELSY);
    double points = 0;
    if (UseSystemFont) {
        std::memcpy(lf.lfFaceName, status.lfFaceName, sizeof lf.lfFaceName);
        lf.lfItalic = status.lfItalic;
        lf.lfUnderline = status.lfUnderline;
        lf.lfStrikeOut = status.lfStrikeOut;
        lf.lfWeight = status.lfWeight;
        // lfHeight is negative for a character height, hence the sign: -12 at 96 dpi gives 9
        // points, which the conversion below turns back into -12.
        points = -static_cast<double>(status.lfHeight) * 72 / dpi;
    } else {
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", FontName.c_str());
        // This conversion and the one below cancel out, so FontSize ends up as a height in pixels:
        // 8 at 96 dpi gives 6 here and an lfHeight of -8.
        points = static_cast<double>(FontSize) * 72 / dpi;
        lf.lfItalic = FontItalic;
        lf.lfUnderline = FontUnderline;
        lf.lfStrikeOut = FontStrikethrough;
        lf.lfWeight = FontBold ? 900 : 300;
    }
    // The title is heavy whichever font is in use; this has to follow both branches, since each
    // sets its own weight.
    if (for_title) lf.lfWeight = 900;
    lf.lfHeight = -round_even(points * dpi / 72);
    win::HFONT f = win::CreateFontIndirect(&lf);
    // Selecting the new font first takes the former one out of dc when both were used on the same
    // context, as with title and message, so that it can be deleted below.
    win::SelectObject(dc, f);
    // The font stays selected, and alive, for the measuring or drawing that follows.
    if (font_) win::DeleteObject(font_);
    font_ = f;
}

int QJ_INFOTIP::MeasureTextHeight(win::HDC dc, const std::string& text) {
    win::SIZE s{};
    win::GetTextExtentPoint32(dc, text, &s);
    return s.cy;
}

// Show may be called while a tip is up: the window is then reused, moved and resized. The order
// matters: measuring needs the window's device context, the screen must be read before the window
// covers it, and the buffer is made only after the pending messages have run.
void QJ_INFOTIP::Show(const std::string& sMessage, const std::string& sTitle) {
    // Checked first because the cast to size_t below would turn a negative count into an enormous
    // one.
    if (TabSize < 0) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "QJ_INFOTIP.Show");
    std::string message;
    // An empty argument falls back to the Text property. Each tab becomes exactly TabSize spaces
    // and does not align to a column: with 8, "a\tb" grows to ten characters.
    for (char c : sMessage.empty() ? Text : sMessage) {
        if (c == '\t') message.append(static_cast<std::size_t>(TabSize), ' ');
        else message += c;
    }
    std::string title;
    for (char c : sTitle.empty() ? Title : sTitle)
        if (c != '\t') title += c;

    if (!window_) {
        // ParenthWnd is read only here, as the owner of a new window. A window that is reused
        // keeps the owner it was made with.
        window_ = win::CreateWindowEx(win::WS_EX_TOPMOST | win::WS_EX_TRANSPARENT, "STATIC", "", win::WS_POPUP, 0, 0, 0,
                                      0, win::HWND{static_cast<std::uint32_t>(ParenthWnd)}, win::HMENU{},
                                      win::HINSTANCE{}, nullptr);
        if (!window_) return;
        // Registered before tip_proc is installed, so that the procedure finds its tip from the
        // first message on.
        tips()[window_.id] = this;
        static_proc_ = reinterpret_cast<win::WNDPROC>(
            win::SetWindowLong(window_, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&tip_proc)));
    }

    // Measured in a device context of the tip's window.
    win::HDC wdc = win::GetWindowDC(window_);
    SelectTipFont(wdc, false);
    win::RECT calc{0, 0, 0, 0};
    DrawTextAuto(wdc, message, static_cast<int>(vb::char_count(message)), calc, win::DT_CALCRECT | win::DT_EXPANDTABS);
    // The message font is still selected, so the title's height is taken in that font and not in
    // the heavy one it is drawn with. The separator below is placed by the same measure.
    const int title_h = MeasureTextHeight(wdc, title);
    win::ReleaseDC(window_, wdc);
    using vb::checked_add;
    using vb::checked_mul;
    // One Padding goes with the message and one more with the title: with Padding 5, a message 13
    // high and a title 13 high, the body is 13 + 5 + 13 + 5 = 36 high. The checked sums raise an
    // error on overflow instead of wrapping.
    const std::int32_t body_h = checked_add(checked_add(calc.bottom, Padding),
                                            ShowTitle ? checked_add(title_h, Padding) : 0);
    const std::int32_t body_w = checked_add(calc.right, checked_mul(2, Padding));

    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    const int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
    // No tip is larger than the screen that shows it: a padding or a text beyond it (a
    // damaged or hostile value) gives a tip that fills the screen, not a window of gigabytes.
    const std::int32_t W = std::min(body_w, std::max(sw, 1)), H = std::min(body_h, std::max(sh, 1));
    // The usual place is level with the pointer and 22 pixels below it. Past the right edge the
    // tip moves to Padding short of that edge; past the bottom it moves above the pointer by
    // Padding. The body alone is tested, so the shadow may reach beyond the screen.
    std::int32_t x = cursor.x, y = checked_add(cursor.y, 22);
    if (checked_add(x, W) > sw) x = vb::checked_sub(vb::checked_sub(sw, W), Padding);
    if (checked_add(y, H) > sh) y = vb::checked_sub(vb::checked_sub(cursor.y, Padding), H);
    const int margin = DropShadow ? shadow_margin : 0;
    const int bw = checked_add(W, margin), bh = checked_add(H, margin);

    // What the screen shows under the shadow's margins, read before the tip covers it: the
    // shadow darkens that. The tip shown until now (a Show without Hide) is out of the way
    // while it is read, so the screen under it is what is read.
    if (DropShadow) {
        // Both bands are stored row by row and both contain the bottom right corner. Only these
        // strips are kept, so the memory grows with the tip's edges and not with its area.
        under_right_.assign(static_cast<std::size_t>(margin) * static_cast<std::size_t>(bh), 0);
        under_bottom_.assign(static_cast<std::size_t>(bw) * static_cast<std::size_t>(margin), 0);
        step([&] {
            if (win::IsWindowVisible(window_)) win::ShowWindow(window_, win::SW_HIDE);
            win::HDC screen = win::GetDC(win::GetDesktopWindow());
            auto read = [&](int c, int r) {
                const win::COLORREF p = win::GetPixel(screen, x + c, y + r);
                // GetPixel gives CLR_INVALID for a point it cannot read, such as one off the
                // screen; it is taken as black, which darkening leaves black.
                return p == win::CLR_INVALID ? win::COLORREF{0} : p;
            };
            for (int r = 0; r < bh; ++r)
                for (int i = 0; i < margin; ++i)
                    under_right_[static_cast<std::size_t>(r) * margin + i] = read(bw - margin + i, r);
            for (int i = 0; i < margin; ++i)
                for (int c = 0; c < bw; ++c)
                    under_bottom_[static_cast<std::size_t>(i) * bw + c] = read(c, bh - margin + i);
            win::ReleaseDC(win::GetDesktopWindow(), screen);
        });
    } else {
        under_right_.clear();
        under_bottom_.clear();
    }
    body_w_ = W, body_h_ = H;
    win::SetWindowPos(window_, win::HWND_TOPMOST, x, y, bw, bh, win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
    // Pending messages run here, so a handler or a timer can hide the tip. A paint that arrives
    // now is served from the previous buffer, or does nothing when there is none yet.
    win::DoEvents();
    if (!window_) return;  // hidden while the messages ran

    // The back buffer.
    free_buffer();
    win::HDC wdc2 = win::GetWindowDC(window_);
    buffer_dc_ = win::CreateCompatibleDC(wdc2);
    buffer_bmp_ = win::CreateCompatibleBitmap(wdc2, bw, bh);
    win::ReleaseDC(window_, wdc2);
    // The bitmap that came with the context is kept so that free_buffer can put it back before
    // deleting ours.
    buffer_old_ = win::SelectObject(buffer_dc_, buffer_bmp_);
    buffer_w_ = bw, buffer_h_ = bh;
    win::HDC dc = buffer_dc_;

    // Only the body is filled; the margins to the right and below are left for the shadow. Any
    // BorderStyle other than the two handled below draws no border.
    win::RECT body{0, 0, W, H};
    win::HBRUSH back = win::CreateSolidBrush(tip_color(BackColor));
    win::FillRect(dc, &body, back);
    win::DeleteObject(back);
    if (BorderStyle == EInfoTipBorderStyle::eitbs_Beveled) {
        win::RECT edge = body;
        win::DrawEdge(dc, &edge, win::BDR_RAISEDOUTER, win::BF_RECT);
    } else if (BorderStyle == EInfoTipBorderStyle::eitbs_Line) {
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, tip_color(BorderColor));
        win::HGDIOBJ old = win::SelectObject(dc, pen);
        win::MoveToEx(dc, 0, 0, nullptr);
        // LineTo leaves out its end point, so each side starts on the corner that the one before
        // left undrawn, and the last line closes the frame at 0, 0.
        win::LineTo(dc, W - 1, 0);
        win::LineTo(dc, W - 1, H - 1);
        win::LineTo(dc, 0, H - 1);
        win::LineTo(dc, 0, 0);
        win::SelectObject(dc, old);
        win::DeleteObject(pen);
    }
    // Half the padding is rounded to even: 5 gives 2.5 and so 2, while 7 gives 3.5 and so 4.
    win::RECT rc{Padding, round_even(Padding / 2.0), W - Padding, H - round_even(Padding / 2.0)};
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, tip_color(TitleColor));
    win::UINT flag = win::DT_LEFT;
    if (ShowTitle) {
        SelectTipFont(dc, true);
        flag = align_flag(TitleAlignment, flag);
        DrawTextAuto(dc, title, static_cast<int>(vb::char_count(title)), rc, flag | win::DT_EXPANDTABS);
    }
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, tip_color(ForeColor));
    // Must come before the separator is placed, since MeasureTextHeight uses whatever font is
    // selected.
    SelectTipFont(dc, false);
    if (ShowTitle) {
        win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, tip_color(BorderColor));
        win::HGDIOBJ old = win::SelectObject(dc, pen);
        // With Padding 5, rc.top 2 and a text height of 13 the line falls at 17.5, rounded to 18,
        // and the message starts at 20.5, rounded to 20.
        const int y1 = round_even(rc.top + MeasureTextHeight(dc, title) + Padding / 2.0);
        win::MoveToEx(dc, rc.left, y1, nullptr);
        win::LineTo(dc, rc.right, y1);
        win::SelectObject(dc, old);
        win::DeleteObject(pen);
        rc.top = round_even(y1 + Padding / 2.0);
    }
    flag = align_flag(TextAlignment, flag);
    DrawTextAuto(dc, message, static_cast<int>(vb::char_count(message)), rc, flag | win::DT_EXPANDTABS);
    if (DropShadow) DrawInfoTipShadow(dc, bw, bh);
    // Copied at once, since the paint messages handled earlier came before this buffer existed.
    show_buffer();

    // Setting a timer with the same window and id replaces the running one, so a repeated Show
    // starts the wait afresh. A negative TimeOut counts as 0 instead of wrapping to a huge
    // unsigned delay. The callback holds a bare pointer to this tip, which is why hide_window
    // kills the timer, also from the destructor.
    if (UseTimeOut) {
        // This tip's own timer: its end hides this tip, whichever others run.
        win::SetTimer(window_, timeout_timer, static_cast<win::UINT>(std::max(TimeOut, 0)),
                      [this](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { step([&] { Hide(); }); });
    }
}

// Paints the right band over the full height, corner included, then the bottom band up to that
// corner, so no pixel is darkened twice. Here w and h include the margins. The shadow is strongest
// next to the body, at 60, and falls by 15 per pixel to 15 at the outer edge.
void QJ_INFOTIP::DrawInfoTipShadow(win::HDC dc, int w, int h) {
    // Every pixel the shadow touches lies in one of the two margins read by Show.
    auto under = [&](int c, int r) {
        if (c >= w - shadow_margin)
            return under_right_[static_cast<std::size_t>(r) * shadow_margin + static_cast<std::size_t>(c - (w - shadow_margin))];
        // Reached only with r in the last four rows, as the bottom loop calls it, so the row index
        // runs from 0 to 3.
        return under_bottom_[static_cast<std::size_t>(r - (h - shadow_margin)) * w + static_cast<std::size_t>(c)];
    };
    for (int i = 1; i <= 4; ++i) {
        const int col = w - i;
        for (int row = 0; row < h; ++row) {
            std::int32_t amount = 0;
            // The first four rows stay undarkened, the next four ramp up and the last four ramp
            // down. In the outermost column (i = 1) row 4 gets 3, row 7 gets 12, row 8 gets 15,
            // row h - 4 gets 12 and row h - 1 gets 3.
            if (row >= h - 4) amount = 3 * i * (h - row);
            else if (row >= 8) amount = 15 * i;
            else if (row >= 4) amount = 3 * i * (row - 3);
            win::SetPixel(dc, col, row, DarkenColor(amount, under(col, row)));
        }
    }
    for (int i = 1; i <= 4; ++i) {
        const int row = h - i;
        // Stops at w - 5 because the right band has already painted the last four columns. The
        // left end fades in like the top of the right band.
        for (int col = 0; col <= w - 5; ++col) {
            std::int32_t amount = 0;
            if (col >= 8) amount = 15 * i;
            else if (col >= 4) amount = 3 * i * (col - 3);
            win::SetPixel(dc, col, row, DarkenColor(amount, under(col, row)));
        }
    }
}

void QJ_INFOTIP::show_buffer() {
    // A WM_PAINT can come during the first Show, before there is a buffer.
    if (!window_ || !buffer_dc_) return;
    win::HDC wdc = win::GetWindowDC(window_);
    win::BitBlt(wdc, 0, 0, buffer_w_, buffer_h_, buffer_dc_, 0, 0, win::SRCCOPY);
    win::ReleaseDC(window_, wdc);
}

void QJ_INFOTIP::free_buffer() {
    if (buffer_dc_) {
        // A bitmap cannot be deleted while it is selected in a device context, so the old one goes
        // back first. The handles are reset below so that a second call does nothing.
        win::SelectObject(buffer_dc_, buffer_old_);
        win::DeleteDC(buffer_dc_);
    }
    if (buffer_bmp_) win::DeleteObject(buffer_bmp_);
    buffer_dc_ = win::HDC{};
    buffer_bmp_ = win::HBITMAP{};
    buffer_w_ = buffer_h_ = 0;
}

std::vector<std::uint32_t> QJ_INFOTIP::buffer_pixels(int* width, int* height) const {
    if (width) *width = buffer_w_;
    if (height) *height = buffer_h_;
    // Empty before the first drawing. After Hide it still returns the last picture, as the buffer
    // is kept.
    std::vector<std::uint32_t> px(static_cast<std::size_t>(buffer_w_) * buffer_h_);
    for (int r = 0; r < buffer_h_; ++r)
        for (int c = 0; c < buffer_w_; ++c) {
            win::COLORREF p = win::GetPixel(buffer_dc_, c, r);
            // Swaps red and blue, since a COLORREF has red in its low byte: 0x0000FF comes out as
            // 0xFF0000.
            px[static_cast<std::size_t>(r) * buffer_w_ + c] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
        }
    return px;
}

win::LRESULT QJ_INFOTIP::tip_proc(win::HWND h, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    auto it = tips().find(h.id);
    if (it == tips().end()) return win::DefWindowProc(h, msg, wParam, lParam);
    QJ_INFOTIP* tip = it->second;
    switch (msg) {
    // Reports the background as erased, so that the STATIC control does not paint over the tip's
    // picture.
    case win::WM_ERASEBKGND: return 1;
    case win::WM_PAINT: {
        // Exposed: the tip comes back from its back buffer.
        win::PAINTSTRUCT ps;
        // The pair validates the exposed area; without it Windows would keep sending WM_PAINT. The
        // copy follows afterwards through a device context of the whole window.
        win::BeginPaint(h, &ps);
        win::EndPaint(h, &ps);
        tip->show_buffer();
        return 0;
    }
    default: return win::CallWindowProc(tip->static_proc_, h, msg, wParam, lParam);
    }
}

// The table is built on the first call and shared by all objects; the bound functions receive the
// object as q.
const com::DispatchTable* QJ_INFOTIP::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using com::Args;
        using com::arg;
        using vb::Variant;
        T t("QJ_INFOTIP", clsid, iid, events_iid);
        auto b = [](auto f) { return T::bind<QJ_INFOTIP>(f); };
        // The value assigned to a property is the last argument of the call.
        auto last = [](Args& a) -> const Variant& { return arg(a, a.size() - 1); };
        com::publish_member<QJ_INFOTIP>(t, "TitleColor", 0x68030018, &QJ_INFOTIP::TitleColor);
        t.method("Show", 0x6003001A, b([](QJ_INFOTIP& q, Args& a) -> Variant {
                     // An omitted argument becomes an empty string, which Show replaces with Text
                     // or Title.
                     q.Show(com::opt_arg(a, 0, "").to_string(), com::opt_arg(a, 1, "").to_string());
                     return {};
                 }));
        t.method("Hide", 0x6003001B, b([](QJ_INFOTIP& q, Args&) -> Variant {
                     q.Hide();
                     return {};
                 }));
        t.get("Version", 0x68030017, b([](QJ_INFOTIP& q, Args&) -> Variant { return q.Version(); }));
        com::publish_member<QJ_INFOTIP>(t, "TitleAlignment", 0x68030016, &QJ_INFOTIP::TitleAlignment);
        com::publish_member<QJ_INFOTIP>(t, "Title", 0x68030015, &QJ_INFOTIP::Title);
        com::publish_member<QJ_INFOTIP>(t, "ShowTitle", 0x68030014, &QJ_INFOTIP::ShowTitle);
        com::publish_member<QJ_INFOTIP>(t, "TextAlignment", 0x68030013, &QJ_INFOTIP::TextAlignment);
        com::publish_member<QJ_INFOTIP>(t, "UseTimeOut", 0x68030012, &QJ_INFOTIP::UseTimeOut);
        com::publish_member<QJ_INFOTIP>(t, "TimeOut", 0x68030011, &QJ_INFOTIP::TimeOut);
        t.get("hWnd", 0x68030010, b([](QJ_INFOTIP& q, Args&) -> Variant { return q.hWnd(); }));
        com::publish_member<QJ_INFOTIP>(t, "DropShadow", 0x6803000F, &QJ_INFOTIP::DropShadow);
        com::publish_member<QJ_INFOTIP>(t, "TabSize", 0x6803000E, &QJ_INFOTIP::TabSize);
        com::publish_member<QJ_INFOTIP>(t, "FontStrikethrough", 0x6803000D, &QJ_INFOTIP::FontStrikethrough);
        com::publish_member<QJ_INFOTIP>(t, "FontUnderline", 0x6803000C, &QJ_INFOTIP::FontUnderline);
        com::publish_member<QJ_INFOTIP>(t, "FontItalic", 0x6803000B, &QJ_INFOTIP::FontItalic);
        com::publish_member<QJ_INFOTIP>(t, "FontBold", 0x6803000A, &QJ_INFOTIP::FontBold);
        com::publish_member<QJ_INFOTIP>(t, "FontSize", 0x68030009, &QJ_INFOTIP::FontSize);
        com::publish_member<QJ_INFOTIP>(t, "FontName", 0x68030008, &QJ_INFOTIP::FontName);
        com::publish_member<QJ_INFOTIP>(t, "UseSystemFont", 0x68030007, &QJ_INFOTIP::UseSystemFont);
        com::publish_member<QJ_INFOTIP>(t, "Padding", 0x68030006, &QJ_INFOTIP::Padding);
        com::publish_member<QJ_INFOTIP>(t, "BorderColor", 0x68030005, &QJ_INFOTIP::BorderColor);
        com::publish_member<QJ_INFOTIP>(t, "BorderStyle", 0x68030004, &QJ_INFOTIP::BorderStyle);
        com::publish_member<QJ_INFOTIP>(t, "ForeColor", 0x68030003, &QJ_INFOTIP::ForeColor);
        com::publish_member<QJ_INFOTIP>(t, "BackColor", 0x68030002, &QJ_INFOTIP::BackColor);
        com::publish_member<QJ_INFOTIP>(t, "Text", 0x68030001, &QJ_INFOTIP::Text);
        // Has a setter only, while Version and hWnd have only getters.
        t.let("ParenthWnd", 0x68030000, b([last](QJ_INFOTIP& q, Args& a) -> Variant {
                  q.ParenthWnd = last(a).to_int32();
                  return {};
              }));
        t.method("GetAddress", 0x60030025,
                 b([](QJ_INFOTIP& q, Args& a) -> Variant { return q.GetAddress(arg(a, 0).to_int32()); }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk
