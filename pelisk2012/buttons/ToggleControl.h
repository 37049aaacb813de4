#pragma once
// ToggleControl: what the check box and the option button share. A 13 x 13 glyph at the
// left (or right) edge, vertically centred, with the caption beside it; a dotted focus
// rectangle; a normal, hover, pressed and disabled look; the container showing through
// every pixel left in the back colour while BackStyle is Transparent.
//
// The control draws into the persistent image of its surface (never in answer to a repaint)
// when its state or a property changes; a paint that would draw the same state and caption
// as the last one is dropped unless forced. Toggling by mouse click, access key or Space
// raises Click once the new value is in place; setting Value by code raises nothing.

#include <cstdint>
#include <string>

#include "pelisk2012/foundation/font_members.h"
#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/pointer_watch.h"
#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace pelisk {

// The look a paint asks for.
enum class TogglePaintState : std::uint8_t { Normal = 0, Hover = 1, Pressed = 2 };

class ToggleControl : public vb::UserControl, public ISelfSubCallback, public FontMembers<ToggleControl, std::int16_t> {
public:
    ~ToggleControl() override;

    // ---- events (the same DISPIDs on both controls) ---------------------------------------
    com::Event<> Click, MouseEnter, MouseExit;
    com::Event<std::int16_t&, std::int16_t&, float&, float&> MouseDown, MouseMove, MouseUp;
    com::Event<std::int16_t&> KeyPress;
    com::Event<std::int16_t&, std::int16_t&> KeyDown, KeyUp;

    // ---- properties ------------------------------------------------------------------------
    ENUM_ALIGN_OPTION Alignment() const { return alignment_; }
    void Alignment(ENUM_ALIGN_OPTION v) { properties().set(*this, alignment_, v); }
    std::uint32_t BackColor() const { return vb::UserControl::BackColor(); }
    void BackColor(std::uint32_t v) { properties().set(*this, "BackColor", v); }
    std::int16_t BackStyle() const { return vb::UserControl::BackStyle(); }
    void BackStyle(std::int16_t v) { properties().set(*this, "BackStyle", v); }
    const std::string& Caption() const { return caption_; }
    void Caption(std::string v) { properties().set(*this, caption_, std::move(v)); }
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override { properties().set(*this, "Enabled", v); }
    com::Ref<com::Font> Font() const { return vb::UserControl::Font(); }
    void Font(com::Ref<com::Font> f) { properties().set(*this, "Font", std::move(f)); }
    // FontBold, FontItalic, FontSize (whole points, the font's size rounded), FontUnderline
    // and FontStrikeThru: FontMembers.
    using FontMembers::FontBold, FontMembers::FontItalic, FontMembers::FontSize, FontMembers::FontStrikeThru,
        FontMembers::FontUnderline;  // rather than the drawing surface's own
    std::uint32_t ForeColor() const { return vb::UserControl::ForeColor(); }
    void ForeColor(std::uint32_t v) { properties().set(*this, "ForeColor", v); }
    com::Ref<com::Picture> MouseIcon() const { return vb::UserControl::MouseIcon(); }
    void MouseIcon(com::Ref<com::Picture> p) { properties().set(*this, "MouseIcon", std::move(p)); }
    std::int16_t MousePointer() const { return vb::UserControl::MousePointer(); }
    void MousePointer(std::int16_t v) { properties().set(*this, "MousePointer", v); }
    // Allows painting again and paints the present look.
    void Refresh();
    bool ShowFocusRect() const { return show_focus_rect_; }
    void ShowFocusRect(bool v) { properties().set(*this, show_focus_rect_, v); }
    // Nothing is drawn until Refresh (or a property that refreshes) allows it again.
    void DisableRefresh() { refresh_ = false; }

    // ---- what tests and the gallery look at -----------------------------------------------
    win::RECT check_rect() const { return check_rect_; }
    win::RECT focus_rect() const { return focus_rect_; }
    win::RECT caption_rect() const { return caption_rect_; }
    bool user_mode() const { return user_mode_; }
    bool hovering() const { return hover_; }
    bool has_focus_look() const { return focus_; }
    int paint_count() const { return paint_count_; }
    TogglePaintState painted_state() const { return static_cast<TogglePaintState>(painted_state_); }

    // ---- life cycle -----------------------------------------------------------------------
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;
    void UserControl_AccessKeyPress(std::int16_t& KeyAscii) override;
    void UserControl_Click() override;
    void UserControl_DblClick() override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_KeyPress(std::int16_t& KeyAscii) override;
    void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;

    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

    // The stored and published properties both controls have, each declared once; a
    // control's own keys ("Value", "Theme") come after them from its own table.
    static const com::PropertyTable<ToggleControl>& properties();
    // The members both controls publish (Refresh under the control's DISPID).
    static void add_common_members(com::DispatchTable& t, com::DispId refresh_id);
    // DisableRefresh, which follows the control's own properties.
    static void add_disable_refresh(com::DispatchTable& t, com::DispId id);

protected:
    ToggleControl();
    // Sets the surface up (pixels, focus); the control's own Initialize calls it first.
    void initialize_surface();

    // What the two controls do differently.
    // The glyph of the look (hover already folded in by the caller when it applies).
    virtual void draw_glyph(TogglePaintState state, bool hover) = 0;
    // What a click, the access key or Space does to the value (the check box toggles, the
    // option button selects).
    virtual void act() = 0;
    // The value as persisted, and the keys after it ("Theme").
    virtual void read_value(com::PropertyBag& bag) = 0;
    virtual void write_value(com::PropertyBag& bag) = 0;
    // A press paints the pressed look forced (the option button) or not (the check box).
    virtual bool press_paint_forced() const { return false; }
    // The focus arriving also puts the surface on screen at once (the option button).
    virtual bool focus_shows_at_once() const { return false; }

    // A property table of the control's (or a derived control's) rows: a change is notified
    // under the row's stored key, then the row's `after` flags run Refresh, or paint the
    // normal look or the present one forced.
    static constexpr std::uint32_t paints_normal = com::after::own;
    static constexpr std::uint32_t paints_current = com::after::own << 1;
    template <class P>
    static com::PropertyTable<P> new_table() {
        com::PropertyTable<P> t;
        t.on(com::after::changed, [](P& p, const auto& r) { p.notify(r.key.c_str()); })
            .on(com::after::refresh, [](P& p, const auto&) { p.Refresh(); })
            .on(paints_normal, [](P& p, const auto&) { p.repaint_normal(); })
            .on(paints_current, [](P& p, const auto&) { p.repaint_current(); });
        return t;
    }

    // The paint: `force` draws even when look and caption are those of the last paint.
    void paint(TogglePaintState state, bool force);
    void repaint_normal() { paint(TogglePaintState::Normal, true); }
    void repaint_current() { paint(static_cast<TogglePaintState>(painted_state_), true); }
    // Puts the surface on screen now.
    void show_now();
    void notify(const char* name) { PropertyChanged(name); }
    // The control may be released by a handler of its own event.
    bool gone() const { return !alive(); }

    bool user_mode_ = false;
    bool refresh_ = false;

private:
    friend class FontMembers<ToggleControl, std::int16_t>;
    com::Font* member_font() const { return Font().get(); }
    void font_member_changed(const char* name) {
        notify(name);
        repaint_normal();
    }
    void layout();
    void draw_caption();
    void derive_access_key();
    void click_action();
    void press(std::int16_t& button, std::int16_t& shift, float& x, float& y);

    ENUM_ALIGN_OPTION alignment_ = ENUM_ALIGN_OPTION::Left_Justify;
    std::string caption_;
    bool show_focus_rect_ = false;
    int client_w_ = 0, client_h_ = 0;
    win::RECT check_rect_{0, 0, 0, 0}, focus_rect_{0, 0, 0, 0}, caption_rect_{0, 0, 0, 0};
    std::uint8_t painted_state_ = 0;
    std::string painted_caption_;
    bool focus_ = false;
    bool hover_ = false;
    bool leave_tracking_ = false;
    std::uint8_t last_button_ = 0;
    std::uint8_t last_key_ = 0;
    LeaveSubclass leave_;
    int paint_count_ = 0;
};

}  // namespace pelisk
