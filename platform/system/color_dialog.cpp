// The colour dialog: the front (record, hook, way) and our own window.
#include "platform/system/color_dialog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/gdi/user_drawing.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/dialog_modal.h"
#include "platform/system/dialog_parts.h"
#include "platform/user/edit.h"

namespace win {

namespace {

// ---- colour arithmetic: hue 0-239, saturation and luminance 0-240 --------------------------

constexpr int hls_max = 240, hue_count = 240;

// The order of the fields is hue, luminance, saturation, and initialisers such as Hls{h, l, s}
// depend on it. The zeros stand for black.
struct Hls {
    int h = 0, l = 0, s = 0;
};

// Works on channels scaled to 0-1. Pure red has a maximum of 1 and a minimum of 0, so l is 0.5 and
// s is 1, which gives {0, 120, 240}. Pure blue has h = 4 sixths of the circle, which gives hue
// 160.
Hls to_hls(COLORREF c) {
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    Hls out;
    out.l = int(std::lround(l * hls_max));
    if (mx == mn) return out;  // grey: no hue, no saturation
    const double d = mx - mn;
    const double s = l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    // A hue just below the full circle can round up to 240, which is the same as 0: RGB(255, 0, 1)
    // gives 239.84, rounded to 240 and wrapped to 0.
    out.h = int(std::lround(h / 6 * hue_count)) % hue_count;
    out.s = int(std::lround(s * hls_max));
    return out;
}

// The value of one channel at place t on the hue circle: it climbs from p to q in the first sixth,
// stays at q up to the half, falls back to p by two thirds and stays there. Callers shift t by a
// third for red and blue, so it can leave 0-1 by less than one turn and a single wrap is enough.
double hue_part(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// q is the largest channel value and p the smallest. Hls{0, 120, 240} gives q = 1 and p = 0; red
// is read at 1/3 and gets q, green at 0 and blue at 2/3 get p, so the result is RGB(255, 0, 0).
COLORREF from_hls(Hls c) {
    const double h = double(c.h) / hue_count, l = double(c.l) / hls_max, s = double(c.s) / hls_max;
    auto byte = [](double v) { return BYTE(std::clamp(std::lround(v * 255), 0L, 255L)); };
    if (c.s == 0) return RGB(byte(l), byte(l), byte(l));
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    return RGB(byte(hue_part(p, q, h + 1.0 / 3)), byte(hue_part(p, q, h)), byte(hue_part(p, q, h - 1.0 / 3)));
}

// Eight hues from light to dark, then a row of greys.
std::array<COLORREF, 48> make_basic() {
    std::array<COLORREF, 48> out{};
    const int hues[8] = {0, 20, 40, 80, 120, 140, 180, 200};  // red, orange, yellow, green, cyan, blue, violet, magenta
    const int lums[5] = {204, 168, 120, 84, 48};
    // Fills places 0 to 39 row by row, fully saturated: row 2, column 3 is place 19 with hue 80
    // and luminance 120, which is pure green. The greys take the places 40 to 47.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 8; ++col) out[std::size_t(row * 8 + col)] = from_hls(Hls{hues[col], lums[row], hls_max});
    const BYTE greys[8] = {0, 51, 85, 128, 160, 192, 224, 255};
    for (int col = 0; col < 8; ++col) out[std::size_t(40 + col)] = RGB(greys[col], greys[col], greys[col]);
    return out;
}

ColorDialogHook& hook() {
    // A static inside the function is built on first use, so the hook can be set even while other
    // statics are still being initialised.
    static ColorDialogHook h;
    return h;
}

// ---- the window -------------------------------------------------------------------------------

constexpr int margin = 10, cell_w = 26, cell_h = 22, left_w = margin + 8 * cell_w + margin;
// Widths of the client area: left_w is 10 + 8 * 26 + 10 = 228 for the closed dialog, full_w for
// the opened one. The height is the same for both.
constexpr int full_w = 470, client_h = 318, button_h = 24;
constexpr int spectrum_w = 180, spectrum_h = 150, lum_w = 12;
constexpr DWORD dialog_style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// The numbers must follow one another: box i is created with red_id + i, and the message handler
// subtracts red_id to get i back.
constexpr UINT_PTR red_id = 201, green_id = 202, blue_id = 203;

using Focus = ColorDialogFocus;

// Places in client coordinates. They are worked out once for the opened dialog; the parts to the
// right of left_w are painted and react to the mouse only while it is open.
struct Layout {
    RECT basic_label{}, custom_label{};
    std::array<RECT, 48> basic{};
    std::array<RECT, 16> custom{};
    RECT define{}, ok{}, cancel{}, add{};
    RECT spectrum{}, luminance{}, lum_arrows{}, sample{};
    RECT hls_text{};
    RECT labels[3]{}, boxes[3]{};
};

Layout make_layout() {
    Layout l;
    int y = margin;
    l.basic_label = RECT{margin, y, left_w - margin, y + 16};
    y += 18;
    for (int i = 0; i < 48; ++i) {
        const int x = margin + (i % 8) * cell_w, yy = y + (i / 8) * cell_h;
        l.basic[std::size_t(i)] = RECT{x, yy, x + cell_w, yy + cell_h};
    }
    y += 6 * cell_h + 8;
    l.custom_label = RECT{margin, y, left_w - margin, y + 16};
    y += 18;
    for (int i = 0; i < 16; ++i) {
        const int x = margin + (i % 8) * cell_w, yy = y + (i / 8) * cell_h;
        l.custom[std::size_t(i)] = RECT{x, yy, x + cell_w, yy + cell_h};
    }
    // The left column adds up to a fixed height: the basic grid runs from 28 to 160, the custom
    // grid from 186 to 230 and the define button from 240 to 264, above the bottom buttons at 284.
    // Taller cells need a taller client_h.
    y += 2 * cell_h + 10;
    l.define = RECT{margin, y, left_w - margin, y + button_h};
    const int yb = client_h - margin - button_h;
    l.ok = RECT{margin, yb, margin + 96, yb + button_h};
    l.cancel = RECT{margin + 104, yb, margin + 200, yb + button_h};
    const int x0 = left_w + 4;
    // The extra 4 is the two-pixel sunken edge on each side, which leaves 180 by 150 pixels for
    // colours. spectrum_at takes the same two pixels off again.
    l.spectrum = RECT{x0, margin + 18, x0 + spectrum_w + 4, margin + 18 + spectrum_h + 4};
    l.luminance = RECT{l.spectrum.right + 10, l.spectrum.top, l.spectrum.right + 10 + lum_w + 4, l.spectrum.bottom};
    // Reaches four pixels above and below the bar, because the arrow is nine pixels tall and may
    // stand at either end.
    l.lum_arrows = RECT{l.luminance.right + 1, l.luminance.top - 4, l.luminance.right + 10, l.luminance.bottom + 4};
    int fy = l.spectrum.bottom + 10;
    l.sample = RECT{x0, fy, x0 + 80, fy + 3 * 26 - 4};
    l.hls_text = RECT{x0, l.sample.bottom + 4, x0 + 120, l.sample.bottom + 20};
    for (int i = 0; i < 3; ++i) {
        l.labels[i] = RECT{x0 + 96, fy + i * 26, x0 + 170, fy + i * 26 + 22};
        l.boxes[i] = RECT{x0 + 172, fy + i * 26, x0 + 226, fy + i * 26 + 22};
    }
    l.add = RECT{x0, yb, full_w - margin, yb + button_h};
    return l;
}

// The state of one showing of the dialog. It lives on the stack of run_own while the window and
// the procedure of the number boxes hold its address, so destroy must run before it goes out of
// scope.
struct Dialog {
    ColorDialogRequest req;
    HWND hwnd;
    HWND boxes[3];
    WNDPROC box_proc = nullptr, box_sub = nullptr;
    HFONT font;
    Layout l = make_layout();
    COLORREF color = 0;
    Hls hls;
    std::array<COLORREF, 16> custom{};
    // -1 means that no box is selected. The cursors below always hold a valid place, so Space has
    // something to pick.
    int basic_sel = -1, custom_sel = -1;
    int basic_cursor = 0, custom_cursor = 0;  // where the arrows are in each grid
    int next_custom = 0;                      // the box the next added colour goes to
    bool full = false;
    Focus focus = Focus::Basic;
    // Holds the value of a Focus, or -1 when no button is held.
    int pressed = -1;   // a button held with the mouse (a Focus value)
    int dragging = 0;   // 1 spectrum, 2 luminance
    bool syncing = false;  // the boxes are being written: their changes are ours
    bool done = false, accepted = false;
};

Dialog* dialog_of(HWND h) { return detail::window_state<Dialog>(h); }

// Becomes false for good once the dialog is open. Painting, Tab, the mouse and the Alt letter ask
// it too, so they agree on when the button works.
bool can_define(const Dialog& d) { return !(d.req.flags & CC_PREVENTFULLOPEN) && !d.full; }

int width_of(const Dialog& d) { return d.full ? full_w : left_w; }

void invalidate(Dialog& d) { InvalidateRect(d.hwnd, nullptr, FALSE); }

void write_boxes(Dialog& d) {
    if (!d.boxes[0]) return;
    // SetWindowText makes an edit box report a change, which would come back through box_changed
    // as if the user had typed it. A box that already shows the number is not rewritten, so its
    // caret stays where it is.
    d.syncing = true;
    const BYTE parts[3] = {GetRValue(d.color), GetGValue(d.color), GetBValue(d.color)};
    for (int i = 0; i < 3; ++i)
        if (GetWindowText(d.boxes[i]) != std::to_string(parts[i])) SetWindowText(d.boxes[i], std::to_string(parts[i]).c_str());
    d.syncing = false;
}

// The colour changes; the grids' selection follows when it shows the same colour.
void set_color(Dialog& d, COLORREF c, bool keep_hls = false) {
    // Drops the high byte, so that the comparisons with the plain RGB values of the grids can
    // succeed.
    d.color = c & 0xFFFFFF;
    if (!keep_hls) d.hls = to_hls(d.color);
    const auto& basic = basic_colors();
    // A selection that still shows the colour is kept; otherwise the first equal basic box is
    // taken, or none.
    if (d.basic_sel < 0 || basic[std::size_t(d.basic_sel)] != d.color) {
        d.basic_sel = -1;
        for (int i = 0; i < 48; ++i)
            if (basic[std::size_t(i)] == d.color) {
                d.basic_sel = i;
                break;
            }
    }
    // The custom selection is only given up here, not looked for. Picking a box, adding a colour
    // and opening the dialog are what set it.
    if (d.custom_sel >= 0 && d.custom[std::size_t(d.custom_sel)] != d.color) d.custom_sel = -1;
    write_boxes(d);
    invalidate(d);
}

void set_hls(Dialog& d, Hls h) {
    h.h = std::clamp(h.h, 0, hue_count - 1);
    h.l = std::clamp(h.l, 0, hls_max);
    h.s = std::clamp(h.s, 0, hls_max);
    d.hls = h;
    // The values are kept as chosen instead of being worked out again from the RGB colour. At
    // luminance 0 the colour is black, and to_hls would answer hue 0 and saturation 0, losing the
    // user's choice.
    set_color(d, from_hls(h), true);
}

void pick_basic(Dialog& d, int i) {
    d.basic_cursor = i;
    d.basic_sel = i;
    d.custom_sel = -1;
    set_color(d, basic_colors()[std::size_t(i)]);
}

void pick_custom(Dialog& d, int i) {
    d.custom_cursor = i;
    d.custom_sel = i;
    d.basic_sel = -1;
    set_color(d, d.custom[std::size_t(i)]);
    // set_color selects a basic box that shows the same colour; clearing it again leaves only the
    // custom box marked.
    d.basic_sel = -1;
}

void focus_on(Dialog& d, Focus f) {
    d.focus = f;
    if (f == Focus::Red || f == Focus::Green || f == Focus::Blue) {
        // Counts on Red, Green and Blue following one another in the enumeration, in the order of
        // the boxes.
        const HWND box = d.boxes[int(f) - int(Focus::Red)];
        SetFocus(box);
        // Selects the whole number, so that typing replaces it.
        SendMessage(box, EM_SETSEL, 0, -1);
    } else {
        // Only the number boxes are windows. The grids and buttons are painted, so the dialog
        // itself takes the keyboard and d.focus tells which part it is for.
        SetFocus(d.hwnd);
    }
    invalidate(d);
}

void open_full(Dialog& d);

void add_custom(Dialog& d) {
    // A selected custom box is overwritten, else the next one in turn is used. The first colour
    // goes to box 0; choosing a different colour in the spectrum drops that selection, so the
    // second goes to box 1. After box 15 the turn comes back to 0.
    const int slot = d.custom_sel >= 0 ? d.custom_sel : d.next_custom;
    d.custom[std::size_t(slot)] = d.color;
    d.custom_sel = slot;
    d.custom_cursor = slot;
    d.next_custom = (slot + 1) % 16;
    invalidate(d);
}

// The first answer stands. Only flags are set here: the modal loop sees `done`, and run_own
// destroys the window afterwards.
void finish(Dialog& d, bool ok) {
    if (d.done) return;
    d.done = true;
    d.accepted = ok;
}

// The common end of a mouse click, Space, Enter and the Alt letters. For the grids and number
// boxes it does nothing.
void press(Dialog& d, Focus f) {
    switch (f) {
    case Focus::Ok: finish(d, true); break;
    case Focus::Cancel: finish(d, false); break;
    case Focus::Define: open_full(d); break;
    case Focus::Add: if (d.full) add_custom(d); break;
    default: break;
    }
}

// The parts Tab goes round, in order.
std::vector<Focus> tab_order(const Dialog& d) {
    std::vector<Focus> order{Focus::Basic, Focus::Custom};
    // The order is built anew for each step, because opening the dialog takes this button out and
    // brings four parts in.
    if (can_define(d)) order.push_back(Focus::Define);
    if (d.full) order.insert(order.end(), {Focus::Red, Focus::Green, Focus::Blue, Focus::Add});
    order.insert(order.end(), {Focus::Ok, Focus::Cancel});
    return order;
}

void tab(Dialog& d, bool back) {
    const std::vector<Focus> order = tab_order(d);
    auto it = std::find(order.begin(), order.end(), d.focus);
    int i = it == order.end() ? 0 : int(it - order.begin());
    // Adding the size keeps the remainder from going negative: going back from place 0 of five
    // parts gives (0 - 1 + 5) % 5 = 4, which is Cancel.
    i = (i + (back ? -1 : 1) + int(order.size())) % int(order.size());
    focus_on(d, order[std::size_t(i)]);
}

void move_in_grid(Dialog& d, int vk) {
    const bool basic = d.focus == Focus::Basic;
    const int count = basic ? 48 : 16;
    int at = basic ? d.basic_cursor : d.custom_cursor;
    // The arrows stop at the edges instead of wrapping: Right at 7 stays at 7, and Down at 44
    // stays because 52 is past the 48 boxes. Each of these keys also picks the box it ends on, so
    // the colour changes at once.
    switch (vk) {
    case VK_LEFT: at = at % 8 ? at - 1 : at; break;
    case VK_RIGHT: at = at % 8 < 7 ? at + 1 : at; break;
    case VK_UP: at = at >= 8 ? at - 8 : at; break;
    case VK_DOWN: at = at + 8 < count ? at + 8 : at; break;
    case VK_HOME: at = 0; break;
    case VK_END: at = count - 1; break;
    default: return;
    }
    if (basic) pick_basic(d, at);
    else pick_custom(d, at);
}

// Alt and a letter: what the underlined letter names.
bool mnemonic(Dialog& d, int vk) {
    switch (vk) {
    case 'B': focus_on(d, Focus::Basic); return true;
    case 'C': focus_on(d, Focus::Custom); return true;
    // The letter counts as handled even when its part is not available, so it does not go on to
    // the default handling. The same holds for the letters below.
    case 'D': if (can_define(d)) press(d, Focus::Define); return true;
    case 'A': if (d.full) press(d, Focus::Add); return true;
    case 'V': if (d.full) focus_on(d, Focus::Red); return true;
    case 'E': if (d.full) focus_on(d, Focus::Green); return true;
    case 'Z': if (d.full) focus_on(d, Focus::Blue); return true;
    default: return false;
    }
}

// True when the key was the dialog's.
bool dialog_key(Dialog& d, int vk) {
    switch (vk) {
    case VK_ESCAPE: finish(d, false); return true;
    case VK_RETURN:
        // On these three buttons Enter presses the button; from other places it accepts the
        // dialog. The default frame that paint gives to OK follows the same three exceptions and
        // must change together with them.
        if (d.focus == Focus::Cancel || d.focus == Focus::Define || d.focus == Focus::Add) press(d, d.focus);
        else finish(d, true);
        return true;
    case VK_TAB: tab(d, GetKeyState(VK_SHIFT) < 0); return true;
    // Picking again matters after the colour was changed elsewhere: the cursor is still on its
    // box, and Space brings that box's colour back.
    case VK_SPACE:
        if (d.focus == Focus::Custom) pick_custom(d, d.custom_cursor);
        else if (d.focus == Focus::Basic) pick_basic(d, d.basic_cursor);
        else press(d, d.focus);
        return true;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
        if (d.focus == Focus::Basic || d.focus == Focus::Custom) {
            move_in_grid(d, vk);
            return true;
        }
        return false;
    default: return false;
    }
}

// ---- painting ---------------------------------------------------------------------------------

void fill(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// A colour box: a sunken swatch inside its cell; the selected one framed in black, the one
// the arrows are on (while its grid has the focus) with a dotted rectangle.
void draw_cell(HDC dc, RECT cell, COLORREF c, bool selected, bool cursor) {
    RECT r = cell;
    InflateRect(&r, -3, -3);
    // Two frames, each one pixel wide and one inside the other, make a border of two pixels just
    // outside the swatch.
    if (selected) {
        RECT f = r;
        InflateRect(&f, 2, 2);
        FrameRect(dc, &f, HBRUSH(GetStockObject(BLACK_BRUSH)));
        InflateRect(&f, -1, -1);
        FrameRect(dc, &f, HBRUSH(GetStockObject(BLACK_BRUSH)));
    }
    // BF_ADJUST shrinks r to the inside of the edge, so the fill that follows does not paint over
    // it.
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    fill(dc, r, c);
    if (cursor) {
        RECT f = cell;
        InflateRect(&f, -1, -1);
        detail::draw_focus_rect(dc, f);
    }
}

void draw_button(HDC dc, const Dialog& d, Focus id, const RECT& rect, const char* caption, bool is_default) {
    detail::PushButtonLook look;
    look.is_default = is_default || d.focus == id;
    look.pressed = d.pressed == int(id);
    // d.focus alone is not enough: the dotted rectangle also needs the dialog window to have the
    // keyboard, so it vanishes while another window is active.
    look.focused = d.focus == id && GetFocus() == d.hwnd;
    detail::draw_push_button(dc, rect, caption, look);
}

void paint_spectrum(HDC dc, const Dialog& d) {
    RECT r = d.l.spectrum;
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Hue across, saturation up, all at the middle luminance.
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        // The top row gets 240 and the last row 0: with 150 rows, y = 149 gives 240 - 149 * 240 /
        // 149. The lower bound of 1 keeps a height of one row from dividing by zero.
        const int s = hls_max - y * hls_max / std::max(1, h - 1);
        for (int x = 0; x < w; ++x) {
            const COLORREF c = from_hls(Hls{x * hue_count / w, hls_max / 2, s});
            // A 32-bit bitmap pixel has red in the high colour byte and blue in the low one, the
            // reverse of a COLORREF, so the channels are put together anew.
            px[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
        }
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height means that the rows run from the top down, which matches the order in
    // which px was filled.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    SetDIBitsToDevice(dc, r.left, r.top, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), px.data(), &bi, DIB_RGB_COLORS);
    // The cross at the chosen hue and saturation.
    const int cx = r.left + d.hls.h * w / hue_count, cy = r.top + (hls_max - d.hls.s) * (h - 1) / hls_max;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    // Four arms of five pixels each, three to seven pixels from the centre, leave the chosen point
    // itself visible. LineTo does not draw its end point, so each end lies one further.
    for (const auto& [x1, y1, x2, y2] : {std::array<int, 4>{cx - 7, cy, cx - 2, cy}, {cx + 3, cy, cx + 8, cy},
                                         {cx, cy - 7, cx, cy - 2}, {cx, cy + 3, cx, cy + 8}}) {
        // Near the border the arms are pressed against the edge of the spectrum instead of being
        // drawn outside it.
        MoveToEx(dc, std::clamp(x1, int(r.left), int(r.right) - 1), std::clamp(y1, int(r.top), int(r.bottom) - 1), nullptr);
        LineTo(dc, std::clamp(x2, int(r.left), int(r.right) - 1), std::clamp(y2, int(r.top), int(r.bottom) - 1));
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void paint_luminance(HDC dc, const Dialog& d) {
    RECT r = d.l.luminance;
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const int h = r.bottom - r.top;
    for (int y = 0; y < h; ++y) {
        const int l = hls_max - y * hls_max / std::max(1, h - 1);
        // One line of one pixel for each luminance step, in the present hue and saturation, so the
        // bar changes with the place of the cross.
        fill(dc, RECT{r.left, r.top + y, r.right, r.top + y + 1}, from_hls(Hls{d.hls.h, l, d.hls.s}));
    }
    fill(dc, d.l.lum_arrows, GetSysColor(COLOR_3DFACE));
    // The arrow beside the bar at the chosen luminance.
    const int ay = r.top + (hls_max - d.hls.l) * (h - 1) / hls_max;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    // Five upright lines of 1, 3, 5, 7 and 9 pixels form a triangle whose tip points left at the
    // bar.
    for (int i = 0; i < 5; ++i) {
        MoveToEx(dc, d.l.lum_arrows.left + 1 + i, ay - i, nullptr);
        LineTo(dc, d.l.lum_arrows.left + 1 + i, ay + i + 1);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void label(HDC dc, const RECT& r, const char* text) {
    RECT t = r;
    // Without DT_NOPREFIX an "&" underlines the next letter. These are the letters that mnemonic
    // answers to, so a changed caption needs a change there as well.
    DrawText(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER);
}

void paint(HWND h, Dialog& d) {
    const detail::DialogPaint painting(h, d.font, COLOR_3DFACE, COLOR_BTNTEXT);
    const HDC dc = painting.dc;
    label(dc, d.l.basic_label, "Cores &básicas:");
    label(dc, d.l.custom_label, "&Cores personalizadas:");
    // While a number box has the keyboard, neither grid shows its cursor.
    const bool active = GetFocus() == h;
    for (int i = 0; i < 48; ++i)
        draw_cell(dc, d.l.basic[std::size_t(i)], basic_colors()[std::size_t(i)], i == d.basic_sel,
                  active && d.focus == Focus::Basic && i == d.basic_cursor);
    for (int i = 0; i < 16; ++i)
        draw_cell(dc, d.l.custom[std::size_t(i)], d.custom[std::size_t(i)], i == d.custom_sel,
                  active && d.focus == Focus::Custom && i == d.custom_cursor);
    if (!(d.req.flags & CC_PREVENTFULLOPEN)) {
        // Once open, the button stays visible but is drawn in grey and by hand; button_at no
        // longer finds it.
        if (d.full) {
            RECT r = d.l.define;
            DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawText(dc, "&Definir cores personalizadas >>", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            draw_button(dc, d, Focus::Define, d.l.define, "&Definir cores personalizadas >>", false);
        }
    }
    draw_button(dc, d, Focus::Ok, d.l.ok, "OK", d.focus != Focus::Cancel && d.focus != Focus::Define && d.focus != Focus::Add);
    draw_button(dc, d, Focus::Cancel, d.l.cancel, "Cancelar", false);
    if (d.full) {
        // The grey of the define caption may still be the text colour here.
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        label(dc, RECT{d.l.spectrum.left, margin, d.l.lum_arrows.right, margin + 16}, "Matiz e saturação, luminosidade:");
        paint_spectrum(dc, d);
        paint_luminance(dc, d);
        RECT s = d.l.sample;
        DrawEdge(dc, &s, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        fill(dc, s, d.color);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        const std::string hls = "M " + std::to_string(d.hls.h) + "  S " + std::to_string(d.hls.s) + "  L " + std::to_string(d.hls.l);
        RECT t = d.l.hls_text;
        DrawText(dc, hls, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        const char* names[3] = {"&Vermelho:", "V&erde:", "A&zul:"};
        for (int i = 0; i < 3; ++i) {
            label(dc, d.l.labels[i], names[i]);
            // Only the frame and the background are painted here; the edit window itself lies
            // three pixels further in, as create places it.
            RECT b = d.l.boxes[i];
            DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
        }
        draw_button(dc, d, Focus::Add, d.l.add, "&Adicionar às cores personalizadas", false);
    }
}

// ---- mouse ------------------------------------------------------------------------------------

int cell_at(const RECT* cells, int count, POINT p) {
    // PtInRect leaves out the right and bottom edges, so a point on the border of two cells
    // belongs to just one of them.
    for (int i = 0; i < count; ++i)
        if (PtInRect(&cells[i], p)) return i;
    return -1;
}

bool in(const RECT& r, POINT p) { return PtInRect(&r, p) != 0; }

void spectrum_at(Dialog& d, POINT p) {
    RECT r = d.l.spectrum;
    InflateRect(&r, -2, -2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Clamped, so a drag beyond the edge gives the nearest colour. In 180 by 150 pixels, x = 90
    // and y = 0 give hue 120 and saturation 240.
    const int x = std::clamp(int(p.x - r.left), 0, w - 1), y = std::clamp(int(p.y - r.top), 0, h - 1);
    // A colour picked in the spectrum keeps the luminance, unless it is black or white, which
    // would hide what was picked.
    Hls n{x * hue_count / w, d.hls.l, hls_max - y * hls_max / std::max(1, h - 1)};
    if (n.l == 0 || n.l == hls_max) n.l = hls_max / 2;
    // With the custom selection gone, a later "add" takes the next box in turn and does not
    // overwrite the one picked before.
    d.basic_sel = d.custom_sel = -1;
    set_hls(d, n);
}

void luminance_at(Dialog& d, POINT p) {
    RECT r = d.l.luminance;
    InflateRect(&r, -2, -2);
    const int h = r.bottom - r.top;
    const int y = std::clamp(int(p.y - r.top), 0, h - 1);
    d.basic_sel = d.custom_sel = -1;
    // Hue and saturation are passed on unchanged, so dragging down to black and up again brings
    // the same tint back.
    set_hls(d, Hls{d.hls.h, hls_max - y * hls_max / std::max(1, h - 1), d.hls.s});
}

// Answers the Focus value of the button under the point, or -1. Buttons that cannot be used at the
// moment are passed over, so the mouse cannot press them.
int button_at(const Dialog& d, POINT p) {
    if (in(d.l.ok, p)) return int(Focus::Ok);
    if (in(d.l.cancel, p)) return int(Focus::Cancel);
    if (can_define(d) && in(d.l.define, p)) return int(Focus::Define);
    if (d.full && in(d.l.add, p)) return int(Focus::Add);
    return -1;
}

void mouse_down(Dialog& d, POINT p) {
    if (const int i = cell_at(d.l.basic.data(), 48, p); i >= 0) {
        focus_on(d, Focus::Basic);
        pick_basic(d, i);
        return;
    }
    if (const int i = cell_at(d.l.custom.data(), 16, p); i >= 0) {
        focus_on(d, Focus::Custom);
        pick_custom(d, i);
        return;
    }
    if (d.full && in(d.l.spectrum, p)) {
        // The mark tells the move handler which part is being dragged, and the capture keeps the
        // moves coming when the pointer leaves the window.
        d.dragging = 1;
        SetCapture(d.hwnd);
        spectrum_at(d, p);
        return;
    }
    if (d.full && (in(d.l.luminance, p) || in(d.l.lum_arrows, p))) {
        d.dragging = 2;
        SetCapture(d.hwnd);
        luminance_at(d, p);
        return;
    }
    if (const int b = button_at(d, p); b >= 0) {
        // Pressing only marks the button. The action follows on release, and only if the pointer
        // is then over the same one, so sliding off calls it off.
        d.pressed = b;
        SetCapture(d.hwnd);
        invalidate(d);
    }
}

// ---- the window procedure and the number boxes --------------------------------------------------

void box_changed(Dialog& d, int which) {
    // Changes written by the dialog itself end here; without this test they would start another
    // round of updates.
    if (d.syncing) return;
    std::string text = GetWindowText(d.boxes[which]);
    // Gathers the digits and passes over other characters, capped at each step so that long input
    // cannot overflow: "300" goes 3, 30, 255, and "1a2" gives 12.
    int v = 0;
    for (char c : text)
        if (c >= '0' && c <= '9') v = std::min(255, v * 10 + (c - '0'));
    // Text that differs from its number, such as "300" or "07", is replaced by the number and
    // selected.
    if (std::to_string(v) != text && !text.empty()) {
        d.syncing = true;
        SetWindowText(d.boxes[which], std::to_string(v).c_str());
        SendMessage(d.boxes[which], EM_SETSEL, 0, -1);
        d.syncing = false;
    }
    // The other two channels come from the present colour, not from their boxes.
    BYTE parts[3] = {GetRValue(d.color), GetGValue(d.color), GetBValue(d.color)};
    parts[which] = BYTE(v);
    d.basic_sel = d.custom_sel = -1;
    d.syncing = true;  // the box keeps what is being typed in it
    set_color(d, RGB(parts[0], parts[1], parts[2]));
    d.syncing = false;
}

void open_full(Dialog& d) {
    if (!can_define(d)) return;
    // From here on can_define is false, so a second call returns at once.
    d.full = true;
    RECT wr;
    GetWindowRect(d.hwnd, &wr);
    // Turns the wanted client size into the size of the whole window with its caption and border.
    // The top left corner stays, so the dialog grows to the right.
    RECT outer{0, 0, full_w, client_h};
    AdjustWindowRectEx(&outer, dialog_style, FALSE, 0);
    MoveWindow(d.hwnd, wr.left, wr.top, outer.right - outer.left, outer.bottom - outer.top, TRUE);
    for (int i = 0; i < 3; ++i) ShowWindow(d.boxes[i], SW_SHOW);
    write_boxes(d);
    focus_on(d, Focus::Red);
}

LRESULT dialog_message(HWND h, Dialog& d, UINT msg, WPARAM w, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN:
        dialog_key(d, int(w));
        return 0;
    case WM_SYSKEYDOWN:
        if (mnemonic(d, int(w))) return 0;
        return DefWindowProc(h, msg, w, lp);
    case WM_CHAR:
        return 0;
    case WM_COMMAND:
        if (HIWORD(w) == EN_CHANGE && LOWORD(w) >= red_id && LOWORD(w) <= blue_id) box_changed(d, int(LOWORD(w) - red_id));
        return 0;
    case WM_LBUTTONDOWN:
        mouse_down(d, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case WM_MOUSEMOVE: {
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (d.dragging == 1) spectrum_at(d, p);
        else if (d.dragging == 2) luminance_at(d, p);
        return 0;
    }
    case WM_LBUTTONUP: {
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Copied before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
        // and the handler of that message clears a pressed button.
        const int held = d.pressed;
        d.dragging = 0;
        d.pressed = -1;
        if (GetCapture() == h) ReleaseCapture();
        invalidate(d);
        // Comes last, when drag and capture are already cleared, since the button may end or
        // rebuild the dialog.
        if (held >= 0 && button_at(d, p) == held) press(d, Focus(held));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // When something else takes the capture, the drag or the held button is given up without
        // carrying out its action.
        d.dragging = 0;
        if (d.pressed >= 0) {
            d.pressed = -1;
            invalidate(d);
        }
        return 0;
    case WM_CLOSE:
        // Not passed on to DefWindowProc, which would destroy the window while run_own is still
        // using it.
        finish(d, false);
        return 0;
    default:
        return DefWindowProc(h, msg, w, lp);
    }
}

LRESULT dialog_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    static constexpr detail::DialogWindow<Dialog> window{paint, true, dialog_message};
    return window(h, msg, w, l);
}

bool create(Dialog& d) {
    detail::register_dialog_class(color_dialog_class, dialog_proc);
    d.font = detail::make_dialog_font();
    d.custom = d.req.custom;
    d.full = d.req.full_open;
    const RECT place = detail::dialog_place(d.req.owner, width_of(d), client_h, dialog_style);
    d.hwnd = CreateWindowEx(0, color_dialog_class, "Cor", dialog_style, place.left, place.top, place.right - place.left,
                            place.bottom - place.top, detail::dialog_parent(d.req.owner), HMENU(), HINSTANCE(), nullptr);
    if (!d.hwnd) return false;
    detail::attach_window_state(d.hwnd, &d);
    Dialog* dp = &d;
    for (int i = 0; i < 3; ++i) {
        RECT r = d.l.boxes[i];
        InflateRect(&r, -3, -3);
        d.boxes[i] = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, d.hwnd,
                                    HMENU(static_cast<std::uint32_t>(red_id + UINT_PTR(i))), HINSTANCE(), nullptr);
        SendMessage(d.boxes[i], EM_LIMITTEXT, 3, 0);
        SendMessage(d.boxes[i], WM_SETFONT, WPARAM(d.font.id), FALSE);
        if (d.full) ShowWindow(d.boxes[i], SW_SHOW);
    }
    // The dialog's keys reach it from the number boxes too.
    d.box_proc = reinterpret_cast<WNDPROC>(GetWindowLong(d.boxes[0], GWL_WNDPROC));
    // Return, Escape and Tab are taken from the edit box and given to the dialog; other keys, such
    // as Space and the arrows, keep their meaning in the box.
    d.box_sub = MakeWindowProc([dp](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_KEYDOWN && (w == VK_RETURN || w == VK_ESCAPE || w == VK_TAB)) {
            dialog_key(*dp, int(w));
            return 0;
        }
        // Alt with a letter goes to the dialog, where mnemonic looks it up.
        if (msg == WM_SYSKEYDOWN && w >= 'A' && w <= 'Z') return SendMessage(dp->hwnd, msg, w, l);
        // The characters that belong to keys already handled are swallowed, so that the edit box
        // does not act on them as well.
        if (msg == WM_CHAR && (w == '\r' || w == 27 || w == '\t' || GetKeyState(VK_MENU) < 0)) return 0;
        if (msg == WM_SETFOCUS)
            for (int i = 0; i < 3; ++i)
                if (dp->boxes[i] == h) {
                    // A click gives a box the keyboard without passing through focus_on, so
                    // d.focus is brought into line here.
                    dp->focus = Focus(int(Focus::Red) + i);
                    invalidate(*dp);
                }
        return CallWindowProc(dp->box_proc, h, msg, w, l);
    });
    for (HWND b : d.boxes) SetWindowLong(b, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.box_sub));
    // Follows the making of the boxes, so that they receive their numbers.
    set_color(d, (d.req.flags & CC_RGBINIT) ? d.req.initial : RGB(0, 0, 0));
    // A custom box is looked for only when no basic box shows the starting colour. If one does,
    // the keyboard starts in the custom grid, else in the basic one.
    if (d.basic_sel < 0)
        for (int i = 0; i < 16; ++i)
            if (d.custom[std::size_t(i)] == d.color) {
                d.custom_sel = d.custom_cursor = i;
                break;
            }
    if (d.basic_sel >= 0) d.basic_cursor = d.basic_sel;
    if (d.custom_sel >= 0) d.focus = Focus::Custom;
    return true;
}

// Also clears up after a create that stopped halfway, which is why each handle is tested first.
void destroy(Dialog& d) {
    // The boxes get their first procedure back before the replacement is freed, because they still
    // receive messages while the window is destroyed.
    for (HWND b : d.boxes)
        if (b && d.box_proc) SetWindowLong(b, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.box_proc));
    if (d.box_sub) FreeWindowProc(d.box_sub);
    if (d.hwnd && IsWindow(d.hwnd)) {
        // The window lets go of the Dialog first, so messages sent during its destruction no
        // longer find it.
        detail::attach_window_state(d.hwnd, nullptr);
        DestroyWindow(d.hwnd);
    }
    if (d.font) DeleteObject(d.font);
}

ColorDialogAnswer run_own(const ColorDialogRequest& r) {
    Dialog d;
    d.req = r;
    ColorDialogAnswer a;
    if (create(d)) {
        ShowWindow(d.hwnd, SW_SHOW);
        SetActiveWindow(d.hwnd);
        SetFocus(d.hwnd);
        UpdateWindow(d.hwnd);
        detail::run_modal(d.hwnd, [&d] { return d.done; });
        // A modal loop that ends without an answer counts as cancelled. The colours are copied
        // only on acceptance, so changes to the custom boxes are dropped otherwise.
        if (d.done && d.accepted) {
            a.accepted = true;
            a.color = d.color;
            a.custom = d.custom;
        }
    }
    destroy(d);
    return a;
}

}  // namespace

const std::array<COLORREF, 48>& basic_colors() {
    static const std::array<COLORREF, 48> colors = make_basic();
    return colors;
}

void set_color_dialog_hook(ColorDialogHook h) { hook() = std::move(h); }

BOOL ChooseColor(CHOOSECOLOR* cc) {
    // The array must hold 16 colours: that many are read below, and as many may be written back.
    if (!cc || !cc->lpCustColors) return FALSE;
    ColorDialogRequest r;
    r.owner = cc->hwndOwner;
    r.flags = cc->Flags;
    r.initial = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);
    // The flag that forbids opening wins when both are given.
    r.full_open = (cc->Flags & CC_FULLOPEN) && !(cc->Flags & CC_PREVENTFULLOPEN);
    std::copy(cc->lpCustColors, cc->lpCustColors + 16, r.custom.begin());
    ColorDialogAnswer a;
    // A hook that is set answers first, whatever the way. If the way is Hook and none is set, the
    // answer stays unaccepted and the call returns FALSE without showing a window.
    if (hook()) {
        a = hook()(r);
    } else if (dialog_way() != DialogWay::Hook) {
        detail::OwnerDisabled disabled(r.owner);
        a = run_own(r);
    }
    // On refusal the caller's structure and its custom colours stay as they were.
    if (!a.accepted) return FALSE;
    cc->rgbResult = a.color & 0xFFFFFF;
    // An answer without custom colours leaves the caller's array alone.
    if (a.custom)
        for (std::size_t i = 0; i < 16; ++i) cc->lpCustColors[i] = (*a.custom)[i] & 0xFFFFFF;
    return TRUE;
}

std::optional<ColorDialogState> color_dialog_state(HWND dialog) {
    char cls[64] = {};
    // The class is checked before the state is read, because the pointer kept by a window of
    // another class would not be a Dialog.
    if (!IsWindow(dialog) || GetClassName(dialog, cls, sizeof cls) == 0 || std::string_view(cls) != color_dialog_class)
        return std::nullopt;
    const Dialog* dp = dialog_of(dialog);
    if (!dp) return std::nullopt;
    const Dialog& d = *dp;
    ColorDialogState s;
    s.color = d.color;
    s.hue = d.hls.h;
    s.sat = d.hls.s;
    s.lum = d.hls.l;
    s.basic_selected = d.basic_sel;
    s.custom_selected = d.custom_sel;
    s.full_open = d.full;
    s.can_open_full = can_define(d);
    s.custom = d.custom;
    s.basic_boxes = d.l.basic;
    s.custom_boxes = d.l.custom;
    s.spectrum = d.l.spectrum;
    s.luminance = d.l.luminance;
    s.sample = d.l.sample;
    s.ok_button = d.l.ok;
    s.cancel_button = d.l.cancel;
    s.define_button = d.l.define;
    s.add_button = d.l.add;
    // While the dialog is closed the boxes exist but are hidden, so their handles are not
    // reported.
    if (d.full) {
        s.red_box = d.boxes[0];
        s.green_box = d.boxes[1];
        s.blue_box = d.boxes[2];
    }
    s.focus_part = int(d.focus);
    return s;
}

}  // namespace win
