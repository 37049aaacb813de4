// USComboBox: the keys of the control, the type-ahead of the Dropdown List style, typing in
// the edit part with its auto-complete search and completion on leaving, the selection
// members, and the hover look, MouseEnter/MouseExit and the wheel from the subclassed windows.
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/lists/combo_list_ids.h"
#include "pelisk2012/lists/list_items.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/vbstring.h"

namespace pelisk {

namespace id = combo::list_id;

namespace {

constexpr std::int16_t shift_none = 0, shift_alt = 4;
constexpr std::uint32_t wheel_away = 0x00780000u;    // +120, no key or button held
constexpr std::uint32_t wheel_toward = 0xFF880000u;  // -120, no key or button held

bool letter_or_keypad_digit(std::int16_t k) {
    return (k >= 'A' && k <= 'Z') || (k >= win::VK_NUMPAD0 && k <= win::VK_NUMPAD0 + 9);
}

}  // namespace

// ---- keys of the control ----------------------------------------------------------------------

void USComboBox::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    com::Ref<USComboBox> keep(this);
    bool raise = true;
    step([&] {
        const std::int16_t k = KeyCode;
        auto toggle = [&] {
            std::int16_t b = 1, s = 0;
            float x = 0, y = 0;
            UserControl_MouseDown(b, s, x, y);
        };
        if (k == win::VK_UP && Shift == shift_none) {
            const std::int32_t i = list_index();
            // In the Dropdown Combo style, Up with nothing selected leaves the typed text alone.
            const bool keeps_typed = i < 0 && style_ == ENUM_COMBO_STYLE::Dropdown_Combo;
            if (i != 0 && !keeps_typed) step([&] { ListIndex(i - 1); });
            step([&] { PaintCombo(2); });
        } else if (k == win::VK_DOWN && Shift == shift_none) {
            const std::int32_t i = list_index();
            if (i < list_count() - 1) step([&] { ListIndex(i + 1); });
            step([&] { PaintCombo(2); });
        } else if (k == win::VK_PRIOR) {
            ListIndex(list_index() > -1 ? 0 : -1);
        } else if (k == win::VK_NEXT) {
            const std::int32_t n = list_count();
            ListIndex(n > 0 ? n - 1 : -1);
        } else if ((k == win::VK_HOME || k == win::VK_END) && style_ == ENUM_COMBO_STYLE::Dropdown_List) {
            // A list without an edit part has no caret for these keys: they take the first
            // and the last item, as a closed list box of the system does. (In the Dropdown
            // Combo style they stay with the edit part's caret.)
            const std::int32_t n = list_count();
            if (n > 0) step([&] { ListIndex(k == win::VK_HOME ? 0 : n - 1); });
            step([&] { PaintCombo(2); });
        } else if (k == win::VK_RETURN) {
            picList_Click();
        } else if (k == win::VK_F4 && Shift == shift_none) {
            toggle();
        } else if ((k == win::VK_DOWN || k == win::VK_UP) && Shift == shift_alt) {
            toggle();
        } else if (k == win::VK_ESCAPE) {
            step([&] { tmrRelease->Enabled(false); });
            hide_list();
        } else if (letter_or_keypad_digit(k)) {
            if (style_ != ENUM_COMBO_STYLE::Dropdown_List || list_count() == 0) return;
            if (auto_open_on_change_ && !list_visible()) toggle();
            if (auto_complete_ && type_ahead(k)) raise = false;
        }
    });
    if (raise && alive()) KeyDown.raise(KeyCode, Shift);
}

// The next enabled item after the selection (then from the first, the selection included)
// whose text begins with the key's letter or keypad digit; true when one was taken.
bool USComboBox::type_ahead(std::int16_t key_code) {
    const std::string wanted(1, static_cast<char>(key_code <= 'Z' ? key_code : '0' + (key_code - win::VK_NUMPAD0)));
    const std::int32_t n = list_count();
    const std::int32_t from = list_index() + 1;
    auto begins = [&](std::int32_t i) {
        if (!ItemEnabled(i)) return false;
        const std::string text = item_text(list_get(id::Item, {vb::Variant(i)}));
        return vb::UCase(vb::Left(text, 1)) == wanted;
    };
    std::int32_t found = -1;
    for (std::int32_t i = std::max(from, 0); i < n && found < 0; ++i)
        if (begins(i)) found = i;
    for (std::int32_t i = 0; i < n && found < 0; ++i)
        if (begins(i)) found = i;
    if (found < 0) return false;
    step([&] { list_let(id::ListIndex, {vb::Variant(found)}); });
    SettingText = true;
    step([&] { Text(item_text(list_get(id::Item, {vb::Variant(found)}))); });
    SettingText = false;
    return true;
}

void USComboBox::UserControl_KeyPress(std::int16_t& KeyAscii) {
    com::Ref<USComboBox> keep(this);
    if (KeyAscii == '\r' && list_visible()) RestartCombo();
    if (alive()) KeyPress.raise(KeyAscii);
}

void USComboBox::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) { KeyUp.raise(KeyCode, Shift); }

// ---- the edit part ------------------------------------------------------------------------------

void USComboBox::txtCombo_Change() {
    com::Ref<USComboBox> keep(this);
    if (!SettingText && auto_complete_) {
        step([&] {
            CurrentIndex = -1;
            const std::int32_t found = FindFirst(txtCombo->Text(), 0, false);
            list_let(id::ListIndex, {vb::Variant(found)});
            const std::int32_t i = list_index();
            if (i > -1 && ItemEnabled(i)) CurrentIndex = i;
        });
    }
    step([&] { Redraw(Enabled()); });
    step([&] {
        StoredText = txtCombo->Text();
        EditText = StoredText;
    });
    if (alive()) Change.raise();
}

void USComboBox::txtCombo_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    com::Ref<USComboBox> keep(this);
    if (auto_open_on_change_ && !list_visible()) {
        bool items = false;
        step([&] { items = list_count() > 0; });
        if (items) {
            std::int16_t b = 1, s = 0;
            float x = 0, y = 0;
            UserControl_MouseDown(b, s, x, y);
        }
    }
    if (alive()) KeyDown.raise(KeyCode, Shift);
}

void USComboBox::txtCombo_KeyPress(std::int16_t& KeyAscii) {
    com::Ref<USComboBox> keep(this);
    if (KeyAscii == '\r' && list_visible()) RestartCombo();
    if (alive()) KeyPress.raise(KeyAscii);
}

void USComboBox::txtCombo_LostFocus() {
    com::Ref<USComboBox> keep(this);
    SettingText = true;
    Focused = false;
    step([&] {
        if (!auto_complete_) return;
        const std::int32_t i = list_index();
        if (i < 0) return;
        // A partly typed text is completed to the item the search found.
        const std::string item = item_text(list_get(id::Item, {vb::Variant(i)}));
        if (item != txtCombo->Text()) txtCombo->Text(item);
    });
    SettingText = false;
    step([&] { focus_left(win::GetFocus()); });
}

void USComboBox::txtCombo_Click() {
    com::Ref<USComboBox> keep(this);
    if (!list_visible()) return;
    step([&] { tmrRelease->Enabled(false); });
    hide_list();
    step([&] { win::SetFocus(txtCombo->hWnd()); });
}

std::int32_t USComboBox::SelStart() const { return txtCombo ? txtCombo->SelStart() : 0; }
void USComboBox::SelStart(std::int32_t v) {
    if (txtCombo) txtCombo->SelStart(v);
    mark("SelStart");
}
std::int32_t USComboBox::SelLength() const { return txtCombo ? txtCombo->SelLength() : 0; }
void USComboBox::SelLength(std::int32_t v) {
    if (txtCombo) txtCombo->SelLength(v);
    mark("SelLength");
}
std::string USComboBox::SelText() const { return txtCombo ? txtCombo->SelText() : std::string(); }
void USComboBox::SelText(const std::string& v) {
    if (txtCombo) txtCombo->SelText(v);
    mark("SelText");
}

// ---- hover, leave and wheel -------------------------------------------------------------------

bool USComboBox::IsMouseOver(win::HWND hwnd) {
    win::POINT p{};
    win::RECT r{};
    win::GetCursorPos(&p);
    win::GetWindowRect(hwnd, &r);
    vb::UserControl::MousePointer(mouse_pointer_);
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

void USComboBox::zWndProc(bool, bool&, win::LRESULT&, win::HWND lng_hWnd, win::UINT uMsg, win::WPARAM wParam,
                          win::LPARAM, win::LONG_PTR&) {
    if (!UserMode || !Enabled()) return;
    const win::HWND edit = txtCombo ? txtCombo->hWnd() : win::HWND{};
    const win::HWND drop = picList ? picList->hWnd() : win::HWND{};
    if (lng_hWnd != hWnd() && lng_hWnd != edit && lng_hWnd != drop) return;
    com::Ref<USComboBox> keep(this);
    try {
        switch (uMsg) {
        case win::WM_MOUSEMOVE:
            TrackMouseLeave(lng_hWnd);
            if (list_count() != 0 && !Hot) {
                Hot = true;
                PaintCombo(2);
                IsMouseOver(lng_hWnd);
                MouseEnter.raise();
            }
            break;
        case win::WM_LBUTTONDOWN:
        case win::WM_RBUTTONDOWN:
        case win::WM_MBUTTONDOWN:
            Focused = true;
            Hot = false;
            break;
        case win::WM_MOUSEWHEEL:
            if (ListOverflows) {
                const auto w = static_cast<std::uint32_t>(wParam);
                // From the rows the list shows: its TopIndex keeps the last request, which the
                // list has left behind once it scrolled by other means (the current item put in
                // sight on opening, its bar, its keys), and a step from there jumped back.
                const std::int32_t top = picList ? picList->first_visible() : list_get(id::TopIndex).to_int32();
                if (w == wheel_away) list_let(id::TopIndex, {vb::Variant(top - 1)});
                else if (w == wheel_toward) list_let(id::TopIndex, {vb::Variant(top + 1)});
            }
            break;
        case win::WM_MOUSELEAVE: {
            const bool in_edit = edit && IsMouseOver(edit);
            const bool in_list = drop && IsMouseOver(drop);
            if (!ListOpen && !(in_list && in_edit)) {
                Hot = false;
                if (!Focused) PaintCombo(1);
            }
            MouseExit.raise();
            break;
        }
        default:
            break;
        }
        if (alive() && win::IsWindow(lng_hWnd)) IsMouseOver(lng_hWnd);
    } catch (...) {
    }
}

}  // namespace pelisk
