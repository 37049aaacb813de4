/*
 * Gives controls their shared behaviour: window, position, focus, mouse and key input, and the
 * collections that create, name and unload them. A message for a control's window goes through a
 * map from window id to control and into window_proc, which turns it into the on_... calls that
 * subclasses override. Controls makes each object through a registry of factories, attaches it to
 * its host, then reads its properties; ControlArray is a view by name over the same table. Bounds
 * are kept in container pixels and converted to the container's units at the edges. Handlers may
 * remove the control they run in, so much of the code holds a reference and tests alive_ again
 * after a call that can raise an event.
 */
#include "platform/vb/control.h"
#include "platform/vb/validate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/user/session_end.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/keyascii.h"
#include "platform/vb/mouse_buttons.h"
#include "platform/vb/surface.h"
#include "platform/vb/user_control.h"

namespace vb {

namespace {

// Folds ASCII letters only, so "cboTipo" and "CBOTIPO" share the key "cbotipo", while the bytes of
// accented letters stay as they are. Control names and class names are both looked up through
// this, so a new lookup must fold its key the same way.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The pointers own nothing. create_window adds an entry, and detach and the destructor erase it
// before the window is destroyed, so an entry must not outlive its control.
std::unordered_map<std::uint32_t, Control*>& window_map() {
    static std::unordered_map<std::uint32_t, Control*> m;
    return m;
}

std::map<std::string, std::pair<std::string, ControlFactory>>& registry() {
    static std::map<std::string, std::pair<std::string, ControlFactory>> r;
    static bool intrinsics = false;
    // The flag is raised before the registration call because register_control itself comes
    // through registry(). Set afterwards, a registration made inside that call would start the
    // registration again.
    if (!intrinsics) {
        intrinsics = true;
        register_intrinsic_controls();
    }
    return r;
}

win::LRESULT control_proc(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // A window without an entry gets the default handling. That covers messages sent while
    // CreateWindowEx is still running, as the entry is made after it returns, and those sent by
    // DestroyWindow, as the entry is gone by then.
    auto it = window_map().find(hwnd.id);
    if (it == window_map().end()) return win::DefWindowProc(hwnd, msg, w, l);
    // The control may be removed by one of its own handlers; it lives until this returns.
    if (screen_pointer_shown(msg)) return win::TRUE;
    com::Ref<Control> keep(it->second);
    return keep->window_proc(msg, w, l);
}

void ensure_class(const char* name) {
    // Without a class name nothing is registered. A name that is already known keeps its
    // registration, so this can run for each new control.
    if (!name || !*name) return;
    win::WNDCLASS existing;
    if (win::GetClassInfo(win::HINSTANCE{}, name, &existing)) return;
    win::WNDCLASS wc;
    // Without CS_DBLCLKS the system sends a second press instead of WM_LBUTTONDBLCLK, and
    // mouse_event would have no double click to report.
    wc.style = win::CS_DBLCLKS;
    wc.lpfnWndProc = control_proc;
    wc.hCursor = win::LoadCursor(win::HINSTANCE{}, win::IDC_ARROW);
    wc.lpszClassName = name;
    win::RegisterClass(&wc);
}

void invalid_value(const char* what) { invalid_property(what); }

// Marks an argument that was left out of Move, which compares for exact equality and keeps that
// part of the rectangle as it is. A plain 0 or -1 would not do, since both are valid positions.
constexpr float keep_value = -1e30f;

}  // namespace

// A point is 0.75 pixel units here, so 20 pixels read as 15 points. Modes other than pixels and
// points are treated as twips.
float pixels_to_units(int pixels, ScaleMode mode) {
    switch (mode) {
    case ScaleMode::Pixels: return static_cast<float>(pixels);
    case ScaleMode::Points: return static_cast<float>(pixels) * 0.75f;
    default: return static_cast<float>(pixels) * twips_per_pixel;
    }
}

int units_to_pixels(double units, ScaleMode mode) {
    double px = mode == ScaleMode::Pixels ? units : mode == ScaleMode::Points ? units / 0.75 : units / twips_per_pixel;
    // The range is checked before the cast because converting a NaN, an infinity or a number too
    // large for int is undefined in C++. What passes is rounded with halves going to the even
    // number: 1.875 points are 2.5 pixels and become 2.
    if (!std::isfinite(px) || px > 1e7 || px < -1e7) invalid_value("scale");
    return static_cast<int>(vb::round_half_even(px));
}

// The results 1, 2 and 4 are the same bits that mouse_buttons_held combines. Whatever is not a
// left or right button message comes out as 4, so callers must pass button messages only.
std::int16_t mouse_button_of(win::UINT msg) {
    switch (msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
    case win::WM_LBUTTONUP: return 1;
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_RBUTTONUP: return 2;
    default: return 4;
    }
}

// Adds up the buttons still down, so left and right together give 3. A move can report several
// buttons, where a press or release reports the one that changed.
std::int16_t mouse_buttons_held(win::WPARAM w) {
    std::int16_t b = 0;
    if (w & win::MK_LBUTTON) b |= 1;
    if (w & win::MK_RBUTTON) b |= 2;
    if (w & win::MK_MBUTTON) b |= 4;
    return b;
}

// GetKeyState sets the high bit for a key that is down, which makes the result negative. Ctrl with
// Alt gives 2 + 4 = 6.
std::int16_t shift_state() {
    std::int16_t s = 0;
    if (win::GetKeyState(win::VK_SHIFT) < 0) s |= 1;
    if (win::GetKeyState(win::VK_CONTROL) < 0) s |= 2;
    if (win::GetKeyState(win::VK_MENU) < 0) s |= 4;
    return s;
}

win::COLORREF ole_to_rgb(std::uint32_t ole) {
    win::COLORREF c = 0;
    // System colours such as 0x80000005 are resolved to the current RGB value here. A value that
    // cannot be translated is painted black and raises no error.
    if (win::OleTranslateColor(ole, win::HPALETTE{}, &c) != win::S_OK) c = 0;
    return c;
}

void invalid_property(const char* name) { vb::raise(vb::ErrorNumber::InvalidPropertyValue, name); }

win::HBITMAP make_dib(int width, int height, void** bits) {
    win::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // The negative height asks for rows stored from the top down, so the first row in bits is the
    // top one. With 32 bits a pixel, a row takes width * 4 bytes with no padding. The caller owns
    // the bitmap, and bits stays valid as long as the bitmap exists.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    win::HBITMAP bmp = win::CreateDIBSection(win::HDC{}, &bi, win::DIB_RGB_COLORS, bits, nullptr, 0);
    if (!bmp) vb::raise(vb::ErrorNumber::OutOfMemory, "make_dib");
    return bmp;
}

// Returns false when it has set no cursor, which leaves the choice to the caller. Pointer 99 uses
// the given picture's icon and counts as not set when there is none.
bool apply_mouse_pointer(std::int16_t pointer, const com::Picture* icon) {
    if (pointer == 99) {
        if (!icon || !icon->icon()) return false;
        win::SetCursor(icon->icon());
        return true;
    }
    // Pointers 1 to 15 index the table below, for example 11 gives IDC_WAIT. Its entry 0 just
    // fills the place, as 0 is turned away here; a longer table needs this limit moved with it.
    if (pointer <= 0 || pointer >= 16) return false;
    static const int shapes[] = {win::IDC_ARROW, win::IDC_ARROW, win::IDC_CROSS, win::IDC_IBEAM, win::IDC_ARROW,
                                 win::IDC_SIZEALL, win::IDC_SIZENESW, win::IDC_SIZENS, win::IDC_SIZENWSE,
                                 win::IDC_SIZEWE, win::IDC_UPARROW, win::IDC_WAIT, win::IDC_NO,
                                 win::IDC_APPSTARTING, win::IDC_HAND, win::IDC_SIZEALL};
    win::SetCursor(win::LoadCursor(win::HINSTANCE{}, shapes[pointer]));
    return true;
}

// Null for a window that belongs to no control. The result is a bare pointer, so a caller that
// goes on to run handlers should hold it in a Ref, as the WM_SETFOCUS branch does.
Control* control_from_window(win::HWND hwnd) {
    auto it = window_map().find(hwnd.id);
    return it == window_map().end() ? nullptr : it->second;
}

// ---- registry ---------------------------------------------------------------------------

void register_control(std::string class_name, ControlFactory factory) {
    // The key is made before class_name is moved from. Registering the same name again, in
    // whatever case, replaces the earlier factory.
    std::string key = lower(class_name);
    registry()[key] = {std::move(class_name), std::move(factory)};
}

namespace {
const ControlFactory* find_factory(std::string_view name) {
    auto& r = registry();
    auto it = r.find(lower(name));
    // The full name is tried first, then the part after the last dot, so "Lib.ComboBox" finds
    // "combobox" unless it is registered under its full name. The returned pointer stays good
    // while others register, because a std::map does not move its entries.
    if (it == r.end()) {
        auto dot = name.rfind('.');
        if (dot != std::string_view::npos) it = r.find(lower(name.substr(dot + 1)));
    }
    return it == r.end() ? nullptr : &it->second.second;
}
}  // namespace

bool is_registered_control(std::string_view class_name) { return find_factory(class_name) != nullptr; }

com::Ref<Control> create_control(std::string_view class_name) {
    const ControlFactory* f = find_factory(class_name);
    if (!f) vb::raise(711, "Invalid class string", std::string(class_name));
    com::Ref<Control> c = (*f)();
    // A factory that returns nothing raises the same error as an unknown class, so callers can use
    // the result without a null test.
    if (!c) vb::raise(711, "Invalid class string", std::string(class_name));
    return c;
}

// ---- ControlHost ------------------------------------------------------------------------

ControlHost::ControlHost() : controls_(std::make_unique<Controls>(*this)) {}

void ControlHost::destroy_controls() { controls_->clear(); }

// ---- Control ----------------------------------------------------------------------------

Control::~Control() {
    // Reached with a window when the control dies without detach. The map entry goes first, or the
    // messages DestroyWindow sends would call into an object that is already being destroyed.
    if (hwnd_) {
        window_map().erase(hwnd_.id);
        win::DestroyWindow(hwnd_);
    }
}

// An array element shows its index, such as "cmd(2)"; a negative index means the control is not in
// an array.
std::string Control::display_name() const {
    return index_ >= 0 ? name_ + "(" + std::to_string(index_) + ")" : name_;
}

Form* Control::Parent() const { return host_ ? host_->host_form() : nullptr; }

// The direct container decides, then the host, then twips when there is neither. Left, Top, Width
// and Height are computed with this on each read, so a change of the container's scale changes the
// numbers they return but not the pixels.
ScaleMode Control::container_scale() const {
    if (container_) return container_->scale_mode();
    return host_ ? host_->host_scale_mode() : ScaleMode::Twips;
}

win::HWND Control::container_window() const {
    if (container_) return container_->hWnd();
    return host_ ? host_->host_window() : win::HWND{};
}

std::uint32_t Control::back_color() const { return host_ ? host_->host_back_color() : 0x8000000Fu; }

// Null when the container or host draws no lightweight controls, or when there is no host. Callers
// test for it.
Surface* Control::container_surface() const {
    if (container_) return dynamic_cast<Surface*>(container_);
    return dynamic_cast<Surface*>(host_);
}

void Control::create_window(win::HWND parent) {
    const char* cls = window_class();
    ensure_class(cls);
    hwnd_ = win::CreateWindowEx(0, cls, "", window_style(), bounds_.left, bounds_.top, bounds_.right - bounds_.left,
                                bounds_.bottom - bounds_.top, parent, win::HMENU{}, win::HINSTANCE{}, nullptr);
    // The entry is made when the window exists, so a failed creation leaves hwnd_ empty and the
    // map untouched.
    if (hwnd_) window_map()[hwnd_.id] = this;
}

void Control::attach(ControlHost* host, std::string name, int index, Control* container) {
    // Host and container must be set before create_window, since container_window reads them to
    // find the parent. Adding the control to the surface comes last, when it is complete enough to
    // be drawn.
    host_ = host;
    name_ = std::move(name);
    index_ = index;
    container_ = container;
    alive_ = true;
    create_window(container_window());
    if (windowless())
        if (Surface* s = container_surface()) s->add_lightweight(this);
}

void Control::detach() {
    if (!alive_) return;
    // Cleared before terminate() runs, so a handler that removes the control again returns at the
    // test above, and code further up the stack sees that the control is gone.
    alive_ = false;
    terminate();
    if (windowless())
        if (Surface* s = container_surface()) s->remove_lightweight(this);
    if (hwnd_) {
        // The map entry and hwnd_ are cleared before DestroyWindow. The messages it sends then get
        // default handling, and the destructor finds no window to destroy a second time.
        window_map().erase(hwnd_.id);
        win::HWND h = hwnd_;
        hwnd_ = win::HWND{};
        win::DestroyWindow(h);
    }
}

void Control::Container(Control* c) {
    if (c == this) invalid_value("Container");
    // Walks up from the new container and refuses one that lies inside this control. If frame A
    // holds frame B, B cannot become A's container: such a ring would make the loops that climb
    // the containers, like the depth count in clear(), run forever.
    for (Control* p = c; p; p = p->container_)
        if (p == this) invalid_value("Container");
    if (c && !c->is_container()) invalid_value("Container");
    if (c && c->is_menu() != is_menu()) invalid_value("Container");
    // container_surface() follows container_, so the control must leave the old surface before the
    // pointer changes and join the new one after it. A null container puts the control directly on
    // the host.
    if (windowless() && alive_) {
        if (Surface* s = container_surface()) s->remove_lightweight(this);
        container_ = c;
        if (Surface* s = container_surface()) s->add_lightweight(this);
        return;
    }
    container_ = c;
    if (hwnd_) win::SetParent(hwnd_, container_window());
}

// These are computed from whole pixels, so a value read back can differ from the one set: 10
// points become 13.33, stored as 13 pixels, and read as 9.75.
float Control::Left() const { return pixels_to_units(bounds_.left, container_scale()); }
float Control::Top() const { return pixels_to_units(bounds_.top, container_scale()); }
float Control::Width() const { return pixels_to_units(bounds_.right - bounds_.left, container_scale()); }
float Control::Height() const { return pixels_to_units(bounds_.bottom - bounds_.top, container_scale()); }
void Control::Left(float v) { Move(v); }
// Move needs a left edge, so the current one is passed along with the new value. It was computed
// from a whole pixel and converts back to that same pixel.
void Control::Top(float v) { Move(Left(), v); }
void Control::Width(float v) { Move(Left(), Top(), v); }
void Control::Height(float v) { Move(Left(), Top(), Width(), v); }

void Control::Move(float left, float top, float width, float height) {
    // The resize raised further down may remove the control, and the reference keeps the object
    // until Move returns.
    const auto keep = com::hold(this);
    ScaleMode m = container_scale();
    win::RECT r = bounds_;
    // The size is carried in pixels, so a part that is left out is not converted and rounded
    // again. Errors are raised while r is still a local copy, so a refused Move changes nothing.
    int w = r.right - r.left, h = r.bottom - r.top;
    r.left = units_to_pixels(left, m);
    if (top != keep_value) r.top = units_to_pixels(top, m);
    if (width != keep_value) {
        if (width < 0) invalid_value("Width");
        w = units_to_pixels(width, m);
    }
    if (height != keep_value) {
        if (height < 0) invalid_value("Height");
        h = units_to_pixels(height, m);
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    set_bounds(r);
}

void Control::set_bounds(const win::RECT& r) {
    const auto keep = com::hold(this);
    win::RECT before = bounds_;
    // Stored before sync_window, which reads bounds_, and before a resize handler can ask for the
    // new size.
    bounds_ = r;
    sync_window();
    // A control with a window hears of its new size through WM_SIZE; a windowless one has to be
    // told here. Moving it without a change of size repaints the old and the new place but calls
    // no on_resize.
    if (windowless() && alive_ && !(before == r)) {
        // Only the two rectangles are painted again.
        if (Surface* s = container_surface(); s && visible_) {
            s->invalidate_area(before);
            s->invalidate_area(r);
        }
        bool sized = before.right - before.left != r.right - r.left || before.bottom - before.top != r.bottom - r.top;
        if (sized && resize_events_) on_resize();
    }
}

void Control::sync_window() {
    // The empty window handle is ignored because of SWP_NOZORDER, so moving a control changes
    // neither its place in the stack nor the activation.
    if (hwnd_)
        win::SetWindowPos(hwnd_, win::HWND{}, bounds_.left, bounds_.top, bounds_.right - bounds_.left,
                          bounds_.bottom - bounds_.top, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void Control::Visible(bool v) {
    const auto keep = com::hold(this);
    if (v == visible_) return;
    visible_ = v;
    // SW_SHOWNA shows the window without activating it. A control that is hidden at run time keeps
    // its window hidden even when Visible reads True.
    if (hwnd_) win::ShowWindow(hwnd_, v && !hidden_at_run_time() ? win::SW_SHOWNA : win::SW_HIDE);
    if (!alive_) return;
    if (windowless())
        if (Surface* s = container_surface()) s->invalidate_area(bounds_);
    // shown() and hidden() are called when the host itself is on screen; changes made before that
    // just set the flag.
    if (host_ && host_->host_visible()) {
        if (v) shown();
        else hidden();
    }
    // A control being hidden while it holds the focus passes it to the next tab stop, or the keys
    // would go on to a window the user cannot see. With no other stop the focus is left alone.
    if (!v && hwnd_ && win::GetFocus() == hwnd_) {
        if (Form* f = Parent())
            if (Control* next = f->next_tab_stop(this, true)) next->SetFocus();
    }
}

void Control::Enabled(bool v) {
    enabled_ = v;
    if (hwnd_) win::EnableWindow(hwnd_, v ? win::TRUE : win::FALSE);
    // A windowless control gets no repaint from EnableWindow, so its area is invalidated by hand
    // to show the changed state.
    if (windowless() && alive_ && visible_)
        if (Surface* s = container_surface()) s->invalidate_area(bounds_);
}

// The index is not stored but is the control's place in the form's tab order, so moving one
// control shifts others. A host that is not a form, or a control missing from the order, reads as
// 0.
int Control::TabIndex() const {
    Form* f = dynamic_cast<Form*>(host_);
    if (!f) return 0;
    const auto& order = f->tab_order();
    auto it = std::find(order.begin(), order.end(), this);
    return it == order.end() ? 0 : static_cast<int>(it - order.begin());
}

void Control::TabIndex(int v) {
    if (v < 0) invalid_value("TabIndex");
    if (Form* f = dynamic_cast<Form*>(host_)) f->tab_move(this, v);
}

void Control::SetFocus() {
    // Raises an error instead of ignoring the call when the control cannot take the focus. A
    // control without a window is refused too.
    if (!hwnd_ || !visible_ || !Enabled() || !can_get_focus()) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "SetFocus");
    win::SetFocus(hwnd_);
}

void Control::Align(std::int16_t v) {
    if (v < 0 || v > 4) invalid_value("Align");
    align_ = v;
    apply_align();
}

void Control::apply_align() {
    // Values 1 to 4 dock to the top, bottom, left and right, keeping the thickness and filling the
    // other direction. With a client area of 200 by 100, a control 20 high and aligned to the
    // bottom gets the rectangle 0, 80, 200, 100.
    if (align_ == 0) return;
    win::RECT c{};
    win::HWND parent = container_window();
    if (!parent || !win::GetClientRect(parent, &c)) return;
    win::RECT r = bounds_;
    int w = r.right - r.left, h = r.bottom - r.top;
    switch (align_) {
    case 1: r = {0, 0, c.right, h}; break;
    case 2: r = {0, c.bottom - h, c.right, c.bottom}; break;
    case 3: r = {0, 0, w, c.bottom}; break;
    case 4: r = {c.right - w, 0, c.right, c.bottom}; break;
    default: return;
    }
    if (!(r == bounds_)) set_bounds(r);
}

void Control::Default(bool v) {
    // On a form the flag goes through the form, which keeps track of the one control that holds
    // it; Controls::remove clears it there as well. Under another host it is just stored.
    if (Form* f = dynamic_cast<Form*>(host_)) f->set_default(this, v);
    else default_ = v;
}

void Control::Cancel(bool v) {
    if (Form* f = dynamic_cast<Form*>(host_)) f->set_cancel(this, v);
    else cancel_ = v;
}

void Control::ZOrder(int position) {
    // Position 0 brings the control to the front and other values send it to the back. A
    // windowless control has no window to restack, so its order is changed in the container's
    // list.
    if (windowless()) {
        if (Surface* s = container_surface()) s->restack_lightweight(this, position);
        return;
    }
    if (!hwnd_) return;
    win::SetWindowPos(hwnd_, position == 0 ? win::HWND_TOP : win::HWND_BOTTOM, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

void Control::OLEDropMode(std::int16_t v) {
    if (v != 0 && v != 1) invalid_value("OLEDropMode");
    // Switching the mode off for a windowless control leaves the container's window accepting
    // drops, which other controls on the same container may still need.
    ole_drop_mode_ = v;
    if (hwnd_) win::DragAcceptFiles(hwnd_, v ? win::TRUE : win::FALSE);
    // A windowless control's drops come through its container's window.
    else if (v && windowless())
        if (win::HWND w = container_window()) win::DragAcceptFiles(w, win::TRUE);
}

void Control::ole_drop(win::DataObject& data, win::POINT p) {
    if (!alive_ || !host_ || !host_->host_user_mode()) return;
    // Either handler below may remove the control, and this keeps the object until both are done.
    com::Ref<Control> keep(this);
    ScaleMode m = own_scale_mode();
    float x = pixels_to_units(p.x, m), y = pixels_to_units(p.y, m);
    std::int32_t effect = 1;
    std::int16_t button = 0, shift = shift_state(), state = 0;
    on_ole_drag_over(data, effect, button, shift, x, y, state);
    if (!alive_) return;
    // The drag-over handler gets its arguments by reference and may have changed them, so the drop
    // starts again from fresh values.
    x = pixels_to_units(p.x, m);
    y = pixels_to_units(p.y, m);
    effect = 1;
    button = 0;
    shift = shift_state();
    on_ole_drag_drop(data, effect, button, shift, x, y);
}

std::vector<std::string> dropped_file_names(win::HDROP drop, win::POINT* point) {
    std::vector<std::string> names;
    win::UINT n = win::DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    for (win::UINT i = 0; i < n; ++i) {
        // The first call returns the length without the closing zero, so "a.txt" gives 5 and the
        // buffer gets 6 bytes. The extra byte is cut off again after the copy.
        std::string name(win::DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
        win::DragQueryFileA(drop, i, name.data(), static_cast<win::UINT>(name.size()));
        name.resize(name.size() - 1);
        names.push_back(std::move(name));
    }
    if (point) win::DragQueryPoint(drop, point);
    return names;
}

bool deliver_dropped_files(Surface* surface, Control* self, win::WPARAM hdrop) {
    win::HDROP drop{static_cast<std::uint32_t>(hdrop)};
    win::POINT p{};
    // Names and point must be read before DragFinish, which frees the handle.
    std::vector<std::string> names = dropped_file_names(drop, &p);
    win::DragFinish(drop);
    Control* target = nullptr;
    // Lightweight controls are tried from the last in the list to the first, so where two overlap
    // the later one gets the drop. The point is changed to the target's own coordinates: a drop at
    // 30, 25 on a control at 10, 20 becomes 20, 5.
    if (surface)
        for (auto it = surface->lightweights().rbegin(); it != surface->lightweights().rend(); ++it) {
            Control* c = *it;
            win::RECT b = c->bounds();
            if (c->Visible() && c->alive() && c->OLEDropMode() == 1 && win::PtInRect(&b, p)) {
                target = c;
                p = win::POINT{p.x - b.left, p.y - b.top};
                break;
            }
        }
    // With no lightweight control under the point, the window's own control gets the drop if it
    // accepts one; otherwise the files are discarded and the result is false.
    if (!target && self && self->OLEDropMode() == 1) target = self;
    if (!target) return false;
    auto data = win::DataObject::from_files(std::move(names), true, p);
    target->ole_drop(*data, p);
    return true;
}

void Control::read_properties(com::PropertyBag&) {}
void Control::write_properties(com::PropertyBag&) {}

win::LRESULT Control::default_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    return win::DefWindowProc(hwnd_, msg, w, l);
}

namespace {
// A press in a window that never activates (a drop-down list) leaves the focus where it is,
// so the control that opened it keeps the keys.
bool in_no_activate_window(win::HWND hwnd) {
    // The style is read from the root window, so a press in a child of such a popup counts too.
    win::HWND top = win::GetAncestor(hwnd, win::GA_ROOT);
    return top && (win::GetWindowLong(top, win::GWL_EXSTYLE) & win::WS_EX_NOACTIVATE) != 0;
}

// The parts of a user control that never takes the focus (a frame's caption bar, a picture
// drawn on a bar) take none either: a click on them leaves the focus in the field the user
// was typing in, as a click on that user control itself does.
bool inside_control_without_focus(const vb::ControlHost* host) {
    for (auto* uc = dynamic_cast<const vb::UserControl*>(host); uc; uc = dynamic_cast<const vb::UserControl*>(uc->host()))
        if (!uc->CanGetFocus()) return true;
    return false;
}
}  // namespace

void Control::mouse_event(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    // In design mode the mouse belongs to the designer, not to the controls' events.
    if (!host_ || !host_->host_user_mode()) return;
    std::int16_t shift = shift_state();
    ScaleMode m = own_scale_mode();
    // The coordinates are signed: during a drag with the mouse captured, a point left of or above
    // the control gives negative values.
    float x = pixels_to_units(win::GET_X_LPARAM(l), m);
    float y = pixels_to_units(win::GET_Y_LPARAM(l), m);
    std::int16_t button = 0;
    switch (msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDBLCLK: {
        button = mouse_button_of(msg);
        // Only the left button moves the focus. This happens before the capture and on_mouse_down,
        // because the focus change can run the other control's handlers, and one of them may
        // remove this control; hence the alive_ test.
        if (button == 1) {
            mouse_down_inside_ = true;
            after_double_click_ = false;
            if (hwnd_ && can_get_focus() && Enabled() && win::GetFocus() != hwnd_ && !in_no_activate_window(hwnd_) &&
                !inside_control_without_focus(host_))
                win::SetFocus(hwnd_);
            if (!alive_) return;
        }
        // The capture brings the release to this window even when the mouse has left it, so a
        // press is followed by its on_mouse_up.
        if (hwnd_ && win::GetCapture() != hwnd_) win::SetCapture(hwnd_);
        on_mouse_down(button, shift, x, y);
        return;
    }
    // A double click arrives as press, release, double click, release. The first release has
    // already raised the click, and the two flags set here keep the second from raising another.
    // Right and middle double clicks are handled as plain presses above.
    case win::WM_LBUTTONDBLCLK:
        after_double_click_ = true;
        mouse_down_inside_ = false;
        if (hwnd_ && win::GetCapture() != hwnd_) win::SetCapture(hwnd_);
        on_dbl_click();
        return;
    case win::WM_MOUSEMOVE:
        button = mouse_buttons_held(w);
        on_mouse_move(button, shift, x, y);
        return;
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONUP:
    case win::WM_MBUTTONUP: {
        button = mouse_button_of(msg);
        // The message carries the buttons that are still down. With left and right both pressed,
        // releasing the left one keeps the capture, and it ends with the right one.
        bool others = (w & (win::MK_LBUTTON | win::MK_RBUTTON | win::MK_MBUTTON)) != 0;
        if (hwnd_ && !others && win::GetCapture() == hwnd_) win::ReleaseCapture();
        bool click = false;
        if (button == 1) {
            // A windowless control has no client area to ask for, so its size comes from bounds_.
            // PtInRect leaves out the right and bottom edges: a control 100 wide takes x from 0 to
            // 99.
            win::RECT rc{0, 0, bounds_.right - bounds_.left, bounds_.bottom - bounds_.top};
            if (hwnd_) win::GetClientRect(hwnd_, &rc);
            win::POINT p{win::GET_X_LPARAM(l), win::GET_Y_LPARAM(l)};
            click = mouse_down_inside_ && !after_double_click_ && win::PtInRect(&rc, p);
            mouse_down_inside_ = false;
            after_double_click_ = false;
        }
        on_mouse_up(button, shift, x, y);
        // Whether this is a click was settled before on_mouse_up, so nothing that handler does to
        // the flags matters. It can still cancel the click by removing or disabling the control.
        if (click && alive_ && Enabled()) on_click();
        return;
    }
    default: return;
    }
}

win::LRESULT Control::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    switch (msg) {
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR:
    case win::WM_SYSKEYDOWN:
    case win::WM_SYSKEYUP:
    case win::WM_SYSCHAR: {
        // In design mode keys raise no events and get the default handling.
        if (!host_ || !host_->host_user_mode()) return default_proc(msg, w, l);
        if (msg == win::WM_CHAR || msg == win::WM_SYSCHAR) {
            // KeyPress speaks Windows-1252 (keyascii.h); a character without a code has none.
            auto ka = key_ascii_of(static_cast<char32_t>(w));
            if (!ka) return 0;
            // From here on w holds the character code, not the code point, so the form's preview
            // and on_key_press see the same number.
            w = static_cast<win::WPARAM>(static_cast<std::uint16_t>(*ka));
        }
        Form* f = Parent();
        // The form sees the key before the control, and true means it goes no further. A handler
        // run by the preview may also remove the control, which the next test catches.
        if (f && f->preview_key(this, msg, w)) return 0;
        if (!alive_) return 0;
        if (msg == win::WM_SYSCHAR) return default_proc(msg, w, l);
        if (msg == win::WM_SYSKEYDOWN || msg == win::WM_SYSKEYUP) {
            // An Alt combination raises KeyDown and KeyUp (Shift holds 4), then takes its
            // system handling.
            auto k = static_cast<std::int16_t>(w);
            std::int16_t s = shift_state();
            if (msg == win::WM_SYSKEYDOWN) on_key_down(k, s);
            else on_key_up(k, s);
            return alive_ ? default_proc(msg, w, l) : 0;
        }
        if (msg == win::WM_CHAR) {
            auto k = static_cast<std::int16_t>(w);
            on_key_press(k);
        } else {
            auto k = static_cast<std::int16_t>(w);
            std::int16_t s = shift_state();
            if (msg == win::WM_KEYDOWN) on_key_down(k, s);
            else on_key_up(k, s);
        }
        return 0;
    }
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
        mouse_event(msg, w, l);
        return 0;
    case win::WM_SETFOCUS: {
        if (focus_being_restored() || focus_back_inside(hwnd_)) return 0;
        // When the focus comes from another control whose on_lost_focus is still owed, it is
        // raised here, so the order is lost focus, the form's focus_changed, then got focus. If
        // the focus just returns to this same window, on_got_focus is left out.
        const win::HWND left = focus_comes_back(hwnd_);
        if (left && left != hwnd_)
            if (com::Ref<Control> before(control_from_window(left)); before && before->alive()) before->on_lost_focus();
        if (Form* f = alive_ ? Parent() : nullptr) f->focus_changed(this);
        if (alive_ && left != hwnd_) on_got_focus();
        return 0;
    }
    case win::WM_KILLFOCUS: {
        if (focus_being_restored()) return 0;
        // For this message w is the window that takes the focus. If validation holds the focus,
        // neither on_lost_focus nor the form's focus_left is called. If focus_leaves_window says
        // so, on_lost_focus is left for the WM_SETFOCUS branch to raise later.
        const win::HWND to{static_cast<std::uint32_t>(w)};
        if (!focus_leaves_window(hwnd_, to)) {
            if (validation_keeps_focus(*this, to)) return 0;
            on_lost_focus();
        }
        if (Form* f = alive_ ? Parent() : nullptr) f->focus_left();
        return 0;
    }
    case win::WM_SIZE:
        // resize_events_ is off while a control is being built, so sizing its window then raises
        // nothing; load and Add call on_resize once at the end.
        if (resize_events_) on_resize();
        return 0;
    case win::WM_DROPFILES:
        deliver_dropped_files(dynamic_cast<Surface*>(this), this, w);
        return 0;
    case win::WM_ERASEBKGND:
        // Reports the background as erased without drawing it, so on_paint must cover the whole
        // area itself.
        return 1;
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(hwnd_, &ps);
        if (dc) on_paint(dc);
        // A paint handler may remove the control, and detach then leaves hwnd_ empty with its
        // window destroyed, so there is nothing to end.
        if (hwnd_) win::EndPaint(hwnd_, &ps);
        return 0;
    }
    default:
        return default_proc(msg, w, l);
    }
}

// ---- Controls ---------------------------------------------------------------------------

Controls::~Controls() = default;

Control& Controls::Item(int index) const {
    if (index < 0 || index >= Count()) vb::raise(vb::ErrorNumber::SubscriptOutOfRange, "Controls");
    return *items_[static_cast<std::size_t>(index)];
}

Control* Controls::find(std::string_view name, int index) const {
    auto it = names_.find(lower(name));
    if (it == names_.end()) return nullptr;
    // A control outside an array is stored under -1, and negative indexes are brought to that key.
    // The same mapping appears wherever elements is read or written and must stay the same in each
    // place.
    auto e = it->second.elements.find(index < 0 ? -1 : index);
    return e == it->second.elements.end() ? nullptr : e->second;
}

Control& Controls::Item(std::string_view name, int index) const {
    Control* c = find(name, index);
    if (!c) vb::raise(vb::ErrorNumber::ControlNotFound, "Control '" + std::string(name) + "' not found", "Controls");
    return *c;
}

Control& Controls::make(std::string_view class_name, std::string name, int index, Control* container,
                        bool with_window) {
    if (name.empty()) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Name");
    std::string key = lower(name);
    // An entry without elements does not block the name, as an emptied array leaves one behind
    // with its binders. With cmd(0) loaded, cmd(1) is accepted, while a second cmd(0) or a plain
    // cmd raises error 727.
    if (auto it = names_.find(key); it != names_.end() && !it->second.elements.empty()) {
        // A name is one control or one array, never both.
        bool array = it->second.elements.begin()->first >= 0;
        if (it->second.elements.count(index < 0 ? -1 : index) || array != (index >= 0))
            vb::raise(727, "There is already a control with the name '" + name + "'", "Controls.Add");
    }
    if (container && (!container->alive() || !container->is_container())) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Container");
    com::Ref<Control> c = create_control(class_name);
    if (container && container->is_menu() != c->is_menu()) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Container");
    // This must be settled before attach, which creates the window. A control that would rather be
    // windowless and refuses a window raises an error.
    if (with_window && c->prefers_windowless() && !c->take_window())
        vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Windowless");
    // The list holds the owning reference and the name table a plain pointer. Callers that run
    // handlers afterwards take a Ref of their own, as a handler may remove the control from the
    // list.
    items_.push_back(c);
    names_[key].elements[index < 0 ? -1 : index] = c.get();
    c->attach(&host_, std::move(name), index, container);
    if (Form* f = dynamic_cast<Form*>(&host_))
        if (c->has_tab_index()) f->tab_insert(c.get());
    // Stays off until load or Add has set the size and properties, so handlers do not see a
    // half-built control.
    c->resize_events_ = false;
    c->initialize();
    return *c;
}

void Controls::forget(Control& c) {
    auto it = names_.find(lower(c.Name()));
    if (it == names_.end()) return;
    auto e = it->second.elements.find(c.Index() < 0 ? -1 : c.Index());
    // The pointer is compared so that another control that has since taken the same name and index
    // keeps its entry.
    if (e != it->second.elements.end() && e->second == &c) it->second.elements.erase(e);
    // An array keeps its handlers while it has no element, for the next Load.
    if (it->second.elements.empty() && it->second.binders.empty()) names_.erase(it);
}

void Controls::bind_element(Control& c) {
    if (c.Index() < 0) return;
    auto it = names_.find(lower(c.Name()));
    if (it == names_.end()) return;
    // Works on a copy, since a binder that adds another would change the list during the loop.
    auto binders = it->second.binders;
    for (auto& b : binders) b(c);
}

Control& Controls::Add(std::string_view prog_id, std::string name, Control* container) {
    Control& c = make(prog_id, std::move(name), -1, container);
    com::Ref<Control> keep(&c);
    // A control added by code has no stored properties, so it starts from its defaults and hidden,
    // and the caller has to make it visible.
    c.init_properties();
    c.Visible(false);
    c.resize_events_ = true;
    c.on_resize();
    return c;
}

Control& Controls::load(std::string_view class_name, std::string name, int index, Control* container,
                        com::PropertyBag& bag) {
    // "Windowless = False": the host does not allow this control windowless.
    bool with_window = bag.contains("Windowless") && !bag.read_bool("Windowless", true);
    Control& c = make(class_name, std::move(name), index, container, with_window);
    com::Ref<Control> keep(&c);
    // From here an error removes the control again before it is passed on, so a failed load leaves
    // neither a window nor a used name behind.
    try {
        ScaleMode m = c.container_scale();
        auto px = [&](const char* key, int fallback) {
            // Sizes are stored in the container's units. A missing key falls back to the given
            // pixels without conversion.
            if (!bag.contains(key)) return fallback;
            return units_to_pixels(bag.read_double(key, 0), m);
        };
        win::RECT r{};
        r.left = px("Left", 0);
        r.top = px("Top", 0);
        int w = px("Width", 0), h = px("Height", 0);
        if (w < 0 || h < 0) vb::raise(vb::ErrorNumber::InvalidPropertyValue, w < 0 ? "Width" : "Height");
        r.right = r.left + w;
        r.bottom = r.top + h;
        bool visible = bag.read_bool("Visible", true);
        c.tab_stop_ = bag.read_bool("TabStop", true);
        c.Tag = bag.read_string("Tag", "");
        c.OLEDropMode(bag.read_integer("OLEDropMode", 0));
        c.ToolTipText = bag.read_string("ToolTipText", "");
        c.causes_validation_ = bag.read_bool("CausesValidation", true);
        std::int16_t align = bag.read_integer("Align", 0);
        if (align < 0 || align > 4) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Align");
        if (Form* f = dynamic_cast<Form*>(&host_)) {
            if (bag.contains("TabIndex") && c.has_tab_index()) {
                int ti = bag.read_long("TabIndex", 0);
                if (ti < 0) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "TabIndex");
                f->tab_request(&c, ti);
            }
            if (bag.read_bool("Default", false)) f->set_default(&c, true);
            if (bag.read_bool("Cancel", false)) f->set_cancel(&c, true);
        }
        // Set directly and not through set_bounds, so that a windowless control raises no resize
        // before its properties are read.
        c.bounds_ = r;
        c.sync_window();
        if (c.windowless())
            if (Surface* s = c.container_surface()) s->invalidate_area(r);
        c.read_properties(bag);
        if (bag.bad_value()) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Invalid property value: " + bag.bad_value()->reason, bag.bad_value()->name);
        // Reading the properties can run code that removes the control, and then nothing more may
        // be done with it.
        if (!c.alive()) return c;
        // Alignment comes after the properties and before the resize, so on_resize sees the final
        // size. The control is shown last, so it does not appear half set up.
        c.align_ = align;
        c.apply_align();
        c.resize_events_ = true;
        c.on_resize();
        if (!visible) c.Visible(false);
        else if (c.hwnd_ && !c.hidden_at_run_time()) win::ShowWindow(c.hwnd_, win::SW_SHOWNA);
    } catch (...) {
        remove(c);
        throw;
    }
    // Handlers of an array element are connected after loading, so they do not hear the events
    // raised during it.
    if (c.alive()) bind_element(c);
    return c;
}

void Controls::remove(Control& c) {
    // The list may hold the last reference, and c is still used after its entry is erased.
    com::Ref<Control> keep(&c);
    // Contained controls go first, so no window outlives its parent's control.
    for (;;) {
        // The search starts over after each removal because the recursive call erases from items_,
        // which would break a running loop. The last match is taken, so later children go first.
        Control* child = nullptr;
        for (auto& i : items_)
            if (i->Container() == &c) child = i.get();
        if (!child) break;
        remove(*child);
    }
    // The form drops its own pointers to the control before the control is detached.
    if (Form* f = dynamic_cast<Form*>(&host_)) {
        f->tab_remove(&c);
        if (f->default_control() == &c) f->set_default(&c, false);
        if (f->cancel_control() == &c) f->set_cancel(&c, false);
    }
    auto it = std::find_if(items_.begin(), items_.end(), [&](const com::Ref<Control>& r) { return r.get() == &c; });
    if (it != items_.end()) {
        items_.erase(it);
        forget(c);
    }
    // Detaching comes last because it runs terminate(), and code called from there already finds
    // the control gone from the list and its name free.
    c.detach();
}

void Controls::Remove(std::string_view name, int index) { remove(Item(name, index)); }

void Controls::clear() {
    while (!items_.empty()) {
        // Every control goes, contained ones before their containers: the deepest first, the
        // later of the same depth first. Nothing is searched per control, so a form of
        // thousands of controls unloads as fast as it loaded.
        std::vector<com::Ref<Control>> all = items_;
        // When the session is ending, the controls are also kept in retired_, so the objects live
        // on after their windows are gone.
        if (win::session_ending()) retired_.insert(retired_.end(), all.begin(), all.end());
        std::vector<std::pair<int, std::size_t>> order;
        order.reserve(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            int depth = 0;
            for (Control* p = all[i]->Container(); p; p = p->Container()) ++depth;
            order.emplace_back(depth, i);
        }
        // With a frame, a button inside it and then a label on the form, the depths are 0, 1 and
        // 0, and the order is button, label, frame.
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
        if (Form* f = dynamic_cast<Form*>(&host_)) f->tab_clear();
        for (auto& [depth, i] : order) {
            Control& c = *all[i];
            // An earlier control's handler may have removed this one already; the copy in all
            // keeps the object valid for the test.
            if (!c.alive()) continue;
            c.detach();
        }
        // A control made by a Terminate handler meanwhile goes in the next round.
        std::erase_if(items_, [](const com::Ref<Control>& c) { return !c->alive(); });
        names_.clear();
        // The name table was emptied along with its binders, so controls made during this round
        // are entered again before the next one looks at them.
        for (auto& c : items_) names_[lower(c->Name())].elements[c->Index() < 0 ? -1 : c->Index()] = c.get();
    }
    names_.clear();
}

ControlArray Controls::Array(std::string_view name) { return ControlArray(*this, std::string(name)); }

bool Controls::is_array(std::string_view name) const {
    auto it = names_.find(lower(name));
    // A name with binders counts as an array even while it has no element. Otherwise the first key
    // decides, since a single control sits under -1.
    return it != names_.end() && (!it->second.binders.empty() ||
                                  (!it->second.elements.empty() && it->second.elements.begin()->first >= 0));
}

// ---- control arrays ---------------------------------------------------------------------

namespace {
[[noreturn]] void no_element(const std::string& name, int index) {
    vb::raise(vb::ErrorNumber::ControlArrayElementDoesntExist, "Control array element '" + std::to_string(index) + "' doesn't exist", name);
}
}  // namespace

// Looks the name up on each call, so the view stays right as elements come and go and may be made
// before the array has any.
int ControlArray::Count() const {
    auto it = controls_->names_.find(lower(name_));
    if (it == controls_->names_.end()) return 0;
    int n = 0;
    for (auto& [i, c] : it->second.elements)
        if (i >= 0) ++n;
    return n;
}

// LBound and UBound take the two ends of this list, so it must stay in index order. Elements 0, 2
// and 5 give a Count of 3, an LBound of 0 and a UBound of 5.
std::vector<Control*> ControlArray::elements() const {
    std::vector<Control*> out;
    auto it = controls_->names_.find(lower(name_));
    if (it == controls_->names_.end()) return out;
    for (auto& [i, c] : it->second.elements)
        if (i >= 0) out.push_back(c);
    return out;
}

int ControlArray::LBound() const {
    auto e = elements();
    if (e.empty()) no_element(name_, 0);
    return e.front()->Index();
}

int ControlArray::UBound() const {
    auto e = elements();
    if (e.empty()) no_element(name_, 0);
    return e.back()->Index();
}

// A negative index is refused here because Controls::find would take it as a request for the
// single control of that name.
Control* ControlArray::find(int index) const { return index < 0 ? nullptr : controls_->find(name_, index); }

Control& ControlArray::Item(int index) const {
    Control* c = find(index);
    if (!c) no_element(name_, index);
    return *c;
}

Control& ControlArray::Load(int index) {
    if (index < 0 || index > 32767) no_element(name_, index);
    if (find(index)) vb::raise(360, "Object already loaded", name_);
    auto e = elements();
    // The new element is copied from the one with the lowest index, so an array that has lost its
    // last element cannot grow this way.
    if (e.empty()) no_element(name_, index);
    Control& model = *e.front();
    // The new element is the model as stored, hidden; its TabIndex follows the last.
    com::PropertyBag bag;
    model.write_properties(bag);
    auto put = [&](const char* key, vb::Variant v) {
        // Fills in what the control did not write itself; a value already stored by
        // write_properties is kept.
        if (!bag.contains(key)) bag.put(key, std::move(v));
    };
    put("Left", model.Left());
    put("Top", model.Top());
    put("Width", model.Width());
    put("Height", model.Height());
    put("TabStop", model.TabStop());
    put("Tag", model.Tag);
    put("ToolTipText", model.ToolTipText);
    put("CausesValidation", model.CausesValidation());
    put("Visible", false);
    // A model that got a window against its preference passes that on, or its copy would come out
    // windowless.
    if (model.prefers_windowless() && !model.windowless()) put("Windowless", false);
    Control& c = controls_->load(model.class_name(), model.Name(), index, model.Container(), bag);
    // This flag is what lets Unload take the element away again; those made with the form are
    // refused there.
    c.loaded_at_run_time_ = true;
    return c;
}

void ControlArray::Unload(int index) {
    Control* c = find(index);
    if (!c) no_element(name_, index);
    if (!c->loaded_at_run_time()) vb::raise(362, "Can't unload controls created at design time", name_);
    controls_->remove(*c);
}

void ControlArray::add_binder(std::function<void(Control&)> binder) {
    // Runs for the elements that exist now and is then stored for later ones, which bind_element
    // serves at the end of load. Storing it creates the name's entry if there is none, so handlers
    // can be set before the first element.
    for (Control* c : elements()) binder(*c);
    controls_->names_[lower(name_)].binders.push_back(std::move(binder));
}

// ---- the extender's late-bound members --------------------------------------------------

void add_extender_members(com::DispatchTable& t) {
    using T = com::DispatchTable;
    // Wraps a function that takes a Control& for the table. The get and let of a property carry
    // the same id, so a new pair must share one too.
    auto ctl = [](auto f) { return T::bind<Control>(f); };
    t.get("Name", 0x80010000, ctl([](Control& c, com::Args&) -> vb::Variant { return c.Name(); }));
    t.get("Index", 0x80010001, ctl([](Control& c, com::Args&) -> vb::Variant { return c.Index(); }));
    t.get("Left", 0x80010100, ctl([](Control& c, com::Args&) -> vb::Variant { return c.Left(); }));
    t.let("Left", 0x80010100, ctl([](Control& c, com::Args& a) -> vb::Variant { c.Left(com::arg(a, 0).to_single()); return {}; }));
    t.get("Top", 0x80010101, ctl([](Control& c, com::Args&) -> vb::Variant { return c.Top(); }));
    t.let("Top", 0x80010101, ctl([](Control& c, com::Args& a) -> vb::Variant { c.Top(com::arg(a, 0).to_single()); return {}; }));
    t.get("Width", 0x80010102, ctl([](Control& c, com::Args&) -> vb::Variant { return c.Width(); }));
    t.let("Width", 0x80010102, ctl([](Control& c, com::Args& a) -> vb::Variant { c.Width(com::arg(a, 0).to_single()); return {}; }));
    t.get("Height", 0x80010103, ctl([](Control& c, com::Args&) -> vb::Variant { return c.Height(); }));
    t.let("Height", 0x80010103, ctl([](Control& c, com::Args& a) -> vb::Variant { c.Height(com::arg(a, 0).to_single()); return {}; }));
    t.get("Visible", 0x80010007, ctl([](Control& c, com::Args&) -> vb::Variant { return c.Visible(); }));
    t.let("Visible", 0x80010007, ctl([](Control& c, com::Args& a) -> vb::Variant { c.Visible(com::arg(a, 0).to_bool()); return {}; }));
    t.get("TabIndex", 0x8001000F, ctl([](Control& c, com::Args&) -> vb::Variant { return c.TabIndex(); }));
    t.let("TabIndex", 0x8001000F, ctl([](Control& c, com::Args& a) -> vb::Variant { c.TabIndex(com::arg(a, 0).to_int16()); return {}; }));
    t.get("TabStop", 0x8001000E, ctl([](Control& c, com::Args&) -> vb::Variant { return c.TabStop(); }));
    t.let("TabStop", 0x8001000E, ctl([](Control& c, com::Args& a) -> vb::Variant { c.TabStop(com::arg(a, 0).to_bool()); return {}; }));
    t.get("Tag", 0x80010009, ctl([](Control& c, com::Args&) -> vb::Variant { return c.Tag; }));
    t.let("Tag", 0x80010009, ctl([](Control& c, com::Args& a) -> vb::Variant { c.Tag = com::arg(a, 0).to_string(); return {}; }));
    t.get("hWnd", 0x80010200, ctl([](Control& c, com::Args&) -> vb::Variant { return static_cast<std::int32_t>(c.hWnd().id); }));
    t.method("Move", 0x80010300, ctl([](Control& c, com::Args& a) -> vb::Variant {
                 com::expect_args(a, 1, 4);
                 // An argument can be left out at the end or in between: Move 10, , 50 sets the
                 // left edge and the width and keeps the top and the height.
                 auto opt = [&](std::size_t i) { return i < a.size() && !a[i].is_missing() ? a[i].to_single() : keep_value; };
                 c.Move(com::arg(a, 0).to_single(), opt(1), opt(2), opt(3));
                 return {};
             }));
    t.method("SetFocus", 0x80010301, ctl([](Control& c, com::Args&) -> vb::Variant { c.SetFocus(); return {}; }));
    t.method("ZOrder", 0x80010302, ctl([](Control& c, com::Args& a) -> vb::Variant {
                 // Without an argument the position is 0, which brings the control to the front.
                 c.ZOrder(com::opt_arg(a, 0, 0).to_int32());
                 return {};
             }));
}

}  // namespace vb
