/*
 * Shows a laid-out document in a modal window: the outer window paints a tool band across its top,
 * and a child window beneath it shows one page and scrolls. show_preview keeps the state on its
 * stack, and both window procedures reach it through GWL_USERDATA. Button presses, keys and scroll
 * messages change the page, zoom or offsets and invalidate the windows; painting then reads the
 * state back and renders a new page image only when page or zoom has changed. Setting `done` ends
 * the loop in run_modal, after which the windows are cut off from the state and destroyed.
 */
#include "platform/report/preview.h"

#include <algorithm>
#include <cstring>

#include "platform/base/error.h"
#include "platform/gdi/text.h"
#include "platform/gdi/text_flags.h"
#include "platform/report/language.h"
#include "platform/report/modal.h"
#include "platform/report/print.h"
#include "platform/report/print_dialog.h"
#include "platform/report/render.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/scrollbar.h"
#include "platform/vb/msgbox.h"

namespace report {

using namespace win;

namespace {

// These four hooks live in function-local statics, so each is built at its first use, even when a
// setter runs during another file's static initialisation. An empty function means no hook, and
// setting one back to empty restores the normal behaviour.
std::function<void(const Document&, const PreviewOptions&)>& hook() {
    static std::function<void(const Document&, const PreviewOptions&)> h;
    return h;
}
std::function<void(HWND)>& shown_callback() {
    static std::function<void(HWND)> h;
    return h;
}
std::function<PrintChoice(const Document&)>& print_choice_hook() {
    static std::function<PrintChoice(const Document&)> h;
    return h;
}
std::function<std::string()>& pdf_path_hook() {
    static std::function<std::string()> h;
    return h;
}

constexpr int kBand = 36;         // height of the tool band
constexpr int kGap = 16;          // grey around the page
constexpr int kLine = 40;         // pixels an arrow or wheel notch scrolls
const COLORREF kBandColour = RGB(236, 240, 245), kGrey = RGB(128, 128, 128);

// The buttons' captions: the words come from the engine's language, the signs are fixed.
std::string caption(int i) {
    // Indexed by the value of PreviewButton, so the order must follow the enum. The null entries
    // belong to the three buttons whose words are returned before the array is read; a std::string
    // must not be built from them.
    static const char* const signs[] = {nullptr, nullptr, "-", "+", "|<", "<", ">", ">|", nullptr};
    if (i == static_cast<int>(PreviewButton::Print)) return text("preview.print");
    if (i == static_cast<int>(PreviewButton::Pdf)) return text("preview.pdf");
    if (i == static_cast<int>(PreviewButton::Close)) return text("preview.close");
    return signs[i];
}

// The state both window procedures share. It lasts only as long as the show_preview call that
// holds it, and `doc` points at the caller's document rather than a copy.
struct Preview {
    const Document* doc = nullptr;
    PreviewOptions options;
    HWND hwnd, view;
    // Counted from 0; the band shows it plus one.
    int page = 0;
    int zoom_index = 2;  // 100%
    // Scroll offsets in pixels from the top-left of the content, grey border included. Callers may
    // write values out of range, as update_scroll clamps them.
    int sx = 0, sy = 0;
    PageImage image;
    // The page and the zoom percentage `image` was rendered for; -1 matches neither, so the first
    // paint renders.
    int image_page = -1, image_zoom = -1;
    // In client coordinates of the outer window: layout_band sets them, and painting and mouse
    // presses both use them.
    RECT buttons[static_cast<int>(PreviewButton::Count)]{};
    RECT page_text{};
    std::string status;
    HFONT font;
    // run_modal holds a reference to this and checks it between messages.
    bool done = false;
};

// Null for messages that arrive while a window is being created, and again once show_preview has
// cleared the pointer; callers must test for it.
Preview* of(HWND h) { return reinterpret_cast<Preview*>(GetWindowLong(h, GWL_USERDATA)); }

int pages(const Preview& p) { return static_cast<int>(p.doc->pages.size()); }
int zoom(const Preview& p) { return preview_zooms[p.zoom_index]; }
// Takes 96 pixels to the inch of 25.4 mm: at 100% that is about 3.78 pixels per mm, so a page 210
// mm wide takes 794 pixels.
double pixels_per_mm(const Preview& p) { return 96.0 / 25.4 * zoom(p) / 100.0; }

// The page and zoom are noted only after render_page returns, so when it raises an error the next
// paint tries again. The reference holds good until the next rendering.
const PageImage& image(Preview& p) {
    if (p.image_page != p.page || p.image_zoom != zoom(p)) {
        p.image = render_page(*p.doc, static_cast<std::size_t>(p.page), pixels_per_mm(p));
        p.image_page = p.page;
        p.image_zoom = zoom(p);
    }
    return p.image;
}

// The page in pixels, rounded to the nearest, with the grey border on both sides: 210 mm at 100%
// gives 794 + 32 = 826.
SIZE content(Preview& p) {
    int w = static_cast<int>(p.doc->page_width * pixels_per_mm(p) + 0.5), h = static_cast<int>(p.doc->page_height * pixels_per_mm(p) + 0.5);
    return {w + 2 * kGap, h + 2 * kGap};
}

// Clamps the offsets first, then tells the scroll bars, so the bars and the painted page agree.
// Content smaller than the view has an upper limit of 0.
void update_scroll(Preview& p) {
    RECT rc;
    GetClientRect(p.view, &rc);
    SIZE c = content(p);
    p.sx = std::clamp(p.sx, 0, std::max(0, static_cast<int>(c.cx - rc.right)));
    p.sy = std::clamp(p.sy, 0, std::max(0, static_cast<int>(c.cy - rc.bottom)));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range includes its last value, and a scroll bar reaches at most nMax - nPage + 1. For
    // content 1155 high in a view of 700 that is 1154 - 700 + 1 = 455, the same limit as the clamp
    // above.
    si.nMax = c.cy - 1;
    si.nPage = static_cast<UINT>(std::max(0, static_cast<int>(rc.bottom)));
    si.nPos = p.sy;
    SetScrollInfo(p.view, SB_VERT, &si, TRUE);
    si.nMax = c.cx - 1;
    si.nPage = static_cast<UINT>(std::max(0, static_cast<int>(rc.right)));
    si.nPos = p.sx;
    SetScrollInfo(p.view, SB_HORZ, &si, TRUE);
}

// The page's top-left corner in the view's client coordinates, negative once scrolled past the
// border. Only the width is centred: content of 826 in a view of 1000 puts the page at 174 / 2 +
// 16 = 103.
POINT page_origin(Preview& p) {
    RECT rc;
    GetClientRect(p.view, &rc);
    SIZE c = content(p);
    // A page narrower than the view stands in its middle.
    int x = c.cx < rc.right ? (rc.right - c.cx) / 2 + kGap : kGap - p.sx;
    return {x, kGap - p.sy};
}

// The band is repainted along with the view because it shows the page number and the zoom.
void refresh(Preview& p) {
    update_scroll(p);
    InvalidateRect(p.view, nullptr, FALSE);
    InvalidateRect(p.hwnd, nullptr, FALSE);
}

// A page out of range is clamped, so the Next and Previous buttons need no check at either end.
void go_to(Preview& p, int page) {
    page = std::clamp(page, 0, std::max(0, pages(p) - 1));
    // Another page starts at its top; the horizontal offset stays as it was.
    if (page != p.page) p.sy = 0;
    p.page = page;
    refresh(p);
}

// `index` is a place in preview_zooms, not a percentage.
void set_zoom(Preview& p, int index) {
    index = std::clamp(index, 0, static_cast<int>(std::size(preview_zooms)) - 1);
    if (index == p.zoom_index) return;
    // A zoom at which the page would make too large an image is not taken; the status
    // says why.
    if (!page_fits(*p.doc, 96.0 / 25.4 * preview_zooms[index] / 100.0)) {
        // page_fits answers only yes or no; check_page_fits is called for the text of the error it
        // raises.
        try {
            check_page_fits(*p.doc, 96.0 / 25.4 * preview_zooms[index] / 100.0);
        } catch (const vb::Error& e) {
            p.status = e.description();
        }
        InvalidateRect(p.hwnd, nullptr, FALSE);
        return;
    }
    // Keep the middle of the view where it was on the page.
    RECT rc;
    GetClientRect(p.view, &rc);
    // Taken before zoom_index changes, since content() depends on it. With a view 400 wide and sx
    // at 213, the middle is 413 of 826, or 0.5; content 1600 wide then gives sx = 800 - 200 = 600.
    // refresh clamps the result.
    double fx = (p.sx + rc.right / 2.0) / content(p).cx, fy = (p.sy + rc.bottom / 2.0) / content(p).cy;
    p.zoom_index = index;
    p.sx = static_cast<int>(fx * content(p).cx - rc.right / 2.0);
    p.sy = static_cast<int>(fy * content(p).cy - rc.bottom / 2.0);
    refresh(p);
}

void scroll_by(Preview& p, int dx, int dy) {
    p.sx += dx;
    p.sy += dy;
    refresh(p);
}

// An empty path, from the hook or from a cancelled dialog, ends the export with the status
// unchanged.
void export_pdf(Preview& p) {
    std::string path;
    if (pdf_path_hook()) {
        path = pdf_path_hook()();
    } else {
        OPENFILENAME ofn;
        ofn.hwndOwner = p.hwnd;
        ofn.lpstrFilter = text("preview.pdf.filter");
        ofn.lpstrTitle = text("preview.pdf.title");
        ofn.lpstrDefExt = "pdf";
        // The dialog itself asks before an existing file is chosen; a path from the hook gets no
        // such question.
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;
        if (GetSaveFileName(&ofn)) path = ofn.lpstrFile;
    }
    if (path.empty()) return;
    std::string error;
    if (write_pdf(*p.doc, path, {}, &error)) {
        p.status = text("preview.pdf.done", {path});
    } else {
        p.status = text("preview.pdf.failed", {error});
        vb::MsgBox(p.status, vb::vbExclamation, p.options.caption);
    }
    InvalidateRect(p.hwnd, nullptr, FALSE);
}

void print(Preview& p) {
    PrintChoice c;
    if (print_choice_hook()) {
        c = print_choice_hook()(*p.doc);
    } else {
        std::string message;
        auto printers = list_printers(&message);
        if (printers.empty()) {
            // The reason list_printers gave comes first; the general text serves when it gave
            // none.
            p.status = message.empty() ? text("preview.print.none") : message;
            vb::MsgBox(p.status, vb::vbExclamation, p.options.caption);
            InvalidateRect(p.hwnd, nullptr, FALSE);
            return;
        }
        PrintDialogAnswer a = ask_print(p.hwnd, printers, pages(p));
        // Filled by position, so the order must match the members of PrintChoice.
        c = {a.ok, a.printer, a.copies, a.pages};
    }
    // A cancelled choice leaves before the PDF is built.
    if (!c.ok) return;
    PrintJob job;
    job.printer = c.printer;
    job.title = p.options.caption.empty() ? p.doc->title : p.options.caption;
    job.copies = c.copies;
    job.pages = c.pages;
    // The PDF holds the whole document; the chosen pages travel beside it in job.pages.
    job.pdf = pdf_bytes(*p.doc);
    PrintResult r = print_pdf(job);
    p.status = r.ok ? text("preview.print.sent") : r.message;
    if (!r.ok) vb::MsgBox(r.message, vb::vbExclamation, p.options.caption);
    InvalidateRect(p.hwnd, nullptr, FALSE);
}

void press(Preview& p, PreviewButton b) {
    switch (b) {
        case PreviewButton::Print: print(p); break;
        case PreviewButton::Pdf: export_pdf(p); break;
        case PreviewButton::ZoomOut: set_zoom(p, p.zoom_index - 1); break;
        case PreviewButton::ZoomIn: set_zoom(p, p.zoom_index + 1); break;
        case PreviewButton::First: go_to(p, 0); break;
        case PreviewButton::Previous: go_to(p, p.page - 1); break;
        case PreviewButton::Next: go_to(p, p.page + 1); break;
        case PreviewButton::Last: go_to(p, pages(p) - 1); break;
        case PreviewButton::Close: p.done = true; break;
        // The number of buttons, not a button; it is listed so that the switch names every value.
        case PreviewButton::Count: break;
    }
}

// Shared by both windows, so keys work whichever has the focus. The result tells whether the key
// was used.
bool key(Preview& p, int vk) {
    RECT rc;
    GetClientRect(p.view, &rc);
    // The high bit is set while the key is held, which makes the value negative.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (vk) {
        case VK_ESCAPE: p.done = true; return true;
        case VK_NEXT: go_to(p, p.page + 1); return true;
        case VK_PRIOR: go_to(p, p.page - 1); return true;
        case VK_HOME: go_to(p, 0); return true;
        case VK_END: go_to(p, pages(p) - 1); return true;
        case VK_DOWN: scroll_by(p, 0, kLine); return true;
        case VK_UP: scroll_by(p, 0, -kLine); return true;
        case VK_RIGHT: scroll_by(p, kLine, 0); return true;
        case VK_LEFT: scroll_by(p, -kLine, 0); return true;
        case VK_ADD:
        case 0xBB:  // "=" / "+" key
            set_zoom(p, p.zoom_index + 1);
            return true;
        case VK_SUBTRACT:
        case 0xBD:  // "-" key
            set_zoom(p, p.zoom_index - 1);
            return true;
        case 'P':
            if (ctrl) print(p);
            return ctrl;
        default: return false;
    }
}

// Places the buttons from left to right, each as wide as its caption in the band's font, so the
// font must be selected before measuring. It runs again on every resize, because Close follows the
// right edge.
void layout_band(Preview& p) {
    HDC dc = GetDC(p.hwnd);
    HGDIOBJ old = SelectObject(dc, p.font);
    int x = 8;
    for (int i = 0; i < static_cast<int>(PreviewButton::Count); ++i) {
        SIZE s{};
        GetTextExtentPoint32(dc, caption(i), &s);
        int w = std::max(28, static_cast<int>(s.cx) + 16);
        if (static_cast<PreviewButton>(i) == PreviewButton::ZoomIn) x += 60;  // room for the zoom text
        if (static_cast<PreviewButton>(i) == PreviewButton::Next) x += 110;   // room for the page text
        if (static_cast<PreviewButton>(i) == PreviewButton::Close) {
            RECT rc;
            GetClientRect(p.hwnd, &rc);
            // Close ends 8 pixels from the right edge: 60 wide in a client area of 1000, it starts
            // at 932. In a narrow window it stays to the right of the other buttons instead, even
            // if that takes it past the edge.
            x = std::max(x + 8, static_cast<int>(rc.right) - w - 8);
        }
        p.buttons[i] = {x, 5, x + w, kBand - 5};
        x += w + 4;
    }
    // The font must be out of the DC before show_preview deletes it.
    SelectObject(dc, old);
    ReleaseDC(p.hwnd, dc);
}

void paint_band(Preview& p) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(p.hwnd, &ps);
    RECT rc;
    GetClientRect(p.hwnd, &rc);
    RECT band{0, 0, rc.right, kBand};
    HBRUSH b = CreateSolidBrush(kBandColour);
    FillRect(dc, &band, b);
    DeleteObject(b);
    HGDIOBJ old = SelectObject(dc, p.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    HBRUSH face = CreateSolidBrush(RGB(252, 252, 252));
    HPEN edge = CreatePen(0, 1, RGB(160, 170, 185));
    HGDIOBJ old_pen = SelectObject(dc, edge);
    HGDIOBJ old_brush = SelectObject(dc, face);
    for (int i = 0; i < static_cast<int>(PreviewButton::Count); ++i) {
        RECT r = p.buttons[i];
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        DrawText(dc, caption(i), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The old brush and pen go back first, since GDI does not delete objects still selected into a
    // DC.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(face);
    DeleteObject(edge);
    // The zoom text fills the gap layout_band left between the two zoom buttons: 60 pixels plus
    // the usual 4.
    RECT zt{p.buttons[static_cast<int>(PreviewButton::ZoomOut)].right, 0, p.buttons[static_cast<int>(PreviewButton::ZoomIn)].left, kBand};
    DrawText(dc, std::to_string(zoom(p)) + "%", -1, &zt, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT pt{p.buttons[static_cast<int>(PreviewButton::Previous)].right, 0, p.buttons[static_cast<int>(PreviewButton::Next)].left, kBand};
    DrawText(dc, text("preview.page", {std::to_string(p.page + 1), std::to_string(pages(p))}), -1, &pt,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT st{p.buttons[static_cast<int>(PreviewButton::Last)].right + 12, 0, p.buttons[static_cast<int>(PreviewButton::Close)].left - 8, kBand};
    // In a window too narrow to leave room before Close, the status is not drawn.
    if (st.right > st.left) DrawText(dc, p.status, -1, &st, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(p.hwnd, &ps);
}

void paint_view(Preview& p) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(p.view, &ps);
    RECT rc;
    GetClientRect(p.view, &rc);
    HBRUSH g = CreateSolidBrush(kGrey);
    FillRect(dc, &rc, g);
    DeleteObject(g);
    // Memory for the page can still run out: the page is then not shown, and the status
    // says why.
    const PageImage* shown = nullptr;
    try {
        shown = &image(p);
    } catch (const vb::Error& e) {
        p.status = e.description();
        // Only the outer window is invalidated, to show the status. Invalidating the view here
        // would make it paint, and fail, again and again.
        InvalidateRect(p.hwnd, nullptr, FALSE);
        // This path needs EndPaint too, to release the DC that BeginPaint gave.
        EndPaint(p.view, &ps);
        return;
    }
    const PageImage& img = *shown;
    POINT o = page_origin(p);
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = img.width;
    // A negative height tells GDI that the rows run from the top down.
    bi.bmiHeader.biHeight = -img.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    SetDIBitsToDevice(dc, o.x, o.y, static_cast<DWORD>(img.width), static_cast<DWORD>(img.height), 0, 0, 0,
                      static_cast<UINT>(img.height), img.pixels.data(), &bi, DIB_RGB_COLORS);
    EndPaint(p.view, &ps);
}

LRESULT view_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Preview* pp = of(h);
    if (!pp) return DefWindowProc(h, msg, w, l);
    Preview& p = *pp;
    switch (msg) {
        // Claims the background as erased: paint_view fills the whole client area itself, and a
        // separate erase would flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_view(p); return 0;
        case WM_KEYDOWN:
            key(p, static_cast<int>(w));
            return 0;
        // A click does not by itself give a child window the focus, and the keys need it.
        case WM_LBUTTONDOWN: SetFocus(h); return 0;
        case WM_MOUSEWHEEL: {
            // Whole notches only: a delta smaller than WHEEL_DELTA counts 0. A positive count
            // zooms in with Ctrl held, and otherwise scrolls up by 3 * 40 = 120 pixels a notch.
            int notches = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
            if (LOWORD(w) & MK_CONTROL) set_zoom(p, p.zoom_index + notches);
            else scroll_by(p, 0, -notches * 3 * kLine);
            return 0;
        }
        case WM_VSCROLL:
        case WM_HSCROLL: {
            const bool v = msg == WM_VSCROLL;
            RECT rc;
            GetClientRect(h, &rc);
            // A reference into the state: the cases below write the offset directly and leave the
            // clamping to refresh.
            int& pos = v ? p.sy : p.sx;
            int page = v ? rc.bottom : rc.right;
            switch (LOWORD(w)) {
                case SB_LINEUP: pos -= kLine; break;
                case SB_LINEDOWN: pos += kLine; break;
                case SB_PAGEUP: pos -= page; break;
                case SB_PAGEDOWN: pos += page; break;
                case SB_TOP: pos = 0; break;
                // Meant to lie past the end; the clamp in refresh turns it into the last position.
                case SB_BOTTOM: pos = 1 << 20; break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: {
                    SCROLLINFO si;
                    // Asks for the thumb's full 32-bit position, as the message itself carries
                    // only 16 bits of it.
                    si.fMask = SIF_TRACKPOS;
                    GetScrollInfo(h, v ? SB_VERT : SB_HORZ, &si);
                    pos = si.nTrackPos;
                    break;
                }
                default: return 0;
            }
            refresh(p);
            return 0;
        }
        // A new view size changes both the scroll ranges and the furthest offsets allowed.
        case WM_SIZE: update_scroll(p); return DefWindowProc(h, msg, w, l);
        default: return DefWindowProc(h, msg, w, l);
    }
}

LRESULT preview_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    Preview* pp = of(h);
    if (!pp) return DefWindowProc(h, msg, w, l);
    Preview& p = *pp;
    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: paint_band(p); return 0;
        // Not passed to DefWindowProc, which would destroy the window at once; show_preview does
        // that after the loop ends.
        case WM_CLOSE: p.done = true; return 0;
        case WM_KEYDOWN: key(p, static_cast<int>(w)); return 0;
        case WM_LBUTTONDOWN: {
            POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            for (int i = 0; i < static_cast<int>(PreviewButton::Count); ++i)
                if (PtInRect(&p.buttons[i], pt)) {
                    press(p, static_cast<PreviewButton>(i));
                    break;
                }
            // Gives the focus to the view after any click on the band, including one that hit no
            // button.
            SetFocus(p.view);
            return 0;
        }
        // The view handles the wheel wherever the message arrives.
        case WM_MOUSEWHEEL: return SendMessage(p.view, msg, w, l);
        case WM_SIZE: {
            RECT rc;
            GetClientRect(h, &rc);
            // The state is attached to the outer window before the view is created, so a resize
            // can come without a view to move.
            if (p.view) MoveWindow(p.view, 0, kBand, rc.right, std::max(0, static_cast<int>(rc.bottom) - kBand), TRUE);
            layout_band(p);
            return 0;
        }
        default: return DefWindowProc(h, msg, w, l);
    }
}

void register_classes() {
    struct Class {
        const char* name;
        WNDPROC proc;
    };
    for (auto [name, proc] : {Class{preview_class, preview_proc}, Class{preview_view_class, view_proc}}) {
        WNDCLASS wc;
        // A class stays registered after its preview closes, so later previews skip it here.
        if (GetClassInfo(HINSTANCE(), name, &wc)) continue;
        wc = WNDCLASS{};
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
        RegisterClass(&wc);
    }
}

}  // namespace

void set_preview_hook(std::function<void(const Document&, const PreviewOptions&)> h) { hook() = std::move(h); }
void set_preview_shown_callback(std::function<void(HWND)> c) { shown_callback() = std::move(c); }
void set_print_choice_hook(std::function<PrintChoice(const Document&)> h) { print_choice_hook() = std::move(h); }
void set_pdf_path_hook(std::function<std::string()> h) { pdf_path_hook() = std::move(h); }

// Gives nullopt for a window that is gone, is of another class or has no state attached. The class
// is compared before the user data is read, because another window's user data would not be a
// Preview pointer.
std::optional<PreviewState> preview_state(HWND h) {
    char cls[64] = {};
    if (!IsWindow(h) || GetClassName(h, cls, sizeof cls) == 0 || std::strcmp(cls, preview_class) != 0) return std::nullopt;
    Preview* p = of(h);
    if (!p) return std::nullopt;
    PreviewState s;
    s.page = p->page;
    s.pages = pages(*p);
    s.zoom = zoom(*p);
    s.scroll_x = p->sx;
    s.scroll_y = p->sy;
    SIZE c = content(*p);
    // content() includes the border on both sides; this is the page alone.
    s.page_width = c.cx - 2 * kGap;
    s.page_height = c.cy - 2 * kGap;
    s.view = p->view;
    RECT vr;
    GetClientRect(p->view, &vr);
    // The view's client area as seen from the outer window, whose top kBand pixels are the tool
    // band.
    s.view_rect = {0, kBand, vr.right, kBand + vr.bottom};
    std::copy(std::begin(p->buttons), std::end(p->buttons), std::begin(s.buttons));
    s.status = p->status;
    s.page_origin = page_origin(*p);
    return s;
}

// Returns only when the preview has closed, so `doc` must live until then.
void show_preview(const Document& doc, const PreviewOptions& options) {
    // The hook replaces the window entirely and comes before the checks, so it also receives
    // documents without pages.
    if (hook()) {
        hook()(doc, options);
        return;
    }
    if (doc.pages.empty()) return;
    // A page too large to show even at the smallest zoom is refused before any window opens.
    check_page_fits(doc, 96.0 / 25.4 * preview_zooms[0] / 100.0);
    register_classes();
    Preview p;
    p.doc = &doc;
    p.options = options;
    // A negative height asks for 12 pixels of character height rather than of the whole line cell.
    p.font = CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Segoe UI");
    // This size serves when the call below leaves the rectangle untouched.
    RECT area{0, 0, 1024, 768};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    const int aw = area.right - area.left, ah = area.bottom - area.top;
    // Nine tenths of the work area, centred, but at least 480 by 360: an area of 1920 by 1040
    // gives 1728 by 936, placed 96 and 52 pixels in.
    const int w = std::max(480, aw * 9 / 10), h = std::max(360, ah * 9 / 10);
    // Read before the preview is created and becomes the active window itself.
    HWND owner = GetActiveWindow();
    p.hwnd = CreateWindowEx(0, preview_class, (options.caption.empty() ? doc.title : options.caption).c_str(),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, area.left + (aw - w) / 2, area.top + (ah - h) / 2, w,
                            h, owner, HMENU(), HINSTANCE(), nullptr);
    if (!p.hwnd) {
        DeleteObject(p.font);
        return;
    }
    SetWindowLong(p.hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&p));
    RECT rc;
    GetClientRect(p.hwnd, &rc);
    p.view = CreateWindowEx(0, preview_view_class, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, kBand,
                            rc.right, std::max(0, static_cast<int>(rc.bottom) - kBand), p.hwnd, HMENU(), HINSTANCE(), nullptr);
    SetWindowLong(p.view, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&p));
    layout_band(p);
    // A page that fits the view's width at 100% opens there; a narrower view opens smaller.
    RECT vr;
    // Zoom index 0 is taken even when the page is still wider than the view; the horizontal scroll
    // bar then reaches the rest.
    GetClientRect(p.view, &vr);
    while (p.zoom_index > 0 && (content(p).cx > vr.right || !page_fits(doc, pixels_per_mm(p)))) --p.zoom_index;
    update_scroll(p);
    // Disabling the owner is what makes the preview modal; run_modal itself dispatches messages
    // for every window of the thread.
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(p.hwnd, SW_SHOW);
    SetActiveWindow(p.hwnd);
    SetFocus(p.view);
    UpdateWindow(p.hwnd);
    // Called with the window visible and its state attached, just before the loop starts.
    if (shown_callback()) shown_callback()(p.hwnd);
    run_modal(p.done, p.hwnd);
    // The owner is enabled before the preview goes: a disabled window cannot take the activation,
    // and Windows would pass it to some other window.
    if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
    // The loop also ends when the window is already gone, and then there is nothing left to detach
    // or destroy.
    if (IsWindow(p.hwnd)) {
        // Both pointers are cleared first, so messages sent during destruction go to DefWindowProc
        // instead of the state. The view is destroyed with its parent.
        SetWindowLong(p.view, GWL_USERDATA, 0);
        SetWindowLong(p.hwnd, GWL_USERDATA, 0);
        DestroyWindow(p.hwnd);
    }
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    DeleteObject(p.font);
}

}  // namespace report
