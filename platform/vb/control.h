#pragma once
// The form runtime's controls: what every control on a form has (the extender part: name,
// index in a control array, container, position in the container's scale units, Visible,
// TabIndex and TabStop, Tag, Default and Cancel), the collection a form or a user control
// keeps them in, and the registry that makes a control from its class name (form files and
// Controls.Add create controls through it).
//
// A control's window belongs to the runtime's window classes; their procedure turns window
// messages into the control's events and lets the form see the keys first (tab order,
// Default and Cancel, access keys, KeyPreview).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "platform/base/variant.h"
#include "platform/com/dispatch.h"
#include "platform/com/font.h"
#include "platform/com/object.h"
#include "platform/com/picture.h"
#include "platform/com/property_bag.h"
#include "platform/user/clipboard_data_object.h"
#include "platform/user/user.h"

namespace vb {

class Control;
class Controls;
class Form;
class Surface;
class UserControl;

// ScaleMode values. Forms, picture boxes and user controls measure in twips, points or
// pixels; ScaleX and ScaleY convert between all of them.
enum class ScaleMode : std::int16_t {
    User = 0,
    Twips = 1,
    Points = 2,
    Pixels = 3,
    Characters = 4,
    Inches = 5,
    Millimeters = 6,
    Centimeters = 7,
    Himetric = 8
};
inline constexpr int twips_per_pixel = 15;

// One scale unit of the mode in pixels, and back (Single precision, as the runtime keeps).
float pixels_to_units(int pixels, ScaleMode mode);
int units_to_pixels(double units, ScaleMode mode);

// The Shift argument of key and mouse events from the keyboard's present state.
std::int16_t shift_state();

// An OLE colour (RGB, or a system colour with the high bit set) as the RGB value to draw with;
// black for a value that is neither.
win::COLORREF ole_to_rgb(std::uint32_t ole_color);
// Error 380, "Invalid property value", naming the property.
[[noreturn]] void invalid_property(const char* name);
// A 32-bpp top-down DIB section of the size (its pixels in `bits`); error 7 when it cannot be
// made.
win::HBITMAP make_dib(int width, int height, void** bits);

// Sets the cursor for a MousePointer value (1 to 15 the standard shapes, 99 the icon);
// false for 0 (the window's own cursor) and for values it has no shape for.
bool apply_mouse_pointer(std::int16_t pointer, const com::Picture* icon);
// WM_SETCURSOR while Screen.MousePointer is set: shows the screen's pointer; true when so.
bool screen_pointer_shown(win::UINT msg);

// What owns a set of controls: a form, or a user control for its constituent controls.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    virtual win::HWND host_window() const = 0;
    virtual Form* host_form() = 0;
    virtual ScaleMode host_scale_mode() const = 0;
    virtual std::uint32_t host_back_color() const = 0;
    virtual com::Ref<com::Font> host_font() const = 0;
    virtual bool host_user_mode() const = 0;
    virtual bool host_visible() const = 0;
    Controls& controls() { return *controls_; }
    const Controls& controls() const { return *controls_; }

protected:
    ControlHost();
    // Terminates and destroys every control, children before their containers.
    void destroy_controls();

private:
    std::unique_ptr<Controls> controls_;
};

class Control : public com::Object {
public:
    ~Control() override;

    // The class name it was registered under ("PictureBox", "USButton").
    virtual std::string class_name() const = 0;

    const std::string& Name() const { return name_; }
    // The index in a control array; -1 for a control that is not in one.
    int Index() const { return index_; }
    // "Name" or "Name(3)".
    std::string display_name() const;

    ControlHost* host() const { return host_; }
    Form* Parent() const;
    // The container control; nullptr when the host (form or user control) contains it.
    Control* Container() const { return container_; }
    void Container(Control* c);

    win::HWND hWnd() const { return hwnd_; }
    bool alive() const { return alive_; }

    // Position and size in the container's scale units.
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    void Left(float v);
    void Top(float v);
    void Width(float v);
    void Height(float v);
    void Move(float left, float top = -1e30f, float width = -1e30f, float height = -1e30f);
    win::RECT bounds() const { return bounds_; }  // pixels in the container
    void set_bounds(const win::RECT& r);

    bool Visible() const { return visible_; }
    void Visible(bool v);
    virtual bool Enabled() const { return enabled_; }
    virtual void Enabled(bool v);

    // Tab order. Setting TabIndex moves the control to that place and renumbers the others
    // (values past the end go to the end; a negative value is error 380).
    int TabIndex() const;
    void TabIndex(int v);
    bool TabStop() const { return tab_stop_; }
    void TabStop(bool v) { tab_stop_ = v; }
    virtual bool has_tab_index() const { return true; }
    virtual bool can_get_focus() const { return false; }
    void SetFocus();

    // 0 none, 1 top, 2 bottom, 3 left, 4 right: the control follows its container's edge.
    std::int16_t Align() const { return align_; }
    void Align(std::int16_t v);
    void apply_align();

    std::string Tag;
    std::string ToolTipText;

    // Validate(Cancel): the focus is about to leave for a control whose CausesValidation is
    // True (validate.h); Cancel keeps it here.
    com::Event<bool&> Validate;
    bool CausesValidation() const { return causes_validation_; }
    void CausesValidation(bool v) { causes_validation_ = v; }

    // Default and Cancel buttons (for controls that take them).
    virtual bool default_cancel() const { return false; }
    bool Default() const { return default_; }
    void Default(bool v);
    bool Cancel() const { return cancel_; }
    void Cancel(bool v);

    // ZOrder 0 brings to the front, 1 sends to the back (a windowless control among the
    // windowless controls of its container, which all lie under its windows).
    void ZOrder(int position = 0);

    // ---- windowless controls ---------------------------------------------------------------
    // A windowless control has no window: the surface of its container paints it and hands
    // it the mouse.
    virtual bool windowless() const { return false; }
    // Paints the control; the DC's origin is the control's top-left corner and its clip the
    // part to paint.
    virtual void paint_windowless(win::HDC dc) { (void)dc; }
    // Whether the mouse at a point of the control (pixels) is the control's; false lets the
    // point through to what lies below.
    virtual bool windowless_hit(win::POINT p) { (void)p; return true; }
    // The surface a windowless control lies on: its container's, or its host's.
    Surface* container_surface() const;
    // A control that its class keeps off the screen while the program runs (a user control's
    // InvisibleAtRuntime): its window stays hidden, and a windowless one is not painted.
    virtual bool hidden_at_run_time() const { return false; }
    // A control that would be windowless and that its host wants with a window (the form
    // file's "Windowless = False"); only user controls may be asked. Before the control is
    // placed.
    virtual bool take_window() { return false; }
    // Whether the control would be windowless where the host allows it (user controls).
    virtual bool prefers_windowless() const { return windowless(); }
    // The mouse pointer over the control (MousePointer 99: MouseIcon).
    virtual std::int16_t mouse_pointer() const { return 0; }
    virtual const com::Picture* mouse_icon() const { return nullptr; }
    // A mouse message for a windowless control, in its own pixels (the container routes it).
    void windowless_mouse(win::UINT msg, win::WPARAM w, win::LPARAM l) { mouse_event(msg, w, l); }

    // ---- files dropped from the desktop -----------------------------------------------------
    // 0 none, 1 manual: files dropped on the control raise OLEDragOver (State 0, the drag
    // entering) and then OLEDragDrop, with a data object of the files; Effect comes as 1
    // (copy), Button as 0. Error 380 for other values.
    std::int16_t OLEDropMode() const { return ole_drop_mode_; }
    void OLEDropMode(std::int16_t v);
    virtual void on_ole_drag_over(win::DataObject& data, std::int32_t& effect, std::int16_t& button,
                                  std::int16_t& shift, float& x, float& y, std::int16_t& state) {
        (void)data, (void)effect, (void)button, (void)shift, (void)x, (void)y, (void)state;
    }
    virtual void on_ole_drag_drop(win::DataObject& data, std::int32_t& effect, std::int16_t& button,
                                  std::int16_t& shift, float& x, float& y) {
        (void)data, (void)effect, (void)button, (void)shift, (void)x, (void)y;
    }
    // Hands a drop at a point of the control (its own pixels) to its events.
    void ole_drop(win::DataObject& data, win::POINT p);

    // Controls inside this one (PictureBox; a user control with ControlContainer).
    virtual bool is_container() const { return false; }
    // A form's menu (menu.h): menus hold menus only, and lie in a menu or in the host itself.
    virtual bool is_menu() const { return false; }
    virtual ScaleMode scale_mode() const { return ScaleMode::Twips; }
    virtual std::uint32_t back_color() const;

    // ---- the runtime's side ---------------------------------------------------------------
    // Persisted values. The extender's keys are handled by the runtime; these are the
    // control's own.
    virtual void read_properties(com::PropertyBag& bag);
    virtual void write_properties(com::PropertyBag& bag);
    virtual void init_properties() {}
    // The control's Initialize, right after its window exists.
    virtual void initialize() {}
    // The key the control's window receives as an access key (lower-case characters), and
    // Enter (13) or Escape (27) when it is the default or cancel control.
    virtual std::string access_keys() const { return {}; }
    virtual void access_key_press(std::int16_t key_ascii) { (void)key_ascii; }
    // Called when the form becomes visible or hidden with the control visible.
    virtual void shown() {}
    virtual void hidden() {}
    // The last step before the window goes: the control's Terminate.
    virtual void terminate() {}

    // The window procedure of the runtime's classes hands messages here.
    virtual win::LRESULT window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l);
    win::LRESULT default_proc(win::UINT msg, win::WPARAM w, win::LPARAM l);

    // Set up by the runtime (Controls::add): name, host, container, window.
    void attach(ControlHost* host, std::string name, int index, Control* container);
    void detach();
    // An array element made by Load (Unload may take it away again).
    bool loaded_at_run_time() const { return loaded_at_run_time_; }

    // The events every windowed control raises; intrinsics expose them, user controls turn
    // them into their virtual handlers.
    virtual void on_click() {}
    virtual void on_dbl_click() {}
    virtual void on_mouse_down(std::int16_t& button, std::int16_t& shift, float& x, float& y) { (void)button, (void)shift, (void)x, (void)y; }
    virtual void on_mouse_move(std::int16_t& button, std::int16_t& shift, float& x, float& y) { (void)button, (void)shift, (void)x, (void)y; }
    virtual void on_mouse_up(std::int16_t& button, std::int16_t& shift, float& x, float& y) { (void)button, (void)shift, (void)x, (void)y; }
    virtual void on_key_down(std::int16_t& key_code, std::int16_t& shift) { (void)key_code, (void)shift; }
    virtual void on_key_press(std::int16_t& key_ascii) { (void)key_ascii; }
    virtual void on_key_up(std::int16_t& key_code, std::int16_t& shift) { (void)key_code, (void)shift; }
    virtual void on_got_focus() {}
    virtual void on_lost_focus() {}
    virtual void on_resize() {}
    virtual void on_paint(win::HDC dc) { (void)dc; }
    // The window's own scale for mouse coordinates.
    virtual ScaleMode own_scale_mode() const { return ScaleMode::Twips; }

protected:
    Control() = default;
    // Creates the window; windowless controls (Timer) override with nothing.
    virtual void create_window(win::HWND parent);
    virtual const char* window_class() const = 0;
    virtual win::DWORD window_style() const { return win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN; }
    ScaleMode container_scale() const;
    win::HWND container_window() const;
    void sync_window();
    bool resize_events_ = true;

    win::HWND hwnd_;
    friend class Controls;
    friend class Form;
    friend class ControlArray;

private:
    void mouse_event(win::UINT msg, win::WPARAM w, win::LPARAM l);

    ControlHost* host_ = nullptr;
    Control* container_ = nullptr;
    std::string name_;
    int index_ = -1;
    win::RECT bounds_{0, 0, 0, 0};
    bool visible_ = true;
    bool enabled_ = true;
    bool tab_stop_ = true;
    bool default_ = false;
    bool cancel_ = false;
    bool alive_ = false;
    bool mouse_down_inside_ = false;
    bool after_double_click_ = false;
    bool loaded_at_run_time_ = false;
    bool causes_validation_ = true;
    std::int16_t align_ = 0;
    std::int16_t ole_drop_mode_ = 0;
};

class ControlArray;

// The controls of a form (every control, also those inside containers) or the constituent
// controls of a user control, in the order they were added.
class Controls {
public:
    explicit Controls(ControlHost& host) : host_(host) {}
    ~Controls();

    int Count() const { return static_cast<int>(items_.size()); }
    // By position (0-based); error 9 outside.
    Control& Item(int index) const;
    // By name (and index for control arrays); error 730 ("Control not found") when none.
    Control& Item(std::string_view name, int index = -1) const;
    Control* find(std::string_view name, int index = -1) const;
    const std::vector<com::Ref<Control>>& items() const { return items_; }

    // Controls.Add: makes a control of a registered class (a ProgID such as
    // "VB.PictureBox" or "Pelisk2012.USButton" names its class after the dot), as a new
    // instance (InitProperties) and hidden, in `container` or the host itself.
    Control& Add(std::string_view prog_id, std::string name, Control* container = nullptr);
    // The form loader's form: values from a property bag (ReadProperties).
    Control& load(std::string_view class_name, std::string name, int index, Control* container,
                  com::PropertyBag& bag);
    // Removes and destroys a control (its Terminate runs; contained controls go first).
    void Remove(std::string_view name, int index = -1);
    void remove(Control& c);
    void clear();

    // The control array of a name (its elements may be none yet).
    ControlArray Array(std::string_view name);
    bool is_array(std::string_view name) const;

private:
    friend class ControlArray;
    // The controls of one name: -1 for a single control, the indexes of an array's elements;
    // and what every element of the array gets when it is loaded (event handlers with Index).
    struct Named {
        std::map<int, Control*> elements;
        std::vector<std::function<void(Control&)>> binders;
    };
    Control& make(std::string_view class_name, std::string name, int index, Control* container,
                  bool with_window = false);
    void forget(Control& c);
    void bind_element(Control& c);

    ControlHost& host_;
    std::vector<com::Ref<Control>> items_;
    std::unordered_map<std::string, Named> names_;  // by lower-case name
    // Controls cleared while the session ends. The code that opened a box then goes on after
    // it with the controls it found before (the box ends unanswered and its form was unloaded
    // meanwhile): their objects stay, detached, until the host goes.
    std::vector<com::Ref<Control>> retired_;
};

// A control array: the elements of one name, each with its Index (0 to 32767). Element 0 (or
// the lowest) placed at design time is the model: Load makes element n as a copy of it
// (picture, size, place, font, colours, pointer, caption and every other stored value),
// hidden; Unload takes a loaded element away again.
class ControlArray {
public:
    ControlArray(Controls& controls, std::string name) : controls_(&controls), name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    int Count() const;
    // Error 340 for an array without elements.
    int LBound() const;
    int UBound() const;
    // Error 340 ("Control array element 'n' doesn't exist") for an index that is not loaded.
    Control& Item(int index) const;
    Control& operator()(int index) const { return Item(index); }
    Control* find(int index) const;
    // The elements by index.
    std::vector<Control*> elements() const;
    // Error 360 when element n is loaded already, 340 without a model element or for an
    // index outside 0 to 32767.
    Control& Load(int index);
    // Error 340 for an element that is not loaded, 362 for one placed at design time.
    void Unload(int index);

    // Connects a handler to one event of every element, those loaded later included; the
    // handler gets the element's Index first, then the event's arguments.
    template <class T, class... A, class F>
    void on(com::Event<A...> T::*event, F handler) {
        add_binder([event, handler](Control& c) {
            auto* element = dynamic_cast<T*>(&c);
            if (!element) return;
            int index = c.Index();
            (element->*event).connect([index, handler](A... args) mutable { handler(index, args...); });
        });
    }

private:
    void add_binder(std::function<void(Control&)> binder);
    Controls* controls_;
    std::string name_;
};

// ---- the registry of control classes --------------------------------------------------------
using ControlFactory = std::function<com::Ref<Control>()>;
// Registers a class under its name (letter case is ignored). A later registration of the
// same name replaces the earlier one.
void register_control(std::string class_name, ControlFactory factory);
// A new control of the class; error 711 ("Invalid class string") for an unknown name. A
// ProgID with a library part ("VB.Label") is looked up by its part after the dot.
com::Ref<Control> create_control(std::string_view class_name);
bool is_registered_control(std::string_view class_name);

// Adds the extender's members (Name, Left, Top, Width, Height, Visible, TabIndex, TabStop,
// Tag, hWnd, Move, SetFocus, ZOrder) to a control's dispatch table, so late-bound callers
// reach them on any control.
void add_extender_members(com::DispatchTable& table);

// A WM_DROPFILES for a window of the runtime: the windowless control under the drop point
// that takes drops, else `self` when it takes them; true when someone took it. The drop's
// block is freed either way.
bool deliver_dropped_files(Surface* surface, Control* self, win::WPARAM hdrop);
// The names of a drop's files and its point (client pixels), leaving the drop block alone.
std::vector<std::string> dropped_file_names(win::HDROP drop, win::POINT* point);

// The control whose window this is (nullptr for other windows).
Control* control_from_window(win::HWND hwnd);

}  // namespace vb
