// The plain message box: one window of its own class, painted by the runtime (message area,
// icon, button band and buttons), in a message loop of its own.
#include "platform/vb/msgbox.h"

#include <algorithm>
#include <cctype>

#include "platform/base/error.h"
#include "platform/user/desktop_owner.h"
#include "platform/user/session_end.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace vb {

namespace {

// ---- what a Buttons value asks for ------------------------------------------------------

struct ButtonKind {
    // What MsgBox returns for this button; a hook's answer is checked against the same values.
    int answer;
    const char* caption;  // "&" marks the letter that presses it
    char letter;          // upper case; 0 for none
};
constexpr ButtonKind ok_button{vbOK, "OK", 0};
constexpr ButtonKind cancel_button{vbCancel, "Cancelar", 0};
constexpr ButtonKind yes_button{vbYes, "&Sim", 'S'};
constexpr ButtonKind no_button{vbNo, "&Não", 'N'};

// A Buttons value taken apart. parse raises an error for anything it does not accept, so the
// layout and the window can rely on at least one button and a default within the list.
struct Parsed {
    std::vector<ButtonKind> buttons;
    int icon = 0;  // vbCritical, vbQuestion, vbExclamation, vbInformation or 0
    // Counted from 0, an index into buttons.
    int default_button = 0;
    // 0 when Esc and the close box give no answer, as in a Yes/No box.
    int escape_answer = 0;
};

[[noreturn]] void bad_buttons() { raise(5, "Invalid procedure call or argument", "MsgBox"); }

// Each group of bits is read by itself. For 0x124 the low digit 4 gives Yes and No, 0x20 the
// question icon, and 0x100 >> 8 = 1 makes the second button, No, the default.
Parsed parse(int buttons) {
    // The modality bits change nothing here: every box is application-modal.
    constexpr int known = 0x000F | 0x0070 | 0x0F00 | 0x3000;
    // A negative value or a bit outside the known groups is an error rather than being ignored.
    if (buttons < 0 || (buttons & ~known)) bad_buttons();
    Parsed p;
    switch (buttons & 0x000F) {
    case vbOKOnly: p.buttons = {ok_button}; p.escape_answer = vbOK; break;
    case vbOKCancel: p.buttons = {ok_button, cancel_button}; p.escape_answer = vbCancel; break;
    case vbYesNoCancel: p.buttons = {yes_button, no_button, cancel_button}; p.escape_answer = vbCancel; break;
    case vbYesNo: p.buttons = {yes_button, no_button}; break;
    // Button sets that are not listed above raise the error too.
    default: bad_buttons();
    }
    p.icon = buttons & 0x0070;
    // The mask lets through values that are no icon, such as 0x50; they are refused here.
    if (p.icon != 0 && p.icon != vbCritical && p.icon != vbQuestion && p.icon != vbExclamation &&
        p.icon != vbInformation)
        bad_buttons();
    p.default_button = (buttons & 0x0F00) >> 8;
    // The default must exist: 0x200 asks for the third button (index 2), which raises the error in
    // a box of two.
    if (p.default_button >= int(p.buttons.size())) bad_buttons();
    return p;
}

MsgBoxHook& hook() {
    // Made at the first call, so a hook can be set even while other static objects are being
    // built. An empty hook means that the real box is shown.
    static MsgBoxHook h;
    return h;
}

// ---- layout -----------------------------------------------------------------------------

constexpr int margin = 14;          // around the message area's contents
// draw_icon draws its shapes with 32 written out, so a change here has to be made there as well.
constexpr int icon_size = 32;
constexpr int icon_gap = 12;        // between the icon and the text
constexpr int max_text_width = 420;
constexpr int button_width = 75, button_height = 23, button_gap = 8, band_pad = 11;
constexpr int min_client_width = 180;
// Used both to measure the prompt and to paint it, so the lines break at the same places.
// DT_NOPREFIX keeps an "&" in the prompt as plain text.
constexpr win::UINT text_format = win::DT_WORDBREAK | win::DT_NOPREFIX | win::DT_EXPANDTABS;

win::HFONT make_font(int height, int weight) {
    // A negative height asks for the height of the characters, not of the whole line cell.
    return win::CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, win::DEFAULT_CHARSET, 0, 0, 0, 0,
                           "Segoe UI");
}

// The layout computes the outer size with this style and run_box creates the window with it. The
// two must agree, or the client area would not have the size laid out.
win::DWORD box_style(const Parsed& p) {
    win::DWORD style = win::WS_POPUP | win::WS_CAPTION;
    // A box that Esc cannot answer has no close box either.
    if (p.escape_answer) style |= win::WS_SYSMENU;
    return style;
}

// Measures with a memory DC, so no window is needed. The font has to be the one run_box paints
// with (12, normal), or texts and buttons would not fit their rectangles.
MsgBoxLayout layout_of(const MsgBoxRequest& req, const Parsed& p) {
    MsgBoxLayout l;
    win::HDC dc = win::CreateCompatibleDC(win::HDC());
    win::HFONT font = make_font(12, win::FW_NORMAL);
    win::HGDIOBJ old = win::SelectObject(dc, font);
    win::TEXTMETRIC tm;
    win::GetTextMetrics(dc, &tm);

    win::RECT measure{0, 0, max_text_width, 0};
    win::DrawText(dc, req.prompt, -1, &measure, text_format | win::DT_CALCRECT);
    // The prompt gets at least one line's height, even when it is empty.
    const int text_w = measure.right, text_h = std::max<int>(measure.bottom, tm.tmHeight);

    std::vector<int> widths;
    int buttons_w = 0;
    for (const ButtonKind& b : p.buttons) {
        win::RECT r{0, 0, 0, 0};
        win::DrawText(dc, b.caption, -1, &r, win::DT_SINGLELINE | win::DT_CALCRECT);
        // A button is 75 wide or its caption plus 20, whichever is more: a caption of 60 gives 80.
        widths.push_back(std::max(button_width, int(r.right) + 20));
        buttons_w += widths.back();
    }
    buttons_w += button_gap * (int(p.buttons.size()) - 1);
    win::RECT title{0, 0, 0, 0};
    win::DrawText(dc, req.title, -1, &title, win::DT_SINGLELINE | win::DT_NOPREFIX | win::DT_CALCRECT);
    // The old font goes back into the DC first, since a font should not be deleted while it is
    // selected.
    win::SelectObject(dc, old);
    win::DeleteObject(font);
    win::DeleteDC(dc);

    // The text starts at 14 + 32 + 12 = 58 beside an icon, and at 14 without one.
    const int text_left = margin + (p.icon ? icon_size + icon_gap : 0);
    const int area_h = std::max(text_h, p.icon ? icon_size : 0);
    // The widest need wins. With an icon, a text 100 wide and three buttons of 75, the text needs
    // 58 + 100 + 14 = 172 and the buttons 241 + 22 = 263; with a short title the box is 263 wide.
    int width = std::max({text_left + text_w + margin, buttons_w + 2 * band_pad, min_client_width,
                          int(title.right) + 40});
    // Everything but the message area adds up to 73, so a one-line prompt beside an icon gives a
    // client height of 32 + 73 = 105.
    l.client = win::SIZE{width, margin + area_h + margin + band_pad + button_height + band_pad};
    if (p.icon) l.icon = win::RECT{margin, margin, margin + icon_size, margin + icon_size};
    // A text shorter than the icon sits level with the icon's middle.
    const int text_top = margin + (area_h - text_h) / 2;
    l.text = win::RECT{text_left, text_top, text_left + text_w, text_top + text_h};
    l.band_top = margin + area_h + margin;

    // The row is aligned to the right. In the box 263 wide it starts at 263 - 11 - 241 = 11, and
    // the three buttons span 11 to 86, 94 to 169 and 177 to 252, which leaves band_pad at the end.
    int x = width - band_pad - buttons_w;
    const int y = l.band_top + band_pad;
    for (std::size_t i = 0; i < p.buttons.size(); ++i) {
        // buttons, answers and captions run in parallel: the same index means the same button in
        // all three, and in parsed.buttons.
        l.buttons.push_back(win::RECT{x, y, x + widths[i], y + button_height});
        l.answers.push_back(p.buttons[i].answer);
        l.captions.push_back(p.buttons[i].caption);
        x += widths[i] + button_gap;
    }
    l.default_button = p.default_button;
    l.escape_answer = p.escape_answer;

    // The client rectangle grows by the frame and the caption, so its left and top can turn
    // negative; the size is therefore taken as a difference.
    win::RECT outer{0, 0, l.client.cx, l.client.cy};
    win::AdjustWindowRectEx(&outer, box_style(p), win::FALSE, 0);
    win::RECT work{0, 0, 0, 0};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
    // Centred in the work area, whose left and top need not be 0. An outer width of 300 in a work
    // area from 0 to 1024 starts at 362.
    const int ox = work.left + (work.right - work.left - ow) / 2;
    const int oy = work.top + (work.bottom - work.top - oh) / 2;
    l.window = win::RECT{ox, oy, ox + ow, oy + oh};
    return l;
}

// ---- icons ------------------------------------------------------------------------------

// Draws with a brush and a pen made for the call.
template <class Draw>
void with_pen_and_brush(win::HDC dc, win::COLORREF pen_color, int pen_width, win::COLORREF fill,
                        Draw&& draw) {
    win::HPEN pen = win::CreatePen(int(win::PS_SOLID), pen_width, pen_color);
    win::HBRUSH brush = win::CreateSolidBrush(fill);
    win::HGDIOBJ old_pen = win::SelectObject(dc, pen);
    win::HGDIOBJ old_brush = win::SelectObject(dc, brush);
    draw();
    // The DC's own pen and brush are put back before the new ones are deleted, which must not
    // happen while they are selected.
    win::SelectObject(dc, old_pen);
    win::SelectObject(dc, old_brush);
    win::DeleteObject(pen);
    win::DeleteObject(brush);
}

void fill_rect(win::HDC dc, int l, int t, int r, int b, win::COLORREF c) {
    win::HBRUSH brush = win::CreateSolidBrush(c);
    win::RECT rc{l, t, r, b};
    // FillRect leaves out the right and bottom edges, so x + 14 to x + 18 is 4 pixels wide.
    win::FillRect(dc, &rc, brush);
    win::DeleteObject(brush);
}

constexpr win::COLORREF info_blue = win::RGB(0, 102, 204), info_rim = win::RGB(0, 70, 150);
constexpr win::COLORREF warn_yellow = win::RGB(255, 200, 0), warn_rim = win::RGB(170, 120, 0);
constexpr win::COLORREF stop_red = win::RGB(204, 0, 0), stop_rim = win::RGB(140, 0, 0);
constexpr win::COLORREF white = win::RGB(255, 255, 255), black = win::RGB(0, 0, 0);

// Every shape is placed within a 32 by 32 square whose top left corner is (x, y). A kind that is
// not listed draws nothing.
void draw_icon(win::HDC dc, int kind, int x, int y) {
    switch (kind) {
    case vbInformation:
    case vbQuestion:
        with_pen_and_brush(dc, info_rim, 1, info_blue, [&] { win::Ellipse(dc, x, y, x + 32, y + 32); });
        if (kind == vbInformation) {
            fill_rect(dc, x + 14, y + 7, x + 18, y + 11, white);   // the dot
            fill_rect(dc, x + 14, y + 13, x + 18, y + 25, white);  // the stem
        } else {
            win::HFONT f = make_font(24, win::FW_BOLD);
            win::HGDIOBJ old = win::SelectObject(dc, f);
            win::SetBkMode(dc, win::TRANSPARENT);
            win::SetTextColor(dc, white);
            win::RECT r{x, y, x + 32, y + 32};
            win::DrawText(dc, "?", 1, &r, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
            win::SelectObject(dc, old);
            win::DeleteObject(f);
        }
        break;
    case vbExclamation: {
        const win::POINT tri[3] = {{x + 16, y + 1}, {x + 31, y + 29}, {x + 1, y + 29}};
        with_pen_and_brush(dc, warn_rim, 1, warn_yellow, [&] { win::Polygon(dc, tri, 3); });
        fill_rect(dc, x + 15, y + 10, x + 18, y + 21, black);  // the stroke
        fill_rect(dc, x + 15, y + 23, x + 18, y + 26, black);  // the point
        break;
    }
    case vbCritical:
        with_pen_and_brush(dc, stop_rim, 1, stop_red, [&] { win::Ellipse(dc, x, y, x + 32, y + 32); });
        with_pen_and_brush(dc, white, 4, white, [&] {
            win::MoveToEx(dc, x + 10, y + 10, nullptr);
            win::LineTo(dc, x + 22, y + 22);
            win::MoveToEx(dc, x + 22, y + 10, nullptr);
            win::LineTo(dc, x + 10, y + 22);
        });
        break;
    default:
        break;
    }
}

// ---- the window ---------------------------------------------------------------------------

struct Box {
    // A Box lives on run_box's stack for as long as its window does, and the window's user data
    // points to it. The window procedure changes it, and the loop in run_box watches it.
    MsgBoxRequest request;
    Parsed parsed;
    MsgBoxLayout layout;
    // Made and deleted by run_box.
    win::HFONT font;
    int focus = 0;          // the button with the focus; it is also the one Enter presses
    int pressed = -1;       // the button drawn pushed
    int mouse_button = -1;  // the button the mouse went down on
    // Set by Space going down in this box. A release without it, from a key already held when the
    // box opened, presses nothing.
    bool space_down = false;
    bool has_focus = false;
    // 0 while the box is unanswered; any other value ends the loop in run_box.
    int answer = 0;
};

// Null until run_box has stored the pointer, and again once it has cleared it before destroying
// the window.
Box* box_of(win::HWND h) { return reinterpret_cast<Box*>(win::GetWindowLong(h, win::GWL_USERDATA)); }

void paint(win::HWND h, Box& b) {
    win::PAINTSTRUCT ps;
    win::HDC dc = win::BeginPaint(h, &ps);
    const MsgBoxLayout& l = b.layout;
    // The two areas together cover the whole client area, which is why the background is never
    // erased separately.
    win::RECT area{0, 0, l.client.cx, l.band_top};
    win::RECT band{0, l.band_top, l.client.cx, l.client.cy};
    win::FillRect(dc, &area, win::GetSysColorBrush(win::COLOR_WINDOW));
    win::FillRect(dc, &band, win::GetSysColorBrush(win::COLOR_3DFACE));
    if (b.parsed.icon) draw_icon(dc, b.parsed.icon, l.icon.left, l.icon.top);

    win::HGDIOBJ old_font = win::SelectObject(dc, b.font);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_WINDOWTEXT));
    win::RECT text = l.text;
    win::DrawText(dc, b.request.prompt, -1, &text, text_format);

    for (int i = 0; i < int(l.buttons.size()); ++i) {
        win::RECT r = l.buttons[std::size_t(i)];
        // The button with the focus is the default one: a dark frame round its face.
        if (i == b.focus) {
            win::FrameRect(dc, &r, win::GetSysColorBrush(win::COLOR_WINDOWFRAME));
            // The button is drawn inside the frame, so the one with the focus keeps its outer
            // size.
            win::InflateRect(&r, -1, -1);
        }
        int shift = 0;
        if (i == b.pressed) {
            win::FrameRect(dc, &r, win::GetSysColorBrush(win::COLOR_3DSHADOW));
            win::InflateRect(&r, -1, -1);
            win::FillRect(dc, &r, win::GetSysColorBrush(win::COLOR_3DFACE));
            // The caption of a pushed button moves one pixel right and down.
            shift = 1;
        } else {
            win::DrawFrameControl(dc, &r, win::DFC_BUTTON, win::DFCS_BUTTONPUSH);
        }
        win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
        win::RECT t{r.left + shift, r.top + shift, r.right + shift, r.bottom + shift};
        win::DrawText(dc, l.captions[std::size_t(i)], -1, &t, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
        // The dotted rectangle needs the keyboard focus, while the dark frame stays when the box
        // loses it. The text colour changed here is set again for the next button's caption.
        if (i == b.focus && b.has_focus) {
            win::RECT f = r;
            win::InflateRect(&f, -3, -3);
            win::SetTextColor(dc, black);
            win::SetBkColor(dc, white);
            win::DrawFocusRect(dc, &f);
        }
    }
    win::SelectObject(dc, old_font);
    win::EndPaint(h, &ps);
}

int button_at(const Box& b, win::LPARAM l) {
    // The coordinates are read as signed numbers: while the mouse is captured, a point left of or
    // above the client area is negative.
    const win::POINT p{win::GET_X_LPARAM(l), win::GET_Y_LPARAM(l)};
    for (std::size_t i = 0; i < b.layout.buttons.size(); ++i)
        if (win::PtInRect(&b.layout.buttons[i], p)) return int(i);
    return -1;
}

void redraw(win::HWND h) { win::InvalidateRect(h, nullptr, win::FALSE); }

void finish(Box& b, int answer) {
    // The first answer stands, and later ones are dropped. Nothing is closed here; run_box
    // destroys the window after its loop sees the answer.
    if (!b.answer) b.answer = answer;
}

bool press_letter(Box& b, unsigned ch) {
    // Only ASCII characters are compared, which also keeps the argument of toupper within its
    // valid range.
    if (ch >= 0x80) return false;
    const char up = char(std::toupper(int(ch)));
    for (const ButtonKind& k : b.parsed.buttons)
        if (k.letter && k.letter == up) {
            finish(b, k.answer);
            return true;
        }
    return false;
}

win::LRESULT box_proc(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    Box* bp = box_of(h);
    // Messages sent while the window is being created or destroyed come without a Box and get the
    // default handling.
    if (!bp) return win::DefWindowProc(h, msg, w, l);
    Box& b = *bp;
    const int count = int(b.layout.buttons.size());
    switch (msg) {
    case win::WM_ERASEBKGND:
        // Tells the system that the background is done, as paint fills all of it; this avoids
        // flicker.
        return 1;
    case win::WM_PAINT:
        paint(h, b);
        return 0;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
        b.has_focus = msg == win::WM_SETFOCUS;
        redraw(h);
        return 0;
    case win::WM_KEYDOWN:
        switch (int(w)) {
        case win::VK_TAB:
            // Adding count - 1 is one step back without going below 0: with three buttons,
            // Shift+Tab from button 0 gives (0 + 2) % 3 = 2.
            b.focus = (b.focus + (win::GetKeyState(win::VK_SHIFT) < 0 ? count - 1 : 1)) % count;
            break;
        case win::VK_LEFT:
        case win::VK_UP:
            b.focus = (b.focus + count - 1) % count;
            break;
        case win::VK_RIGHT:
        case win::VK_DOWN:
            b.focus = (b.focus + 1) % count;
            break;
        case win::VK_RETURN:
            finish(b, b.layout.answers[std::size_t(b.focus)]);
            return 0;
        case win::VK_ESCAPE:
            // Without an escape answer the key does nothing and the box stays open.
            if (b.layout.escape_answer) finish(b, b.layout.escape_answer);
            return 0;
        case win::VK_SPACE:
            // Space only pushes the button in; its release gives the answer.
            b.space_down = true;
            b.pressed = b.focus;
            break;
        default:
            return 0;
        }
        // When the focus moves while Space is held, the pushed look moves along, and the release
        // then answers with the newly focused button.
        if (b.space_down) b.pressed = b.focus;
        redraw(h);
        return 0;
    case win::WM_KEYUP:
        if (int(w) == win::VK_SPACE && b.space_down) {
            b.space_down = false;
            b.pressed = -1;
            redraw(h);
            finish(b, b.layout.answers[std::size_t(b.focus)]);
        }
        return 0;
    case win::WM_CHAR:
        // The letter works without Alt as well. Characters that belong to no button are ignored.
        press_letter(b, unsigned(w));
        return 0;
    case win::WM_SYSKEYDOWN:
        if (press_letter(b, unsigned(w))) return 0;
        return win::DefWindowProc(h, msg, w, l);
    case win::WM_LBUTTONDOWN: {
        const int i = button_at(b, l);
        if (i < 0) return 0;
        b.focus = b.pressed = b.mouse_button = i;
        // With the capture the box also gets the moves and the release that happen outside its
        // window.
        win::SetCapture(h);
        redraw(h);
        return 0;
    }
    case win::WM_MOUSEMOVE:
        if (b.mouse_button >= 0) {
            // Dragged off the button, it springs back; dragged onto it again, it is pushed in
            // again. Other buttons do not react.
            const int now = button_at(b, l) == b.mouse_button ? b.mouse_button : -1;
            if (now != b.pressed) {
                b.pressed = now;
                redraw(h);
            }
        }
        return 0;
    case win::WM_LBUTTONUP:
        if (b.mouse_button >= 0) {
            // Kept in a local because the state is cleared before ReleaseCapture, which sends
            // WM_CAPTURECHANGED to this procedure; that case then finds no press to cancel.
            const int down_on = b.mouse_button;
            b.mouse_button = -1;
            b.pressed = -1;
            win::ReleaseCapture();
            redraw(h);
            // Only a release over the button where the press began counts as an answer.
            if (button_at(b, l) == down_on) finish(b, b.layout.answers[std::size_t(down_on)]);
        }
        return 0;
    case win::WM_CAPTURECHANGED:
        // The capture was lost in the middle of a press, so the press is dropped without an
        // answer.
        if (b.mouse_button >= 0) {
            b.mouse_button = b.pressed = -1;
            redraw(h);
        }
        return 0;
    case win::WM_CLOSE:
        if (b.layout.escape_answer) finish(b, b.layout.escape_answer);
        return 0;
    default:
        return win::DefWindowProc(h, msg, w, l);
    }
}

void register_class() {
    static bool done = false;
    win::WNDCLASS wc;
    // The flag alone is not enough: if the class is no longer registered, it is registered again.
    // GetClassInfo may have filled wc, so it is reset below.
    if (done && win::GetClassInfo(win::HINSTANCE(), msgbox_class, &wc)) return;
    wc = win::WNDCLASS{};
    wc.lpfnWndProc = box_proc;
    wc.lpszClassName = msgbox_class;
    wc.hCursor = win::LoadCursor(win::HINSTANCE(), win::IDC_ARROW);
    win::RegisterClass(&wc);
    done = true;
}

// The answer a box gives when it cannot wait any longer (the program is quitting, or no
// input can ever arrive): the one that changes least.
int safe_answer(const Parsed& p) {
    // Cancel wins over No, and No over the first button: Yes/No gives No, Yes/No/Cancel gives
    // Cancel, and a box with only OK gives OK.
    int answer = p.buttons.front().answer;
    for (const ButtonKind& k : p.buttons)
        if (k.answer == vbCancel) return vbCancel;
        else if (k.answer == vbNo) answer = vbNo;
    return answer;
}

int run_box(const MsgBoxRequest& req, const Parsed& parsed, const MsgBoxLayout& layout) {
    register_class();
    Box b{req, parsed, layout, make_font(12, win::FW_NORMAL)};
    b.focus = layout.default_button;

    // Read before the windows are disabled and the box takes the activation, as it becomes the
    // box's owner and is made active again at the end.
    const win::HWND owner = win::GetActiveWindow();
    std::vector<win::HWND> disabled;
    win::EnumWindows([&](win::HWND top, win::LPARAM) {
        // Only windows that are enabled now are noted. One that an outer modal form or box has
        // disabled stays disabled when this box ends.
        if (win::IsWindowEnabled(top)) disabled.push_back(top);
        return win::TRUE;
    }, 0);
    for (win::HWND top : disabled) win::EnableWindow(top, win::FALSE);

    const win::RECT& r = layout.window;
    // Created without WS_VISIBLE, so it is not shown before its Box is attached. The box comes
    // after the disabling above and so stays enabled itself. If creation fails, the function still
    // enables the windows again and returns safe_answer.
    win::HWND h = win::CreateWindowEx(0, msgbox_class, req.title.c_str(), box_style(parsed), r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, owner, win::HMENU(), win::HINSTANCE(),
                                      nullptr);
    if (h) {
        win::SetWindowLong(h, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(&b));
        // Without an active window the box still stays above the program's windows for the
        // desktop, which the program brings it back in front of when one of them is clicked.
        // With no window of the program on the screen at all (a second start that tells about
        // the first one) the box is topmost, as the themed box always is: it stays above the
        // windows other programs show later, until it is answered.
        if (!owner) {
            const win::HWND front = win::box_owner(h);
            win::set_desktop_owner(h, front);
            if (!front)
                win::SetWindowPos(h, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
        }
        win::ShowWindow(h, win::SW_SHOW);
        win::SetActiveWindow(h);
        win::SetFocus(h);
        win::UpdateWindow(h);
        // The session's end ends the box unanswered (its safe answer).
        while (!b.answer && !win::session_ending()) {
            win::MSG m;
            // Waiting messages are handled first; only an empty queue leads on to DoEvents and the
            // blocking GetMessage.
            if (win::PeekMessage(&m, win::HWND{}, 0, 0, win::PM_REMOVE)) {
                if (m.message == win::WM_QUIT) {
                    // The quit message has been taken out of the queue, so it is posted again with
                    // its exit code for the program's outer loop to see.
                    win::PostQuitMessage(int(m.wParam));
                    break;
                }
                win::TranslateMessage(&m);
                win::DispatchMessage(&m);
                continue;
            }
            win::DoEvents();  // shows the frames drawn so far
            // DoEvents can itself handle the input that answers the box or closes its window.
            // GetMessage would then wait for a message that might not come.
            if (b.answer || !win::IsWindow(h) || win::session_ending()) break;
            const win::BOOL got = win::GetMessage(&m, win::HWND{}, 0, 0);
            if (got == -1) break;  // nothing can ever arrive: nobody can answer
            if (got == 0) {
                win::PostQuitMessage(int(m.wParam));
                break;
            }
            win::TranslateMessage(&m);
            win::DispatchMessage(&m);
        }
        if (win::IsWindow(h)) {
            // Cleared first, so that the messages sent during destruction no longer reach the Box.
            win::SetWindowLong(h, win::GWL_USERDATA, 0);
            win::DestroyWindow(h);
        }
    }
    win::DeleteObject(b.font);
    for (win::HWND top : disabled)
        if (win::IsWindow(top)) win::EnableWindow(top, win::TRUE);
    // Done after the windows are enabled again, so the owner can take input once it is active. The
    // handler of a message may have destroyed it meanwhile, hence the IsWindow check.
    if (owner && win::IsWindow(owner)) win::SetActiveWindow(owner);
    // Still 0 after a quit, the session's end, a failed creation or a window destroyed from
    // outside; safe_answer then decides.
    return b.answer ? b.answer : safe_answer(parsed);
}

std::string default_title() {
    // The application's title comes first, and the program's name stands in when the title is
    // empty.
    if (!App().Title.empty()) return App().Title;
    return App().EXEName();
}

}  // namespace

MsgBoxLayout msgbox_layout(const MsgBoxRequest& request) {
    // Goes through the same parse as MsgBox, so a bad Buttons value raises error 5 here too. No
    // window is created.
    return layout_of(request, parse(request.buttons));
}

// An empty hook brings the real box back.
void set_msgbox_hook(MsgBoxHook h) { hook() = std::move(h); }

const MsgBoxHook& msgbox_hook() { return hook(); }

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
    MsgBoxRequest req{prompt, buttons, title.empty() ? default_title() : title};
    // Parsed before the hook is looked at, so a bad Buttons value raises the error whether or not
    // a hook is set.
    const Parsed parsed = parse(buttons);
    if (hook()) {
        // The hook stands in for the window and must give the answer of a button the box has.
        // vbYes for a box with only OK, for example, raises error 5.
        const int answer = hook()(req);
        for (const ButtonKind& k : parsed.buttons)
            if (k.answer == answer) return answer;
        raise(5, "Invalid procedure call or argument", "MsgBox");
    }
    return run_box(req, parsed, layout_of(req, parsed));
}

}  // namespace vb
