/*
 * Runs an edit window as a control. The text and the selection live in the window, while style,
 * colours, font and limits are kept in fields and passed on to it. create_window() puts a
 * procedure in front of the edit box's own; messages then go through window_proc(), which adds the
 * control's events and hands them on with edit(). Keys take a longer way through key_message(),
 * where the form and the event handlers come before the edit box. Handlers may destroy the control
 * or its window, so code that goes on after them checks alive() and hwnd_ first.
 */
#include "platform/vb/textbox.h"

#include <algorithm>

#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/com/property_table.h"
#include "platform/user/edit.h"
#include "platform/vb/form.h"
#include "platform/vb/keyascii.h"

namespace vb {

namespace {

[[noreturn]] void invalid_value(const char* what) { vb::raise(vb::ErrorNumber::InvalidPropertyValue, what); }

// An OLE colour may name a system colour, as the default 0x80000005 does, and GDI needs the real
// one. A value that can't be translated becomes black.
win::COLORREF rgb_of(std::uint32_t ole) {
    win::COLORREF c = 0;
    if (win::OleTranslateColor(ole, win::HPALETTE{}, &c) != win::S_OK) c = 0;
    return c;
}

// The variant holds a signed 32-bit number, so system colours come out negative with the same
// bits.
vb::Variant color_variant(std::uint32_t c) { return static_cast<std::int32_t>(c); }

}  // namespace

// There is no window yet; apply_font() does nothing until create_window() has made one.
TextBox::TextBox() : font_(com::Font::default_font()) { watch_font(); }

TextBox::~TextBox() {
    if (brush_) win::DeleteObject(brush_);
}

const char* TextBox::window_class() const { return win::WC_EDIT; }

// Builds the style from the fields alone, so it serves both a new window and apply_style().
// ScrollBars is a pair of bits: 1 horizontal, 2 vertical, 3 both, and it counts only with
// MultiLine. Without the horizontal bar a multi-line box has no ES_AUTOHSCROLL and wraps its
// lines.
win::DWORD TextBox::window_style() const {
    win::DWORD s = Control::window_style() & ~win::WS_CLIPCHILDREN;
    s |= win::WS_TABSTOP;
    if (multi_line_) {
        s |= win::ES_MULTILINE | win::ES_AUTOVSCROLL;
        if (scroll_bars_ & 1) s |= win::WS_HSCROLL | win::ES_AUTOHSCROLL;
        if (scroll_bars_ & 2) s |= win::WS_VSCROLL;
    } else {
        s |= win::ES_AUTOHSCROLL;
    }
    if (alignment_ == 1) s |= win::ES_RIGHT;
    else if (alignment_ == 2) s |= win::ES_CENTER;
    if (locked_) s |= win::ES_READONLY;
    return s;
}

void TextBox::create_window(win::HWND parent) {
    Control::create_window(parent);
    if (!hwnd_) return;
    // The control sits between the edit box and its messages.
    edit_proc_ = reinterpret_cast<win::WNDPROC>(win::GetWindowLong(hwnd_, win::GWL_WNDPROC));
    // Captured by value, so the procedure can still pass messages on when no TextBox is found for
    // the window.
    win::WNDPROC inner = edit_proc_;
    own_proc_ = win::MakeWindowProc([inner](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
        if (screen_pointer_shown(m)) return win::TRUE;
        if (auto* c = dynamic_cast<TextBox*>(control_from_window(h))) {
            // Holds the control while window_proc() runs, since an event handler may release the
            // last other reference.
            com::Ref<Control> keep(c);
            return c->window_proc(m, w, l);
        }
        return win::CallWindowProc(inner, h, m, w, l);
    });
    // edit_proc_ has to be stored before this, because window_proc() reaches the edit box through
    // it.
    win::SetWindowLong(hwnd_, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(own_proc_));
    // MaxLength 0: no limit, unlike a bare edit box.
    edit(win::EM_LIMITTEXT, static_cast<win::WPARAM>(max_length_), 0);
    // Border and font set before the window existed reach it here.
    apply_style();
    apply_font();
}

// Calls the edit box's own procedure directly, so the message does not come back through
// window_proc() and raise events. It needs edit_proc_, and so a window from create_window().
win::LRESULT TextBox::edit(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    return win::CallWindowProc(edit_proc_, hwnd_, msg, w, l);
}

void TextBox::apply_style() {
    if (!hwnd_) return;
    auto old = static_cast<win::DWORD>(win::GetWindowLong(hwnd_, win::GWL_STYLE));
    // Whether the window is shown or disabled is its present state and must survive a change of
    // style.
    win::DWORD keep = old & (win::WS_VISIBLE | win::WS_DISABLED);
    win::DWORD style = window_style() | keep;
    auto old_ex = static_cast<win::DWORD>(win::GetWindowLong(hwnd_, win::GWL_EXSTYLE));
    win::DWORD ex = border_style_ == 1 ? (old_ex | win::WS_EX_CLIENTEDGE) : (old_ex & ~win::WS_EX_CLIENTEDGE);
    // With nothing changed the frame is not recalculated and the box does not repaint.
    if (style == old && ex == old_ex) return;
    win::SetWindowLong(hwnd_, win::GWL_STYLE, static_cast<win::LONG_PTR>(style));
    win::SetWindowLong(hwnd_, win::GWL_EXSTYLE, static_cast<win::LONG_PTR>(ex));
    // A changed border or scroll bar takes effect only when the frame is recalculated, which
    // SWP_FRAMECHANGED asks for. This sends messages through window_proc(), so hwnd_ is checked
    // again afterwards.
    win::SetWindowPos(hwnd_, win::HWND{}, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_FRAMECHANGED);
    // A box that is now multi-line gets its scroll bars' values; its client area changed.
    if (hwnd_) {
        win::RECT c{};
        win::GetClientRect(hwnd_, &c);
        // Sent with edit(), so the box lays itself out again without the control handling a
        // resize.
        edit(win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(c.right, c.bottom));
    }
    // PasswordChar() only stores the character while the box is multi-line; it is sent here once
    // the box is single-line.
    if (hwnd_ && !password_char_.empty() && !multi_line_) {
        char32_t pc = vb::utf8_to_u32(password_char_).front();
        edit(win::EM_SETPASSWORDCHAR, static_cast<win::WPARAM>(pc), 0);
    }
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::TRUE);
}

// Has to be called after each change of font_, or the box would go on following the old font. The
// handler applies the whole font again whichever property changed.
void TextBox::watch_font() {
    font_watch_ = font_->FontChanged.connect([this](const std::string&) { apply_font(); });
}

void TextBox::apply_font() {
    if (hwnd_) edit(win::WM_SETFONT, static_cast<win::WPARAM>(font_->handle().id), win::TRUE);
}

void TextBox::Font(com::Ref<com::Font> f) {
    // A null font is refused because apply_font() and watch_font() use font_ without a check.
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "TextBox.Font");
    font_ = std::move(f);
    watch_font();
    apply_font();
}

// The brush belongs to the box and callers must not delete it. It is kept by translated colour, so
// a system colour that changes gets a new brush at the next request, though back_color_ is the
// same.
win::HBRUSH TextBox::back_brush() {
    win::COLORREF c = rgb_of(back_color_);
    if (!brush_ || brush_color_ != c) {
        if (brush_) win::DeleteObject(brush_);
        brush_ = win::CreateSolidBrush(c);
        brush_color_ = c;
    }
    return brush_;
}

void TextBox::BackColor(std::uint32_t v) {
    back_color_ = v;
    // While repainting, the edit box asks for its colours again, and window_proc() answers with
    // the new one.
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::TRUE);
}

void TextBox::ForeColor(std::uint32_t v) {
    fore_color_ = v;
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::TRUE);
}

// The window holds the only copy of the text: without one this reads as empty, and the setter
// below does nothing.
std::string TextBox::Text() const { return hwnd_ ? win::GetWindowText(hwnd_) : std::string(); }

void TextBox::Text(const std::string& v) {
    if (!hwnd_) return;
    std::string t = v;
    // The edit box's limit applies to typing and not to text set by program, so the cut is made
    // here. It counts characters and not UTF-8 bytes: with MaxLength 3, "abcd" becomes "abc". A
    // limit of 0 cuts nothing.
    if (max_length_ > 0 && vb::char_count(t) > static_cast<std::size_t>(max_length_))
        t = vb::substr_chars(t, 0, static_cast<std::size_t>(max_length_));
    // The edit box tells of a real change only; its Change comes back here at once.
    win::SetWindowText(hwnd_, t.c_str());
}

std::int32_t TextBox::SelStart() const {
    if (!hwnd_) return 0;
    win::DWORD a = 0, b = 0;
    win::SendMessage(hwnd_, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&a), reinterpret_cast<win::LPARAM>(&b));
    return static_cast<std::int32_t>(a);
}

// Start and end are set to the same place, so any selection is dropped. A caller who wants a range
// sets SelStart first and SelLength after it.
void TextBox::SelStart(std::int32_t v) {
    if (v < 0) invalid_value("SelStart");
    if (!hwnd_) return;
    win::SendMessage(hwnd_, win::EM_SETSEL, static_cast<win::WPARAM>(v), static_cast<win::LPARAM>(v));
    win::SendMessage(hwnd_, win::EM_SCROLLCARET, 0, 0);
}

std::int32_t TextBox::SelLength() const {
    if (!hwnd_) return 0;
    win::DWORD a = 0, b = 0;
    win::SendMessage(hwnd_, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&a), reinterpret_cast<win::LPARAM>(&b));
    return static_cast<std::int32_t>(b - a);
}

void TextBox::SelLength(std::int32_t v) {
    if (v < 0) invalid_value("SelLength");
    if (!hwnd_) return;
    std::int32_t start = SelStart();
    auto len = static_cast<std::int64_t>(vb::char_count(Text()));
    // The end stops at the end of the text: with 10 characters, start 7 and length 5, it is 10 and
    // 3 characters are selected. The sum is made in 64 bits, so a very large length can't
    // overflow.
    std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(start) + v, len);
    win::SendMessage(hwnd_, win::EM_SETSEL, static_cast<win::WPARAM>(start), static_cast<win::LPARAM>(end));
    win::SendMessage(hwnd_, win::EM_SCROLLCARET, 0, 0);
}

// Cuts the selection out of the whole text, taking the edit box's offsets as character positions.
std::string TextBox::SelText() const {
    if (!hwnd_) return {};
    win::DWORD a = 0, b = 0;
    win::SendMessage(hwnd_, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&a), reinterpret_cast<win::LPARAM>(&b));
    return vb::substr_chars(Text(), a, b - a);
}

void TextBox::SelText(const std::string& v) {
    // With nothing selected the text goes in at the caret. TRUE lets the user undo the change.
    if (hwnd_) win::SendMessage(hwnd_, win::EM_REPLACESEL, win::TRUE, reinterpret_cast<win::LPARAM>(v.c_str()));
}

// Text already in the box is not cut; the new limit holds for typing and for the next call of
// Text().
void TextBox::MaxLength(std::int32_t v) {
    if (v < 0) invalid_value("MaxLength");
    max_length_ = v;
    if (hwnd_) win::SendMessage(hwnd_, win::EM_LIMITTEXT, static_cast<win::WPARAM>(v), 0);
}

// window_style() also reads locked_, so a later apply_style() keeps the box read-only.
void TextBox::Locked(bool v) {
    locked_ = v;
    if (hwnd_) win::SendMessage(hwnd_, win::EM_SETREADONLY, v ? win::TRUE : win::FALSE, 0);
}

void TextBox::PasswordChar(const std::string& v) {
    std::u32string cs = vb::utf8_to_u32(v);
    // Only the first character counts, so "abc" is kept as "a". An empty string turns the masking
    // off.
    password_char_ = cs.empty() ? std::string() : vb::u32_to_utf8(cs.substr(0, 1));
    if (hwnd_ && !multi_line_)
        win::SendMessage(hwnd_, win::EM_SETPASSWORDCHAR, cs.empty() ? 0 : static_cast<win::WPARAM>(cs.front()), 0);
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::TRUE);
}

void TextBox::Alignment(std::int16_t v) {
    if (v < 0 || v > 2) invalid_value("Alignment");
    alignment_ = v;
    apply_style();
}

void TextBox::MultiLine(bool v) {
    multi_line_ = v;
    apply_style();
}

void TextBox::ScrollBars(std::int16_t v) {
    if (v < 0 || v > 3) invalid_value("ScrollBars");
    scroll_bars_ = v;
    apply_style();
}

void TextBox::BorderStyle(std::int16_t v) {
    if (v != 0 && v != 1) invalid_value("BorderStyle");
    border_style_ = v;
    apply_style();
}

void TextBox::Refresh() {
    if (!hwnd_) return;
    win::InvalidateRect(hwnd_, nullptr, win::TRUE);
    // Paints at once instead of waiting for the message loop to get to the repaint.
    win::UpdateWindow(hwnd_);
}

vb::ScaleMode TextBox::own_scale_mode() const { return container_scale(); }

// Takes a key first to the form, then to the control's event, and last to the edit box, stopping
// as soon as one of them ends it. Character messages travel as KeyAscii values and are turned back
// into characters for the edit box.
win::LRESULT TextBox::key_message(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    win::WPARAM key = w;
    if (msg == win::WM_CHAR || msg == win::WM_SYSCHAR) {
        auto ka = key_ascii_of(static_cast<char32_t>(w));
        // A character without a KeyAscii goes in as typed.
        if (!ka) return edit(msg, w, l);
        // Going through 16 unsigned bits keeps a negative KeyAscii from being sign-extended: -1
        // becomes 0xFFFF.
        key = static_cast<win::WPARAM>(static_cast<std::uint16_t>(*ka));
    }
    // The form sees the key before the box does. When preview_key() returns true, neither the
    // control's event nor the edit box gets it.
    if (Form* f = Parent(); f && f->preview_key(this, msg, key)) return 0;
    if (!alive()) return 0;
    auto k = static_cast<std::int16_t>(key);
    switch (msg) {
    case win::WM_KEYDOWN: {
        std::int16_t s = shift_state();
        on_key_down(k, s);
        break;
    }
    case win::WM_KEYUP: {
        std::int16_t s = shift_state();
        on_key_up(k, s);
        break;
    }
    case win::WM_CHAR:
        on_key_press(k);
        break;
    default:
        // System keys raise no event here and go straight on to the edit box.
        return edit(msg, msg == win::WM_SYSCHAR ? static_cast<win::WPARAM>(char_of_key_ascii(k)) : key, l);
    }
    // A code of 0 after the event swallows the key. The handler may also have destroyed the box,
    // and then there is nothing to pass it to.
    if (!alive() || !hwnd_ || k == 0) return 0;
    if (msg == win::WM_CHAR) return edit(msg, static_cast<win::WPARAM>(char_of_key_ascii(k)), l);
    return edit(msg, static_cast<win::WPARAM>(static_cast<std::uint16_t>(k)), l);
}

// Decides who goes first. Keys reach the events before the edit box, while mouse, focus and size
// messages go to the edit box before Control::window_proc(). The OCM_ messages are the edit box's
// notifications to its parent, sent back to the control.
win::LRESULT TextBox::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    switch (msg) {
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR:
    case win::WM_SYSKEYDOWN:
    case win::WM_SYSCHAR:
        return key_message(msg, w, l);
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDBLCLK:
    case win::WM_MOUSEMOVE:
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONUP:
    case win::WM_MBUTTONUP:
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
        // The edit box places the caret (and takes the focus) first; the events follow.
        edit(msg, w, l);
        if (!alive() || !hwnd_) return 0;
        return Control::window_proc(msg, w, l);
    case win::WM_SIZE:
        edit(msg, w, l);
        if (!alive() || !hwnd_) return 0;
        return Control::window_proc(msg, w, l);
    case win::OCM_COMMAND:
        if (win::HIWORD(w) == win::EN_CHANGE && alive()) {
            // A Change handler may release the control, so a reference is held until raise()
            // returns.
            com::Ref<Control> keep(this);
            Change.raise();
        }
        return 0;
    // A read-only or disabled edit box asks with the STATIC message instead of the EDIT one;
    // answering both alike keeps its colours when Locked is set. The box paints with the returned
    // brush after this call, so the brush has to outlive it.
    case win::OCM_CTLCOLOREDIT:
    case win::OCM_CTLCOLORSTATIC: {
        win::HDC dc{static_cast<std::uint32_t>(w)};
        win::SetTextColor(dc, rgb_of(fore_color_));
        win::SetBkColor(dc, rgb_of(back_color_));
        return static_cast<win::LRESULT>(back_brush().id);
    }
    default:
        return edit(msg, w, l);
    }
}

// The order matters. The style fields come first and are applied together, PasswordChar() depends
// on MultiLine, and MaxLength has to be known before Text() cuts to it. Text comes last, so a
// Change handler finds the other properties already loaded.
void TextBox::read_properties(com::PropertyBag& bag) {
    multi_line_ = bag.read_bool("MultiLine", false);
    std::int16_t sb = bag.read_integer("ScrollBars", 0);
    // Each number is checked before it is stored, so a bad value raises an error and leaves the
    // field as it was.
    if (sb < 0 || sb > 3) invalid_value("ScrollBars");
    scroll_bars_ = sb;
    std::int16_t al = bag.read_integer("Alignment", 0);
    if (al < 0 || al > 2) invalid_value("Alignment");
    alignment_ = al;
    std::int16_t bs = bag.read_integer("BorderStyle", 1);
    if (bs != 0 && bs != 1) invalid_value("BorderStyle");
    border_style_ = bs;
    locked_ = bag.read_bool("Locked", false);
    apply_style();
    back_color_ = bag.read_color("BackColor", 0x80000005u);
    fore_color_ = bag.read_color("ForeColor", 0x80000008u);
    // With no font in the bag the box keeps the one it has.
    if (auto f = bag.read_font("Font", nullptr)) {
        font_ = f;
        watch_font();
        apply_font();
    }
    MaxLength(bag.read_long("MaxLength", 0));
    PasswordChar(bag.read_string("PasswordChar", ""));
    DataField = bag.read_string("DataField", "");
    Enabled(bag.read_bool("Enabled", true));
    Text(bag.read_string("Text", ""));
}

// The last argument of each call is the default and has to match the one in read_properties(),
// such as 1 for BorderStyle, or a saved box would load differently.
void TextBox::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("MultiLine", multi_line_, false);
    bag.WriteProperty("ScrollBars", scroll_bars_, 0);
    bag.WriteProperty("Alignment", alignment_, 0);
    bag.WriteProperty("BorderStyle", border_style_, 1);
    bag.WriteProperty("Locked", locked_, false);
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x80000005u));
    bag.WriteProperty("ForeColor", color_variant(fore_color_), color_variant(0x80000008u));
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("MaxLength", max_length_, 0);
    bag.WriteProperty("PasswordChar", password_char_, std::string());
    bag.WriteProperty("DataField", DataField, std::string());
    bag.WriteProperty("Enabled", Control::Enabled(), true);
    bag.WriteProperty("Text", Text(), std::string());
}

void TextBox::terminate() {
    // The font's handler holds a plain pointer to this box, and the font may be shared and live
    // longer. Dropping the connection keeps a later font change from calling into a dead box.
    font_watch_ = com::ScopedConnection();
}

const com::DispatchTable* TextBox::dispatch_table() const {
    // Built on the first call and shared by all text boxes, which works because each handler is
    // given its object as an argument.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("TextBox");
        add_extender_members(t);
        auto tb = [](auto f) { return T::bind<TextBox>(f); };
        // Id 0 marks the default member, so a script that names only the box reads or sets its
        // text.
        com::publish_accessor<TextBox>(t, "Text", 0, &TextBox::Text, &TextBox::Text);
        com::publish_accessor<TextBox>(t, "SelText", 0x80011003, &TextBox::SelText, &TextBox::SelText);
        com::publish_accessor<TextBox>(t, "SelStart", 0x80011001, &TextBox::SelStart, &TextBox::SelStart);
        com::publish_accessor<TextBox>(t, "SelLength", 0x80011002, &TextBox::SelLength, &TextBox::SelLength);
        com::publish_accessor<TextBox>(t, "MaxLength", 0x80011004, &TextBox::MaxLength, &TextBox::MaxLength);
        com::publish_accessor<TextBox>(t, "Locked", 0x80011005, &TextBox::Locked, &TextBox::Locked);
        com::publish_accessor<TextBox>(t, "MultiLine", 0x80011006, &TextBox::MultiLine, &TextBox::MultiLine);
        com::publish_accessor<TextBox>(t, "Alignment", 0x80011007, &TextBox::Alignment, &TextBox::Alignment);
        com::publish_accessor<TextBox>(t, "ScrollBars", 0x80011008, &TextBox::ScrollBars, &TextBox::ScrollBars);
        // The small negative ids here and below are OLE's standard ones for stock properties and
        // methods.
        com::publish_accessor<TextBox>(t, "BorderStyle", -504, &TextBox::BorderStyle, &TextBox::BorderStyle);
        com::publish_accessor<TextBox>(t, "BackColor", -501, &TextBox::BackColor, &TextBox::BackColor);
        com::publish_accessor<TextBox>(t, "ForeColor", -513, &TextBox::ForeColor, &TextBox::ForeColor);
        t.get("PasswordChar", 0x80011009, tb([](TextBox& x, com::Args&) -> vb::Variant { return x.PasswordChar(); }));
        t.let("PasswordChar", 0x80011009, tb([](TextBox& x, com::Args& a) -> vb::Variant { x.PasswordChar(com::arg(a, 0).to_string()); return {}; }));
        // DataField and ToolTipText are plain fields without accessor methods, so they are
        // published with lambdas.
        t.get("DataField", 0x8001100A, tb([](TextBox& x, com::Args&) -> vb::Variant { return x.DataField; }));
        t.let("DataField", 0x8001100A, tb([](TextBox& x, com::Args& a) -> vb::Variant { x.DataField = com::arg(a, 0).to_string(); return {}; }));
        t.get("ToolTipText", 0x8001100B, tb([](TextBox& x, com::Args&) -> vb::Variant { return x.ToolTipText; }));
        t.let("ToolTipText", 0x8001100B, tb([](TextBox& x, com::Args& a) -> vb::Variant { x.ToolTipText = com::arg(a, 0).to_string(); return {}; }));
        t.get("Enabled", -514, tb([](TextBox& x, com::Args&) -> vb::Variant { return x.Enabled(); }));
        t.let("Enabled", -514, tb([](TextBox& x, com::Args& a) -> vb::Variant { x.Enabled(com::arg(a, 0).to_bool()); return {}; }));
        // Gives out the font object itself, so a change a script makes to it comes back through
        // watch_font().
        t.get("Font", -512, tb([](TextBox& x, com::Args&) -> vb::Variant { return vb::Variant(x.Font()); }));
        t.method("Refresh", -550, tb([](TextBox& x, com::Args&) -> vb::Variant { x.Refresh(); return {}; }));
        return t;
    }();
    return &table;
}

}  // namespace vb
