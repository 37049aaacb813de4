/*
 * Draws text, lines, boxes, points and pictures for an owner window and paints the windowless
 * controls that lie on it. A drawing member converts scale units to pixels, takes a DC through
 * Target, draws under a DcState and reports the touched rectangle to drawn(). Where the drawing
 * lands depends on shared state: the owner's paint DC comes first, then the surface's own image
 * once layered() holds, then the window. Repaints run the other way, from surface_message()
 * through the image or background, then the Paint event, to the controls back to front. Owners
 * must call surface_release() while the window still exists.
 */
#include "platform/vb/surface.h"

#include <algorithm>
#include <cmath>

#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/user/tooltip.h"

namespace vb {

namespace {

// Twips in one unit of a scale mode (the horizontal or the vertical unit for characters).
double twips_per_unit(ScaleMode m, bool horizontal) {
    // Modes not listed, twips among them, count one twip to a unit. Characters are the one mode
    // where the two directions differ, 120 across and 240 down.
    switch (m) {
    case ScaleMode::Points: return 20.0;
    case ScaleMode::Pixels: return twips_per_pixel;
    case ScaleMode::Characters: return horizontal ? 120.0 : 240.0;
    case ScaleMode::Inches: return 1440.0;
    case ScaleMode::Millimeters: return 1440.0 / 25.4;
    case ScaleMode::Centimeters: return 1440.0 / 2.54;
    case ScaleMode::Himetric: return 1440.0 / 2540.0;
    default: return 1.0;
    }
}

// The range is tested before the cast because converting an out-of-range double to int is
// undefined; NaN and infinity raise Overflow too. Halves go to the even neighbour, so 2.5 gives 2
// and 3.5 gives 4.
int round_px(double v) {
    if (!std::isfinite(v) || v > 1e7 || v < -1e7) vb::raise(vb::ErrorNumber::Overflow, "Surface");
    return static_cast<int>(vb::round_half_even(v));
}

// The lines of a text: a line feed (with or without a carriage return before it) breaks.
std::vector<std::string_view> lines_of(std::string_view s) {
    // There is at least one line in the result: empty text gives one empty line, and "a\n" gives
    // "a" and an empty line. Print and TextHeight count on this. The views point into the caller's
    // text and must not outlive it.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = s.find('\n', start);
        std::string_view line = s.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return out;
}

// Corners may come in either order, as lines and boxes can be drawn leftwards or upwards;
// rectangle calls and invalidation need left and top to be the smaller values.
win::RECT sorted(int x1, int y1, int x2, int y2) {
    return win::RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// A DC and its selections, put back when the drawing step ends.
struct DcState {
    // SaveDC returns 0 when it fails, and a null DC is not saved at all; in both cases the
    // destructor restores nothing.
    win::HDC dc;
    int saved = 0;
    explicit DcState(win::HDC d) : dc(d), saved(d ? win::SaveDC(d) : 0) {}
    ~DcState() {
        if (saved) win::RestoreDC(dc, saved);
    }
};

// Owns one GDI handle and deletes it at the end of the scope. Stock objects are not put in it, and
// a null handle is allowed.
struct GdiObject {
    win::HGDIOBJ h;
    explicit GdiObject(win::HGDIOBJ o) : h(o) {}
    ~GdiObject() {
        if (h) win::DeleteObject(h);
    }
};

}  // namespace

Surface::Surface() = default;

// Works from the stored handles alone, since surface_window() is pure virtual and the derived
// owner is already gone. After surface_release() these handles are null and nothing is released
// twice.
Surface::~Surface() {
    if (window_dc_) win::ReleaseDC(window_dc_owner_, window_dc_);
    drop_image();
}

// ---- state -------------------------------------------------------------------------------

void Surface::DrawWidth(std::int16_t v) {
    if (v < 1) invalid_property("DrawWidth");
    draw_width_ = v;
}

// The value goes unchanged to SetROP2, so the range must stay that of the ROP2 codes.
void Surface::DrawMode(std::int16_t v) {
    if (v < 1 || v > 16) invalid_property("DrawMode");
    draw_mode_ = v;
}

// The value is passed to CreatePen as its style number, so the order of the styles must match the
// platform's pen styles.
void Surface::DrawStyle(std::int16_t v) {
    if (v < 0 || v > 6) invalid_property("DrawStyle");
    draw_style_ = v;
}

// box() reads this in three groups: 0 fills solid, 1 leaves the inside alone, and 2 to 7 draw
// hatch lines.
void Surface::FillStyle(std::int16_t v) {
    if (v < 0 || v > 7) invalid_property("FillStyle");
    fill_style_ = v;
}

// No font attribute is cached in the surface. Print and the measuring members ask for the font's
// handle at each call, so a change here affects the next text and leaves what is already drawn.
std::string Surface::FontName() const { return surface_font()->Name(); }
void Surface::FontName(std::string v) { surface_font()->Name(std::move(v)); }
float Surface::FontSize() const { return static_cast<float>(surface_font()->Size()); }
void Surface::FontSize(float v) { surface_font()->Size(v); }
bool Surface::FontBold() const { return surface_font()->Bold(); }
void Surface::FontBold(bool v) { surface_font()->Bold(v); }
bool Surface::FontItalic() const { return surface_font()->Italic(); }
void Surface::FontItalic(bool v) { surface_font()->Italic(v); }
bool Surface::FontUnderline() const { return surface_font()->Underline(); }
void Surface::FontUnderline(bool v) { surface_font()->Underline(v); }
bool Surface::FontStrikethru() const { return surface_font()->Strikethrough(); }
void Surface::FontStrikethru(bool v) { surface_font()->Strikethrough(v); }

// ---- units -------------------------------------------------------------------------------

int Surface::to_px_x(float units) const {
    return round_px(static_cast<double>(units) * twips_per_unit(surface_scale(), true) / twips_per_pixel);
}
int Surface::to_px_y(float units) const {
    return round_px(static_cast<double>(units) * twips_per_unit(surface_scale(), false) / twips_per_pixel);
}
float Surface::from_px(int pixels) const { return pixels_to_units(pixels, surface_scale()); }

// Converts to twips and then to the target mode without rounding to pixels. For example, 2540
// Himetric are 1440 twips, which are 72 Points.
float Surface::ScaleX(float width, ScaleMode from, std::optional<ScaleMode> to) const {
    double twips = static_cast<double>(width) * twips_per_unit(from, true);
    return static_cast<float>(twips / twips_per_unit(to.value_or(surface_scale()), true));
}

float Surface::ScaleY(float height, ScaleMode from, std::optional<ScaleMode> to) const {
    double twips = static_cast<double>(height) * twips_per_unit(from, false);
    return static_cast<float>(twips / twips_per_unit(to.value_or(surface_scale()), false));
}

// The wide parameter lets a colour arrive as a signed or an unsigned 32-bit number: -2147483643
// and 2147483653 both become 0x80000005. Since -1 is taken for ForeColor, the bit pattern of all
// ones has to be passed as 4294967295. Values outside both ranges raise Overflow.
win::COLORREF Surface::color_or_fore(std::int64_t color) const {
    if (color == -1) return ole_to_rgb(surface_fore_color());
    if (color < INT32_MIN || color > UINT32_MAX) vb::raise(vb::ErrorNumber::Overflow, "Surface");
    return ole_to_rgb(static_cast<std::uint32_t>(color));
}

// ---- the persistent image and the window's DC ---------------------------------------------

// The persistent image is the window's own surface while no windowless control lies on it
// (what is drawn shows at once, and a repaint leaves it alone); with windowless controls it
// becomes an image of its own under them, put back on the window by every repaint.
void Surface::ensure_image(bool from_window) {
    win::HWND hwnd = surface_window();
    if (!hwnd) return;
    win::RECT c{};
    win::GetClientRect(hwnd, &c);
    // A minimised window can have an empty client area; at least one pixel each way keeps the
    // bitmap valid.
    int w = std::max<int>(c.right, 1), h = std::max<int>(c.bottom, 1);
    if (image_dc_ && w <= image_w_ && h <= image_h_) return;
    // Each side grows on its own and never shrinks: an image of 300 by 200 and a client area of
    // 250 by 260 give a new image of 300 by 260.
    int nw = std::max(w, image_w_), nh = std::max(h, image_h_);
    void* bits = nullptr;
    win::HBITMAP bmp = make_dib(nw, nh, &bits);
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, bmp);
    // The old size is kept here because drop_image() below sets the members to zero, and the old
    // content must be copied before that call deletes it.
    int ow = image_w_, oh = image_h_;
    if (image_dc_) {
        win::BitBlt(dc, 0, 0, ow, oh, image_dc_, 0, 0, win::SRCCOPY);
    } else if (from_window) {
        win::HDC wdc = win::GetDC(hwnd);
        win::BitBlt(dc, 0, 0, c.right, c.bottom, wdc, 0, 0, win::SRCCOPY);
        win::ReleaseDC(hwnd, wdc);
        // The part of the window that counts as drawn ends at the recorded seen size; pixels
        // copied from beyond it are overwritten with the background below. A seen size of 0 means
        // none was recorded, and the whole client area is kept.
        ow = std::min<int>(c.right, seen_w_ ? seen_w_ : c.right);
        oh = std::min<int>(c.bottom, seen_h_ ? seen_h_ : c.bottom);
    }
    drop_image();
    image_dc_ = dc;
    image_bitmap_ = bmp;
    image_old_ = old;
    image_w_ = nw;
    image_h_ = nh;
    // What the image did not cover before takes the background.
    if (ow > 0 && oh > 0) {
        // Two strips cover the new area: the right one over the full height, the bottom one up to
        // the old width. Growing from 300 by 200 to 300 by 260 leaves the right strip empty, which
        // fill_background() skips, and fills rows 200 to 259.
        fill_background(dc, win::RECT{ow, 0, nw, nh});
        fill_background(dc, win::RECT{0, oh, ow, nh});
    } else {
        fill_background(dc, win::RECT{0, 0, nw, nh});
    }
}

// Runs at WM_SIZE while the window itself serves as the image. The first call with nothing
// recorded just notes the size. Later, going from 300 by 200 to 400 by 250 fills columns 300 to
// 399 over the full height, then rows 200 to 249 of the first 300 columns, and leaves the old
// drawing untouched.
void Surface::grow_window_image() {
    win::HWND hwnd = surface_window();
    if (!hwnd) return;
    win::RECT c{};
    win::GetClientRect(hwnd, &c);
    if ((seen_w_ || seen_h_) && (c.right > seen_w_ || c.bottom > seen_h_)) {
        Target t(*this);
        fill_background(t.dc, win::RECT{seen_w_, 0, c.right, c.bottom});
        fill_background(t.dc, win::RECT{0, seen_h_, seen_w_, c.bottom});
    }
    // The larger value is kept, so shrinking the window and enlarging it again does not fill those
    // parts a second time.
    seen_w_ = std::max<int>(seen_w_, c.right);
    seen_h_ = std::max<int>(seen_h_, c.bottom);
}

// The order matters: a bitmap cannot be deleted while it is selected in a DC, so the DC's first
// bitmap goes back, then the DC goes, then the bitmap. With image_dc_ null, layered() turns false
// and drawing goes to the window again.
void Surface::drop_image() {
    if (!image_dc_) return;
    win::SelectObject(image_dc_, image_old_);
    win::DeleteDC(image_dc_);
    win::DeleteObject(image_bitmap_);
    image_dc_ = win::HDC{};
    image_bitmap_ = win::HBITMAP{};
    image_old_ = win::HGDIOBJ{};
    image_w_ = image_h_ = 0;
}

// A DC must be returned to the window it came from, so this has to run before that window is
// destroyed. Nulling the handles makes a second call, or the destructor later, do nothing.
void Surface::surface_release() {
    if (tip_) win::DestroyWindow(tip_);
    tip_ = win::HWND{};
    tip_owner_ = nullptr;
    if (window_dc_) win::ReleaseDC(window_dc_owner_, window_dc_);
    window_dc_ = win::HDC{};
    window_dc_owner_ = win::HWND{};
    drop_image();
}

// The drawing members take the window's DC for one drawing step: a DC held on would make
// every frame recompose the whole window.
Surface::Target::Target(Surface& s) : surface(s) {
    dc = s.surface_paint_dc();
    if (dc) return;
    if (s.layered()) {
        s.ensure_image(false);
        dc = s.image_dc_;
        return;
    }
    win::HWND hwnd = s.surface_window();
    if (!hwnd) return;
    // A DC held through hDC() is reused and taken_from stays unset, so the end of this step does
    // not release a handle the caller may still be using.
    if (s.window_dc_ && s.window_dc_owner_ == hwnd) {
        dc = s.window_dc_;
        return;
    }
    // Only this path sets taken_from, so the destructor gives back just the DC fetched here.
    // Without a window dc stays null, and the drawing members return early on that.
    dc = win::GetDC(hwnd);
    taken_from = hwnd;
}

Surface::Target::~Target() {
    // Giving the DC back shows what was drawn.
    if (taken_from) win::ReleaseDC(taken_from, dc);
}

// Chooses in the same order as Target, but keeps the window DC between calls. If the owner has a
// new window, the DC of the old one is returned before another is taken.
win::HDC Surface::drawing_dc() {
    if (win::HDC dc = surface_paint_dc()) return dc;
    if (layered()) {
        ensure_image(false);
        return image_dc_;
    }
    win::HWND hwnd = surface_window();
    if (!hwnd) return win::HDC{};
    if (!window_dc_ || window_dc_owner_ != hwnd) {
        if (window_dc_) win::ReleaseDC(window_dc_owner_, window_dc_);
        window_dc_ = win::GetDC(hwnd);
        window_dc_owner_ = hwnd;
    }
    return window_dc_;
}

void Surface::release_hdc() {
    if (window_dc_) win::ReleaseDC(window_dc_owner_, window_dc_);
    window_dc_ = win::HDC{};
    window_dc_owner_ = win::HWND{};
}

// The repaint is requested before the caller has drawn, because nothing reports when the drawing
// ends; the paint message is handled after the caller returns to the message loop.
win::HDC Surface::hDC() {
    win::HDC dc = drawing_dc();
    // Whatever the caller draws on an image of its own shows at the next repaint.
    if (layered() && dc) win::InvalidateRect(surface_window(), nullptr, win::FALSE);
    return dc;
}

void Surface::AutoRedraw(bool v) {
    if (v == auto_redraw_) return;
    // Set before the rest because layered(), invalidate_area() and the repaint that follows read
    // it.
    auto_redraw_ = v;
    if (!v) {
        // Turning it off discards the drawing: the erase request brings back the background, and
        // the repaint then raises the Paint event.
        drop_image();
        if (win::HWND hwnd = surface_window()) win::InvalidateRect(hwnd, nullptr, win::TRUE);
        return;
    }
    if (lightweights_.empty()) {
        // The window's surface is the image: it keeps what it shows.
        win::RECT c{};
        if (win::HWND hwnd = surface_window()) win::GetClientRect(hwnd, &c);
        // Recorded afresh rather than as a maximum, so a size left from an earlier period does not
        // count as drawn.
        seen_w_ = c.right;
        seen_h_ = c.bottom;
        return;
    }
    // An image of its own under the windowless controls, starting as the background.
    ensure_image(false);
    win::InvalidateRect(surface_window(), nullptr, win::FALSE);
}

com::Ref<com::Picture> Surface::Image() {
    win::HWND hwnd = surface_window();
    if (!hwnd) return com::make_ref<com::Picture>();
    win::RECT c{};
    win::GetClientRect(hwnd, &c);
    // With an image of its own the result has the image's size, which can exceed the present
    // client area after the window has shrunk.
    int w = layered() ? image_w_ : c.right;
    int h = layered() ? image_h_ : c.bottom;
    if (w <= 0 || h <= 0) return com::make_ref<com::Picture>();
    Target target(*this);
    win::HDC src = target.dc;
    void* bits = nullptr;
    win::HBITMAP bmp = make_dib(w, h, &bits);
    GdiObject keep(bmp);
    win::HDC mem = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(mem, bmp);
    win::BitBlt(mem, 0, 0, w, h, src, 0, 0, win::SRCCOPY);
    win::SelectObject(mem, old);
    win::DeleteDC(mem);
    // The bits belong to the bitmap that keep deletes at the end, so the pixels are copied out
    // first. The size is multiplied as size_t to stay clear of int overflow.
    std::vector<std::uint32_t> px(static_cast<const std::uint32_t*>(bits),
                                  static_cast<const std::uint32_t*>(bits) + static_cast<std::size_t>(w) * h);
    // Clears the top byte and leaves the 24 colour bits: 0xFF102030 becomes 0x00102030.
    for (auto& p : px) p &= 0xFFFFFF;
    return com::Picture::from_pixels(w, h, px.data());
}

// ---- painting ----------------------------------------------------------------------------

void Surface::fill_background(win::HDC dc, const win::RECT& r) {
    // Callers pass strips that may be empty or inverted and rely on this test to skip them.
    if (r.left >= r.right || r.top >= r.bottom) return;
    win::HBRUSH b = win::CreateSolidBrush(ole_to_rgb(surface_back_color()));
    win::FillRect(dc, &r, b);
    win::DeleteObject(b);
    if (const com::Picture* p = surface_picture(); p && !p->empty()) {
        DcState s(dc);
        // The picture is drawn from the surface's origin and clipped to the rectangle, so a
        // partial repaint lines up with what is already there. DcState removes the clip
        // afterwards.
        win::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        p->draw(dc, 0, 0);
    }
}

void Surface::paint(win::HDC dc, const win::RECT& area, bool background) {
    if (background) fill_background(dc, area);
    // Loops over a copy, because a control's painting code may add, remove or restack controls and
    // so invalidate an iterator into the member list. The list runs back to front, so later
    // controls cover earlier ones.
    for (Control* c : std::vector<Control*>(lightweights_)) {
        if (!c->Visible() || !c->alive() || c->hidden_at_run_time()) continue;
        win::RECT b = c->bounds();
        win::RECT meet{};
        if (!win::IntersectRect(&meet, &b, &area)) continue;
        DcState s(dc);
        // Puts the control's own corner at (0, 0). The clip comes after this and is given in
        // control coordinates: a control at x 50 met by an area starting at x 60 is clipped from
        // 10. DcState undoes both before the next control, or the offsets would add up.
        win::OffsetViewportOrgEx(dc, b.left, b.top, nullptr);
        win::IntersectClipRect(dc, meet.left - b.left, meet.top - b.top, meet.right - b.left, meet.bottom - b.top);
        c->paint_windowless(dc);
    }
}

bool Surface::surface_message(win::UINT msg, win::WPARAM w, win::LPARAM, win::LRESULT& result) {
    switch (msg) {
    case win::WM_ERASEBKGND: {
        // With AutoRedraw the image covers the window; without it the background shows.
        if (!auto_redraw_) {
            win::RECT c{};
            win::GetClientRect(surface_window(), &c);
            fill_background(win::HDC{static_cast<std::uint32_t>(w)}, c);
        }
        // A result of 1 tells the system the background is done, so the window class brush is not
        // painted over the drawing.
        result = 1;
        return true;
    }
    case win::WM_PAINT: {
        win::HWND hwnd = surface_window();
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(hwnd, &ps);
        if (dc) {
            if (layered()) {
                // Done before copying, since the client area may have outgrown the image.
                ensure_image(false);
                const win::RECT& r = ps.rcPaint;
                win::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, image_dc_, r.left, r.top, win::SRCCOPY);
            }
            // The event comes after the image and before the windowless controls, which therefore
            // stay on top of what it draws. Its handler may destroy the window, hence the IsWindow
            // tests before the steps that follow.
            if (!auto_redraw_ || surface_paint_always()) surface_paint_event();
            if (win::IsWindow(hwnd)) paint(dc, ps.rcPaint, false);
        }
        if (win::IsWindow(hwnd)) win::EndPaint(hwnd, &ps);
        result = 0;
        return true;
    }
    case win::WM_SIZE:
        if (layered()) ensure_image(false);
        else if (auto_redraw_) grow_window_image();
        // Reported as not handled, so the owner still does its own resizing work.
        return false;
    default:
        return false;
    }
}

void Surface::surface_background_changed() {
    if (auto_redraw_) {
        Cls();
        return;
    }
    // The next repaint shows the background, the Paint event's drawing and the windowless
    // controls over it.
    current_x_ = current_y_ = 0;
    if (win::HWND hwnd = surface_window()) win::InvalidateRect(hwnd, nullptr, win::TRUE);
}

// A DC fetched earlier may not match the new client area, so the held one is given back and the
// next hDC() fetches another.
void Surface::surface_client_changed() {
    if (window_dc_) win::ReleaseDC(window_dc_owner_, window_dc_);
    window_dc_ = win::HDC{};
    window_dc_owner_ = win::HWND{};
}

// Sends mouse messages to the windowless control under the pointer, or to the one that holds the
// mouse since a button went down. It returns false when no control takes the message, and the
// owner then treats it as its own.
bool Surface::surface_mouse(win::UINT msg, win::WPARAM w, win::LPARAM l, win::LRESULT& result) {
    bool down = false, up = false;
    switch (msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDBLCLK: down = true; break;
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONUP:
    case win::WM_MBUTTONUP: up = true; break;
    case win::WM_MOUSEMOVE: break;
    case win::WM_SETCURSOR: {
        // For this message the low word is a hit-test code and not a position, so the pointer's
        // place is asked from the system below.
        if (win::LOWORD(static_cast<std::uintptr_t>(l)) != win::HTCLIENT) return false;
        win::HWND hwnd = surface_window();
        win::POINT p{};
        win::GetCursorPos(&p);
        win::ScreenToClient(hwnd, &p);
        Control* c = mouse_owner_ ? mouse_owner_.get() : lightweight_at(p);
        if (!c || !apply_mouse_pointer(c->mouse_pointer(), c->mouse_icon())) return false;
        result = win::TRUE;
        return true;
    }
    // Another window took the capture, so the matching button release may never arrive here;
    // without this reset the old control would keep receiving the mouse.
    case win::WM_CAPTURECHANGED:
        mouse_owner_ = nullptr;
        return false;
    default: return false;
    }
    if (!surface_user_mode()) return false;
    win::POINT p{win::GET_X_LPARAM(l), win::GET_Y_LPARAM(l)};
    // The reference keeps the control alive through its own handler, which may remove it from the
    // surface.
    com::Ref<Control> target = mouse_owner_ ? mouse_owner_ : com::Ref<Control>(lightweight_at(p));
    // Called even when no control is under the pointer, so that leaving a control takes its tip
    // away.
    if (msg == win::WM_MOUSEMOVE) tip_for(target.get(), l);
    if (!target) return false;
    win::HWND hwnd = surface_window();
    if (down && !mouse_owner_) {
        mouse_owner_ = target;
        if (win::GetCapture() != hwnd) win::SetCapture(hwnd);
    }
    win::RECT b = target->bounds();
    // Positions are relative to the control. While the mouse is held they can be negative or past
    // its size, as the pointer may be outside it.
    target->windowless_mouse(msg, w, win::MAKELPARAM(p.x - b.left, p.y - b.top));
    // At a release, w lists the buttons still down. With left and right pressed, letting go of the
    // right one leaves MK_LBUTTON set, and the control keeps the mouse until the left one is
    // released too.
    if (up && !(w & (win::MK_LBUTTON | win::MK_RBUTTON | win::MK_MBUTTON))) {
        mouse_owner_ = nullptr;
        // The handler may have closed the window or moved the capture elsewhere; it is released
        // only if this window still has it.
        if (win::IsWindow(hwnd) && win::GetCapture() == hwnd) win::ReleaseCapture();
    }
    result = 0;
    return true;
}

void Surface::invalidate_area(const win::RECT& r) {
    win::HWND hwnd = surface_window();
    if (!hwnd || r.left >= r.right || r.top >= r.bottom) return;
    // Erasing is asked for only without AutoRedraw, where the background has to be painted again
    // under the controls.
    win::InvalidateRect(hwnd, &r, auto_redraw_ ? win::FALSE : win::TRUE);
}

void Surface::drawn(const win::RECT& r) {
    // On the window the DC given back shows it; on an image of its own, a repaint does.
    if (win::HWND hwnd = surface_window(); hwnd && layered()) win::InvalidateRect(hwnd, &r, win::FALSE);
}

// ---- windowless controls -------------------------------------------------------------------

void Surface::add_lightweight(Control* c) {
    // A control is listed once even if added twice; a new one goes to the end, which is the front.
    if (std::find(lightweights_.begin(), lightweights_.end(), c) == lightweights_.end()) lightweights_.push_back(c);
    // The drawing goes under the windowless controls from now on.
    if (auto_redraw_ && !image_dc_) {
        // The window's content is copied before the new control is asked to paint, so the control
        // does not become part of the drawing. The held window DC is then given back, as drawing
        // goes to the image from here on.
        ensure_image(true);
        surface_client_changed();
    }
    invalidate_area(c->bounds());
}

// Besides leaving the list, the control must be cleared from the mouse and tip state, since
// tip_owner_ is a plain pointer that does not keep it alive. An image made for layering stays even
// when the list becomes empty.
void Surface::remove_lightweight(Control* c) {
    auto it = std::find(lightweights_.begin(), lightweights_.end(), c);
    if (it == lightweights_.end()) return;
    lightweights_.erase(it);
    if (mouse_owner_.get() == c) mouse_owner_ = nullptr;
    if (tip_owner_ == c) tip_for(nullptr, 0);
    if (c->Visible()) invalidate_area(c->bounds());
}

void Surface::restack_lightweight(Control* c, int position) {
    auto it = std::find(lightweights_.begin(), lightweights_.end(), c);
    if (it == lightweights_.end()) return;
    lightweights_.erase(it);
    // The list is back first, so position 0 means the end; any other position puts the control at
    // the very back.
    if (position == 0) lightweights_.push_back(c);
    else lightweights_.insert(lightweights_.begin(), c);
    if (c->Visible()) invalidate_area(c->bounds());
}

// One tool on the container's window, over the windowless control under the pointer, with its
// ToolTipText; the tip window shows it after the usual delay.
void Surface::tip_for(Control* over, win::LPARAM at) {
    const std::string text = over ? over->ToolTipText : std::string();
    // Runs at each mouse move, so it stops here while neither the control nor its text has
    // changed; otherwise the tip's delay would restart all the time.
    if (over == tip_owner_ && text == tip_text_) return;
    win::HWND hwnd = surface_window();
    win::TOOLINFO ti;
    // With TTF_SUBCLASS the tip window watches the owner's later mouse messages by itself. The
    // window and the id 1 together name the tool, so both must be the same when it is added and
    // deleted.
    ti.uFlags = win::TTF_SUBCLASS;
    ti.hwnd = hwnd;
    ti.uId = 1;
    if (tip_ && tip_owner_) win::SendMessage(tip_, win::TTM_DELTOOL, 0, reinterpret_cast<win::LPARAM>(&ti));
    tip_owner_ = nullptr;
    tip_text_.clear();
    if (!over || text.empty() || !hwnd) return;
    if (!tip_) {
        tip_ = win::CreateWindowEx(0, win::TOOLTIPS_CLASS, nullptr, win::TTS_ALWAYSTIP | win::TTS_NOPREFIX,
                                   win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT, win::CW_USEDEFAULT,
                                   hwnd, win::HMENU{}, win::HINSTANCE{}, nullptr);
        if (!tip_) return;
    }
    ti.rect = over->bounds();
    // The rectangle is in client pixels and limits the tip to the control's area.
    ti.lpszText = text.c_str();
    win::SendMessage(tip_, win::TTM_ADDTOOL, 0, reinterpret_cast<win::LPARAM>(&ti));
    tip_owner_ = over;
    tip_text_ = text;
    // The tool came with this move: the tip hears it too, so its delay starts now.
    win::MSG m;
    m.hwnd = hwnd;
    m.message = win::WM_MOUSEMOVE;
    m.lParam = at;
    win::SendMessage(tip_, win::TTM_RELAYEVENT, 0, reinterpret_cast<win::LPARAM>(&m));
}

Control* Surface::lightweight_at(win::POINT p) {
    // Goes from front to back, so the topmost match wins. Hidden or disabled controls, and those
    // whose windowless_hit() declines the point, let the mouse through to what lies beneath.
    for (auto it = lightweights_.rbegin(); it != lightweights_.rend(); ++it) {
        Control* c = *it;
        if (!c->Visible() || !c->alive() || !c->Enabled() || c->hidden_at_run_time()) continue;
        win::RECT b = c->bounds();
        if (!win::PtInRect(&b, p)) continue;
        if (c->windowless_hit(win::POINT{p.x - b.left, p.y - b.top})) return c;
    }
    return nullptr;
}

// ---- drawing members ---------------------------------------------------------------------

void Surface::Cls() {
    current_x_ = current_y_ = 0;
    win::HWND hwnd = surface_window();
    if (!hwnd) return;
    if (layered()) {
        ensure_image(false);
        // Clears the whole image, including parts outside a window that has shrunk, so old drawing
        // does not reappear when it grows.
        fill_background(image_dc_, win::RECT{0, 0, image_w_, image_h_});
        win::InvalidateRect(hwnd, nullptr, win::FALSE);
        return;
    }
    win::RECT c{};
    win::GetClientRect(hwnd, &c);
    {
        Target t(*this);
        // Here the window is painted directly, so the windowless controls are drawn again over the
        // fresh background in the same step.
        paint(t.dc, c, true);
    }
    seen_w_ = std::max<int>(seen_w_, c.right);
    seen_h_ = std::max<int>(seen_h_, c.bottom);
}

// Measures in a memory DC, so it works without a window. Lines are measured one by one and the
// widest counts; an empty line is 0 wide.
float Surface::TextWidth(std::string_view text) {
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, surface_font()->handle());
    int widest = 0;
    for (std::string_view line : lines_of(text)) {
        win::SIZE sz{};
        if (!line.empty()) win::GetTextExtentPoint32(dc, line, &sz);
        widest = std::max<int>(widest, sz.cx);
    }
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return static_cast<float>(ScaleX(static_cast<float>(widest), ScaleMode::Pixels));
}

namespace {
// The step from one line to the next, with the font's external leading included. Print and
// TextHeight share it so that their line spacing agrees.
int line_height(win::HDC dc) {
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(dc, &tm);
    return tm.tmHeight + tm.tmExternalLeading;
}
}  // namespace

// Empty text is as high as one line, and "a\nb" is two line heights.
float Surface::TextHeight(std::string_view text) {
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, surface_font()->handle());
    int h = line_height(dc) * static_cast<int>(lines_of(text).size());
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return ScaleY(static_cast<float>(h), ScaleMode::Pixels);
}

void Surface::Print(std::string_view text, bool new_line) {
    Target target(*this);
    win::HDC dc = target.dc;
    if (!dc) return;
    DcState s(dc);
    win::SelectObject(dc, surface_font()->handle());
    win::SetTextColor(dc, ole_to_rgb(surface_fore_color()));
    win::SetBkColor(dc, ole_to_rgb(surface_back_color()));
    win::SetBkMode(dc, font_transparent_ ? win::TRANSPARENT : win::OPAQUE);
    // A DC handed out by hDC() may carry other settings; 0 makes x and y the top left corner of
    // the text. DcState puts the caller's values back.
    win::SetTextAlign(dc, 0);
    int lh = line_height(dc);
    int x = to_px_x(current_x_), y = to_px_y(current_y_);
    win::RECT area{x, y, x, y};
    auto lines = lines_of(text);
    int end_x = x;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            // Only the first line starts at CurrentX. With CurrentX at pixel 50, "ab\ncd" puts
            // "ab" at 50 and "cd" at 0, one line height lower.
            x = 0;
            y += lh;
        }
        win::SIZE sz{};
        if (!lines[i].empty()) {
            win::TextOut(dc, x, y, lines[i]);
            win::GetTextExtentPoint32(dc, lines[i], &sz);
        }
        end_x = x + sz.cx;
        // The extra pixel keeps the rectangle of an empty line from being empty, which UnionRect
        // would ignore.
        win::RECT r{x, y, end_x + 1, y + lh};
        win::UnionRect(&area, &area, &r);
    }
    if (new_line) {
        current_x_ = 0;
        current_y_ = from_px(y + lh);
    } else {
        current_x_ = from_px(end_x);
        current_y_ = from_px(y);
    }
    drawn(area);
}

void Surface::box(int x1, int y1, int x2, int y2, win::COLORREF c, bool filled) {
    Target target(*this);
    win::HDC dc = target.dc;
    if (!dc) return;
    // Rectangle leaves out its right and bottom edges, so one is added after sorting: corners 10
    // and 20 give 10 to 21 and paint pixels 10 to 20, whichever corner came first.
    win::RECT r = sorted(x1, y1, x2, y2);
    // A box covers both corners.
    r.right += 1;
    r.bottom += 1;
    DcState s(dc);
    win::SetROP2(dc, draw_mode_);
    // Dash and dot styles 1 to 4 fall back to solid for pens wider than 1; transparent (5) and
    // inside solid (6) are kept at any width.
    int style = draw_width_ == 1 || draw_style_ >= 5 ? draw_style_ : 0;
    GdiObject pen(win::CreatePen(style, draw_width_, c));
    win::SelectObject(dc, pen.h);
    // A filled box takes the line colour and ignores FillStyle. Otherwise style 0 uses FillColor,
    // and the other styles get the stock null brush, which leaves the inside as it was.
    GdiObject brush(filled                ? win::HGDIOBJ(win::CreateSolidBrush(c))
                    : fill_style_ == 0    ? win::HGDIOBJ(win::CreateSolidBrush(ole_to_rgb(fill_color_)))
                                          : win::HGDIOBJ{});
    win::SelectObject(dc, brush.h ? brush.h : win::GetStockObject(win::NULL_BRUSH));
    win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    if (!filled && fill_style_ >= 2) {
        // Hatches: lines 8 pixels apart over the inside, in FillColor.
        DcState inner(dc);
        // Keeps the hatch lines off the outermost pixels, where the outline lies.
        win::IntersectClipRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
        GdiObject hatch(win::CreatePen(win::PS_SOLID, 1, ole_to_rgb(fill_color_)));
        win::SelectObject(dc, hatch.h);
        auto seg = [&](int ax, int ay, int bx, int by) {
            win::MoveToEx(dc, ax, ay, nullptr);
            win::LineTo(dc, bx, by);
        };
        bool horiz = fill_style_ == 2 || fill_style_ == 6;
        bool vert = fill_style_ == 3 || fill_style_ == 6;
        bool up = fill_style_ == 4 || fill_style_ == 7;
        bool down = fill_style_ == 5 || fill_style_ == 7;
        int h = r.bottom - r.top;
        // Starts at the multiple of 8 at or below the top edge; the added 8 makes this hold for
        // negative values too. A top of 13 starts at 8 and a top of -3 at -8, so horizontal
        // hatches of neighbouring boxes line up.
        for (int y = r.top - (r.top % 8 + 8) % 8; y < r.bottom; y += 8)
            if (horiz) seg(r.left, y, r.right, y);
        for (int x = r.left - (r.left % 8 + 8) % 8; x < r.right; x += 8)
            if (vert) seg(x, r.top, x, r.bottom);
        // Diagonals run over the full height h and shift sideways by h, so they must start h
        // pixels left of the box to reach its left part. The clip cuts off what sticks out.
        for (int x = r.left - h - ((r.left - h) % 8 + 8) % 8; x < r.right + h; x += 8) {
            if (up) seg(x, r.bottom, x + h, r.bottom - h);
            if (down) seg(x, r.top, x + h, r.top + h);
        }
    }
    win::RECT area = r;
    // The pen is centred on the edge and reaches outside the rectangle; a full pen width is added
    // to cover that.
    win::InflateRect(&area, draw_width_, draw_width_);
    drawn(area);
}

void Surface::Line(float x1, float y1, float x2, float y2, std::int64_t color, LineBox kind) {
    win::COLORREF c = color_or_fore(color);
    // Colour and coordinates are converted before CurrentX and CurrentY move, so an Overflow
    // leaves them unchanged. They do move when there is no DC to draw on.
    int px1 = to_px_x(x1), py1 = to_px_y(y1), px2 = to_px_x(x2), py2 = to_px_y(y2);
    current_x_ = x2;
    current_y_ = y2;
    if (kind != LineBox::None) {
        box(px1, py1, px2, py2, c, kind == LineBox::BoxFill);
        return;
    }
    Target target(*this);
    win::HDC dc = target.dc;
    if (!dc) return;
    {
        DcState s(dc);
        win::SetROP2(dc, draw_mode_);
        int style = draw_width_ == 1 || draw_style_ >= 5 ? draw_style_ : 0;
        GdiObject pen(win::CreatePen(style, draw_width_, c));
        win::SelectObject(dc, pen.h);
        win::MoveToEx(dc, px1, py1, nullptr);
        win::LineTo(dc, px2, py2);
    }
    win::RECT area = sorted(px1, py1, px2, py2);
    win::InflateRect(&area, draw_width_ + 1, draw_width_ + 1);
    drawn(area);
}

void Surface::LineTo(float x2, float y2, std::int64_t color, LineBox kind) {
    // The current position is passed by value, so Line can overwrite it without losing the
    // starting point.
    Line(current_x_, current_y_, x2, y2, color, kind);
}

void Surface::PSet(float x, float y, std::int64_t color) {
    win::COLORREF c = color_or_fore(color);
    int px = to_px_x(x), py = to_px_y(y);
    current_x_ = x;
    current_y_ = y;
    Target target(*this);
    win::HDC dc = target.dc;
    if (!dc) return;
    {
        DcState s(dc);
        win::SetROP2(dc, draw_mode_);
        if (draw_width_ == 1) {
            // A one-pixel line honours DrawMode, as the point must.
            GdiObject pen(win::CreatePen(win::PS_SOLID, 1, c));
            win::SelectObject(dc, pen.h);
            win::MoveToEx(dc, px, py, nullptr);
            // LineTo leaves out its end point, so going to px + 1 paints exactly one pixel.
            win::LineTo(dc, px + 1, py);
        } else {
            GdiObject brush(win::CreateSolidBrush(c));
            win::SelectObject(dc, win::GetStockObject(win::NULL_PEN));
            win::SelectObject(dc, brush.h);
            // Centres the dot on the point: with a width of 5 at pixel 10, the box starts at 8 and
            // ends at 14, its right edge not included.
            int l = px - draw_width_ / 2, t = py - draw_width_ / 2;
            win::Ellipse(dc, l, t, l + draw_width_ + 1, t + draw_width_ + 1);
        }
    }
    win::RECT area{px - draw_width_, py - draw_width_, px + draw_width_ + 1, py + draw_width_ + 1};
    drawn(area);
}

std::int32_t Surface::Point(float x, float y) {
    Target target(*this);
    win::HDC dc = target.dc;
    if (!dc) return -1;
    // Reads from the same place drawing goes to. On an image of its own this gives the drawing's
    // colour even where a windowless control covers it.
    win::COLORREF c = win::GetPixel(dc, to_px_x(x), to_px_y(y));
    return c == win::CLR_INVALID ? -1 : static_cast<std::int32_t>(c);
}

void Surface::PaintPicture(const com::Picture& picture, float x1, float y1, const PaintPictureArea& a) {
    if (picture.empty()) vb::raise(481, "Invalid picture", "PaintPicture");
    Target target(*this);
    win::HDC dc = target.dc;
    if (!dc) return;
    int pw = picture.pixel_width(), ph = picture.pixel_height();
    int dx = to_px_x(x1), dy = to_px_y(y1);
    // Each size falls back to the picture's own pixels independently: a 100 by 50 picture given
    // only a width of 200 pixels is drawn 200 by 50, not in proportion.
    int dw = a.width1 ? to_px_x(*a.width1) : pw;
    int dh = a.height1 ? to_px_y(*a.height1) : ph;
    int sx = a.x2 ? to_px_x(*a.x2) : 0;
    int sy = a.y2 ? to_px_y(*a.y2) : 0;
    int sw = a.width2 ? to_px_x(*a.width2) : pw;
    int sh = a.height2 ? to_px_y(*a.height2) : ph;
    if (win::HICON icon = picture.icon()) {
        // An icon is drawn whole at the destination size; the source rectangle and the raster
        // operation apply to bitmaps only.
        win::DrawIconEx(dc, dx, dy, icon, dw, dh, 0, win::HBRUSH{}, win::DI_NORMAL);
    } else {
        win::HDC mem = win::CreateCompatibleDC(dc);
        win::HGDIOBJ old = win::SelectObject(mem, picture.bitmap());
        DcState s(dc);
        win::SetStretchBltMode(dc, win::COLORONCOLOR);
        win::StretchBlt(dc, dx, dy, dw, dh, mem, sx, sy, sw, sh, a.opcode);
        // The picture still owns its bitmap, and a bitmap can be selected in one DC at a time, so
        // it is taken out before the memory DC goes.
        win::SelectObject(mem, old);
        win::DeleteDC(mem);
    }
    // A negative width or height puts the far corner before the first, so the corners are sorted
    // for the repaint.
    win::RECT area = sorted(dx, dy, dx + dw, dy + dh);
    drawn(area);
}

}  // namespace vb
