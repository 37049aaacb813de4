/*
 * Runs a user control between its container and the UserControl_ handlers of a derived class,
 * which the runtime's calls are passed on to. A control with a window draws on its surface and,
 * when transparent, has its window cut to the mask picture and the visible constituents. A
 * windowless one paints on a DC its container hands over and answers hit tests from the mask or
 * from the pixels it paints. terminate runs once: it raises the last handlers, takes the
 * constituents' windows away and marks the control so that require_live raises an error.
 */
#include "platform/vb/user_control.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/error.h"
#include "platform/vb/form.h"

namespace vb {

UserControl::UserControl() : font_(com::Font::default_font()) { AutoRedraw(true); }

// terminate releases the surface but not the region copy, and may not have run at all, so both are
// released here; surface_release has to bear a second call.
UserControl::~UserControl() {
    surface_release();
    forget_region();
}

const char* UserControl::window_class() const { return "PeliskUserControl"; }

// A windowless control stays without hwnd_, which is why the other methods test it before using
// the window.
void UserControl::create_window(win::HWND parent) {
    if (windowless_) return;
    Control::create_window(parent);
    if (hwnd_) Cls();
}

void UserControl::Windowless(bool v) {
    // Fixed once the control is placed.
    if (alive()) vb::raise(382, "'Windowless' property cannot be set at run time", "UserControl");
    windowless_ = v;
}

// Gives a windowless control a window of its own, which is possible only before it is placed. The
// result says whether the call came in time; took_window_ records whether the control had been
// windowless.
bool UserControl::take_window() {
    if (alive()) return false;
    took_window_ = windowless_;
    windowless_ = false;
    // It paints in UserControl_Paint, as it would on its container.
    AutoRedraw(false);
    return true;
}

// 0 leaves the answer to UserControl_HitTest, 1 starts from the mask picture and 2 from the
// painted pixels; see windowless_hit.
void UserControl::HitBehavior(std::int16_t v) {
    if (v < 0 || v > 2) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "HitBehavior");
    hit_behavior_ = v;
}

// The DC's origin must be the control's top left corner, since the background is filled from (0,
// 0).
void UserControl::paint_windowless(win::HDC dc) {
    if (!alive()) return;
    // Holds the control alive through the handler, which may drop the last other reference to it.
    com::Ref<Control> keep(this);
    win::HDC before = paint_dc_;
    paint_dc_ = dc;
    if (back_style_ == 1) {
        win::RECT r{0, 0, own_width(), own_height()};
        win::HBRUSH b = win::CreateSolidBrush(ole_to_rgb(back_color_));
        win::FillRect(dc, &r, b);
        win::DeleteObject(b);
    }
    UserControl_Paint();
    // Puts back the earlier DC rather than none, so that a paint started inside another one leaves
    // the outer one working.
    paint_dc_ = before;
    // The handler may have drawn something different this time, so the next hit test learns the
    // pixels anew.
    painted_known_ = false;
}

void UserControl::learn_painted_pixels() {
    int w = own_width(), h = own_height();
    // The sizes are held at 0 or more because a negative one would turn into a huge unsigned
    // count.
    painted_.assign(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0), false);
    // Set before painting so that a hit test made from within UserControl_Paint does not start
    // learning again.
    painted_known_ = true;
    if (w <= 0 || h <= 0) return;
    // A pixel is painted where the paint changes it over black or over white: an opaque pixel
    // always does, a blended one at least over one of them.
    for (std::uint32_t ground : {0x000000u, 0xFFFFFFu}) {
        void* bits = nullptr;
        win::HBITMAP bmp = make_dib(w, h, &bits);
        auto* px = static_cast<std::uint32_t*>(bits);
        std::fill(px, px + static_cast<std::size_t>(w) * h, ground);
        win::HDC dc = win::CreateCompatibleDC(win::HDC{});
        win::HGDIOBJ old = win::SelectObject(dc, bmp);
        win::HDC before = paint_dc_;
        paint_dc_ = dc;
        UserControl_Paint();
        paint_dc_ = before;
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        // Half-transparent black leaves the black ground as it was but turns white to grey, so the
        // second pass finds it. The top byte is masked off because it is not part of the colour.
        for (std::size_t i = 0; i < painted_.size(); ++i)
            if ((px[i] & 0xFFFFFF) != ground) painted_[i] = true;
        win::DeleteObject(bmp);
    }
    // Set again because UserControl_Paint may call Refresh, which clears it.
    painted_known_ = true;
}

// p is in pixels from the control's corner. The value begins as 0 for a miss or 3 for a hit, then
// goes to UserControl_HitTest, and 3 or more counts as a hit.
bool UserControl::windowless_hit(win::POINT p) {
    if (!alive()) return false;
    com::Ref<Control> keep(this);
    std::int16_t result = 0;
    switch (hit_behavior_) {
    case 1: {
        // Without a mask picture the whole control is hit.
        result = 3;
        if (mask_picture_ && !mask_picture_->empty()) {
            int w = mask_picture_->pixel_width(), h = mask_picture_->pixel_height();
            result = 0;
            if (p.x >= 0 && p.y >= 0 && p.x < w && p.y < h) {
                win::COLORREF key = ole_to_rgb(mask_color_);
                // Swaps red and blue: a COLORREF keeps red in the low byte, the picture's pixels
                // keep blue there. 0x00C0FFFF becomes 0xFFFFC0.
                std::uint32_t key_px = (key & 0xFF) << 16 | (key & 0xFF00) | ((key >> 16) & 0xFF);
                if (mask_picture_->pixels()[static_cast<std::size_t>(p.y) * w + p.x] != key_px) result = 3;
            }
        }
        break;
    }
    case 2: {
        if (!painted_known_) learn_painted_pixels();
        std::size_t i = static_cast<std::size_t>(p.y) * own_width() + p.x;
        // The test of p.x against the width is needed besides the index test: in a control 10
        // wide, point (12, 0) gives index 12, which is really pixel (2, 1).
        result = p.x >= 0 && p.y >= 0 && p.x < own_width() && i < painted_.size() && painted_[i] ? 3 : 0;
        break;
    }
    default: break;
    }
    float x = pixels_to_units(p.x, scale_mode_), y = pixels_to_units(p.y, scale_mode_);
    UserControl_HitTest(x, y, result);
    return result >= 3;
}

// Builds a new snapshot at each call, so a caller holding one does not see later changes of the
// container. The host's font is cloned, so changing the copy leaves the host's own alone.
AmbientProperties UserControl::Ambient() const {
    AmbientProperties a;
    a.DisplayName = Name();
    if (ControlHost* h = host()) {
        a.UserMode = h->host_user_mode();
        a.Font = h->host_font() ? h->host_font()->clone() : com::Font::default_font();
        a.BackColor = h->host_back_color();
        a.ScaleUnits = static_cast<std::int16_t>(h->host_scale_mode());
    } else {
        a.Font = com::Font::default_font();
    }
    if (Form* f = Parent()) {
        a.ForeColor = f->ForeColor();
        a.DisplayAsDefault = f->effective_default() == this;
    }
    return a;
}

// The set keeps a name once however often it is reported, but the notice is raised at each call.
void UserControl::PropertyChanged(const std::string& PropertyName) {
    changed_.insert(PropertyName);
    PropertyChangedNotice.raise(PropertyName);
}

// Asks the host in turn, so a control counts as visible only when what holds it is visible too.
bool UserControl::host_visible() const {
    return alive() && Visible() && host() && host()->host_visible();
}

void UserControl::BackColor(std::uint32_t v) {
    back_color_ = v;
}

void UserControl::Font(com::Ref<com::Font> f) {
    // Refusing null keeps the font the constructor or an earlier call put in place.
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "UserControl.Font");
    font_ = std::move(f);
}

void UserControl::BackStyle(std::int16_t v) {
    if (v != 0 && v != 1) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "BackStyle");
    back_style_ = v;
    update_region();
}

void UserControl::MaskColor(std::uint32_t v) {
    mask_color_ = v;
    update_region();
}

void UserControl::MaskPicture(com::Ref<com::Picture> p) {
    mask_picture_ = std::move(p);
    update_region();
}

// Lower-cases A to Z and leaves other bytes as they are, accented letters included: "AB" becomes
// "ab".
void UserControl::AccessKeys(std::string v) {
    for (char& c : v)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    access_keys_ = std::move(v);
}

// With BackStyle transparent the container shows through everywhere except where the mask
// picture has a colour other than the mask colour, and where constituent controls are.
void UserControl::update_region() {
    if (!hwnd_) return;
    if (back_style_ == 1) {
        // An opaque control needs no shape: a null region gives the window back its full
        // rectangle, and the remembered region no longer applies.
        forget_region();
        win::SetWindowRgn(hwnd_, win::HRGN{}, win::TRUE);
        return;
    }
    // The runs of shown pixels and the visible constituent controls, made into one region at
    // once: joining them one by one costs the square of their number.
    std::vector<win::RECT> rects;
    if (mask_picture_ && !mask_picture_->empty()) {
        auto px = mask_picture_->pixels();
        int w = mask_picture_->pixel_width(), h = mask_picture_->pixel_height();
        win::COLORREF key = ole_to_rgb(mask_color_);
        std::uint32_t key_px = (key & 0xFF) << 16 | (key & 0xFF00) | ((key >> 16) & 0xFF);
        // Collects runs of non-key pixels, with the right end exclusive. A row of key, key, red,
        // red, key gives {2, y, 4, y + 1}.
        for (int y = 0; y < h; ++y) {
            int x = 0;
            while (x < w) {
                while (x < w && px[static_cast<std::size_t>(y) * w + x] == key_px) ++x;
                int start = x;
                while (x < w && px[static_cast<std::size_t>(y) * w + x] != key_px) ++x;
                if (x > start) rects.push_back({start, y, x, y + 1});
            }
        }
    }
    for (auto& c : controls().items())
        if (c->Visible()) rects.push_back(c->bounds());
    auto same = [](const win::RECT& a, const win::RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    // Equal rectangles are not enough to skip the work: the window's region may have been replaced
    // from elsewhere, so it is compared with the copy as well. Skipping avoids a needless repaint.
    if (region_copy_ && std::equal(rects.begin(), rects.end(), region_rects_.begin(), region_rects_.end(), same)) {
        win::HRGN current = win::CreateRectRgn(0, 0, 0, 0);
        bool kept = win::GetWindowRgn(hwnd_, current) != win::ERROR && win::EqualRgn(current, region_copy_);
        win::DeleteObject(current);
        if (kept) return;
    }
    // One block holds the header followed directly by the rectangles, the layout ExtCreateRegion
    // reads.
    std::vector<std::uint8_t> data(sizeof(win::RGNDATAHEADER) + rects.size() * sizeof(win::RECT));
    win::RGNDATAHEADER head{};
    head.dwSize = sizeof(win::RGNDATAHEADER);
    head.nCount = static_cast<win::DWORD>(rects.size());
    head.nRgnSize = static_cast<win::DWORD>(rects.size() * sizeof(win::RECT));
    std::memcpy(data.data(), &head, sizeof head);
    if (!rects.empty()) std::memcpy(data.data() + sizeof head, rects.data(), rects.size() * sizeof(win::RECT));
    win::HRGN rgn = win::ExtCreateRegion(nullptr, static_cast<win::DWORD>(data.size()),
                                         reinterpret_cast<const win::RGNDATA*>(data.data()));
    // With no region made, an empty one hides the window entirely; a null one would show all of
    // it.
    if (!rgn) rgn = win::CreateRectRgn(0, 0, 0, 0);
    // Must come before the new rectangles are stored, because it clears region_rects_.
    forget_region();
    region_rects_ = std::move(rects);
    // SetWindowRgn hands the region over to the system, so a copy of our own is kept for the
    // comparison above.
    region_copy_ = win::CreateRectRgn(0, 0, 0, 0);
    win::CombineRgn(region_copy_, rgn, win::HRGN{}, win::RGN_COPY);
    win::SetWindowRgn(hwnd_, rgn, win::TRUE);
}

void UserControl::forget_region() {
    if (region_copy_) win::DeleteObject(region_copy_);
    region_copy_ = win::HRGN{};
    region_rects_.clear();
}

// The inside width in the control's own units: the client area with a window, the control's full
// size when windowless, and 0 for a windowed control whose window does not exist yet.
float UserControl::ScaleWidth() const {
    win::RECT r{0, 0, windowless_ ? own_width() : 0, windowless_ ? own_height() : 0};
    if (hwnd_) win::GetClientRect(hwnd_, &r);
    return pixels_to_units(r.right, scale_mode_);
}
float UserControl::ScaleHeight() const {
    win::RECT r{0, 0, windowless_ ? own_width() : 0, windowless_ ? own_height() : 0};
    if (hwnd_) win::GetClientRect(hwnd_, &r);
    return pixels_to_units(r.bottom, scale_mode_);
}
// The outer size, edge included, in twips whatever the scale mode.
float UserControl::UserWidth() const { return pixels_to_units(bounds().right - bounds().left, vb::ScaleMode::Twips); }
float UserControl::UserHeight() const { return pixels_to_units(bounds().bottom - bounds().top, vb::ScaleMode::Twips); }
void UserControl::UserWidth(float twips) {
    win::RECT r = bounds();
    r.right = r.left + units_to_pixels(twips, vb::ScaleMode::Twips);
    set_bounds(r);
}
void UserControl::UserHeight(float twips) {
    win::RECT r = bounds();
    r.bottom = r.top + units_to_pixels(twips, vb::ScaleMode::Twips);
    set_bounds(r);
}

void UserControl::on_resize() {
    // The learned pixels are indexed by width, so a new size makes them useless.
    painted_known_ = false;
    UserControl_Resize();
}

void UserControl::surface_paint_event() {
    if (alive()) UserControl_Paint();
}

void UserControl::Refresh() {
    if (windowless_) {
        // The container paints the control's rectangle again, now.
        painted_known_ = false;
        // The learned pixels were dropped first, so even a hidden control has them learned anew at
        // its next hit test.
        if (!alive() || !Visible()) return;
        if (Surface* s = container_surface()) {
            s->invalidate_area(bounds());
            win::UpdateWindow(container_window());
        }
        return;
    }
    if (!hwnd_) return;
    // What was drawn is already on the surface; this only has it shown now.
    win::InvalidateRect(hwnd_, nullptr, win::FALSE);
    win::UpdateWindow(hwnd_);
}

void UserControl::init_properties() { UserControl_InitProperties(); }

void UserControl::read_properties(com::PropertyBag& bag) { UserControl_ReadProperties(bag); }

void UserControl::write_properties(com::PropertyBag& bag) { UserControl_WriteProperties(bag); }

void UserControl::access_key_press(std::int16_t key_ascii) {
    std::int16_t k = key_ascii;
    UserControl_AccessKeyPress(k);
}

// Raises UserControl_Show once per showing. The flag is set before the handler so that a nested
// call does nothing.
void UserControl::shown() {
    if (is_showing_ || terminated_) return;
    is_showing_ = true;
    UserControl_Show();
}

void UserControl::hidden() {
    if (!is_showing_ || terminated_) return;
    is_showing_ = false;
    UserControl_Hide();
}

// The flag is set at the very end of terminate, so members still work inside
// UserControl_Terminate. For a control usHost of class HostOfABox the message names "usHost
// (HostOfABox)".
void UserControl::require_live(const char* member) const {
    if (!constituents_gone_) return;
    const std::string who = Name().empty() ? class_name() : Name() + " (" + class_name() + ")";
    std::string source = class_name();
    if (member) source += std::string(".") + member;
    vb::raise(vb::ErrorNumber::InvalidProcedureCall, "The control " + who + " is no longer available: its form was unloaded", source);
}

void UserControl::terminate() {
    if (terminated_) return;
    com::Ref<Control> keep(this);
    // Must run before terminated_ is set, or hidden would return without raising UserControl_Hide.
    hidden();
    // Set before the handlers below, so that a terminate called from one of them returns at once.
    terminated_ = true;
    if (async_reads_) async_reads_->cancel({});
    UserControl_Terminate();
    // The constituents lose their windows here but live on (detached) as long as the
    // control: a member called on it later may still reach one through the pointer it keeps.
    spent_constituents_ = controls().items();
    destroy_controls();
    surface_release();
    constituents_gone_ = true;
}

// The first handler may end the control, hence the test before the second; on_lost_focus does the
// same in mirrored order.
void UserControl::on_got_focus() {
    UserControl_EnterFocus();
    if (alive()) UserControl_GotFocus();
}

void UserControl::on_lost_focus() {
    UserControl_LostFocus();
    if (alive()) UserControl_ExitFocus();
}

win::LRESULT UserControl::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // WM_SIZE is held back because surface_message could answer it and return, and the alignment
    // and region steps below would be skipped.
    if (msg != win::WM_SIZE)
        if (win::LRESULT r = 0; surface_message(msg, w, l, r)) return r;
    if (win::LRESULT r = 0; surface_mouse(msg, w, l, r)) return r;
    switch (msg) {
    case win::WM_SIZE: {
        win::LRESULT ignored = 0;
        // The surface learns the new size first, before the constituents are aligned.
        surface_message(msg, w, l, ignored);
        // Constituents placed inside another container are passed over here.
        for (auto& c : controls().items())
            if (c->Align() != 0 && !c->Container()) c->apply_align();
        // Comes after the alignment, since the region is built from the constituents' new bounds.
        if (back_style_ == 0) update_region();
        break;
    }
    case win::WM_SETCURSOR:
        // The low word is the hit-test code: the control's pointer applies inside the client area,
        // and elsewhere the base class chooses.
        if (win::LOWORD(static_cast<std::uintptr_t>(l)) == win::HTCLIENT &&
            apply_mouse_pointer(mouse_pointer_, mouse_icon_.get()))
            return win::TRUE;
        break;
    default:
        break;
    }
    return Control::window_proc(msg, w, l);
}

}  // namespace vb
