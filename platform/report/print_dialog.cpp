/*
 * Builds a modal window by hand: the printer list and both buttons are painted and hit-tested as
 * rectangles, while copies and pages are real edit boxes. One Dialog on the stack of ask_print
 * holds the state, and the window reaches it through its user data. Input changes the selection or
 * tries to accept; a valid accept or a cancel sets `done`, which ends the modal loop. Cleanup then
 * runs in a fixed order, because the window and the boxes' procedures point into that stack frame.
 */
#include "platform/report/print_dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/text.h"
#include "platform/report/language.h"
#include "platform/report/modal.h"
#include "platform/gdi/text_flags.h"
#include "platform/user/edit.h"

namespace report {

using namespace win;

namespace {

std::function<void(HWND)>& shown() {
    static std::function<void(HWND)> c;
    return c;
}

constexpr int kWidth = 420, kRow = 22, kPad = 12;

struct Dialog {
    // Borrowed from the caller of ask_print, which must keep the vector unchanged while the dialog
    // is up.
    const std::vector<Printer>* printers = nullptr;
    int page_count = 0;
    int selected = -1;
    HWND hwnd, copies, pages;
    HFONT font;
    RECT ok{}, cancel{}, list{};
    std::string message;
    // Passed to run_modal, which runs on it; accepting, cancelling and closing only set this flag,
    // and ask_print destroys the window.
    bool done = false;
    PrintDialogAnswer answer;
};

// Null until ask_print stores the pointer, and again once it clears it before destroying the
// window.
Dialog* of(HWND h) { return reinterpret_cast<Dialog*>(GetWindowLong(h, GWL_USERDATA)); }

// Painting, clicks and print_dialog_state share this, so they agree on where a row is. With
// list.top at 34, row 2 spans 34 + 1 + 2 * 22 = 79 to 101; the 1 keeps rows inside the list's
// edge.
RECT row_rect(const Dialog& d, int i) { return {d.list.left + 1, d.list.top + 1 + i * kRow, d.list.right - 1, d.list.top + 1 + (i + 1) * kRow}; }

// Either fills `answer` and ends the dialog, or sets `message` and leaves it open. The first
// failing check decides the message, and a valid page list empties the one from an earlier try.
void accept(Dialog& d) {
    std::string copies = GetWindowText(d.copies), pages = GetWindowText(d.pages);
    int n = 0;
    // Three digits at most keep std::stoi from throwing and cap copies at 999, the limit print_pdf
    // accepts. "", "12a" and "1000" leave n at 0 and get the same message as "0".
    bool digits = !copies.empty() && copies.size() <= 3 &&
                  std::all_of(copies.begin(), copies.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) n = std::stoi(copies);
    if (d.selected < 0) d.message = text("print.choose");
    else if (n < 1) d.message = text("print.copies.range");
    else d.message = check_page_ranges(pages);
    if (!d.message.empty()) {
        InvalidateRect(d.hwnd, nullptr, FALSE);
        return;
    }
    d.answer = {true, (*d.printers)[static_cast<std::size_t>(d.selected)].name, n, pages};
    d.done = true;
}

// Fills the whole client area itself, since proc answers WM_ERASEBKGND without erasing.
void paint(Dialog& d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(d.hwnd, &ps);
    RECT rc;
    GetClientRect(d.hwnd, &rc);
    HBRUSH bg = CreateSolidBrush(RGB(245, 246, 248));
    FillRect(dc, &rc, bg);
    DeleteObject(bg);
    HGDIOBJ old = SelectObject(dc, d.font);
    SetBkMode(dc, TRANSPARENT);
    RECT t{kPad, kPad, kWidth - kPad, kPad + 18};
    DrawText(dc, text("print.printer"), -1, &t, DT_LEFT | DT_SINGLELINE);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), sel = CreateSolidBrush(RGB(204, 228, 247));
    FillRect(dc, &d.list, white);
    for (int i = 0; i < static_cast<int>(d.printers->size()); ++i) {
        RECT r = row_rect(d, i);
        if (i == d.selected) FillRect(dc, &r, sel);
        const Printer& p = (*d.printers)[static_cast<std::size_t>(i)];
        std::string s = p.name + (p.description.empty() ? "" : " - " + p.description) + (p.is_default ? " " + text("print.default") : "");
        RECT tr{r.left + 6, r.top, r.right - 4, r.bottom};
        // DT_NOPREFIX draws an ampersand in a queue's name as it is instead of underlining the
        // next letter.
        DrawText(dc, s, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    DeleteObject(white);
    DeleteObject(sel);
    RECT c1{kPad, d.list.bottom + 14, 120, d.list.bottom + 34};
    DrawText(dc, text("print.copies"), -1, &c1, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    RECT c2{kPad, d.list.bottom + 44, 120, d.list.bottom + 64};
    DrawText(dc, text("print.pages"), -1, &c2, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    RECT c3{250, d.list.bottom + 44, kWidth - kPad, d.list.bottom + 64};
    DrawText(dc, text("print.pages.of", {std::to_string(d.page_count)}), -1, &c3, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!d.message.empty()) {
        RECT m{kPad, d.ok.top - 26, kWidth - kPad, d.ok.top - 6};
        SetTextColor(dc, RGB(160, 0, 0));
        DrawText(dc, d.message, -1, &m, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        SetTextColor(dc, RGB(0, 0, 0));
    }
    for (auto [r, s] : {std::pair{d.ok, text("print.ok")}, std::pair{d.cancel, text("print.cancel")}}) {
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        DrawText(dc, s, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The dialog's font must be out of the device context before ask_print deletes it.
    SelectObject(dc, old);
    EndPaint(d.hwnd, &ps);
}

// Shared by the dialog and its edit boxes. True means the key was used, which tells a box not to
// handle it as well; Up and Down are not taken here, so inside a box they stay with the box.
bool key(Dialog& d, WPARAM k) {
    if (k == VK_RETURN) accept(d);
    else if (k == VK_ESCAPE) d.done = true;
    else return false;
    return true;
}

LRESULT proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Dialog* dp = of(h);
    // Creating the window already sends messages, before the user data is set; they take the
    // default path.
    if (!dp) return DefWindowProc(h, msg, w, l);
    Dialog& d = *dp;
    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint(d); return 0;
        case WM_CLOSE: d.done = true; return 0;
        case WM_KEYDOWN:
            if (w == VK_DOWN || w == VK_UP) {
                int n = static_cast<int>(d.printers->size());
                d.selected = std::clamp(d.selected + (w == VK_DOWN ? 1 : -1), 0, std::max(0, n - 1));
                InvalidateRect(h, nullptr, FALSE);
                return 0;
            }
            key(d, w);
            return 0;
        case WM_LBUTTONDOWN: {
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            // The buttons are not child windows, so a click is matched against their rectangles
            // here.
            if (PtInRect(&d.ok, p)) accept(d);
            else if (PtInRect(&d.cancel, p)) d.done = true;
            else
                for (int i = 0; i < static_cast<int>(d.printers->size()); ++i) {
                    RECT r = row_rect(d, i);
                    if (PtInRect(&r, p)) {
                        d.selected = i;
                        InvalidateRect(h, nullptr, FALSE);
                    }
                }
            return 0;
        }
        default: return DefWindowProc(h, msg, w, l);
    }
}

}  // namespace

void set_print_dialog_shown_callback(std::function<void(HWND)> c) { shown() = std::move(c); }

std::optional<PrintDialogState> print_dialog_state(HWND h) {
    char cls[64] = {};
    // The class is checked before the user data is read, because in a window of another class that
    // value need not point to a Dialog.
    if (!IsWindow(h) || GetClassName(h, cls, sizeof cls) == 0 || std::strcmp(cls, print_dialog_class) != 0) return std::nullopt;
    Dialog* d = of(h);
    if (!d) return std::nullopt;
    PrintDialogState s;
    s.selected = d->selected;
    s.copies = d->copies;
    s.pages = d->pages;
    s.ok_button = d->ok;
    s.cancel_button = d->cancel;
    for (int i = 0; i < static_cast<int>(d->printers->size()); ++i) s.rows.push_back(row_rect(*d, i));
    s.message = d->message;
    return s;
}

PrintDialogAnswer ask_print(HWND owner, const std::vector<Printer>& printers, int page_count) {
    WNDCLASS wc;
    // The class is registered on the first call only; later dialogs find it already there.
    if (!GetClassInfo(HINSTANCE(), print_dialog_class, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = print_dialog_class;
        wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
        RegisterClass(&wc);
    }
    Dialog d;
    d.printers = &printers;
    d.page_count = page_count;
    // If several printers are marked default, the last one wins; with none marked, the first row
    // is taken. An empty list leaves -1, which accept refuses.
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (printers[i].is_default) d.selected = static_cast<int>(i);
    if (d.selected < 0 && !printers.empty()) d.selected = 0;
    d.font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Segoe UI");
    // With one printer the list still has 3 rows: its bottom is 34 + 66 + 2 = 102 and the height
    // 242. The buttons then span 200 to 300 and 308 to 408, both from 198 to 226.
    const int rows = std::clamp(static_cast<int>(printers.size()), 3, 8);
    d.list = {kPad, kPad + 22, kWidth - kPad, kPad + 22 + rows * kRow + 2};
    const int height = d.list.bottom + 140;
    d.ok = {kWidth - 2 * 100 - kPad - 8, height - 44, kWidth - 100 - kPad - 8, height - 16};
    d.cancel = {kWidth - 100 - kPad, height - 44, kWidth - kPad, height - 16};
    RECT outer{0, 0, kWidth, height};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Grows the client size by caption and borders. The left and top can become negative, so the
    // window's size is taken from differences.
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    RECT at{0, 0, 800, 600};
    if (owner && IsWindow(owner)) GetWindowRect(owner, &at);
    const int ow = outer.right - outer.left, oh = outer.bottom - outer.top;
    d.hwnd = CreateWindowEx(0, print_dialog_class, text("print.title").c_str(), style, (at.left + at.right - ow) / 2, (at.top + at.bottom - oh) / 2, ow,
                            oh, owner, HMENU(), HINSTANCE(), nullptr);
    if (!d.hwnd) {
        DeleteObject(d.font);
        return {};
    }
    SetWindowLong(d.hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&d));
    d.copies = CreateWindowEx(0, WC_EDIT, "1", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 120, d.list.bottom + 12, 60, 24, d.hwnd,
                              HMENU(), HINSTANCE(), nullptr);
    d.pages = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 120, d.list.bottom + 42, 120, 24, d.hwnd,
                             HMENU(), HINSTANCE(), nullptr);
    for (HWND e : {d.copies, d.pages}) SendMessage(e, WM_SETFONT, WPARAM(d.font.id), FALSE);
    // Enter and Esc reach the dialog from the boxes too.
    Dialog* dp = &d;
    std::vector<std::pair<HWND, WNDPROC>> originals;
    std::vector<WNDPROC> subs;
    for (HWND e : {d.copies, d.pages}) {
        WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLong(e, GWL_WNDPROC));
        // Each box gets its own procedure, holding the one it replaces by value and the Dialog by
        // pointer, so it must not run after this function returns.
        WNDPROC sub = MakeWindowProc([dp, original](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
            if (msg == WM_KEYDOWN && key(*dp, w)) return 0;
            // Enter and Esc also arrive as characters after the key press; these are dropped so
            // the edit box does not act on them.
            if (msg == WM_CHAR && (w == '\r' || w == 27)) return 0;
            return CallWindowProc(original, h, msg, w, l);
        });
        SetWindowLong(e, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(sub));
        originals.emplace_back(e, original);
        subs.push_back(sub);
    }
    if (owner && IsWindow(owner)) EnableWindow(owner, FALSE);
    ShowWindow(d.hwnd, SW_SHOW);
    SetActiveWindow(d.hwnd);
    SetFocus(d.copies);
    UpdateWindow(d.hwnd);
    // Must come before run_modal, which does not return until the dialog is over.
    if (shown()) shown()(d.hwnd);
    run_modal(d.done, d.hwnd);
    // The owner is enabled before the dialog is destroyed, so that activation can go back to it
    // and not to some other window.
    if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
    // The boxes get their own procedures back before the replacements are freed; otherwise
    // destroying the dialog would send their last messages to freed code.
    for (auto [e, original] : originals)
        if (IsWindow(e)) SetWindowLong(e, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    for (WNDPROC s : subs) FreeWindowProc(s);
    if (IsWindow(d.hwnd)) {
        // Messages sent during destruction then find no Dialog and take the default path in proc.
        SetWindowLong(d.hwnd, GWL_USERDATA, 0);
        DestroyWindow(d.hwnd);
    }
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    DeleteObject(d.font);
    // After a cancel or close this is still the default answer, with ok false.
    return d.answer;
}

}  // namespace report
