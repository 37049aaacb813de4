#include "platform/vb/user_control.h"

#include "platform/base/error.h"
#include "platform/vb/form.h"

namespace vb {

namespace {
win::COLORREF rgb_of(std::uint32_t ole) {
    win::COLORREF c = 0;
    if (win::OleTranslateColor(ole, win::HPALETTE{}, &c) != win::S_OK) c = 0;
    return c;
}
}  // namespace

UserControl::UserControl() : font_(com::Font::default_font()) {}

UserControl::~UserControl() { release_dc(); }

const char* UserControl::window_class() const { return "PeliskUserControl"; }

void UserControl::create_window(win::HWND parent) {
    Control::create_window(parent);
    if (hwnd_) Cls();
}

void UserControl::release_dc() {
    if (dc_) {
        if (hwnd_) win::ReleaseDC(hwnd_, dc_);
        dc_ = win::HDC{};
    }
}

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

void UserControl::PropertyChanged(const std::string& PropertyName) {
    changed_.insert(PropertyName);
    PropertyChangedNotice.raise(PropertyName);
}

bool UserControl::host_visible() const {
    return alive() && Visible() && host() && host()->host_visible();
}

void UserControl::BackColor(std::uint32_t v) {
    back_color_ = v;
}

void UserControl::Font(com::Ref<com::Font> f) {
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "UserControl.Font");
    font_ = std::move(f);
}

void UserControl::BackStyle(std::int16_t v) {
    if (v != 0 && v != 1) vb::raise(380, "Invalid property value", "BackStyle");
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
        win::SetWindowRgn(hwnd_, win::HRGN{}, win::TRUE);
        return;
    }
    win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
    if (mask_picture_ && !mask_picture_->empty()) {
        auto px = mask_picture_->pixels();
        int w = mask_picture_->pixel_width(), h = mask_picture_->pixel_height();
        win::COLORREF key = rgb_of(mask_color_);
        std::uint32_t key_px = (key & 0xFF) << 16 | (key & 0xFF00) | ((key >> 16) & 0xFF);
        for (int y = 0; y < h; ++y) {
            int x = 0;
            while (x < w) {
                while (x < w && px[static_cast<std::size_t>(y) * w + x] == key_px) ++x;
                int start = x;
                while (x < w && px[static_cast<std::size_t>(y) * w + x] != key_px) ++x;
                if (x > start) {
                    win::HRGN run = win::CreateRectRgn(start, y, x, y + 1);
                    win::CombineRgn(rgn, rgn, run, win::RGN_OR);
                    win::DeleteObject(run);
                }
            }
        }
    }
    for (auto& c : controls().items()) {
        if (!c->Visible()) continue;
        win::RECT b = c->bounds();
        win::HRGN part = win::CreateRectRgn(b.left, b.top, b.right, b.bottom);
        win::CombineRgn(rgn, rgn, part, win::RGN_OR);
        win::DeleteObject(part);
    }
    win::SetWindowRgn(hwnd_, rgn, win::TRUE);
}

float UserControl::ScaleWidth() const {
    win::RECT r{};
    if (hwnd_) win::GetClientRect(hwnd_, &r);
    return pixels_to_units(r.right, scale_mode_);
}
float UserControl::ScaleHeight() const {
    win::RECT r{};
    if (hwnd_) win::GetClientRect(hwnd_, &r);
    return pixels_to_units(r.bottom, scale_mode_);
}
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

win::HDC UserControl::hDC() {
    if (!dc_ && hwnd_) dc_ = win::GetDC(hwnd_);
    return dc_;
}

void UserControl::Cls() {
    win::HDC dc = hDC();
    if (!dc) return;
    fill_background(dc, back_color_);
}

void UserControl::Refresh() {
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

void UserControl::terminate() {
    if (terminated_) return;
    com::Ref<Control> keep(this);
    hidden();
    terminated_ = true;
    UserControl_Terminate();
    destroy_controls();
    release_dc();
}

void UserControl::on_got_focus() {
    UserControl_EnterFocus();
    if (alive()) UserControl_GotFocus();
}

void UserControl::on_lost_focus() {
    UserControl_LostFocus();
    if (alive()) UserControl_ExitFocus();
}

win::LRESULT UserControl::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    switch (msg) {
    case win::WM_SIZE: {
        // The surface changed size: a new device context covers all of it.
        release_dc();
        for (auto& c : controls().items())
            if (c->Align() != 0 && !c->Container()) c->apply_align();
        if (back_style_ == 0) update_region();
        break;
    }
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        win::BeginPaint(hwnd_, &ps);
        if (hwnd_) win::EndPaint(hwnd_, &ps);
        if (alive()) UserControl_Paint();
        return 0;
    }
    case win::WM_SETCURSOR: {
        if (mouse_pointer_ == 99 && mouse_icon_ && mouse_icon_->icon()) {
            win::SetCursor(mouse_icon_->icon());
            return win::TRUE;
        }
        if (mouse_pointer_ > 0 && mouse_pointer_ < 16) {
            static const int shapes[] = {win::IDC_ARROW, win::IDC_ARROW, win::IDC_CROSS, win::IDC_IBEAM, win::IDC_ARROW,
                                         win::IDC_SIZEALL, win::IDC_SIZENESW, win::IDC_SIZENS, win::IDC_SIZENWSE,
                                         win::IDC_SIZEWE, win::IDC_UPARROW, win::IDC_WAIT, win::IDC_NO,
                                         win::IDC_APPSTARTING, win::IDC_HAND, win::IDC_SIZEALL};
            win::SetCursor(win::LoadCursor(win::HINSTANCE{}, shapes[mouse_pointer_]));
            return win::TRUE;
        }
        break;
    }
    default:
        break;
    }
    return Control::window_proc(msg, w, l);
}

}  // namespace vb
