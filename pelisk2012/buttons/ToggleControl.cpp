/*
 * Carries the shared behaviour of two toggle controls: it stores their properties, draws them and
 * turns mouse and keyboard input into value changes and events. Property writes go through one
 * static table, whose rows name what follows a change, mostly a forced paint. Input handlers raise
 * their event, stop if the control is gone, and then let the derived class change the value
 * through act() and draw its glyph through draw_glyph(). Drawing goes through paint(), which does
 * nothing while refresh_ is false or there is no window. The surface is set up first, then
 * properties are initialised or read, and termination switches painting off.
 */
#include "pelisk2012/buttons/ToggleControl.h"

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/pointer_watch.h"
#include "platform/base/numeric.h"
#include "platform/base/vbstring.h"
#include "platform/com/property_table.h"
#include "platform/gdi/text_flags.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

// COLORREF keeps red in its low byte, so the bytes stand in the reverse order of the usual
// notation.
constexpr win::COLORREF disabled_text = 0x99A8AC;  // #ACA899
constexpr int glyph = 13;

}  // namespace

ToggleControl::ToggleControl() = default;
ToggleControl::~ToggleControl() = default;

void ToggleControl::initialize_surface() {
    ScaleMode(vb::ScaleMode::Pixels);
    CanGetFocus(true);
}

// ---- properties ---------------------------------------------------------------------------

void ToggleControl::Refresh() {
    require_live("Refresh");
    // Must come before the repaint, since paint() returns at once while the flag is false.
    refresh_ = true;
    repaint_current();
}

// ---- persistence ----------------------------------------------------------------------------

void ToggleControl::UserControl_InitProperties() {
    // Lifts the paint gate before the rows are applied, so that a paint they ask for is not
    // dropped.
    refresh_ = true;
    properties().init(*this, com::each_step);
}

const com::PropertyTable<ToggleControl>& ToggleControl::properties() {
    // Built on the first call and then shared by every instance, so the row functions take the
    // control as a parameter and must not capture one.
    static const com::PropertyTable<ToggleControl> table = [] {
        using P = ToggleControl;
        namespace after = com::after;
        // This flag runs Refresh(), which also lifts the gate set by DisableRefresh(). The two
        // below it only paint, and so draw nothing while the gate is shut.
        constexpr std::uint32_t refresh = after::refresh;
        constexpr std::uint32_t normal = paints_normal;
        constexpr std::uint32_t current = paints_current;
        constexpr std::uint16_t every = com::stored::always;
        com::PropertyTable<P> t = new_table<P>();
        // In the interface's order; every key is written, also with its usual value.
        t.member(&P::alignment_, "Alignment", 0x6803000F, ENUM_ALIGN_OPTION::Left_Justify, after::changed | refresh)
            .with(every);
        // A new control takes its container's colour.
        t.accessor<std::uint32_t>(
             "BackColor", 0x6803000E, [](const P& p) { return p.BackColor(); },
             [](P& p, std::uint32_t v) { p.vb::UserControl::BackColor(v); }, 0xF0F0F0u, after::changed | current)
            .starts_from([](const P& p) { return com::PropertyValue<std::uint32_t>::to(p.Ambient().BackColor); })
            .with(every);
        // The setter names the base class on purpose: the control's own BackStyle(v) goes through
        // properties().set and would lead back to this row. The other accessor rows do the same.
        t.accessor<std::int16_t>(
             "BackStyle", 0x6803000D, [](const P& p) { return p.BackStyle(); },
             [](P& p, std::int16_t v) { p.vb::UserControl::BackStyle(v); }, std::int16_t{0}, after::changed | current)
            .with(every);
        // A new control is captioned with its name; a running one takes its access key from it.
        t.member(&P::caption_, "Caption", 0x6803000C, std::string(), after::changed | normal)
            .starts_from([](const P& p) { return vb::Variant(p.Ambient().DisplayName); })
            .and_then([](P& p) {
                // user_mode_ is false until UserControl_ReadProperties sets it, so a caption set
                // before that leaves the access key alone.
                if (p.user_mode_) step([&] { p.derive_access_key(); });
            })
            .with(every);
        t.accessor<bool>(
             "Enabled", 0x6803000B, [](const P& p) { return p.Enabled(); },
             [](P& p, bool v) { p.vb::UserControl::Enabled(v); }, true, after::changed | normal)
            .with(every);
        // A new control takes its container's font (or the default font); a stored one
        // without a font keeps the surface's.
        t.accessor<com::Ref<com::Font>>(
             "Font", 0x6803000A, [](const P& p) { return p.Font(); },
             [](P& p, com::Ref<com::Font> f) { p.vb::UserControl::Font(std::move(f)); }, vb::Variant::nothing(),
             after::changed | normal)
            .starts_from([](const P& p) {
                // The container may supply no font, hence the test before it is used.
                const com::Ref<com::Font> a = p.Ambient().Font;
                return vb::Variant(a ? a : com::Font::default_font());
            })
            .read_by([](P& p, const com::PropertyBag& bag, std::string_view key, const vb::Variant&) {
                if (bag.contains(key)) p.vb::UserControl::Font(bag.read_font(key, p.Font()));
            })
            .with(every);
        t.accessor<std::uint32_t>(
             "ForeColor", 0x68030004, [](const P& p) { return p.ForeColor(); },
             [](P& p, std::uint32_t v) { p.vb::UserControl::ForeColor(v); }, 0u, after::changed | current)
            .with(every);
        // This row and MousePointer carry no paint flag, because the pointer's shape is not part
        // of the drawn image.
        t.accessor<com::Ref<com::Picture>>(
             "MouseIcon", 0x68030002, [](const P& p) { return p.MouseIcon(); },
             [](P& p, com::Ref<com::Picture> v) { p.vb::UserControl::MouseIcon(std::move(v)); },
             vb::Variant::nothing())
            .with(every);
        t.accessor<std::int16_t>(
             "MousePointer", 0x68030001, [](const P& p) { return p.MousePointer(); },
             [](P& p, std::int16_t v) { p.vb::UserControl::MousePointer(v); }, std::int16_t{0})
            .with(every);
        t.member(&P::show_focus_rect_, "ShowFocusRect", 0x68030000, true, after::changed | current).with(every);
        t.init_order({"ShowFocusRect", "Caption", "Font", "BackColor", "ForeColor"});
        // "Value" stands for the control's own keys.
        t.read_order({"Font", "Caption", "Enabled", "Alignment", "ShowFocusRect", "BackStyle", "BackColor",
                      "ForeColor", "MousePointer", "MouseIcon", "Value"});
        t.write_order({"Alignment", "Caption", "Enabled", "Font", "ShowFocusRect", "BackStyle", "BackColor",
                       "ForeColor", "MousePointer", "MouseIcon", "Value"});
        return t;
    }();
    return table;
}

void ToggleControl::UserControl_ReadProperties(com::PropertyBag& bag) {
    // Comes before the rows are read, because the Caption row tests it.
    user_mode_ = Ambient().UserMode;
    properties().read(*this, bag, [&](const std::string&) { read_value(bag); }, com::each_step);
    if (user_mode_) {
        // Needed at run time alone: it brings WM_MOUSELEAVE to zWndProc, and UserControl_MouseMove
        // ignores design mode. UserControl_Terminate stops it.
        leave_.start(hWnd(), this);
        step([&] { derive_access_key(); });
    }
    // Opens the paint gate and draws once with everything read.
    Refresh();
}

void ToggleControl::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, [&](const std::string&) { write_value(bag); }, com::each_step);
}

void ToggleControl::UserControl_Resize() {
    // Without a window the size stays 0 by 0, which paint() refuses to draw. A client rectangle
    // starts at 0, 0, so right and bottom are the width and height.
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    client_w_ = rc.right;
    client_h_ = rc.bottom;
    // Forced, because a new size changes neither the state nor the caption that paint() compares.
    repaint_current();
}

void ToggleControl::UserControl_Terminate() {
    refresh_ = false;
    leave_.stop();
}

// ---- drawing --------------------------------------------------------------------------------

void ToggleControl::layout() {
    const int W = client_w_, H = client_h_;
    // Whole-number division: a height of 20 gives (20 - 13) / 2 = 3, so the glyph covers rows 3 to
    // 15. With a width of 100, the focus rectangle runs from 16 to 98 when left-justified and from
    // 1 to 85 when right-justified.
    const int top = (H - glyph) / 2;
    switch (alignment_) {
    case ENUM_ALIGN_OPTION::Left_Justify:
        check_rect_ = {0, top, glyph, top + glyph};
        focus_rect_ = {16, 1, W - 2, H - 1};
        break;
    case ENUM_ALIGN_OPTION::Right_Justify:
        check_rect_ = {W - 14, top, W, top + glyph};
        focus_rect_ = {1, 1, W - 15, H - 1};
        break;
    default: break;  // an unknown alignment keeps the last rectangles
    }
}

void ToggleControl::paint(TogglePaintState state, bool force) {
    if (!refresh_ || !hWnd()) return;
    // Runs before the tests below, so the rectangles follow the size and alignment even when the
    // drawing is dropped.
    layout();
    auto s = static_cast<std::uint8_t>(state);
    // Hover and focus are not compared here, so a change in either must ask for a forced paint.
    if (!force && s == painted_state_ && caption_ == painted_caption_) return;
    // Leaves before the look is recorded; otherwise the first paint at a real height could be
    // taken for a repeat.
    if (client_h_ == 0) return;
    // repaint_current() reads this back to know which look to draw again.
    painted_state_ = s;
    painted_caption_ = caption_;
    step([&] { Cls(); });
    step([&] { draw_glyph(state, hover_); });
    step([&] {
        if (show_focus_rect_ && focus_) {
            win::HDC dc = hDC();
            win::SetTextColor(dc, 0);
            // DrawFocusRect inverts pixels, so a second call on the same rectangle would erase it.
            // The Cls() above gives each paint a fresh surface.
            win::DrawFocusRect(dc, &focus_rect_);
        }
    });
    step([&] { draw_caption(); });
    ++paint_count_;
}

void ToggleControl::draw_caption() {
    win::HDC dc = hDC();
    const int W = client_w_, H = client_h_;
    win::HGDIOBJ old{};
    if (Font()) old = win::SelectObject(dc, Font()->handle());
    // Measured from 21 but drawn from 17, so the drawing has four pixels more. At a width of 100
    // the text is wrapped within 79 and drawn within 83, and cannot need more lines than were
    // measured.
    win::RECT measure{21, 0, W, H};
    DrawTextAuto(dc, caption_, -1, measure, win::DT_WORDBREAK | win::DT_CALCRECT);
    const int h = measure.bottom - measure.top;
    // A caption measured 0 or 1 pixel high keeps the last rectangle. The rectangle is as high
    // as the text measured: its top is the centred one rounded half to even, and its bottom
    // follows from it. Both edges rounded on their own made it a row short whenever the box and
    // the text differed by an odd number of rows with an odd half, and the drawing, clipped to
    // it, lost the last row of every descender (g, j, p, q, y).
    if (h > 1) {
        // For a height of 20 and text 13 high, 3.5 rounds to 4 and the rectangle spans 4 to 17.
        // For a height of 18, 2.5 rounds to 2 and it spans 2 to 15.
        const int top = static_cast<int>(vb::round_half_even((H - h) / 2.0));
        caption_rect_ = {17, top, W, top + h};
    }
    MaskColor(BackColor());
    win::SetTextColor(dc, Enabled() ? static_cast<win::COLORREF>(TranslateColor(ForeColor())) : disabled_text);
    win::SetBkMode(dc, win::TRANSPARENT);
    // A copy, so that the drawing call cannot alter the stored rectangle.
    win::RECT r = caption_rect_;
    DrawTextAuto(dc, caption_, -1, r, win::DT_WORDBREAK);
    // The surface's former font goes back into the device context; without a font nothing was
    // selected, and old is still null.
    if (old) win::SelectObject(dc, old);
    // What is left in the back colour lets the container through while transparent.
    MaskPicture(Image());
}

// The base class is named because the control's own Refresh() redraws the image, while this one is
// meant to show what is already drawn.
void ToggleControl::show_now() { step([&] { vb::UserControl::Refresh(); }); }

// ---- the access key -------------------------------------------------------------------------

void ToggleControl::derive_access_key() {
    // Cleared first, so each early return below leaves the control without an access key.
    AccessKeys("");
    const auto len = static_cast<long long>(vb::Len(caption_));
    if (len < 2) return;
    auto p = static_cast<long long>(vb::InStr(caption_, "&"));
    // An ampersand in last place has no letter after it. "&Open" gives p = 1 and the key "o";
    // "Open&" gives p = 5, equal to the length, and no key.
    if (p < 1 || p >= len) return;
    std::string next = vb::Mid(caption_, p + 1, 1);
    if (next != "&") {
        AccessKeys(vb::LCase(next));
        return;
    }
    // "&&" is an ampersand: the next "&" after it may mark the key.
    auto q = static_cast<long long>(vb::InStr(p + 2, caption_, "&"));
    // In "A && &B" the first ampersand is at 3, the search resumes at 5 and finds the one at 6, so
    // the key is "b". When "&&" ends the caption, the search starts past the end and finds
    // nothing.
    if (q < 1 || q >= len) return;
    next = vb::Mid(caption_, q + 1, 1);
    if (next != "&") AccessKeys(vb::LCase(next));
}

// ---- input ----------------------------------------------------------------------------------

void ToggleControl::click_action() {
    // An event handler may release the control. This reference keeps the object in memory until
    // the method returns, so gone() can still be asked after the event.
    com::Ref<vb::Control> keep(this);
    // Holds the button as the MouseDown handler left it, so a handler that changes 1 to another
    // value also cancels the toggle.
    if (last_button_ != 1) return;
    act();
    Click.raise();
    if (gone()) return;
    // Forced, as hover and the value can change the glyph while the state stays Normal.
    repaint_normal();
    show_now();
}

void ToggleControl::press(std::int16_t& button, std::int16_t& shift, float& x, float& y) {
    com::Ref<vb::Control> keep(this);
    MouseDown.raise(button, shift, x, y);
    if (gone()) return;
    // The handler may have changed the button.
    last_button_ = static_cast<std::uint8_t>(button);
    if (button == 1) step([&] { paint(TogglePaintState::Pressed, press_paint_forced()); });
}

void ToggleControl::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    press(Button, Shift, X, Y);
}

void ToggleControl::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    com::Ref<vb::Control> keep(this);
    MouseUp.raise(Button, Shift, X, Y);
    if (gone()) return;
    if (Button == 1) step([&] { paint(TogglePaintState::Normal, false); });
}

void ToggleControl::UserControl_Click() { step([&] { click_action(); }); }

void ToggleControl::UserControl_DblClick() {
    // The second press of a double click shows the press without toggling again.
    step([&] {
        if (last_button_ != 1) return;
        // A double click brings no button or position, so MouseDown handlers receive the left
        // button at 0, 0.
        std::int16_t button = 1, shift = 0;
        float x = 0, y = 0;
        press(button, shift, x, y);
        // Capture brings the button's release here even if the pointer has left the control. The
        // gone() test comes first because press() raises an event.
        if (!gone() && win::GetCapture() != hWnd()) win::SetCapture(hWnd());
    });
}

void ToggleControl::UserControl_AccessKeyPress(std::int16_t& KeyAscii) {
    (void)KeyAscii;
    // No mouse button is involved, so the left one is recorded to pass the test in click_action().
    last_button_ = 1;
    step([&] { click_action(); });
}

void ToggleControl::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    com::Ref<vb::Control> keep(this);
    KeyDown.raise(KeyCode, Shift);
    if (gone()) return;
    // UserControl_KeyUp checks this, so releasing Space toggles only if Space was also the last
    // key pressed down here.
    last_key_ = static_cast<std::uint8_t>(KeyCode);
    step([&] {
        switch (KeyCode) {
        // Not forced, so the repeated key-downs of a held Space do not draw again.
        case win::VK_SPACE: paint(TogglePaintState::Pressed, false); break;
        case win::VK_LEFT:
        // Arrow keys move the focus as Tab does; the plus sign stands for Shift and goes
        // backwards.
        case win::VK_UP: vb::SendKeys("+{TAB}"); break;
        case win::VK_RIGHT:
        case win::VK_DOWN: vb::SendKeys("{TAB}"); break;
        default: break;
        }
    });
}

void ToggleControl::UserControl_KeyPress(std::int16_t& KeyAscii) { KeyPress.raise(KeyAscii); }

void ToggleControl::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) {
    com::Ref<vb::Control> keep(this);
    KeyUp.raise(KeyCode, Shift);
    if (gone()) return;
    if (KeyCode != win::VK_SPACE || last_key_ != win::VK_SPACE) return;
    step([&] {
        act();
        paint(TogglePaintState::Normal, false);
        show_now();
    });
    // Raised last, after the new value is drawn and shown, so nothing here touches the control
    // after the handler.
    Click.raise();
}

void ToggleControl::UserControl_GotFocus() {
    // Set before painting, because paint() reads it to decide on the focus rectangle.
    focus_ = true;
    step([&] { repaint_current(); });
    if (focus_shows_at_once()) show_now();
}

void ToggleControl::UserControl_LostFocus() {
    focus_ = false;
    step([&] { repaint_current(); });
}

void ToggleControl::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    if (!user_mode_) return;
    com::Ref<vb::Control> keep(this);
    const bool over = pointer_over(hWnd());
    // Two flags give three situations: both false is outside, both true is over the control, and
    // tracking without hover is dragged off while WM_MOUSELEAVE is still awaited.
    if (!hover_ && !leave_tracking_) {
        // Outside: the first move over the control.
        if (!over) return;
        // Both flags are set before the event, so a further move during the MouseEnter handler
        // does not count as a second entry.
        hover_ = leave_tracking_ = true;
        step([&] { TrackMouseLeave(hWnd()); });
        step([&] { repaint_normal(); });
        MouseEnter.raise();
    } else if (hover_) {
        if (over) {
            MouseMove.raise(Button, Shift, X, Y);
        } else {
            // Captured and dragged off: no repaint until the pointer comes back or leaves.
            hover_ = false;
            MouseExit.raise();
        }
    } else if (over) {
        // Tracking is still on from the first entry, so a return raises MouseMove and not
        // MouseEnter.
        hover_ = true;
        MouseMove.raise(Button, Shift, X, Y);
    }
}

void ToggleControl::zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                             win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) {
    (void)bBefore, (void)bHandled, (void)lReturn, (void)lng_hWnd, (void)wParam, (void)lParam, (void)lParamUser;
    // Other messages pass with bHandled and lReturn untouched.
    if (uMsg != win::WM_MOUSELEAVE || gone()) return;
    com::Ref<vb::Control> keep(this);
    // Windows sends one leave message per tracking request, so clearing this lets the next move
    // over the control ask again.
    leave_tracking_ = false;
    hover_ = false;
    step([&] { repaint_normal(); });
    MouseExit.raise();
}

}  // namespace pelisk
