#pragma once
// vb::Form: a top-level window with the form events (Initialize, Load, Activate,
// Deactivate, QueryUnload, Unload, Resize, Paint, keys) as virtual handlers, its Controls,
// modal and modeless Show, Hide, Unload, scale modes, and the default instances that the
// application reaches by class.
//
// A form may be described by a form file (docs/forms.md): Load reads it, gives the form its
// own values and creates its controls, each through its ReadProperties, before Form_Load.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vb/control.h"
#include "platform/vb/surface.h"

namespace vb {

class Menu;

// The UnloadMode of QueryUnload.
enum class UnloadMode : int { FormControlMenu = 0, FormCode = 1, AppWindows = 2, TaskManager = 3, MDIForm = 4, FormOwner = 5 };

class Form : public com::Object, public ControlHost, public Surface {
public:
    Form();
    ~Form() override;

    // ---- the statements -------------------------------------------------------------------
    // Load: creates the window (hidden), reads the form file if there is one, then Form_Load.
    void Load();
    // Show: vbModeless (0) or vbModal (1); a modal Show returns when the form is unloaded
    // or hidden. Error 400 when a visible form is shown modally.
    void Show(int modal = 0, Form* owner = nullptr);
    void Hide();
    // Unload: QueryUnload and Unload may cancel (the result is then false). Forms this form
    // owns are unloaded first with UnloadMode FormOwner; one that refuses keeps this form.
    bool Unload(UnloadMode mode = UnloadMode::FormCode);
    bool loaded() const { return static_cast<bool>(hwnd_); }

    // ---- the handlers ---------------------------------------------------------------------
    virtual void Form_Initialize() {}
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    virtual void Form_QueryUnload(int& Cancel, int UnloadMode) { (void)Cancel, (void)UnloadMode; }
    virtual void Form_Unload(int& Cancel) { (void)Cancel; }
    virtual void Form_Resize() {}
    virtual void Form_Paint() {}
    virtual void Form_Click() {}
    // The mouse over the part of the form that no control covers (a control under the
    // pointer hears it instead); X and Y in the form's scale units. Button: 1 left, 2 right,
    // 4 middle (MouseMove: the buttons held, or-ed); Shift: 1 Shift, 2 Ctrl, 4 Alt.
    virtual void Form_MouseDown(std::int16_t Button, std::int16_t Shift, float X, float Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    virtual void Form_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    virtual void Form_MouseUp(std::int16_t Button, std::int16_t Shift, float X, float Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
    virtual void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) { (void)KeyCode, (void)Shift; }
    virtual void Form_KeyPress(std::int16_t& KeyAscii) { (void)KeyAscii; }
    virtual void Form_KeyUp(std::int16_t& KeyCode, std::int16_t Shift) { (void)KeyCode, (void)Shift; }

    // ---- members --------------------------------------------------------------------------
    const std::string& Name() const { return name_; }
    void Name(std::string v) { name_ = std::move(v); }
    // The form file Load reads; empty for a form made in code.
    const std::string& form_file() const { return form_file_; }
    void form_file(std::string path) { form_file_ = std::move(path); }
    // A form file held in memory (a library's own forms, compiled in), which Load reads when
    // no form file is named: the name it goes by in error messages, its text and its side
    // file's bytes. The memory must outlive the load.
    void form_text(std::string name, std::string_view text, std::span<const std::uint8_t> side = {}) {
        form_text_name_ = std::move(name);
        form_text_ = text;
        form_text_side_ = side;
    }

    win::HWND hWnd() const { return hwnd_; }
    std::string Caption() const { return caption_; }
    void Caption(std::string v);
    // 0 none, 1 fixed single, 2 sizable, 3 fixed dialog, 4 fixed tool window, 5 sizable tool window.
    std::int16_t BorderStyle() const { return border_style_; }
    void BorderStyle(std::int16_t v);
    bool ShowInTaskBar() const { return show_in_taskbar_; }
    void ShowInTaskBar(bool v);
    bool MDIChild() const { return false; }
    // 0 normal, 1 minimised, 2 maximised.
    std::int16_t WindowState() const;
    void WindowState(std::int16_t v);
    bool KeyPreview() const { return key_preview_; }
    void KeyPreview(bool v) { key_preview_ = v; }
    std::uint32_t BackColor() const { return back_color_; }
    void BackColor(std::uint32_t v);
    std::uint32_t ForeColor() const { return fore_color_; }
    void ForeColor(std::uint32_t v) { fore_color_ = v; }
    com::Ref<com::Font> Font() const { return font_; }
    void Font(com::Ref<com::Font> f);
    com::Ref<com::Picture> Picture() const { return picture_; }
    void Picture(com::Ref<com::Picture> p);
    com::Ref<com::Picture> Icon() const { return icon_; }
    void Icon(com::Ref<com::Picture> p) { icon_ = std::move(p); }
    bool Visible() const;
    void Visible(bool v);
    bool Enabled() const { return enabled_; }
    void Enabled(bool v);

    // Outer position and size in twips; the client area in the form's scale units.
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void Left(float v);
    void Top(float v);
    void Width(float v);
    void Height(float v);
    void Move(float left, float top = -1e30f, float width = -1e30f, float height = -1e30f);
    float ScaleWidth() const;
    float ScaleHeight() const;
    vb::ScaleMode ScaleMode() const { return scale_mode_; }
    void ScaleMode(vb::ScaleMode m) { scale_mode_ = m; }
    // The client size in pixels, set before the window exists (form files give ClientWidth
    // and ClientHeight in twips).
    void client_size(int width_px, int height_px);

    // Shows the menu's visible items as a popup menu with its top-left corner at (x, y) in
    // the form's scale units (the mouse pointer where left out); `flags` aligns it (4 centre,
    // 8 right) and lets the right button choose (2). The chosen item's Click runs before it
    // returns. Menu blocks of the form file build the menus (menu.h).
    void PopupMenu(Menu& menu, int flags = 0, std::optional<float> x = {}, std::optional<float> y = {});

    Control* ActiveControl() const;
    // Repaints the window now (the persistent image, or the background and Paint).
    void Refresh();

    // Default and Cancel controls (set through their Default and Cancel properties).
    Control* default_control() const { return default_control_; }
    Control* cancel_control() const { return cancel_control_; }
    // The control that Enter presses now: the focused control when it takes Default and
    // Cancel (a button with the focus acts as the default), else the Default control. Its
    // ambient DisplayAsDefault is True.
    Control* effective_default() const;

    // The form's tab order: its controls that have a TabIndex, by TabIndex.
    const std::vector<Control*>& tab_order() const { return tab_order_; }
    // The next control that can take the focus after `from` (nullptr: the first).
    Control* next_tab_stop(Control* from, bool forward) const;

    // User mode: True at run time. A designer sets it False before Load: the form then runs
    // none of its own code (no Form_* handler, no Timer tick, no event of its controls, no
    // mouse or keys for them), while its user controls live their design-time life
    // (Initialize, ReadProperties, Resize, Paint, Show, Ambient().UserMode False).
    bool user_mode() const { return user_mode_; }
    void user_mode(bool v) { user_mode_ = v; }

    // Late-bound access to the members other code reaches on "any form" (an Object
    // argument): Caption, position and size, hWnd, Visible, WindowState, BackColor,
    // ScaleMode, Move, Show, Hide.
    const com::DispatchTable* dispatch_table() const override;

    // Form values through a property bag (the form file's own block).
    virtual void read_properties(com::PropertyBag& bag);
    virtual void write_properties(com::PropertyBag& bag);

    // ---- ControlHost ----------------------------------------------------------------------
    win::HWND host_window() const override { return hwnd_; }
    Form* host_form() override { return this; }
    vb::ScaleMode host_scale_mode() const override { return scale_mode_; }
    std::uint32_t host_back_color() const override { return back_color_; }
    com::Ref<com::Font> host_font() const override { return font_; }
    bool host_user_mode() const override { return user_mode_; }
    bool host_visible() const override { return Visible(); }

    // ---- runtime internals ----------------------------------------------------------------
    void tab_insert(Control* c);
    void tab_remove(Control* c);
    // Every control is going (unload): the tab order, Default, Cancel and the active control
    // forget them at once.
    void tab_clear();
    void tab_move(Control* c, int index);
    // Form-load order: the stored TabIndex values are applied at once when the load ends.
    void tab_request(Control* c, int index);
    void set_default(Control* c, bool on);
    void set_cancel(Control* c, bool on);
    // Keys for a control window of this form: true when the form used the key.
    bool preview_key(Control* target, win::UINT msg, win::WPARAM& w);
    void focus_changed(Control* c);
    // A control of this form lost the focus (to another window, or to none).
    void focus_left();
    // Drops the default instance slot that holds this form (unload).
    std::function<void()> on_unloaded;

protected:
    // ---- Surface ----------------------------------------------------------------------------
    win::HWND surface_window() const override { return hwnd_; }
    vb::ScaleMode surface_scale() const override { return scale_mode_; }
    std::uint32_t surface_fore_color() const override { return fore_color_; }
    std::uint32_t surface_back_color() const override { return back_color_; }
    com::Ref<com::Font> surface_font() const override { return font_; }
    const com::Picture* surface_picture() const override { return picture_.get(); }
    void surface_paint_event() override;
    bool surface_user_mode() const override { return user_mode_; }

private:
    static win::LRESULT proc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
    win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l);
    void create_window();
    win::DWORD style_for_border() const;
    void notify_controls_shown(bool shown);
    void run_modal(win::HWND caller);
    void ambient_to_controls(const std::string& name);
    bool preview_in_user_controls(Control* target, win::UINT msg, win::WPARAM& w, std::int16_t shift);
    bool preview_key_event(Control* target, win::UINT as, win::WPARAM& w, std::int16_t shift);
    // The window went without Unload (destroyed from outside): drop what belonged to it.
    void forget_window();
    void update_display_as_default();
    // The mouse messages of the form's own area as its mouse events.
    void form_mouse(win::UINT msg, win::WPARAM w, win::LPARAM l);

    std::string name_ = "Form1";
    std::string form_file_;
    std::string form_text_name_;
    std::string_view form_text_;
    std::span<const std::uint8_t> form_text_side_;
    win::HWND hwnd_;
    std::string caption_ = "Form1";
    std::int16_t border_style_ = 2;
    bool show_in_taskbar_ = true;
    bool key_preview_ = false;
    bool enabled_ = true;
    bool user_mode_ = true;
    bool initialized_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    bool shown_once_ = false;
    bool controls_shown_ = false;
    std::int16_t pending_state_ = 0;
    std::uint32_t back_color_ = 0x8000000Fu;
    std::uint32_t fore_color_ = 0x80000012u;
    vb::ScaleMode scale_mode_ = vb::ScaleMode::Twips;
    com::Ref<com::Font> font_;
    com::Ref<com::Picture> picture_;
    com::Ref<com::Picture> icon_;
    win::RECT pending_rect_{0, 0, 320, 240};  // outer, screen pixels, before the window exists
    bool client_size_given_ = false;
    int client_w_ = 0, client_h_ = 0;
    std::vector<Control*> tab_order_;
    std::vector<std::pair<Control*, int>> tab_requests_;
    Control* default_control_ = nullptr;
    Control* cancel_control_ = nullptr;
    Control* active_control_ = nullptr;
    Control* shown_default_ = nullptr;
    Form* owner_ = nullptr;
    win::UINT swallow_char_ = 0;
    int modal_depth_ = 0;
};

// The loaded forms, in the order they were loaded (the Forms collection).
std::vector<Form*> Forms();
// The modal form on top, if any.
Form* modal_form();
// The session ends (SIGTERM, SIGHUP, SIGINT: win::watch_session_end): every loaded form, the latest
// loaded first (a screen before the window that opened it), is unloaded with UnloadMode AppWindows,
// so its QueryUnload and Unload hear mode 2. A form that cancels stays. Forms run it when they hear
// WM_ENDSESSION; once per session end.
void end_session();

// The default instance of a form class: made on first use, dropped when it unloads, so the
// next use gets a fresh form (its flags, Carregado among them, start again).
template <class T>
class DefaultInstance {
public:
    T& operator*() { return get(); }
    T* operator->() { return &get(); }
    T& get() {
        if (!slot_) {
            slot_ = com::make_ref<T>();
            slot_->on_unloaded = [this] { slot_ = nullptr; };
        }
        return *slot_;
    }
    // Whether an instance exists, without making one.
    bool exists() const { return static_cast<bool>(slot_); }

private:
    com::Ref<T> slot_;
};

}  // namespace vb
