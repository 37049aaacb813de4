/*
 * Implements the picture box, label, image and timer controls, registers the built-in control
 * types by name, and holds the helpers for disabled text and access keys. A control is made by its
 * factory, loaded by read_properties and then driven by its setters or through its dispatch table.
 * The picture box has a window and passes its messages to the surface code first. Label and Image
 * have none: they ask their container's surface to repaint their bounds and are painted into a
 * device context handed to them. The timer draws nothing and borrows its host's window for its
 * ticks.
 */
#include "platform/vb/intrinsics.h"

#include "platform/base/error.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/form.h"
#include "platform/vb/frame.h"
#include "platform/vb/textbox.h"
#include "platform/vb/lightweight_controls.h"
#include "platform/vb/menu.h"

namespace vb {

namespace {

// Colours travel as signed 32-bit values in variants, so a system colour such as 0x8000000F
// becomes -2147483633. The setters in the dispatch tables cast back to unsigned, which restores
// the same bits.
vb::Variant color_variant(std::uint32_t c) { return static_cast<std::int32_t>(c); }

}  // namespace

// Has to run before a control is created by one of these names. Buttons, the combo box and the
// scroll bars register themselves through their own functions.
void register_intrinsic_controls() {
    register_control("PictureBox", [] { return com::Ref<Control>(com::make_ref<PictureBox>()); });
    register_control("Label", [] { return com::Ref<Control>(com::make_ref<Label>()); });
    register_control("Image", [] { return com::Ref<Control>(com::make_ref<Image>()); });
    register_control("Timer", [] { return com::Ref<Control>(com::make_ref<TimerControl>()); });
    register_control("TextBox", [] { return com::Ref<Control>(com::make_ref<TextBox>()); });
    register_control("Shape", [] { return com::Ref<Control>(com::make_ref<Shape>()); });
    register_control("Line", [] { return com::Ref<Control>(com::make_ref<LineControl>()); });
    register_control("Menu", [] { return com::Ref<Control>(com::make_ref<Menu>()); });
    register_control("Frame", [] { return com::Ref<Control>(com::make_ref<Frame>()); });
    register_button_controls();
    register_combo_box();
    register_scroll_bars();
}

// Lets the platform derive the greyed look: DrawState calls back to have the text drawn and then
// applies the disabled effect. The struct lives on this stack frame, which is enough because the
// callback runs before DrawState returns.
void draw_disabled_text(win::HDC dc, const std::string& text, win::UINT format, win::HFONT font, const win::RECT& r) {
    struct Text {
        const std::string* caption;
        win::UINT format;
        win::HFONT font;
    } t{&text, format, font};
    win::DrawState(
        dc, win::HBRUSH{},
        [](win::HDC d, win::LPARAM data, win::WPARAM, int cx, int cy) -> win::BOOL {
            const auto* t = reinterpret_cast<const Text*>(data);
            // The callback draws from 0,0 in a box of the requested size; placing it at r is left
            // to DrawState.
            win::RECT box{0, 0, cx, cy};
            // The font travels in the struct and is selected here, so the text does not depend on
            // what the device context handed in has selected.
            win::SelectObject(d, t->font);
            win::SetBkMode(d, win::TRANSPARENT);
            win::DrawText(d, *t->caption, -1, &box, t->format);
            return win::TRUE;
        },
        reinterpret_cast<win::LPARAM>(&t), 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
        win::DST_COMPLEX | win::DSS_DISABLED);
}

// Gives the access key in lower case, or an empty string when there is none. "Save && &Quit" gives
// "q": the doubled "&" is a literal one and is skipped. A single "&" at the very end has no
// character after it and is ignored.
std::string access_key_of(const std::string& caption) {
    // The character after the first single "&".
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            // Together with the loop's own step this passes both characters of the pair. Otherwise
            // the second "&" of "A&&B" would be taken as a marker and give "b".
            ++i;
            continue;
        }
        char c = caption[i + 1];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return std::string(1, c);
    }
    return {};
}

// ---- PictureBox -------------------------------------------------------------------------

PictureBox::PictureBox() : font_(com::Font::default_font()) {}

// Used when the window is created; a later change of the border goes through BorderStyle, which
// alters the living window.
win::DWORD PictureBox::window_style() const {
    return Control::window_style() | (border_style_ == 1 ? win::WS_BORDER : 0);
}

void PictureBox::BackColor(std::uint32_t v) {
    back_color_ = v;
    surface_background_changed();
}

void PictureBox::BorderStyle(std::int16_t v) {
    if (v != 0 && v != 1) invalid_property("BorderStyle");
    border_style_ = v;
    // Without a window the stored value is enough, since window_style picks it up on creation.
    if (!hwnd_) return;
    auto style = static_cast<win::DWORD>(win::GetWindowLong(hwnd_, win::GWL_STYLE));
    style = v == 1 ? (style | win::WS_BORDER) : (style & ~win::WS_BORDER);
    win::SetWindowLong(hwnd_, win::GWL_STYLE, static_cast<win::LONG_PTR>(style));
    // Changing the style bits does not recompute the frame by itself; SWP_FRAMECHANGED forces
    // that, and the other flags keep position, size, stacking order and activation as they were.
    win::SetWindowPos(hwnd_, win::HWND{}, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_FRAMECHANGED);
    // The border takes its pixels from the client area, so the surface is told of the new client
    // size only after the frame was recomputed.
    surface_client_changed();
    surface_background_changed();
}

// A client rectangle starts at 0, so its right edge is the width. Without a window the rectangle
// stays zero and so does the result.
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

// The picture is part of the surface's background, so replacing it only has to mark that
// background as changed.
void PictureBox::Picture(com::Ref<com::Picture> p) {
    picture_ = std::move(p);
    surface_background_changed();
}

void PictureBox::surface_paint_event() {
    if (alive()) Paint.raise();
}

void PictureBox::Refresh() {
    if (!hwnd_) return;
    // Invalidates without erasing; UpdateWindow then paints at once, so the new content shows
    // before the call returns.
    win::InvalidateRect(hwnd_, nullptr, win::FALSE);
    win::UpdateWindow(hwnd_);
}

// Aligned children are placed before Resize is raised, so its handler sees them at their new
// positions. The conditional expression yields a copy of the control list, so a change to the
// collection during the loop does not disturb it, and the references keep the controls alive.
void PictureBox::on_resize() {
    for (auto& c : host() ? host()->controls().items() : std::vector<com::Ref<Control>>{})
        if (c->Container() == this && c->Align() != 0) c->apply_align();
    Resize.raise();
}

// The surface code gets the first look at each message and the mouse code the second; what neither
// consumes falls through to the cursor check and then to the base class.
win::LRESULT PictureBox::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (win::LRESULT r = 0; surface_message(msg, w, l, r)) return r;
    if (win::LRESULT r = 0; surface_mouse(msg, w, l, r)) return r;
    // The low word of l is the hit-test code, so the control's pointer applies over the client
    // area only and not over the border. Returning TRUE stops further processing, which would set
    // the cursor again.
    if (msg == win::WM_SETCURSOR && win::LOWORD(static_cast<std::uintptr_t>(l)) == win::HTCLIENT &&
        apply_mouse_pointer(mouse_pointer_, mouse_icon_.get()))
        return win::TRUE;
    return Control::window_proc(msg, w, l);
}

// The defaults here and in write_properties have to match, because a property bag may leave out a
// value equal to its default. If one side changed alone, such a property would come back with
// another value.
void PictureBox::read_properties(com::PropertyBag& bag) {
    BorderStyle(bag.read_integer("BorderStyle", 1));
    // Stored without the setter; the Picture call at the end marks the background as changed for
    // both.
    back_color_ = bag.read_color("BackColor", 0x8000000Fu);
    ForeColor(bag.read_color("ForeColor", 0x80000012u));
    AutoRedraw(bag.read_bool("AutoRedraw", false));
    std::int16_t sm = bag.read_integer("ScaleMode", 1);
    // Checked before the cast, so scale_mode_ never takes a value outside these three from a bag.
    if (sm != 1 && sm != 2 && sm != 3) invalid_property("ScaleMode");
    scale_mode_ = static_cast<vb::ScaleMode>(sm);
    // Without a stored font the default one from the constructor stays.
    if (auto f = bag.read_font("Font", nullptr)) font_ = f;
    MousePointer(bag.read_integer("MousePointer", 0));
    Enabled(bag.read_bool("Enabled", true));
    Picture(bag.read_picture("Picture"));
}

void PictureBox::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("BorderStyle", border_style_, 1);
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x8000000Fu));
    bag.WriteProperty("ForeColor", color_variant(fore_color_), color_variant(0x80000012u));
    bag.WriteProperty("AutoRedraw", AutoRedraw(), false);
    bag.WriteProperty("ScaleMode", static_cast<std::int16_t>(scale_mode_), 1);
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("MousePointer", mouse_pointer_, 0);
    bag.WriteProperty("Enabled", Control::Enabled(), true);
    bag.WriteProperty("Picture", vb::Variant(picture_), vb::Variant::nothing());
}

void PictureBox::terminate() { surface_release(); }

const com::DispatchTable* PictureBox::dispatch_table() const {
    // Built once on first use and shared by all picture boxes. The extender members common to the
    // controls go in first, followed by the picture box's own.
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
    // A label takes no focus itself, so it stays out of the tab order.
    TabStop(false);
    watch_font();
}

// The font object may be shared with other holders; a change made through any of them
// shows here too.
void Label::watch_font() {
    // The subscription belongs to one font object, so code that replaces font_ has to call this
    // again, as Font and read_properties do. The caption is fitted before the repaint because a
    // changed font can change the size.
    font_watch_ = font_->FontChanged.connect([this](const std::string&) {
        fit_caption();
        repaint();
    });
}

void Label::repaint() {
    // A label that is hidden or being torn down has nothing to redraw.
    if (!alive() || !Visible()) return;
    if (Surface* s = container_surface()) s->invalidate_area(bounds());
}

win::UINT Label::text_format() const {
    // The numbering is 0 left, 1 right, 2 centre, so right comes before centre.
    win::UINT flags = alignment_ == 1 ? win::DT_RIGHT : alignment_ == 2 ? win::DT_CENTER : win::DT_LEFT;
    // Text is wrapped when drawn whatever WordWrap says; WordWrap only decides how fit_caption
    // measures and whether a new width fits again.
    flags |= win::DT_WORDBREAK;
    if (!use_mnemonic_) flags |= win::DT_NOPREFIX;
    return flags;
}

// Sizes the label to its text when AutoSize is on, measuring in a memory device context because a
// label has no window. The top left corner stays put whatever the alignment. Without WordWrap,
// bounds of 10,10 to 110,30 and a text of 60 by 16 become 10,10 to 70,26; with WordWrap the width
// of 100 is kept and only the height follows the text.
void Label::fit_caption() {
    if (!auto_size_ || fitting_) return;
    // set_bounds can come back here through on_resize, and this flag ends that second call at
    // once. It must be cleared again on the way out, or the label would never fit again.
    fitting_ = true;
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, font_->handle());
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(dc, &tm);
    win::RECT b = bounds();
    win::RECT r{0, 0, word_wrap_ ? b.right - b.left : 0, 0};
    win::UINT flags = win::DT_CALCRECT | (use_mnemonic_ ? 0u : win::DT_NOPREFIX);
    if (word_wrap_) flags |= win::DT_WORDBREAK;
    // An empty caption keeps the height of one line, so the label does not collapse to nothing.
    if (caption_.empty()) r.bottom = tm.tmHeight;
    else win::DrawText(dc, caption_, -1, &r, flags);
    // The font is taken out of the device context before that is deleted, as the font object goes
    // on being used.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    win::RECT next = b;
    if (!word_wrap_) next.right = b.left + (r.right - r.left);
    next.bottom = b.top + (r.bottom - r.top);
    // Bounds that already fit are left alone, which avoids a needless resize.
    if (!(next == b)) set_bounds(next);
    fitting_ = false;
}

void Label::on_resize() {
    // With WordWrap a new width wraps the caption anew.
    if (auto_size_ && word_wrap_) fit_caption();
}

void Label::Caption(std::string v) {
    caption_ = std::move(v);
    // Fitting comes first, so the repaint covers the size the new text needs.
    fit_caption();
    repaint();
}

void Label::Alignment(std::int16_t v) {
    // Refused before it is stored, so text_format only has to tell 1 and 2 from the rest.
    if (v < 0 || v > 2) invalid_property("Alignment");
    alignment_ = v;
    repaint();
}

void Label::BackStyle(std::int16_t v) {
    if (v != 0 && v != 1) invalid_property("BackStyle");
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

void Label::AutoSize(bool v) {
    auto_size_ = v;
    fit_caption();
    repaint();
}

void Label::WordWrap(bool v) {
    word_wrap_ = v;
    fit_caption();
    repaint();
}

void Label::UseMnemonic(bool v) {
    use_mnemonic_ = v;
    fit_caption();
    repaint();
}

void Label::Font(com::Ref<com::Font> f) {
    // Measuring and painting use font_ without a check, so a null font is refused here and the old
    // one stays.
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "Label.Font");
    font_ = std::move(f);
    watch_font();
    fit_caption();
    repaint();
}

void Label::paint_windowless(win::HDC dc) {
    // The device context has its origin at the label's top left corner, so the rectangle starts at
    // 0,0 and not at the bounds.
    win::RECT r{0, 0, bounds().right - bounds().left, bounds().bottom - bounds().top};
    // With BackStyle 0 nothing is filled, and what the container drew underneath shows through.
    if (back_style_ == 1) {
        win::HBRUSH b = win::CreateSolidBrush(ole_to_rgb(back_color_));
        win::FillRect(dc, &r, b);
        win::DeleteObject(b);
    }
    win::HGDIOBJ old = win::SelectObject(dc, font_->handle());
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, ole_to_rgb(fore_color_));
    // A disabled label ignores its text colour, because the disabled path leaves the look to
    // DrawState.
    if (Control::Enabled()) win::DrawText(dc, caption_, -1, &r, text_format());
    else draw_disabled_text(dc, caption_, text_format(), font_->handle(), r);
    win::SelectObject(dc, old);
}

std::string Label::access_keys() const { return use_mnemonic_ ? access_key_of(caption_) : std::string(); }

// A label cannot hold the focus, so its access key moves it to the next tab stop after the label,
// such as the text box it describes. Without a parent form or such a control nothing happens.
void Label::access_key_press(std::int16_t) {
    if (Form* f = Parent())
        if (Control* next = f->next_tab_stop(this, true)) win::SetFocus(next->hWnd());
}

void Label::read_properties(com::PropertyBag& bag) {
    // The default caption is the control's name, so the name has to be set before the properties
    // are read.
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
    MousePointer(bag.read_integer("MousePointer", 0));
    MouseIcon(bag.read_picture("MouseIcon"));
    Enabled(bag.read_bool("Enabled", true));
    // Read after the caption, font and wrapping, so the single fit below works with all of them in
    // place.
    auto_size_ = bag.read_bool("AutoSize", false);
    fit_caption();
    repaint();
}

void Label::write_properties(com::PropertyBag& bag) {
    // The name is the default here too. A caption equal to the name may be left out, and the
    // control then takes its caption from the name it has when loaded.
    bag.WriteProperty("Caption", caption_, Name());
    bag.WriteProperty("Alignment", alignment_, 0);
    bag.WriteProperty("BackStyle", back_style_, 1);
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x8000000Fu));
    bag.WriteProperty("ForeColor", color_variant(fore_color_), color_variant(0x80000012u));
    bag.WriteProperty("WordWrap", word_wrap_, false);
    bag.WriteProperty("UseMnemonic", use_mnemonic_, true);
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("MousePointer", mouse_pointer_, 0);
    bag.WriteProperty("MouseIcon", vb::Variant(mouse_icon_), vb::Variant::nothing());
    bag.WriteProperty("Enabled", Control::Enabled(), true);
    bag.WriteProperty("AutoSize", auto_size_, false);
}

const com::DispatchTable* Label::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Label");
        add_extender_members(t);
        auto lb = [](auto f) { return T::bind<Label>(f); };
        auto color = [](const com::Args& a) { return static_cast<std::uint32_t>(com::arg(a, 0).to_int32()); };
        // Id 0 makes Caption the default member, so late-bound code can read or set the text
        // through the label itself.
        t.get("Caption", 0, lb([](Label& l, com::Args&) -> vb::Variant { return l.Caption(); }));
        t.let("Caption", 0, lb([](Label& l, com::Args& a) -> vb::Variant { l.Caption(com::arg(a, 0).to_string()); return {}; }));
        t.get("ForeColor", -513, lb([](Label& l, com::Args&) -> vb::Variant { return color_variant(l.ForeColor()); }));
        t.let("ForeColor", -513, lb([=](Label& l, com::Args& a) -> vb::Variant { l.ForeColor(color(a)); return {}; }));
        t.get("BackColor", -501, lb([](Label& l, com::Args&) -> vb::Variant { return color_variant(l.BackColor()); }));
        t.let("BackColor", -501, lb([=](Label& l, com::Args& a) -> vb::Variant { l.BackColor(color(a)); return {}; }));
        t.get("AutoSize", -500, lb([](Label& l, com::Args&) -> vb::Variant { return l.AutoSize(); }));
        t.let("AutoSize", -500, lb([](Label& l, com::Args& a) -> vb::Variant { l.AutoSize(com::arg(a, 0).to_bool()); return {}; }));
        t.get("WordWrap", 0x80010401, lb([](Label& l, com::Args&) -> vb::Variant { return l.WordWrap(); }));
        t.let("WordWrap", 0x80010401, lb([](Label& l, com::Args& a) -> vb::Variant { l.WordWrap(com::arg(a, 0).to_bool()); return {}; }));
        t.get("Alignment", 0x80010402, lb([](Label& l, com::Args&) -> vb::Variant { return l.Alignment(); }));
        t.let("Alignment", 0x80010402, lb([](Label& l, com::Args& a) -> vb::Variant { l.Alignment(com::arg(a, 0).to_int16()); return {}; }));
        t.get("BackStyle", 0x80010403, lb([](Label& l, com::Args&) -> vb::Variant { return l.BackStyle(); }));
        t.let("BackStyle", 0x80010403, lb([](Label& l, com::Args& a) -> vb::Variant { l.BackStyle(com::arg(a, 0).to_int16()); return {}; }));
        t.get("MousePointer", -521, lb([](Label& l, com::Args&) -> vb::Variant { return l.MousePointer(); }));
        t.let("MousePointer", -521, lb([](Label& l, com::Args& a) -> vb::Variant { l.MousePointer(com::arg(a, 0).to_int16()); return {}; }));
        return t;
    }();
    return &table;
}

// ---- Image ------------------------------------------------------------------------------

Image::Image() { TabStop(false); }

void Image::repaint() {
    if (!alive() || !Visible()) return;
    if (Surface* s = container_surface()) s->invalidate_area(bounds());
}

// Without Stretch the control takes the picture's pixel size and keeps its top left corner. With
// Stretch, or without a picture, the bounds stay as they are.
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
    repaint();
}

// Switching Stretch off snaps the control back to the picture's size; switching it on keeps the
// current bounds and scales the picture into them.
void Image::Stretch(bool v) {
    stretch_ = v;
    fit_to_picture();
    repaint();
}

void Image::paint_windowless(win::HDC dc) {
    if (!picture_ || picture_->empty()) return;
    // Coordinates are relative to the control, as in Label, so stretched drawing fills the box
    // from 0,0 to the control's width and height.
    if (stretch_) picture_->draw(dc, 0, 0, bounds().right - bounds().left, bounds().bottom - bounds().top);
    else picture_->draw(dc, 0, 0);
}

void Image::read_properties(com::PropertyBag& bag) {
    // Read before Picture, whose setter fits the control to the picture unless stretch_ is set. In
    // the other order a stretched image could lose its stored size.
    stretch_ = bag.read_bool("Stretch", false);
    MousePointer(bag.read_integer("MousePointer", 0));
    MouseIcon(bag.read_picture("MouseIcon"));
    Enabled(bag.read_bool("Enabled", true));
    Picture(bag.read_picture("Picture"));
}

void Image::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Stretch", stretch_, false);
    bag.WriteProperty("MousePointer", mouse_pointer_, 0);
    bag.WriteProperty("MouseIcon", vb::Variant(mouse_icon_), vb::Variant::nothing());
    bag.WriteProperty("Enabled", Control::Enabled(), true);
    bag.WriteProperty("Picture", vb::Variant(picture_), vb::Variant::nothing());
}

const com::DispatchTable* Image::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Image");
        add_extender_members(t);
        auto im = [](auto f) { return T::bind<Image>(f); };
        t.get("Stretch", 0x80010410, im([](Image& i, com::Args&) -> vb::Variant { return i.Stretch(); }));
        t.let("Stretch", 0x80010410, im([](Image& i, com::Args& a) -> vb::Variant { i.Stretch(com::arg(a, 0).to_bool()); return {}; }));
        t.get("MousePointer", -521, im([](Image& i, com::Args&) -> vb::Variant { return i.MousePointer(); }));
        t.let("MousePointer", -521, im([](Image& i, com::Args& a) -> vb::Variant { i.MousePointer(com::arg(a, 0).to_int16()); return {}; }));
        return t;
    }();
    return &table;
}

// ---- Timer ------------------------------------------------------------------------------

void TimerControl::Enabled(bool v) {
    // The timer is started anew even when the value did not change, so setting True again begins a
    // full interval.
    timer_enabled_ = v;
    restart();
}

void TimerControl::Interval(std::int32_t v) {
    // 0 is accepted and means no ticks, since restart only sets a timer for a positive interval.
    if (v < 0 || v > 65535) invalid_property("Interval");
    interval_ = v;
    restart();
}

void TimerControl::stop() {
    // An id of 0 means that no timer is running, so a second call does nothing.
    if (timer_id_ && timer_window_) win::KillTimer(timer_window_, timer_id_);
    timer_id_ = 0;
}

// Brings the platform timer in line with the current state. It stops the old one first, so a
// control has at most one timer, and starts a new one only when it is enabled, the interval is
// positive and a living host in user mode has a window.
void TimerControl::restart() {
    stop();
    // A form in design mode runs no timer.
    if (!timer_enabled_ || interval_ <= 0 || !alive() || !host() || !host()->host_user_mode()) return;
    timer_window_ = host()->host_window();
    if (!timer_window_) return;
    // The callback holds a weak reference to the flag and a plain pointer to the control. It tests
    // the flag first, because the pointer may no longer be used once terminate has dropped the
    // flag.
    std::weak_ptr<bool> alive = alive_flag_;
    TimerControl* self = this;
    // One counter serves all timer controls, as several can share a host window, and setting a
    // timer with an id already in use there would replace the other one.
    static win::UINT_PTR next_id = 0x5000;
    timer_id_ = win::SetTimer(timer_window_, ++next_id, static_cast<win::UINT>(interval_),
                              [alive, self](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
                                  if (alive.expired() || !self->alive()) return;
                                  // Holds the control for the length of the event, so a handler
                                  // that removes the timer does not destroy it while it is still
                                  // raising.
                                  com::Ref<Control> keep(self);
                                  self->TimerEvent.raise();
                              });
}

void TimerControl::read_properties(com::PropertyBag& bag) {
    // Both values are stored directly and not through the setters, so the timer is started once,
    // with the final pair. That is why the interval range is checked again here.
    timer_enabled_ = bag.read_bool("Enabled", true);
    std::int32_t iv = bag.read_long("Interval", 0);
    if (iv < 0 || iv > 65535) invalid_property("Interval");
    interval_ = iv;
    restart();
}

void TimerControl::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Enabled", timer_enabled_, true);
    bag.WriteProperty("Interval", interval_, 0);
}

void TimerControl::terminate() {
    // Stops the ticks first, then drops the flag, so a callback that still arrives finds it
    // expired and returns.
    stop();
    alive_flag_.reset();
}

const com::DispatchTable* TimerControl::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Timer");
        auto tm = [](auto f) { return T::bind<TimerControl>(f); };
        // The timer's table does not take in the shared extender members as the other three do, so
        // Name is bound here.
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
