#include "platform/vb/intrinsics.h"

#include "platform/base/error.h"
#include "platform/vb/form.h"
#include "platform/vb/textbox.h"

namespace vb {

namespace {

win::COLORREF rgb_of(std::uint32_t ole) {
    win::COLORREF c = 0;
    if (win::OleTranslateColor(ole, win::HPALETTE{}, &c) != win::S_OK) c = 0;
    return c;
}

[[noreturn]] void invalid_value(const char* what) { vb::raise(380, "Invalid property value", what); }

vb::Variant color_variant(std::uint32_t c) { return static_cast<std::int32_t>(c); }

}  // namespace

void register_intrinsic_controls() {
    register_control("PictureBox", [] { return com::Ref<Control>(com::make_ref<PictureBox>()); });
    register_control("Label", [] { return com::Ref<Control>(com::make_ref<Label>()); });
    register_control("Image", [] { return com::Ref<Control>(com::make_ref<Image>()); });
    register_control("Timer", [] { return com::Ref<Control>(com::make_ref<TimerControl>()); });
    register_control("TextBox", [] { return com::Ref<Control>(com::make_ref<TextBox>()); });
}

// ---- PictureBox -------------------------------------------------------------------------

PictureBox::PictureBox() : font_(com::Font::default_font()) {}

win::DWORD PictureBox::window_style() const {
    return Control::window_style() | (border_style_ == 1 ? win::WS_BORDER : 0);
}

void PictureBox::release_dc() {
    if (dc_) {
        if (hwnd_) win::ReleaseDC(hwnd_, dc_);
        dc_ = win::HDC{};
    }
}

void PictureBox::BackColor(std::uint32_t v) {
    back_color_ = v;
    Cls();
}

void PictureBox::BorderStyle(std::int16_t v) {
    if (v != 0 && v != 1) invalid_value("BorderStyle");
    border_style_ = v;
    if (!hwnd_) return;
    auto style = static_cast<win::DWORD>(win::GetWindowLong(hwnd_, win::GWL_STYLE));
    style = v == 1 ? (style | win::WS_BORDER) : (style & ~win::WS_BORDER);
    win::SetWindowLong(hwnd_, win::GWL_STYLE, static_cast<win::LONG_PTR>(style));
    win::SetWindowPos(hwnd_, win::HWND{}, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_FRAMECHANGED);
    release_dc();
    Cls();
}

float PictureBox::ScaleWidth() const {
    win::RECT r{};
    if (hwnd_) win::GetClientRect(hwnd_, &r);
    return pixels_to_units(r.right, scale_mode_);
}
float PictureBox::ScaleHeight() const {
    win::RECT r{};
    if (hwnd_) win::GetClientRect(hwnd_, &r);
    return pixels_to_units(r.bottom, scale_mode_);
}

void PictureBox::Picture(com::Ref<com::Picture> p) {
    picture_ = std::move(p);
    Cls();
}

win::HDC PictureBox::hDC() {
    if (!dc_ && hwnd_) dc_ = win::GetDC(hwnd_);
    return dc_;
}

void PictureBox::Cls() {
    win::HDC dc = hDC();
    if (!dc) return;
    fill_background(dc, back_color_);
    if (picture_) picture_->draw(dc, 0, 0);
}

void PictureBox::Refresh() {
    if (!hwnd_) return;
    win::InvalidateRect(hwnd_, nullptr, win::FALSE);
    win::UpdateWindow(hwnd_);
}

void PictureBox::on_resize() {
    release_dc();
    for (auto& c : host() ? host()->controls().items() : std::vector<com::Ref<Control>>{})
        if (c->Container() == this && c->Align() != 0) c->apply_align();
    Resize.raise();
}

win::LRESULT PictureBox::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (msg == win::WM_PAINT) {
        win::PAINTSTRUCT ps;
        win::BeginPaint(hwnd_, &ps);
        if (hwnd_) win::EndPaint(hwnd_, &ps);
        if (!auto_redraw_ && alive()) Paint.raise();
        return 0;
    }
    if (msg == win::WM_SETCURSOR && mouse_pointer_ == 15) {
        win::SetCursor(win::LoadCursor(win::HINSTANCE{}, win::IDC_SIZEALL));
        return win::TRUE;
    }
    return Control::window_proc(msg, w, l);
}

void PictureBox::read_properties(com::PropertyBag& bag) {
    BorderStyle(bag.read_integer("BorderStyle", 1));
    back_color_ = bag.read_color("BackColor", 0x8000000Fu);
    ForeColor(bag.read_color("ForeColor", 0x80000012u));
    AutoRedraw(bag.read_bool("AutoRedraw", false));
    std::int16_t sm = bag.read_integer("ScaleMode", 1);
    if (sm != 1 && sm != 2 && sm != 3) invalid_value("ScaleMode");
    scale_mode_ = static_cast<vb::ScaleMode>(sm);
    if (auto f = bag.read_font("Font", nullptr)) font_ = f;
    MousePointer(bag.read_integer("MousePointer", 0));
    Enabled(bag.read_bool("Enabled", true));
    Picture(bag.read_picture("Picture"));
}

void PictureBox::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("BorderStyle", border_style_, 1);
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x8000000Fu));
    bag.WriteProperty("ForeColor", color_variant(fore_color_), color_variant(0x80000012u));
    bag.WriteProperty("AutoRedraw", auto_redraw_, false);
    bag.WriteProperty("ScaleMode", static_cast<std::int16_t>(scale_mode_), 1);
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("MousePointer", mouse_pointer_, 0);
    bag.WriteProperty("Enabled", Control::Enabled(), true);
    bag.WriteProperty("Picture", vb::Variant(picture_), vb::Variant::nothing());
}

void PictureBox::terminate() { release_dc(); }

const com::DispatchTable* PictureBox::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("PictureBox");
        add_extender_members(t);
        auto pb = [](auto f) { return T::bind<PictureBox>(f); };
        t.get("BackColor", -501, pb([](PictureBox& p, com::Args&) -> vb::Variant { return color_variant(p.BackColor()); }));
        t.let("BackColor", -501, pb([](PictureBox& p, com::Args& a) -> vb::Variant { p.BackColor(static_cast<std::uint32_t>(com::arg(a, 0).to_int32())); return {}; }));
        t.get("ScaleWidth", 0x8001020A, pb([](PictureBox& p, com::Args&) -> vb::Variant { return p.ScaleWidth(); }));
        t.get("ScaleHeight", 0x8001020B, pb([](PictureBox& p, com::Args&) -> vb::Variant { return p.ScaleHeight(); }));
        t.get("hDC", -515, pb([](PictureBox& p, com::Args&) -> vb::Variant { return static_cast<std::int32_t>(p.hDC().id); }));
        t.method("Cls", 0x80010400, pb([](PictureBox& p, com::Args&) -> vb::Variant { p.Cls(); return {}; }));
        t.method("Refresh", -550, pb([](PictureBox& p, com::Args&) -> vb::Variant { p.Refresh(); return {}; }));
        return t;
    }();
    return &table;
}

// ---- Label ------------------------------------------------------------------------------

Label::Label() : font_(com::Font::default_font()) {
    TabStop(false);
    watch_font();
}

// The font object may be shared with other holders; a change made through any of them
// shows here too.
void Label::watch_font() {
    font_watch_ = font_->FontChanged.connect([this](const std::string&) { repaint(); });
}

void Label::repaint() {
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::TRUE);
}

void Label::Caption(std::string v) {
    caption_ = std::move(v);
    repaint();
}

void Label::Alignment(std::int16_t v) {
    if (v < 0 || v > 2) invalid_value("Alignment");
    alignment_ = v;
    repaint();
}

void Label::BackStyle(std::int16_t v) {
    if (v != 0 && v != 1) invalid_value("BackStyle");
    back_style_ = v;
    repaint();
}

void Label::BackColor(std::uint32_t v) {
    back_color_ = v;
    repaint();
}

void Label::ForeColor(std::uint32_t v) {
    fore_color_ = v;
    repaint();
}

void Label::WordWrap(bool v) {
    word_wrap_ = v;
    repaint();
}

void Label::Font(com::Ref<com::Font> f) {
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "Label.Font");
    font_ = std::move(f);
    watch_font();
    repaint();
}

void Label::on_paint(win::HDC dc) {
    // A transparent label shows its container's back colour (the runtime's labels have a
    // window of their own).
    std::uint32_t back = back_style_ == 1 ? back_color_ : (Container() ? Container()->back_color() : Control::back_color());
    fill_background(dc, back);
    win::RECT r{};
    win::GetClientRect(hwnd_, &r);
    win::HGDIOBJ old = win::SelectObject(dc, font_->handle());
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, rgb_of(Control::Enabled() ? fore_color_ : 0x80000011u));
    win::UINT flags = alignment_ == 1 ? win::DT_RIGHT : alignment_ == 2 ? win::DT_CENTER : win::DT_LEFT;
    flags |= win::DT_WORDBREAK;
    if (!use_mnemonic_) flags |= win::DT_NOPREFIX;
    win::DrawText(dc, caption_, -1, &r, flags);
    win::SelectObject(dc, old);
}

std::string Label::access_keys() const {
    if (!use_mnemonic_) return {};
    // The character after the first single "&".
    for (std::size_t i = 0; i + 1 < caption_.size(); ++i) {
        if (caption_[i] != '&') continue;
        if (caption_[i + 1] == '&') {
            ++i;
            continue;
        }
        char c = caption_[i + 1];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return std::string(1, c);
    }
    return {};
}

void Label::access_key_press(std::int16_t) {
    if (Form* f = Parent())
        if (Control* next = f->next_tab_stop(this, true)) win::SetFocus(next->hWnd());
}

void Label::read_properties(com::PropertyBag& bag) {
    caption_ = bag.read_string("Caption", Name());
    Alignment(bag.read_integer("Alignment", 0));
    BackStyle(bag.read_integer("BackStyle", 1));
    back_color_ = bag.read_color("BackColor", 0x8000000Fu);
    fore_color_ = bag.read_color("ForeColor", 0x80000012u);
    word_wrap_ = bag.read_bool("WordWrap", false);
    use_mnemonic_ = bag.read_bool("UseMnemonic", true);
    if (auto f = bag.read_font("Font", nullptr)) {
        font_ = f;
        watch_font();
    }
    Enabled(bag.read_bool("Enabled", true));
    repaint();
}

void Label::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Caption", caption_, Name());
    bag.WriteProperty("Alignment", alignment_, 0);
    bag.WriteProperty("BackStyle", back_style_, 1);
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x8000000Fu));
    bag.WriteProperty("ForeColor", color_variant(fore_color_), color_variant(0x80000012u));
    bag.WriteProperty("WordWrap", word_wrap_, false);
    bag.WriteProperty("UseMnemonic", use_mnemonic_, true);
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("Enabled", Control::Enabled(), true);
}

const com::DispatchTable* Label::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Label");
        add_extender_members(t);
        auto lb = [](auto f) { return T::bind<Label>(f); };
        t.get("Caption", 0, lb([](Label& l, com::Args&) -> vb::Variant { return l.Caption(); }));
        t.let("Caption", 0, lb([](Label& l, com::Args& a) -> vb::Variant { l.Caption(com::arg(a, 0).to_string()); return {}; }));
        t.get("ForeColor", -513, lb([](Label& l, com::Args&) -> vb::Variant { return color_variant(l.ForeColor()); }));
        t.let("ForeColor", -513, lb([](Label& l, com::Args& a) -> vb::Variant { l.ForeColor(static_cast<std::uint32_t>(com::arg(a, 0).to_int32())); return {}; }));
        return t;
    }();
    return &table;
}

// ---- Image ------------------------------------------------------------------------------

Image::Image() { TabStop(false); }

void Image::fit_to_picture() {
    if (stretch_ || !picture_ || picture_->empty()) return;
    win::RECT r = bounds();
    r.right = r.left + picture_->pixel_width();
    r.bottom = r.top + picture_->pixel_height();
    set_bounds(r);
}

void Image::Picture(com::Ref<com::Picture> p) {
    picture_ = std::move(p);
    fit_to_picture();
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::TRUE);
}

void Image::Stretch(bool v) {
    stretch_ = v;
    fit_to_picture();
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::TRUE);
}

void Image::on_paint(win::HDC dc) {
    fill_background(dc, Container() ? Container()->back_color() : Control::back_color());
    if (!picture_) return;
    win::RECT r{};
    win::GetClientRect(hwnd_, &r);
    if (stretch_) picture_->draw(dc, 0, 0, r.right, r.bottom);
    else picture_->draw(dc, 0, 0);
}

void Image::read_properties(com::PropertyBag& bag) {
    stretch_ = bag.read_bool("Stretch", false);
    Enabled(bag.read_bool("Enabled", true));
    Picture(bag.read_picture("Picture"));
}

void Image::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Stretch", stretch_, false);
    bag.WriteProperty("Enabled", Control::Enabled(), true);
    bag.WriteProperty("Picture", vb::Variant(picture_), vb::Variant::nothing());
}

const com::DispatchTable* Image::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Image");
        add_extender_members(t);
        return t;
    }();
    return &table;
}

// ---- Timer ------------------------------------------------------------------------------

void TimerControl::Enabled(bool v) {
    timer_enabled_ = v;
    restart();
}

void TimerControl::Interval(std::int32_t v) {
    if (v < 0 || v > 65535) invalid_value("Interval");
    interval_ = v;
    restart();
}

void TimerControl::stop() {
    if (timer_id_ && timer_window_) win::KillTimer(timer_window_, timer_id_);
    timer_id_ = 0;
}

void TimerControl::restart() {
    stop();
    if (!timer_enabled_ || interval_ <= 0 || !alive() || !host()) return;
    timer_window_ = host()->host_window();
    if (!timer_window_) return;
    std::weak_ptr<bool> alive = alive_flag_;
    TimerControl* self = this;
    static win::UINT_PTR next_id = 0x5000;
    timer_id_ = win::SetTimer(timer_window_, ++next_id, static_cast<win::UINT>(interval_),
                              [alive, self](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
                                  if (alive.expired() || !self->alive()) return;
                                  com::Ref<Control> keep(self);
                                  self->TimerEvent.raise();
                              });
}

void TimerControl::read_properties(com::PropertyBag& bag) {
    timer_enabled_ = bag.read_bool("Enabled", true);
    std::int32_t iv = bag.read_long("Interval", 0);
    if (iv < 0 || iv > 65535) invalid_value("Interval");
    interval_ = iv;
    restart();
}

void TimerControl::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Enabled", timer_enabled_, true);
    bag.WriteProperty("Interval", interval_, 0);
}

void TimerControl::terminate() {
    stop();
    alive_flag_.reset();
}

const com::DispatchTable* TimerControl::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Timer");
        auto tm = [](auto f) { return T::bind<TimerControl>(f); };
        t.get("Name", 0x80010000, tm([](TimerControl& x, com::Args&) -> vb::Variant { return x.Name(); }));
        t.get("Enabled", 0x80010010, tm([](TimerControl& x, com::Args&) -> vb::Variant { return x.Enabled(); }));
        t.let("Enabled", 0x80010010, tm([](TimerControl& x, com::Args& a) -> vb::Variant { x.Enabled(com::arg(a, 0).to_bool()); return {}; }));
        t.get("Interval", 0x80010011, tm([](TimerControl& x, com::Args&) -> vb::Variant { return x.Interval(); }));
        t.let("Interval", 0x80010011, tm([](TimerControl& x, com::Args& a) -> vb::Variant { x.Interval(com::arg(a, 0).to_int32()); return {}; }));
        return t;
    }();
    return &table;
}

}  // namespace vb
