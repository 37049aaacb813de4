/*
 * Implements a drop-down list box whose open list is a separate popup window, created by
 * drop_down() and destroyed by close_up(). A map from window id to ComboBox routes the popup's
 * messages back to its owner. The popup takes the mouse but not the focus, so mouse choices arrive
 * in popup_proc() while keys still reach on_key_down() on the box. Both end in ListIndex(), which
 * stores the selection and raises Click; the CB_SETCURSEL message and edits to the items move the
 * selection without that event.
 */
#include "platform/vb/combobox.h"

#include <algorithm>
#include <unordered_map>

#include "platform/base/error.h"
#include "platform/gdi/user_drawing.h"
#include "platform/vb/form.h"

namespace vb {

namespace {

constexpr const char* popup_class = "PeliskComboList";
// The most rows the popup shows at once; longer lists scroll by wheel or arrow keys.
constexpr int visible_items = 8;
// The sunken edge and the inner margin around the selection field, each side.
constexpr int field_frame = 3;

// System colours have the top bit set, so they become negative numbers as a signed long:
// 0x80000005 is stored as -2147483643.
vb::Variant color_variant(std::uint32_t c) { return static_cast<std::int32_t>(c); }

// Holds an entry only while a popup is open. The pointers are not owned, so close_up() must remove
// its entry before the control goes away.
std::unordered_map<std::uint32_t, ComboBox*>& popups() {
    static std::unordered_map<std::uint32_t, ComboBox*> m;
    return m;
}

// Messages that arrive before drop_down() adds the entry, or after close_up() erases it, find no
// owner and get the default handling.
win::LRESULT popup_window_proc(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    auto it = popups().find(h.id);
    if (it != popups().end()) return it->second->popup_proc(msg, w, l);
    return win::DefWindowProc(h, msg, w, l);
}

void ensure_popup_class() {
    static bool done = false;
    if (done) return;
    win::WNDCLASS wc;
    wc.lpfnWndProc = &popup_window_proc;
    wc.hCursor = win::LoadCursor(win::HINSTANCE{}, win::IDC_ARROW);
    wc.lpszClassName = popup_class;
    // An already registered class counts as success. On failure the flag stays false, so the next
    // drop_down() tries again.
    done = win::RegisterClass(&wc) != 0 || win::GetClassInfo(win::HINSTANCE{}, popup_class, &wc);
}

[[noreturn]] void bad_call(const char* what) { vb::raise(vb::ErrorNumber::InvalidProcedureCall, what); }

}  // namespace

// font_ is never null: it starts as the default, Font() refuses null, and read_properties() keeps
// the old font when none is read. The drawing code relies on this.
ComboBox::ComboBox() : font_(com::Font::default_font()) {}

// Removes the map entry that points to this object; otherwise a later popup message would reach a
// destroyed control.
ComboBox::~ComboBox() { close_up(); }

void ComboBox::redraw() {
    // No background erase is asked for, since both paint routines fill their whole area.
    if (hwnd_) win::InvalidateRect(hwnd_, nullptr, win::FALSE);
    if (popup_) win::InvalidateRect(popup_, nullptr, win::FALSE);
}

void ComboBox::AddItem(const std::string& item, int index) {
    // An index of -1 appends, and ListCount() is also accepted as the position after the last
    // item.
    if (index < -1 || index > ListCount()) bad_call("ComboBox.AddItem");
    if (index < 0) index = ListCount();
    items_.insert(items_.begin() + index, Item{item, 0});
    // With item 1 selected, an insert at 0 or 1 moves the selection to 2, while an insert at 2
    // leaves it. With no selection (-1) the test can't hold. No Click is raised, as the same item
    // remains selected.
    if (list_index_ >= index) ++list_index_;  // the selected item stays selected
    new_index_ = index;
    redraw();
}

void ComboBox::RemoveItem(int index) {
    if (index < 0 || index >= ListCount()) bad_call("ComboBox.RemoveItem");
    items_.erase(items_.begin() + index);
    // Removing the selected item clears the selection without a Click. With item 3 selected,
    // removing item 1 moves the selection to 2.
    if (list_index_ == index) list_index_ = -1;
    else if (list_index_ > index) --list_index_;
    new_index_ = -1;
    redraw();
}

void ComboBox::Clear() {
    items_.clear();
    list_index_ = -1;
    new_index_ = -1;
    redraw();
}

std::string ComboBox::List(int index) const {
    // Reading outside the list yields an empty string, whereas writing a text or using ItemData
    // there raises error 381.
    if (index < 0 || index >= ListCount()) return {};
    return items_[static_cast<std::size_t>(index)].text;
}

void ComboBox::List(int index, const std::string& text) {
    if (index < 0 || index >= ListCount()) vb::raise(381, "Invalid property array index", "ComboBox.List");
    items_[static_cast<std::size_t>(index)].text = text;
    redraw();
}

std::int32_t ComboBox::ItemData(int index) const {
    if (index < 0 || index >= ListCount()) vb::raise(381, "Invalid property array index", "ComboBox.ItemData");
    return items_[static_cast<std::size_t>(index)].data;
}

void ComboBox::ItemData(int index, std::int32_t v) {
    if (index < 0 || index >= ListCount()) vb::raise(381, "Invalid property array index", "ComboBox.ItemData");
    items_[static_cast<std::size_t>(index)].data = v;
}

// The one path that raises Click for a selection. -1 is valid and clears the selection, which also
// raises Click if something was selected.
void ComboBox::ListIndex(int v) {
    if (v < -1 || v >= ListCount()) invalid_property("ListIndex");
    if (v == list_index_) return;
    list_index_ = v;
    redraw();
    // Raised last, so a handler that reads ListIndex already sees the new value.
    Click.raise();
}

void ComboBox::Font(com::Ref<com::Font> f) {
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "ComboBox.Font");
    font_ = std::move(f);
    redraw();
}

void ComboBox::BackColor(std::uint32_t v) {
    back_color_ = v;
    redraw();
}

void ComboBox::ForeColor(std::uint32_t v) {
    fore_color_ = v;
    redraw();
}

void ComboBox::Enabled(bool v) {
    Control::Enabled(v);
    // A disabled box must not keep an open list that could still take a choice.
    if (!v) close_up();
    redraw();
}

// Measures the current font on a temporary memory DC at each call, so a font change takes effect
// at once. A text height of 13 gives rows of 15 pixels.
int ComboBox::item_height() const {
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ old = win::SelectObject(dc, font_->handle());
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(dc, &tm);
    // The font must be deselected before the DC is deleted.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return tm.tmHeight + 2;
}

// ---- the popup list -----------------------------------------------------------------------

void ComboBox::drop_down() {
    // Does nothing when the list is already open, the box has no window, or there are no items to
    // show.
    if (popup_ || !hwnd_ || items_.empty()) return;
    ensure_popup_class();
    win::RECT r{};
    win::GetWindowRect(hwnd_, &r);
    const int shown = std::min(visible_items, ListCount());
    // The extra 2 pixels are the one-pixel frame above and below: 8 rows of 15 make a height of
    // 122.
    const int h = shown * item_height() + 2;
    // Puts the selected item in the bottom row where possible. With 20 items and 8 rows, selection
    // 10 gives top 3 (rows 3 to 10), selection 2 gives -5, clamped to 0, and top never exceeds 12.
    top_ = std::clamp(list_index_ - shown + 1, 0, std::max(0, ListCount() - shown));
    hot_ = list_index_;
    win::HWND owner = Parent() ? Parent()->hWnd() : win::HWND{};
    // The popup must not activate: the box would lose the focus, and on_lost_focus() closes the
    // list.
    popup_ = win::CreateWindowEx(win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE | win::WS_EX_TOOLWINDOW, popup_class, "",
                                 win::WS_POPUP, r.left, r.bottom, r.right - r.left, h, owner, win::HMENU{},
                                 win::HINSTANCE{}, nullptr);
    if (!popup_) return;
    // Registered before the window is shown, so that its paint messages already find their owner.
    popups()[popup_.id] = this;
    win::ShowWindow(popup_, win::SW_SHOWNOACTIVATE);
    // With the mouse captured, a press anywhere on the screen area it covers reaches popup_proc(),
    // which can then close the list.
    win::SetCapture(popup_);
    DropDown.raise();
}

void ComboBox::close_up() {
    if (!popup_) return;
    win::HWND p = popup_;
    // The member and the map entry are cleared before the capture is released and the window
    // destroyed, because both calls send messages that could otherwise re-enter this method.
    popup_ = win::HWND{};
    popups().erase(p.id);
    // Releases the mouse only if the popup still has it, so that another window's capture is left
    // alone.
    if (win::GetCapture() == p) win::ReleaseCapture();
    win::DestroyWindow(p);
    hot_ = -1;
}

int ComboBox::popup_item_at(int y) const {
    if (y < 1) return -1;
    // Row 0 starts at y = 1, below the frame. With top 3 and rows of 15, y = 31 gives 3 + 30 / 15
    // = item 5. The lower edge of the window is not tested here; the callers do that first.
    const int i = top_ + (y - 1) / item_height();
    return i < ListCount() ? i : -1;
}

void ComboBox::paint_popup(win::HDC dc) {
    win::RECT rc{};
    win::GetClientRect(popup_, &rc);
    win::HBRUSH back = win::CreateSolidBrush(ole_to_rgb(back_color_));
    win::FillRect(dc, &rc, back);
    win::DeleteObject(back);
    win::HBRUSH frame = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOWFRAME));
    win::FrameRect(dc, &rc, frame);
    win::DeleteObject(frame);
    win::HGDIOBJ old = win::SelectObject(dc, font_->handle());
    win::SetBkMode(dc, win::TRANSPARENT);
    const int ih = item_height();
    // Stops at the first row that would start beyond the area inside the frame: with a height of
    // 122, rows start at offsets below 120, which makes 8.
    for (int i = top_; i < ListCount() && (i - top_) * ih < rc.bottom - 2; ++i) {
        win::RECT ir{1, 1 + (i - top_) * ih, rc.right - 1, 1 + (i - top_ + 1) * ih};
        const bool hot = i == hot_;
        if (hot) {
            win::HBRUSH hb = win::CreateSolidBrush(win::GetSysColor(win::COLOR_HIGHLIGHT));
            win::FillRect(dc, &ir, hb);
            win::DeleteObject(hb);
        }
        win::SetTextColor(dc, hot ? win::GetSysColor(win::COLOR_HIGHLIGHTTEXT) : ole_to_rgb(fore_color_));
        win::RECT tr{ir.left + 2, ir.top, ir.right - 2, ir.bottom};
        // DT_NOPREFIX draws an ampersand in an item as it is, instead of underlining the next
        // letter.
        win::DrawText(dc, items_[static_cast<std::size_t>(i)].text, -1, &tr,
                      win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
    }
    win::SelectObject(dc, old);
}

win::LRESULT ComboBox::popup_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // Kept in a local because close_up() clears popup_ while a message is still being handled.
    win::HWND self = popup_;
    // The coordinates are signed: with the mouse captured, a point left of or above the popup is
    // negative, so 0xFFFB must read as -5.
    const int x = static_cast<std::int16_t>(l & 0xFFFF), y = static_cast<std::int16_t>((l >> 16) & 0xFFFF);
    win::RECT rc{};
    win::GetClientRect(self, &rc);
    const win::POINT p{x, y};
    switch (msg) {
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(self, &ps);
        if (dc) paint_popup(dc);
        win::EndPaint(self, &ps);
        return 0;
    }
    case win::WM_ERASEBKGND:
        // Reports the background as done, since paint_popup() fills it and a separate erase would
        // flicker.
        return 1;
    case win::WM_MOUSEMOVE:
        if (win::PtInRect(&rc, p)) {
            int i = popup_item_at(y);
            // A point on no item keeps the last highlight, and a move within the same row causes
            // no repaint.
            if (i >= 0 && i != hot_) {
                hot_ = i;
                win::InvalidateRect(self, nullptr, win::FALSE);
            }
        }
        return 0;
    case win::WM_MOUSEWHEEL: {
        const int shown = std::min(visible_items, ListCount());
        const int delta = static_cast<std::int16_t>((w >> 16) & 0xFFFF);
        // One row per wheel message, whatever the size of the delta; a positive delta scrolls
        // towards the first item.
        top_ = std::clamp(top_ + (delta > 0 ? -1 : 1), 0, std::max(0, ListCount() - shown));
        win::InvalidateRect(self, nullptr, win::FALSE);
        return 0;
    }
    case win::WM_LBUTTONDOWN:
        // A press outside the list closes it without a choice.
        if (!win::PtInRect(&rc, p)) close_up();
        return 0;
    case win::WM_LBUTTONUP:
        // The choice is made on release. A release outside is ignored, so letting go over the box
        // after the opening press leaves the list open.
        if (win::PtInRect(&rc, p)) {
            const int i = popup_item_at(y);
            // Closed before the selection is set, because Click runs synchronously and its handler
            // should find the list gone.
            close_up();
            if (i >= 0) ListIndex(i);
        }
        return 0;
    case win::WM_CAPTURECHANGED:
        // For this message l names the window that gains the mouse. The list closes when that is
        // not the popup itself.
        if (popup_ && win::HWND{static_cast<std::uint32_t>(l)} != popup_) close_up();
        return 0;
    default:
        return win::DefWindowProc(self, msg, w, l);
    }
}

// ---- the box --------------------------------------------------------------------------------

void ComboBox::on_paint(win::HDC dc) {
    // bounds() is in the parent's coordinates, while painting starts at 0, 0.
    win::RECT rc{0, 0, bounds().right - bounds().left, bounds().bottom - bounds().top};
    win::RECT edge = rc;
    // BF_ADJUST shrinks the rectangle to the area inside the edge, which the rest of the painting
    // uses.
    win::DrawEdge(dc, &edge, win::EDGE_SUNKEN, win::BF_RECT | win::BF_ADJUST);
    win::HBRUSH back = win::CreateSolidBrush(Control::Enabled() ? ole_to_rgb(back_color_) : win::GetSysColor(win::COLOR_BTNFACE));
    win::FillRect(dc, &edge, back);
    win::DeleteObject(back);
    const int bw = win::GetSystemMetrics(win::SM_CXVSCROLL);
    win::RECT button{edge.right - bw, edge.top, edge.right, edge.bottom};
    win::DrawFrameControl(dc, &button, win::DFC_SCROLL,
                          win::DFCS_SCROLLDOWN | (popup_ ? win::DFCS_PUSHED | win::DFCS_FLAT : 0u) |
                              (Control::Enabled() ? 0u : win::DFCS_INACTIVE));
    win::RECT text{edge.left + 1, edge.top + 1, button.left - 1, edge.bottom - 1};
    win::HGDIOBJ old = win::SelectObject(dc, font_->handle());
    win::SetBkMode(dc, win::TRANSPARENT);
    // While the list is open the highlight belongs to its hot row, so the field is drawn plain.
    if (focused_ && !popup_) {
        win::HBRUSH hb = win::CreateSolidBrush(win::GetSysColor(win::COLOR_HIGHLIGHT));
        win::FillRect(dc, &text, hb);
        win::DeleteObject(hb);
        win::SetTextColor(dc, win::GetSysColor(win::COLOR_HIGHLIGHTTEXT));
    } else {
        win::SetTextColor(dc, Control::Enabled() ? ole_to_rgb(fore_color_) : win::GetSysColor(win::COLOR_GRAYTEXT));
    }
    win::RECT tr{text.left + 2, text.top, text.right, text.bottom};
    win::DrawText(dc, Text(), -1, &tr, win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
    if (focused_ && !popup_) win::DrawFocusRect(dc, &text);
    win::SelectObject(dc, old);
}

void ComboBox::on_got_focus() {
    focused_ = true;
    redraw();
    GotFocus.raise();
}

void ComboBox::on_lost_focus() {
    focused_ = false;
    // Closes the list before LostFocus is raised, so handlers see the box in its closed state.
    close_up();
    redraw();
    LostFocus.raise();
}

void ComboBox::on_key_down(std::int16_t& k, std::int16_t& s) {
    KeyDown.raise(k, s);
    // The handlers of KeyDown get the key by reference and can set it to 0 to suppress it; they
    // may also have ended the control, so its state is checked before further use.
    if (k == 0 || !alive()) return;
    const bool alt = (s & 4) != 0;
    if (popup_) {
        // In an open list the arrows move only the highlight; the selection changes on Return.
        // From no highlight (-1), both Up and Down go to item 0.
        int to = hot_;
        switch (k) {
        case win::VK_UP: to = std::max(0, hot_ - 1); break;
        case win::VK_DOWN: to = std::min(ListCount() - 1, hot_ + 1); break;
        case win::VK_RETURN: {
            // Copied first, because close_up() resets hot_ to -1.
            const int i = hot_;
            close_up();
            if (i >= 0) ListIndex(i);
            return;
        }
        case win::VK_ESCAPE:
        case win::VK_F4: close_up(); redraw(); return;
        default: return;
        }
        hot_ = to;
        const int shown = std::min(visible_items, ListCount());
        // Scrolls just far enough to show the highlight: with 8 rows and top 3, moving to item 11
        // makes top 4.
        if (hot_ < top_) top_ = hot_;
        if (hot_ >= top_ + shown) top_ = hot_ - shown + 1;
        redraw();
        return;
    }
    if (k == win::VK_F4 || (alt && k == win::VK_DOWN)) {
        drop_down();
        redraw();
        return;
    }
    // Without this, Home on an empty list would ask for ListIndex(0), which is an error.
    if (ListCount() == 0) return;
    switch (k) {
    // With the list closed, keys change the selection at once. At either end the clamped index
    // equals the current one, so no Click is raised.
    case win::VK_UP: ListIndex(std::max(0, list_index_ - 1)); break;
    case win::VK_DOWN: ListIndex(std::min(ListCount() - 1, list_index_ + 1)); break;
    case win::VK_HOME: ListIndex(0); break;
    case win::VK_END: ListIndex(ListCount() - 1); break;
    default: break;
    }
}

win::LRESULT ComboBox::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    const bool live = host() && host()->host_user_mode();
    switch (msg) {
    case win::CB_SETCURSEL: {
        // Selects without Click; -1 (or an index outside the list) clears the selection.
        const int i = static_cast<int>(static_cast<std::int32_t>(w));
        // Bypasses ListIndex(), which would raise Click, or an error for a bad index. With 5
        // items, index 7 clears the selection and returns CB_ERR.
        list_index_ = i >= 0 && i < ListCount() ? i : -1;
        redraw();
        return list_index_ == i ? i : win::CB_ERR;
    }
    case win::CB_GETCURSEL:
        return list_index_;
    case win::CB_GETCOUNT:
        return ListCount();
    case win::CB_SHOWDROPDOWN:
        if (w) drop_down();
        else close_up();
        redraw();
        return 1;
    case win::CB_GETDROPPEDSTATE:
        return popup_ ? 1 : 0;
    case win::CB_SETITEMHEIGHT: {
        const int h = static_cast<int>(static_cast<std::int32_t>(l));
        // Only the selection field (w = -1) can be resized; list rows take their height from the
        // font.
        if (static_cast<std::int32_t>(w) != -1 || h < 1 || h > 255) return win::CB_ERR;
        win::RECT r = bounds();
        // The box grows by the frame on both sides: a field height of 15 gives 15 + 2 * 3 = 21.
        // CB_GETITEMHEIGHT subtracts the same amount.
        r.bottom = r.top + h + 2 * field_frame;
        set_bounds(r);
        redraw();
        return 0;
    }
    case win::CB_GETITEMHEIGHT:
        if (static_cast<std::int32_t>(w) == -1) return (bounds().bottom - bounds().top) - 2 * field_frame;
        return item_height();
    // A double click is handled as another plain press, so a quick second press is not lost.
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    {
        // The press's own handling (which takes the mouse) first, then the list takes it.
        const bool was_dropped = static_cast<bool>(popup_);
        win::LRESULT r = Control::window_proc(win::WM_LBUTTONDOWN, w, l);
        // Tested after the base handling, since event handlers run by the press may have ended or
        // disabled the control. Outside user mode a press never opens the list.
        if (live && alive() && Control::Enabled()) {
            win::SetFocus(hwnd_);
            if (was_dropped) close_up();
            else drop_down();
            redraw();
        }
        return r;
    }
    default:
        return Control::window_proc(msg, w, l);
    }
}

// Fills the fields directly, without events. A Style outside 0 to 2 raises an error before any
// field is changed.
void ComboBox::read_properties(com::PropertyBag& bag) {
    std::int16_t style = bag.read_integer("Style", 2);
    if (style < 0 || style > 2) invalid_property("Style");
    style_ = style;
    back_color_ = bag.read_color("BackColor", 0x80000005u);
    fore_color_ = bag.read_color("ForeColor", 0x80000008u);
    if (auto f = bag.read_font("Font", nullptr)) font_ = f;
    Control::Enabled(bag.read_bool("Enabled", true));
}

// The defaults must match those in read_properties(), because a value equal to its default may be
// left out of the bag and is then restored from there.
void ComboBox::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Style", style_, 2);
    bag.WriteProperty("BackColor", color_variant(back_color_), color_variant(0x80000005u));
    bag.WriteProperty("ForeColor", color_variant(fore_color_), color_variant(0x80000008u));
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("Enabled", Control::Enabled(), true);
}

const com::DispatchTable* ComboBox::dispatch_table() const {
    // Built on the first call and shared by all combo boxes, so the handlers receive the control
    // as an argument and capture nothing.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("ComboBox");
        add_extender_members(t);
        t.property<ComboBox>("ListIndex", 0, [](ComboBox& c) -> vb::Variant { return c.ListIndex(); },
                             [](ComboBox& c, const vb::Variant& v) { c.ListIndex(v.to_int16()); });
        t.property<ComboBox>("Text", 0, [](ComboBox& c) -> vb::Variant { return c.Text(); },
                             [](ComboBox&, const vb::Variant&) { vb::raise(383, "'Text' property is read-only", "ComboBox"); });
        t.get("ListCount", 0, T::bind<ComboBox>([](ComboBox& c, com::Args&) -> vb::Variant { return c.ListCount(); }));
        t.method("AddItem", 0, T::bind<ComboBox>([](ComboBox& c, com::Args& a) -> vb::Variant {
                     // The position is optional; without it, -1 makes AddItem append.
                     c.AddItem(com::arg(a, 0).to_string(), a.size() > 1 ? com::arg(a, 1).to_int16() : -1);
                     return {};
                 }));
        t.method("Clear", 0, T::bind<ComboBox>([](ComboBox& c, com::Args&) -> vb::Variant {
                     c.Clear();
                     return {};
                 }));
        return t;
    }();
    return &table;
}

void register_combo_box() {
    register_control("ComboBox", [] { return com::Ref<Control>(com::make_ref<ComboBox>()); });
}

}  // namespace vb
