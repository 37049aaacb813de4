#pragma once
// vb::UserControl: the base of the library's controls. A subclass overrides the life-cycle
// handlers (UserControl_Initialize, _InitProperties, _ReadProperties, _WriteProperties,
// _Resize, _Show, _Hide, _Terminate and the input handlers), raises its own events to the
// host through com::Event members, and publishes a dispatch table for late-bound callers
// (add_extender_members gives it the extender's members too).
//
// The control surface: a child window with a persistent image (what is drawn on hDC stays
// until it is drawn over), BackColor, ForeColor, Font, Enabled, BackStyle with MaskColor
// and MaskPicture, MousePointer and MouseIcon, AccessKeys, ScaleMode, and its own
// constituent controls (Controls; the picture boxes, labels and timers it uses).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/vb/async_read.h"
#include "platform/vb/control.h"
#include "platform/vb/surface.h"

namespace vb {

// The container's ambient properties, as the control reads them.
struct AmbientProperties {
    bool UserMode = true;
    std::string DisplayName;
    com::Ref<com::Font> Font;
    std::uint32_t BackColor = 0x8000000Fu;
    std::uint32_t ForeColor = 0x80000012u;
    bool DisplayAsDefault = false;
    std::int16_t ScaleUnits = 1;
};

class UserControl : public Control, public ControlHost, public Surface {
public:
    ~UserControl() override;

    // ---- life cycle, as the container drives it ------------------------------------------
    virtual void UserControl_Initialize() {}
    virtual void UserControl_InitProperties() {}
    virtual void UserControl_ReadProperties(com::PropertyBag& PropBag) { (void)PropBag; }
    virtual void UserControl_WriteProperties(com::PropertyBag& PropBag) { (void)PropBag; }
    virtual void UserControl_Resize() {}
    virtual void UserControl_Show() {}
    virtual void UserControl_Hide() {}
    virtual void UserControl_Paint() {}
    virtual void UserControl_Terminate() {}
    virtual void UserControl_AmbientChanged(const std::string& PropertyName) { (void)PropertyName; }
    virtual void UserControl_AccessKeyPress(std::int16_t& KeyAscii) { (void)KeyAscii; }
    virtual void UserControl_Click() {}
    virtual void UserControl_DblClick() {}
    virtual void UserControl_GotFocus() {}
    virtual void UserControl_LostFocus() {}
    virtual void UserControl_EnterFocus() {}
    virtual void UserControl_ExitFocus() {}
    virtual void UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) { (void)KeyCode, (void)Shift; }
    virtual void UserControl_KeyPress(std::int16_t& KeyAscii) { (void)KeyAscii; }
    virtual void UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) { (void)KeyCode, (void)Shift; }
    virtual void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    virtual void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    virtual void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    // A windowless control is asked, for a point of its rectangle (X, Y in its own scale
    // units), whether the point is its: HitResult comes as the runtime found it (3 hit, 0
    // not) and the control may change it; 3 takes the mouse, anything else (0 outside, 1
    // transparent) lets it through to what lies below.
    virtual void UserControl_HitTest(float X, float Y, std::int16_t& HitResult) { (void)X, (void)Y, (void)HitResult; }
    // Files dropped on the control (OLEDropMode 1): State 0 as the drag enters, then the drop.
    virtual void UserControl_OLEDragOver(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                         std::int16_t& Shift, float& X, float& Y, std::int16_t& State) {
        (void)Data, (void)Effect, (void)Button, (void)Shift, (void)X, (void)Y, (void)State;
    }
    virtual void UserControl_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                         std::int16_t& Shift, float& X, float& Y) {
        (void)Data, (void)Effect, (void)Button, (void)Shift, (void)X, (void)Y;
    }

    // Reads started by AsyncRead (async_read.h): progress as they move on, then completion.
    virtual void UserControl_AsyncReadProgress(AsyncProperty& AsyncProp) { (void)AsyncProp; }
    virtual void UserControl_AsyncReadComplete(AsyncProperty& AsyncProp) { (void)AsyncProp; }

    // ---- asynchronous reads (async_read.h) ----------------------------------------------------
    // Starts reading Target (http, https or a file) as a byte array; error 5 when it cannot
    // start (no target, another type, a control without a window to time it).
    void AsyncRead(const std::string& Target, std::int32_t AsyncType, const std::string& PropertyName = {},
                   std::int32_t AsyncReadOptions = 0);
    // Drops the reads of that property name (every read for an empty name).
    void CancelAsyncRead(const std::string& Property = {});
    std::size_t async_reads_pending() const;

    // ---- after the end --------------------------------------------------------------------
    // Once its form unloaded it (UserControl_Terminate ran), the control has no window, no
    // surface and no constituent controls: a member that needs them calls require_live
    // first, which raises error 5 naming the control and the member. Every late-bound call
    // asks it too.
    bool terminated() const { return constituents_gone_; }
    void require_live(const char* member) const;
    void check_callable() const override { require_live(nullptr); }

    // ---- host services --------------------------------------------------------------------
    AmbientProperties Ambient() const;
    // The host's wrapper of the control: in this runtime the Control part of the object.
    Control& Extender() { return *this; }
    // Tells the host a property changed (the designer marks the form changed).
    void PropertyChanged(const std::string& PropertyName);
    const std::set<std::string>& changed_properties() const { return changed_; }
    com::Event<const std::string&> PropertyChangedNotice;
    // The extender's GotFocus and LostFocus, which the form raises when the focus enters or
    // leaves the control (any of its constituents).
    com::Event<> GotFocus, LostFocus;

    // ---- the control surface --------------------------------------------------------------
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { fore_color_ = v; }
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    bool Enabled() const override { return Control::Enabled(); }
    void Enabled(bool v) override { Control::Enabled(v); }
    // 0 transparent, 1 opaque.
    std::int16_t BackStyle() const { return back_style_; }
    void BackStyle(std::int16_t v);
    std::uint32_t MaskColor() const { return mask_color_; }
    void MaskColor(std::uint32_t v);
    com::Ref<com::Picture> MaskPicture() const { return mask_picture_; }
    void MaskPicture(com::Ref<com::Picture> p);
    std::int16_t MousePointer() const { return mouse_pointer_; }
    void MousePointer(std::int16_t v) { mouse_pointer_ = v; }
    com::Ref<com::Picture> MouseIcon() const { return mouse_icon_; }
    void MouseIcon(com::Ref<com::Picture> p) { mouse_icon_ = std::move(p); }
    const std::string& AccessKeys() const { return access_keys_; }
    void AccessKeys(std::string v);
    bool ControlContainer() const { return control_container_; }
    void ControlContainer(bool v) { control_container_ = v; }
    bool CanGetFocus() const { return can_get_focus_; }
    void CanGetFocus(bool v) { can_get_focus_ = v; }
    bool DefaultCancel() const { return default_cancel_; }
    void DefaultCancel(bool v) { default_cancel_ = v; }
    // Keys typed into the control's constituent controls reach its UserControl_KeyDown,
    // _KeyPress and _KeyUp first (after the form's KeyPreview); setting the key to 0 there
    // keeps it from the constituent.
    bool KeyPreview() const { return key_preview_; }
    void KeyPreview(bool v) { key_preview_ = v; }
    // Windowless: the control has no window; its container paints it (UserControl_Paint on
    // the container's DC, which hDC returns while it paints) and asks UserControl_HitTest
    // where the mouse is its. Set by the control's class before the control is placed; a
    // windowless control takes no focus and holds no controls.
    bool Windowless() const { return windowless_; }
    void Windowless(bool v);
    // How the runtime finds HitResult: 0 none (never a hit), 1 the mask region (where
    // MaskPicture differs from MaskColor; the whole rectangle without a mask picture), 2 what
    // the last UserControl_Paint painted.
    std::int16_t HitBehavior() const { return hit_behavior_; }
    void HitBehavior(std::int16_t v);
    // A control with no face while the program runs (a timer-like holder): set by its class;
    // at run time its window stays hidden whatever Visible says, in design mode it shows.
    bool InvisibleAtRuntime() const { return invisible_at_runtime_; }
    void InvisibleAtRuntime(bool v) { invisible_at_runtime_ = v; }
    bool hidden_at_run_time() const override { return invisible_at_runtime_ && host() && host()->host_user_mode(); }
    // The window that holds the control (its container's, or its form's).
    win::HWND ContainerHwnd() const { return container_window(); }
    vb::ScaleMode ScaleMode() const { return scale_mode_; }
    void ScaleMode(vb::ScaleMode m) { scale_mode_ = m; }
    float ScaleWidth() const;
    float ScaleHeight() const;
    // The control's own size in twips (the surface's Width and Height).
    float UserWidth() const;
    float UserHeight() const;
    void UserWidth(float twips);
    void UserHeight(float twips);
    // Puts what was drawn on the surface on screen now. A user control's surface keeps its
    // drawing (AutoRedraw is True unless the control turns it off), and UserControl_Paint
    // runs at every repaint either way.
    void Refresh();

    // ---- Control ---------------------------------------------------------------------------
    bool is_container() const override { return control_container_ && !windowless_; }
    bool windowless() const override { return windowless_; }
    bool prefers_windowless() const override { return windowless_ || took_window_; }
    bool take_window() override;
    void paint_windowless(win::HDC dc) override;
    bool windowless_hit(win::POINT p) override;
    std::int16_t mouse_pointer() const override { return mouse_pointer_; }
    const com::Picture* mouse_icon() const override { return mouse_icon_.get(); }
    bool can_get_focus() const override { return can_get_focus_; }
    bool default_cancel() const override { return default_cancel_; }
    vb::ScaleMode scale_mode() const override { return scale_mode_; }
    vb::ScaleMode own_scale_mode() const override { return scale_mode_; }
    std::uint32_t back_color() const override { return back_color_; }
    std::string access_keys() const override { return access_keys_; }
    void access_key_press(std::int16_t key_ascii) override;
    void read_properties(com::PropertyBag& bag) override;
    void write_properties(com::PropertyBag& bag) override;
    void init_properties() override;
    void initialize() override { UserControl_Initialize(); }
    void shown() override;
    void hidden() override;
    void terminate() override;
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) override;

    void on_click() override { UserControl_Click(); }
    void on_dbl_click() override { UserControl_DblClick(); }
    void on_mouse_down(std::int16_t& b, std::int16_t& s, float& x, float& y) override { UserControl_MouseDown(b, s, x, y); }
    void on_mouse_move(std::int16_t& b, std::int16_t& s, float& x, float& y) override { UserControl_MouseMove(b, s, x, y); }
    void on_mouse_up(std::int16_t& b, std::int16_t& s, float& x, float& y) override { UserControl_MouseUp(b, s, x, y); }
    void on_key_down(std::int16_t& k, std::int16_t& s) override { UserControl_KeyDown(k, s); }
    void on_key_press(std::int16_t& k) override { UserControl_KeyPress(k); }
    void on_key_up(std::int16_t& k, std::int16_t& s) override { UserControl_KeyUp(k, s); }
    void on_got_focus() override;
    void on_ole_drag_over(win::DataObject& d, std::int32_t& e, std::int16_t& b, std::int16_t& s, float& x, float& y,
                          std::int16_t& state) override {
        UserControl_OLEDragOver(d, e, b, s, x, y, state);
    }
    void on_ole_drag_drop(win::DataObject& d, std::int32_t& e, std::int16_t& b, std::int16_t& s, float& x,
                          float& y) override {
        UserControl_OLEDragDrop(d, e, b, s, x, y);
    }
    void on_lost_focus() override;
    void on_resize() override;
    // Tells the control an ambient property changed (the host calls it).
    void ambient_changed(const std::string& name) { UserControl_AmbientChanged(name); }

    // ---- ControlHost (its constituent controls) -------------------------------------------
    win::HWND host_window() const override { return hwnd_; }
    Form* host_form() override { return Parent(); }
    vb::ScaleMode host_scale_mode() const override { return scale_mode_; }
    std::uint32_t host_back_color() const override { return back_color_; }
    com::Ref<com::Font> host_font() const override { return font_; }
    bool host_user_mode() const override { return Ambient().UserMode; }
    bool host_visible() const override;

protected:
    UserControl();
    const char* window_class() const override;
    void create_window(win::HWND parent) override;
    win::HWND surface_window() const override { return hwnd_; }
    vb::ScaleMode surface_scale() const override { return scale_mode_; }
    std::uint32_t surface_fore_color() const override { return fore_color_; }
    std::uint32_t surface_back_color() const override { return back_color_; }
    com::Ref<com::Font> surface_font() const override { return font_; }
    void surface_paint_event() override;
    bool surface_paint_always() const override { return true; }
    bool surface_user_mode() const override { return host() && host()->host_user_mode(); }
    win::HDC surface_paint_dc() const override { return paint_dc_; }

private:
    void update_region();
    void forget_region();
    // Paints the control into two scratch images to learn which pixels it paints.
    void learn_painted_pixels();
    int own_width() const { return bounds().right - bounds().left; }
    int own_height() const { return bounds().bottom - bounds().top; }

    std::uint32_t back_color_ = 0x8000000Fu;
    std::uint32_t fore_color_ = 0x80000012u;
    com::Ref<com::Font> font_;
    std::int16_t back_style_ = 1;
    std::uint32_t mask_color_ = 0x00C0C0C0u;
    com::Ref<com::Picture> mask_picture_;
    std::int16_t mouse_pointer_ = 0;
    com::Ref<com::Picture> mouse_icon_;
    std::string access_keys_;
    bool control_container_ = false;
    bool can_get_focus_ = true;
    bool default_cancel_ = false;
    bool is_showing_ = false;
    bool terminated_ = false;
    vb::ScaleMode scale_mode_ = vb::ScaleMode::Twips;
    bool windowless_ = false;
    bool took_window_ = false;
    bool key_preview_ = false;
    bool invisible_at_runtime_ = false;
    std::int16_t hit_behavior_ = 1;
    win::HDC paint_dc_;
    // HitBehavior 2: what the last paint painted (learnt again after a repaint or resize).
    std::vector<bool> painted_;
    bool painted_known_ = false;
    std::set<std::string> changed_;
    // The rectangles the window's region was last made of while transparent, and a copy of
    // that region: a repaint that shows the same pixels keeps the region, unless something
    // else gave the window another one meanwhile.
    std::vector<win::RECT> region_rects_;
    win::HRGN region_copy_;
    std::unique_ptr<AsyncReads> async_reads_;
    std::vector<com::Ref<Control>> spent_constituents_;
    bool constituents_gone_ = false;
};

}  // namespace vb
