#include "platform/vb/form.h"

#include <malloc.h>

#include <algorithm>

#include "platform/base/error.h"
#include "platform/user/desktop_owner.h"
#include "platform/user/edit.h"
#include "platform/user/session_end.h"
#include "platform/vb/form_file.h"
#include "platform/vb/mouse_buttons.h"
#include "platform/vb/keyascii.h"
#include "platform/vb/user_control.h"

namespace vb {

namespace {

// The free memory in the C library's heap from which a closing form gives it back.
constexpr std::size_t kTrimFreeBytes = std::size_t(8) << 20;

std::vector<com::Ref<Form>>& forms_list() {
    // Never destroyed: a form still loaded when the process ends would otherwise be torn
    // down after the font, window and timer tables it uses are gone.
    static auto* f = new std::vector<com::Ref<Form>>;
    return *f;
}

std::vector<Form*>& modal_stack() {
    static std::vector<Form*> s;
    return s;
}

std::unordered_map<std::uint32_t, Form*>& form_windows() {
    static std::unordered_map<std::uint32_t, Form*> m;
    return m;
}

constexpr const char* form_class = "PeliskForm";
constexpr float keep_value = -1e30f;

// The control that stands for `c` in the form's tab order: a constituent control of a user
// control stands for the outermost user control on the form.
Control* tab_owner(Control* c) {
    while (c) {
        auto* uc = dynamic_cast<UserControl*>(c->host());
        if (!uc) break;
        c = uc;
    }
    return c;
}

bool can_take_focus(const Control* c) {
    if (!c || !c->alive() || !c->TabStop() || !c->can_get_focus() || !c->Visible() || !c->Enabled()) return false;
    for (Control* p = c->Container(); p; p = p->Container())
        if (!p->Visible() || !p->Enabled()) return false;
    return static_cast<bool>(c->hWnd());
}

// The form that was active when another program took the keyboard: Activate and Deactivate
// speak of moves between the program's own forms, so the trip away and back raises neither.
std::uint32_t left_for_other_program = 0;

}  // namespace

std::vector<Form*> Forms() {
    std::vector<Form*> r;
    for (auto& f : forms_list()) r.push_back(f.get());
    return r;
}

Form* modal_form() { return modal_stack().empty() ? nullptr : modal_stack().back(); }

Form::Form() : font_(com::Font::default_font()) {
    pending_rect_ = win::RECT{100, 100, 420, 340};
}

Form::~Form() {
    if (hwnd_) {
        destroy_controls();
        surface_release();
        form_windows().erase(hwnd_.id);
        win::DestroyWindow(hwnd_);
    }
}

// ---- window -----------------------------------------------------------------------------

win::DWORD Form::style_for_border() const {
    using namespace win;
    switch (border_style_) {
    case 0: return WS_POPUP | WS_CLIPCHILDREN;
    case 1: return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    case 3: return WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPCHILDREN;
    case 4: return WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    case 5: return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    default: return WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    }
}

void Form::create_window() {
    static bool registered = false;
    if (!registered) {
        win::WNDCLASS wc;
        wc.style = win::CS_DBLCLKS;
        wc.lpfnWndProc = &Form::proc;
        wc.hCursor = win::LoadCursor(win::HINSTANCE{}, win::IDC_ARROW);
        wc.lpszClassName = form_class;
        registered = win::RegisterClass(&wc) != 0 || win::GetClassInfo(win::HINSTANCE{}, form_class, &wc);
    }
    win::DWORD ex = show_in_taskbar_ ? win::WS_EX_APPWINDOW : 0;
    if (border_style_ == 4 || border_style_ == 5) ex |= win::WS_EX_TOOLWINDOW;
    win::RECT r = pending_rect_;
    if (client_size_given_) {
        win::RECT c{0, 0, client_w_, client_h_};
        win::AdjustWindowRectEx(&c, style_for_border(), win::FALSE, ex);
        r.right = r.left + (c.right - c.left);
        r.bottom = r.top + (c.bottom - c.top);
    }
    hwnd_ = win::CreateWindowEx(ex, form_class, caption_.c_str(), style_for_border(), r.left, r.top, r.right - r.left,
                                r.bottom - r.top, win::HWND{}, win::HMENU{}, win::HINSTANCE{}, nullptr);
    if (!hwnd_) vb::raise(vb::ErrorNumber::OutOfMemory, "Form.Load");
    form_windows()[hwnd_.id] = this;
    if (!enabled_) win::EnableWindow(hwnd_, win::FALSE);
}

win::LRESULT Form::proc(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    auto it = form_windows().find(hwnd.id);
    if (it == form_windows().end()) return win::DefWindowProc(hwnd, msg, w, l);
    if (screen_pointer_shown(msg)) return win::TRUE;
    com::Ref<Form> keep(it->second);
    return keep->window_proc(msg, w, l);
}

void Form::surface_paint_event() {
    if (user_mode_) Form_Paint();
}

win::LRESULT Form::window_proc(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (win::LRESULT r = 0; surface_message(msg, w, l, r)) return r;
    if (win::LRESULT r = 0; surface_mouse(msg, w, l, r)) return r;
    switch (msg) {
    case win::WM_SIZE:
        for (auto& c : controls().items())
            if (c->Align() != 0 && !c->Container()) c->apply_align();
        // Minimising is a resize too: a form learns of it there (WindowState tells it so),
        // once its controls are hidden.
        if (w == win::SIZE_MINIMIZED) notify_controls_shown(false);
        if (shown_once_ && !loading_ && user_mode_ && loaded()) Form_Resize();
        if (w != win::SIZE_MINIMIZED && loaded() && Visible()) notify_controls_shown(true);
        return 0;
    case win::WM_ACTIVATE:
        if (win::LOWORD(w) != win::WA_INACTIVE) {
            const bool back_from_other_program = l == 0 && left_for_other_program == hwnd_.id;
            left_for_other_program = 0;
            if (user_mode_ && !back_from_other_program) Form_Activate();
            if (!loaded()) return 0;
            Control* target = active_control_ && active_control_->alive() ? active_control_ : next_tab_stop(nullptr, true);
            if (target && target->hWnd() && win::IsWindowVisible(target->hWnd())) win::SetFocus(target->hWnd());
        } else if (l == 0 && win::IsWindowVisible(hwnd_)) {
            // No window of the program takes over and the form stays shown: another
            // program took the keyboard.
            left_for_other_program = hwnd_.id;
        } else if (user_mode_) {
            Form_Deactivate();
        }
        return 0;
    case win::WM_CLOSE:
        Unload(UnloadMode::FormControlMenu);
        return 0;
    case win::WM_QUERYENDSESSION:
        return win::TRUE;
    case win::WM_ENDSESSION:
        if (w) end_session();
        return 0;
    case win::WM_DESTROY:
        // Destroyed without Unload (its owner window went, or another program destroyed it on
        // the screen): the form is no longer loaded. Its Unload still runs, with nothing left to
        // cancel, so that what the form does as it ends (giving up its instance, so that the next
        // opening makes it anew) is done on this road too.
        if (!unloading_) {
            if (user_mode_) {
                unloading_ = true;
                int cancel = 0;
                Form_Unload(cancel);
                unloading_ = false;
            }
            forget_window();
        }
        return 0;
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR:
    case win::WM_SYSKEYDOWN:
    case win::WM_SYSCHAR: {
        // A form in design mode runs none of its own code.
        if (!user_mode_) return win::DefWindowProc(hwnd_, msg, w, l);
        if (msg == win::WM_CHAR || msg == win::WM_SYSCHAR) {
            // KeyPress speaks Windows-1252 here too (keyascii.h): a character without a
            // code has no KeyPress.
            auto ka = key_ascii_of(static_cast<char32_t>(w));
            if (!ka) return 0;
            w = static_cast<win::WPARAM>(static_cast<std::uint16_t>(*ka));
        }
        if (preview_key(nullptr, msg, w)) return 0;
        if (!loaded()) return 0;
        if (msg == win::WM_SYSKEYDOWN || msg == win::WM_SYSCHAR) return win::DefWindowProc(hwnd_, msg, w, l);
        // With no control to take them, the keys are the form's own (KeyPreview already
        // showed them when set).
        if (!key_preview_) {
            auto k = static_cast<std::int16_t>(w);
            if (msg == win::WM_KEYDOWN) Form_KeyDown(k, shift_state());
            else if (msg == win::WM_KEYUP) Form_KeyUp(k, shift_state());
            else Form_KeyPress(k);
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
    case win::WM_RBUTTONUP:
    case win::WM_MBUTTONUP:
        form_mouse(msg, w, l);
        return 0;
    case win::WM_LBUTTONUP: {
        form_mouse(msg, w, l);
        // A press dragged off the window and released there is no click.
        win::RECT c{};
        if (loaded()) win::GetClientRect(hwnd_, &c);
        win::POINT p{win::GET_X_LPARAM(l), win::GET_Y_LPARAM(l)};
        if (user_mode_ && loaded() && win::PtInRect(&c, p)) Form_Click();
        return 0;
    }
    case win::WM_DROPFILES:
        deliver_dropped_files(this, nullptr, w);
        return 0;
    default:
        return win::DefWindowProc(hwnd_, msg, w, l);
    }
}

namespace {

// The session ended while a form's own close was under way (its QueryUnload asking a question,
// which the end answers with its safe answer): the forms go once that close is over.
bool session_end_waits = false;

// How many Unloads are under way (each may be asking the person something).
int unloads_under_way = 0;

void unload_for_session_end() {
    std::vector<com::Ref<Form>> forms(forms_list().rbegin(), forms_list().rend());
    for (auto& f : forms)
        if (f->loaded() && !f->Unload(UnloadMode::AppWindows)) win::cancel_session_end();
}

}  // namespace

void end_session() {
    static int done = 0;
    const int n = win::session_end_count();
    if (n == done) return;  // another form of this ending ran it already
    done = n;
    // A form in the middle of its own Unload cannot be unloaded from inside it (it would refuse,
    // and with it the form that owns it): the end waits for that Unload to return.
    if (unloads_under_way > 0) {
        session_end_waits = true;
        return;
    }
    unload_for_session_end();
}

void Form::form_mouse(win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (!user_mode_) return;
    const std::int16_t shift = shift_state();
    const float x = pixels_to_units(win::GET_X_LPARAM(l), scale_mode_);
    const float y = pixels_to_units(win::GET_Y_LPARAM(l), scale_mode_);
    switch (msg) {
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN:
    case win::WM_MBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDBLCLK:
        // The form keeps the mouse until the last button is up, as a control does.
        if (win::GetCapture() != hwnd_) win::SetCapture(hwnd_);
        Form_MouseDown(mouse_button_of(msg), shift, x, y);
        return;
    case win::WM_LBUTTONDBLCLK:
        // The second press of a double click is no MouseDown (its release is a MouseUp).
        if (win::GetCapture() != hwnd_) win::SetCapture(hwnd_);
        return;
    case win::WM_MOUSEMOVE:
        Form_MouseMove(mouse_buttons_held(w), shift, x, y);
        return;
    default:
        if (mouse_buttons_held(w) == 0 && hwnd_ && win::GetCapture() == hwnd_) win::ReleaseCapture();
        Form_MouseUp(mouse_button_of(msg), shift, x, y);
        return;
    }
}

// ---- statements -------------------------------------------------------------------------

void Form::Load() {
    if (loaded()) return;
    com::Ref<Form> keep(this);
    if (!initialized_) {
        initialized_ = true;
        if (user_mode_) Form_Initialize();
    }
    create_window();
    forms_list().push_back(keep);
    loading_ = true;
    try {
        if (!form_file_.empty()) load_form_file(*this, form_file_);
        else if (!form_text_name_.empty()) load_form_text(*this, form_text_name_, form_text_, form_text_side_);
        if (!tab_requests_.empty()) {
            // The stored TabIndex values, lowest first; ties keep the file's order.
            std::stable_sort(tab_requests_.begin(), tab_requests_.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
            std::vector<Control*> ordered;
            for (auto& [c, i] : tab_requests_) ordered.push_back(c);
            for (Control* c : tab_order_)
                if (std::find(ordered.begin(), ordered.end(), c) == ordered.end()) ordered.push_back(c);
            tab_order_ = std::move(ordered);
            tab_requests_.clear();
        }
    } catch (...) {
        loading_ = false;
        tab_requests_.clear();
        destroy_controls();
        surface_release();
        form_windows().erase(hwnd_.id);
        win::DestroyWindow(hwnd_);
        hwnd_ = win::HWND{};
        std::erase_if(forms_list(), [&](const com::Ref<Form>& f) { return f.get() == this; });
        throw;
    }
    loading_ = false;
    if (user_mode_) Form_Load();
}

void Form::notify_controls_shown(bool shown) {
    if (shown == controls_shown_) return;
    controls_shown_ = shown;
    std::vector<com::Ref<Control>> items = controls().items();
    for (auto& c : items) {
        if (!c->alive() || !c->Visible()) continue;
        if (shown) c->shown();
        else c->hidden();
        if (!loaded()) return;
    }
}

namespace {

// A form is shown with its caption on the work area: one taller than the screen, centred on it,
// had its caption above the top, out of reach of the mouse. One the user can size is made to
// fit the work area too (its Form_Resize lays it out); a fixed one (a dialog, a message box laid
// out for its size) keeps its size and is only moved, and one placed low on purpose stays.
void fit_on_work_area(win::HWND hwnd) {
    if (!hwnd || win::IsZoomed(hwnd)) return;
    win::RECT wa{}, r{};
    if (!win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0) || wa.bottom <= wa.top || wa.right <= wa.left) return;
    win::GetWindowRect(hwnd, &r);
    int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
    if (win::GetWindowLong(hwnd, win::GWL_STYLE) & win::WS_THICKFRAME) {
        if (h > wa.bottom - wa.top) h = wa.bottom - wa.top, y = wa.top;
        if (w > wa.right - wa.left) w = wa.right - wa.left, x = wa.left;
    }
    y = std::max<int>(y, wa.top);
    x = std::max<int>(x, wa.left);
    if (x == r.left && y == r.top && w == r.right - r.left && h == r.bottom - r.top) return;
    win::SetWindowPos(hwnd, win::HWND{}, x, y, w, h, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

}  // namespace

void Form::Show(int modal, Form* owner) {
    com::Ref<Form> keep(this);
    if (modal && loaded() && Visible()) vb::raise(400, "Form already displayed; can't show modally", "Form.Show");
    Load();
    if (!loaded()) return;
    const win::HWND caller = win::GetActiveWindow();
    if (owner && owner->loaded() && owner != this) {
        owner_ = owner;
        win::SetWindowLong(hwnd_, win::GWL_HWNDPARENT, static_cast<win::LONG_PTR>(owner->hWnd().id));
    }
    // A modal form of no owner still stays above the window it was called from: the desktop's
    // window manager is told that window (else the program's front window) owns it.
    if (!owner_) win::set_desktop_owner(hwnd_, modal ? win::box_owner(hwnd_) : win::HWND{});
    if (!shown_once_) {
        shown_once_ = true;
        // A window shown for the first time hears its size, Form_Resize and whoever
        // subclasses it (a frame that fades the form in on it) alike.
        win::RECT c{};
        win::GetClientRect(hwnd_, &c);
        win::SendMessage(hwnd_, win::WM_SIZE, win::SIZE_RESTORED, win::MAKELPARAM(c.right - c.left, c.bottom - c.top));
        if (!loaded()) return;
    }
    if (!win::IsWindowVisible(hwnd_)) {
        // 3: the normal state asked for while hidden minimised or maximised: it restores.
        int cmd = pending_state_ == 1   ? win::SW_SHOWMINIMIZED
                  : pending_state_ == 2 ? win::SW_SHOWMAXIMIZED
                  : pending_state_ == 3 ? win::SW_SHOWNORMAL
                                        : win::SW_SHOW;
        pending_state_ = 0;
        if (cmd == win::SW_SHOW || cmd == win::SW_SHOWNORMAL) fit_on_work_area(hwnd_);
        notify_controls_shown(cmd != win::SW_SHOWMINIMIZED);
        if (!loaded()) return;
        win::ShowWindow(hwnd_, cmd);
        if (!loaded()) return;
    }
    if (win::GetActiveWindow() != hwnd_) win::SetActiveWindow(hwnd_);
    if (!loaded()) return;
    if (modal) run_modal(caller);
    // Shown while the session ends (nobody is left to answer it): it goes as the others went,
    // modal or not, else a window opened after the end keeps the program running. A form that
    // will not go takes the end back, and the program goes on as before.
    if (win::session_ending() && loaded() && !Unload(UnloadMode::AppWindows)) win::cancel_session_end();
}

void Form::run_modal(win::HWND caller) {
    com::Ref<Form> keep(this);
    std::vector<com::Ref<Form>> disabled;
    for (auto& f : forms_list())
        if (f.get() != this && f->loaded() && win::IsWindowEnabled(f->hWnd())) {
            win::EnableWindow(f->hWnd(), win::FALSE);
            disabled.push_back(f);
        }
    modal_stack().push_back(this);
    ++modal_depth_;
    // The session's end ends every modal loop: no window is left to answer it.
    for (;;) {
        if (!loaded() || !Visible() || win::session_ending()) break;
        win::MSG m;
        if (win::PeekMessage(&m, win::HWND{}, 0, 0, win::PM_REMOVE)) {
            if (m.message == win::WM_QUIT) {
                win::PostQuitMessage(static_cast<int>(m.wParam));
                break;
            }
            win::TranslateMessage(&m);
            win::DispatchMessage(&m);
            continue;
        }
        win::DoEvents();  // shows the frames drawn so far
        if (!loaded() || !Visible() || win::session_ending()) break;
        win::BOOL r = win::GetMessage(&m, win::HWND{}, 0, 0);
        // -1: nothing can ever arrive (a headless display with no timer): the loop cannot
        // end by itself, so it gives the caller back its form still shown.
        if (r == -1) break;
        if (r == 0) {
            win::PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        win::TranslateMessage(&m);
        win::DispatchMessage(&m);
    }
    --modal_depth_;
    std::erase(modal_stack(), this);
    for (auto& f : disabled)
        if (f->loaded() && f->Enabled()) win::EnableWindow(f->hWnd(), win::TRUE);
    // The window it was called from is active again when nothing took the activation as the
    // form went (a form of no owner hid, and no window manager passed the keyboard on).
    if (!win::session_ending() && caller && caller != hwnd_ && !win::GetActiveWindow() &&
        win::IsWindowVisible(caller) && win::IsWindowEnabled(caller))
        win::SetActiveWindow(caller);
}

void Form::Hide() {
    if (!loaded()) Load();
    if (!loaded()) return;
    if (win::IsWindowVisible(hwnd_)) {
        notify_controls_shown(false);
        win::ShowWindow(hwnd_, win::SW_HIDE);
    }
}

bool Form::Unload(UnloadMode mode) {
    if (!loaded()) return true;
    if (unloading_) return false;
    com::Ref<Form> keep(this);
    // Counted until it returns, also when a handler throws.
    struct UnderWay {
        UnderWay() { ++unloads_under_way; }
        ~UnderWay() { --unloads_under_way; }
    };
    auto under_way = std::make_unique<UnderWay>();
    const bool ending_before = win::session_ending();
    unloading_ = true;
    int cancel = 0;
    if (user_mode_) Form_QueryUnload(cancel, static_cast<int>(mode));
    // The session ended while the form asked (its box ended unanswered, and the safe answer kept
    // the form): it is asked again as the session's end asks every form, and goes unless it
    // refuses that too, which takes the end back.
    if (cancel != 0 && loaded() && user_mode_ && mode != UnloadMode::AppWindows && !ending_before &&
        win::session_ending()) {
        cancel = 0;
        Form_QueryUnload(cancel, static_cast<int>(UnloadMode::AppWindows));
        if (cancel != 0) win::cancel_session_end();
    }
    // What follows a QueryUnload that let the form go.
    auto rest = [&]() -> bool {
        if (cancel != 0 || !loaded()) {
            unloading_ = false;
            return !loaded();
        }
        for (auto& f : std::vector<com::Ref<Form>>(forms_list())) {
            if (f->owner_ != this || !f->loaded()) continue;
            if (!f->Unload(UnloadMode::FormOwner)) {
                unloading_ = false;
                return false;
            }
            if (!loaded()) {
                unloading_ = false;
                return true;
            }
        }
        cancel = 0;
        if (user_mode_) Form_Unload(cancel);
        if (cancel != 0 || !loaded()) {
            unloading_ = false;
            return !loaded();
        }
        if (win::IsWindowVisible(hwnd_)) notify_controls_shown(false);
        destroy_controls();
        surface_release();
        win::HWND h = hwnd_;
        hwnd_ = win::HWND{};
        form_windows().erase(h.id);
        win::DestroyWindow(h);
        forget_window();
        // A closed screen gives back what it held (a grid of many rows frees many small blocks
        // the C library would otherwise keep), when that is much: every page given back is taken
        // again with a page fault by the next screen that opens, which made a small form's load
        // several times slower.
        if (::mallinfo2().fordblks >= kTrimFreeBytes) ::malloc_trim(0);
        return true;
    };
    const bool gone = rest();
    under_way.reset();
    // A session end that waited for this Unload unloads the forms now.
    if (unloads_under_way == 0 && session_end_waits) {
        session_end_waits = false;
        if (win::session_ending()) unload_for_session_end();
    }
    return gone;
}

void Form::forget_window() {
    com::Ref<Form> keep(this);
    if (hwnd_) {
        destroy_controls();
        surface_release();
        form_windows().erase(hwnd_.id);
        hwnd_ = win::HWND{};
    }
    for (auto& f : forms_list())
        if (f->owner_ == this) f->owner_ = nullptr;
    owner_ = nullptr;
    std::erase_if(forms_list(), [&](const com::Ref<Form>& f) { return f.get() == this; });
    tab_order_.clear();
    tab_requests_.clear();
    default_control_ = cancel_control_ = active_control_ = shown_default_ = nullptr;
    shown_once_ = false;
    controls_shown_ = false;
    unloading_ = false;
    if (on_unloaded) {
        auto drop = std::move(on_unloaded);
        on_unloaded = nullptr;
        drop();
    }
}

// ---- members ----------------------------------------------------------------------------

void Form::Caption(std::string v) {
    caption_ = std::move(v);
    if (hwnd_) win::SetWindowText(hwnd_, caption_.c_str());
}

void Form::BorderStyle(std::int16_t v) {
    if (v < 0 || v > 5) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "BorderStyle");
    border_style_ = v;
    if (!hwnd_) return;
    win::DWORD keep = static_cast<win::DWORD>(win::GetWindowLong(hwnd_, win::GWL_STYLE)) &
                      (win::WS_VISIBLE | win::WS_DISABLED | win::WS_MINIMIZE | win::WS_MAXIMIZE);
    win::SetWindowLong(hwnd_, win::GWL_STYLE, static_cast<win::LONG_PTR>(style_for_border() | keep));
    win::SetWindowPos(hwnd_, win::HWND{}, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_FRAMECHANGED);
}

void Form::ShowInTaskBar(bool v) {
    show_in_taskbar_ = v;
    if (!hwnd_) return;
    auto ex = static_cast<win::DWORD>(win::GetWindowLong(hwnd_, win::GWL_EXSTYLE));
    ex = v ? (ex | win::WS_EX_APPWINDOW) : (ex & ~win::WS_EX_APPWINDOW);
    win::SetWindowLong(hwnd_, win::GWL_EXSTYLE, static_cast<win::LONG_PTR>(ex));
}

std::int16_t Form::WindowState() const {
    if (!hwnd_) return pending_state_;
    if (win::IsIconic(hwnd_)) return 1;
    if (win::IsZoomed(hwnd_)) return 2;
    return 0;
}

void Form::WindowState(std::int16_t v) {
    if (v < 0 || v > 2) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "WindowState");
    if (!hwnd_ || !win::IsWindowVisible(hwnd_)) {
        pending_state_ = v == 0 && hwnd_ && (win::IsIconic(hwnd_) || win::IsZoomed(hwnd_)) ? 3 : v;
        return;
    }
    win::ShowWindow(hwnd_, v == 1 ? win::SW_MINIMIZE : v == 2 ? win::SW_MAXIMIZE : win::SW_RESTORE);
}

void Form::BackColor(std::uint32_t v) {
    back_color_ = v;
    // Everything that shows the colour, the windowless controls too, is painted again.
    if (hwnd_) surface_background_changed();
    ambient_to_controls("BackColor");
}

void Form::Font(com::Ref<com::Font> f) {
    if (!f) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "Form.Font");
    font_ = std::move(f);
    ambient_to_controls("Font");
}

void Form::Picture(com::Ref<com::Picture> p) {
    picture_ = std::move(p);
    if (hwnd_) surface_background_changed();
}

bool Form::Visible() const { return hwnd_ && win::IsWindowVisible(hwnd_); }

void Form::Visible(bool v) {
    if (v) Show();
    else Hide();
}

void Form::Enabled(bool v) {
    enabled_ = v;
    if (hwnd_) win::EnableWindow(hwnd_, v ? win::TRUE : win::FALSE);
}

float Form::Left() const {
    win::RECT r = pending_rect_;
    if (hwnd_) win::GetWindowRect(hwnd_, &r);
    return pixels_to_units(r.left, vb::ScaleMode::Twips);
}
float Form::Top() const {
    win::RECT r = pending_rect_;
    if (hwnd_) win::GetWindowRect(hwnd_, &r);
    return pixels_to_units(r.top, vb::ScaleMode::Twips);
}
float Form::Width() const {
    win::RECT r = pending_rect_;
    if (hwnd_) win::GetWindowRect(hwnd_, &r);
    return pixels_to_units(r.right - r.left, vb::ScaleMode::Twips);
}
float Form::Height() const {
    win::RECT r = pending_rect_;
    if (hwnd_) win::GetWindowRect(hwnd_, &r);
    return pixels_to_units(r.bottom - r.top, vb::ScaleMode::Twips);
}
void Form::Left(float v) { Move(v); }
void Form::Top(float v) { Move(Left(), v); }
void Form::Width(float v) { Move(Left(), Top(), v); }
void Form::Height(float v) { Move(Left(), Top(), Width(), v); }

void Form::Move(float left, float top, float width, float height) {
    win::RECT r = pending_rect_;
    if (hwnd_) win::GetWindowRect(hwnd_, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    r.left = units_to_pixels(left, vb::ScaleMode::Twips);
    if (top != keep_value) r.top = units_to_pixels(top, vb::ScaleMode::Twips);
    if (width != keep_value) {
        if (width < 0) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Width");
        w = units_to_pixels(width, vb::ScaleMode::Twips);
    }
    if (height != keep_value) {
        if (height < 0) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Height");
        h = units_to_pixels(height, vb::ScaleMode::Twips);
    }
    r.right = r.left + w;
    r.bottom = r.top + h;
    if (!hwnd_) {
        pending_rect_ = r;
        client_size_given_ = false;
        return;
    }
    win::SetWindowPos(hwnd_, win::HWND{}, r.left, r.top, w, h, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}


void Form::client_size(int width_px, int height_px) {
    if (width_px < 0 || height_px < 0) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "ClientWidth");
    if (!hwnd_) {
        client_size_given_ = true;
        client_w_ = width_px;
        client_h_ = height_px;
        return;
    }
    win::RECT c{0, 0, width_px, height_px};
    win::AdjustWindowRectEx(&c, static_cast<win::DWORD>(win::GetWindowLong(hwnd_, win::GWL_STYLE)), win::FALSE,
                            static_cast<win::DWORD>(win::GetWindowLong(hwnd_, win::GWL_EXSTYLE)));
    win::SetWindowPos(hwnd_, win::HWND{}, 0, 0, c.right - c.left, c.bottom - c.top,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

float Form::ScaleWidth() const {
    win::RECT c{0, 0, client_w_, client_h_};
    if (hwnd_) win::GetClientRect(hwnd_, &c);
    return pixels_to_units(c.right, scale_mode_);
}
float Form::ScaleHeight() const {
    win::RECT c{0, 0, client_w_, client_h_};
    if (hwnd_) win::GetClientRect(hwnd_, &c);
    return pixels_to_units(c.bottom, scale_mode_);
}

Control* Form::ActiveControl() const {
    if (!hwnd_) return nullptr;
    Control* c = control_from_window(win::GetFocus());
    if (c && c->Parent() == this) return tab_owner(c);
    return active_control_ && active_control_->alive() ? active_control_ : nullptr;
}

void Form::Refresh() {
    if (!hwnd_) return;
    win::InvalidateRect(hwnd_, nullptr, win::TRUE);
    win::UpdateWindow(hwnd_);
}

// ---- tab order, Default and Cancel ------------------------------------------------------

void Form::tab_insert(Control* c) {
    // Called once for each new control: it goes last.
    tab_order_.push_back(c);
}

void Form::tab_remove(Control* c) {
    std::erase(tab_order_, c);
    std::erase_if(tab_requests_, [&](const auto& r) { return r.first == c; });
    if (active_control_ == c) active_control_ = nullptr;
    if (shown_default_ == c) shown_default_ = nullptr;
}

void Form::tab_clear() {
    tab_order_.clear();
    tab_requests_.clear();
    for (Control* c : {default_control_, cancel_control_})
        if (c) c->default_ = c->cancel_ = false;
    default_control_ = cancel_control_ = active_control_ = shown_default_ = nullptr;
}

void Form::tab_move(Control* c, int index) {
    auto it = std::find(tab_order_.begin(), tab_order_.end(), c);
    if (it == tab_order_.end()) return;
    tab_order_.erase(it);
    std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), tab_order_.size());
    tab_order_.insert(tab_order_.begin() + static_cast<std::ptrdiff_t>(at), c);
}

void Form::tab_request(Control* c, int index) {
    if (!loading_) {
        tab_move(c, index);
        return;
    }
    tab_requests_.emplace_back(c, index);
}

Control* Form::next_tab_stop(Control* from, bool forward) const {
    int n = static_cast<int>(tab_order_.size());
    if (n == 0) return nullptr;
    from = tab_owner(from);
    int start = forward ? -1 : n;
    for (int i = 0; i < n; ++i)
        if (tab_order_[static_cast<std::size_t>(i)] == from) start = i;
    for (int step = 1; step <= n; ++step) {
        int i = ((start + (forward ? step : -step)) % n + n) % n;
        Control* c = tab_order_[static_cast<std::size_t>(i)];
        if (can_take_focus(c)) return c;
    }
    return nullptr;
}

void Form::set_default(Control* c, bool on) {
    Control* before = default_control_;
    if (on) {
        if (before && before != c) before->default_ = false;
        default_control_ = c;
        c->default_ = true;
    } else if (c) {
        c->default_ = false;
        if (default_control_ == c) default_control_ = nullptr;
    }
    (void)before;
    update_display_as_default();
}

void Form::set_cancel(Control* c, bool on) {
    if (on) {
        if (cancel_control_ && cancel_control_ != c) cancel_control_->cancel_ = false;
        cancel_control_ = c;
        c->cancel_ = true;
    } else if (c) {
        c->cancel_ = false;
        if (cancel_control_ == c) cancel_control_ = nullptr;
    }
}

void Form::focus_changed(Control* c) {
    Control* before = active_control_;
    active_control_ = tab_owner(c);
    update_display_as_default();
    // The extender's focus events of user controls: the focus left one control of the form
    // (any of its constituents) for another.
    if (before == active_control_ || loading_) return;
    com::Ref<Form> keep(this);
    com::Ref<Control> from(before), to(active_control_);
    if (auto* uc = dynamic_cast<UserControl*>(from.get()); uc && uc->alive()) uc->LostFocus.raise();
    if (auto* uc = dynamic_cast<UserControl*>(to.get()); uc && uc->alive() && active_control_ == uc) uc->GotFocus.raise();
}

Control* Form::effective_default() const {
    // The focus as it is now, as Enter finds it: a control that lost the focus (disabled,
    // say) no longer stands in for the Default. While another window has the focus, the
    // control that gets it back when this form is active again keeps the part.
    Control* focused = nullptr;
    win::HWND now = win::GetFocus();
    if (Control* c = control_from_window(now); c && c->Parent() == this) {
        focused = tab_owner(c);
        // One being removed has left the tab order already and stands in for nothing.
        if (std::find(tab_order_.begin(), tab_order_.end(), focused) == tab_order_.end()) focused = nullptr;
    }
    else if (now && hwnd_ && win::GetAncestor(now, win::GA_ROOT) != hwnd_) focused = active_control_;
    if (focused && focused->alive() && focused->default_cancel()) return focused;
    return default_control_;
}

void Form::focus_left() {
    // Controls going away with the form hear of nothing more.
    if (unloading_ || !hwnd_) return;
    update_display_as_default();
}

void Form::update_display_as_default() {
    Control* now = effective_default();
    Control* before = shown_default_;
    if (now == before) return;
    shown_default_ = now;
    // Controls still being read from the form file hear of nothing yet.
    if (loading_) return;
    com::Ref<Form> keep(this);
    for (Control* x : {before, now})
        if (auto* uc = dynamic_cast<UserControl*>(x); uc && uc->alive()) {
            com::Ref<Control> hold(uc);
            uc->ambient_changed("DisplayAsDefault");
        }
}

void Form::ambient_to_controls(const std::string& name) {
    std::vector<com::Ref<Control>> items = controls().items();
    for (auto& c : items)
        if (auto* uc = dynamic_cast<UserControl*>(c.get()); uc && uc->alive()) uc->ambient_changed(name);
}

// A key for a constituent control goes first to each user control around it that has
// KeyPreview, the outermost first; one that sets the key to 0 eats it.
bool Form::preview_in_user_controls(Control* target, win::UINT msg, win::WPARAM& w, std::int16_t shift) {
    std::vector<com::Ref<UserControl>> around;
    for (Control* c = target; c;) {
        auto* uc = dynamic_cast<UserControl*>(c->host());
        if (!uc) break;
        around.emplace_back(uc);
        c = uc;
    }
    for (auto it = around.rbegin(); it != around.rend(); ++it) {
        UserControl& uc = **it;
        if (!uc.KeyPreview() || !uc.alive()) continue;
        auto k = static_cast<std::int16_t>(w);
        std::int16_t s = shift;
        if (msg == win::WM_KEYDOWN) uc.UserControl_KeyDown(k, s);
        else if (msg == win::WM_KEYUP) uc.UserControl_KeyUp(k, s);
        else uc.UserControl_KeyPress(k);
        if (!loaded() || !target->alive() || k == 0) return true;
        w = static_cast<win::WPARAM>(static_cast<std::uint16_t>(k));
    }
    return false;
}

// A key down (WM_KEYDOWN) or up (WM_KEYUP) shown to the form's KeyPreview, then to the user
// controls around its target; true when one of them ate it.
bool Form::preview_key_event(Control* target, win::UINT as, win::WPARAM& w, std::int16_t shift) {
    if (key_preview_) {
        auto k = static_cast<std::int16_t>(w);
        if (as == win::WM_KEYDOWN) Form_KeyDown(k, shift);
        else Form_KeyUp(k, shift);
        if (!loaded() || k == 0) return true;
        w = static_cast<win::WPARAM>(static_cast<std::uint16_t>(k));
    }
    return preview_in_user_controls(target, as, w, shift);
}

bool Form::preview_key(Control* target, win::UINT msg, win::WPARAM& w) {
    com::Ref<Form> keep(this);
    std::int16_t shift = shift_state();
    Control* from = tab_owner(target);
    switch (msg) {
    case win::WM_KEYDOWN: {
        swallow_char_ = 0;
        if (preview_key_event(target, msg, w, shift)) return true;
        int vk = static_cast<int>(w);
        if (vk == win::VK_TAB && !(shift & 6)) {
            swallow_char_ = 9;
            Control* next = next_tab_stop(from, !(shift & 1));
            if (next && next != from) win::SetFocus(next->hWnd());
            return true;
        }
        if ((vk == win::VK_RETURN || vk == win::VK_ESCAPE) && !(shift & 6)) {
            Control* t = nullptr;
            if (vk == win::VK_RETURN)
                t = from && from->default_cancel() && from->alive() ? from : default_control_;
            else
                t = cancel_control_;
            if (t && t->alive() && t->Visible() && t->Enabled()) {
                swallow_char_ = vk == win::VK_RETURN ? 13 : 27;
                com::Ref<Control> hold(t);
                t->access_key_press(static_cast<std::int16_t>(swallow_char_));
                return true;
            }
        }
        return false;
    }
    case win::WM_CHAR: {
        win::UINT swallow = std::exchange(swallow_char_, 0u);
        if (swallow != 0 && w == swallow) return true;
        if (key_preview_) {
            auto k = static_cast<std::int16_t>(w);
            Form_KeyPress(k);
            if (!loaded() || k == 0) return true;
            w = static_cast<win::WPARAM>(static_cast<std::uint16_t>(k));
        }
        return preview_in_user_controls(target, msg, w, shift);
    }
    case win::WM_KEYUP:
        return preview_key_event(target, msg, w, shift);
    case win::WM_SYSKEYDOWN: {
        int vk = static_cast<int>(w);
        char ch = 0;
        if (vk >= 'A' && vk <= 'Z') ch = static_cast<char>(vk - 'A' + 'a');
        else if (vk >= '0' && vk <= '9') ch = static_cast<char>(vk);
        for (Control* c : std::vector<Control*>(tab_order_)) {
            if (!ch || (shift & 2)) break;
            if (!c->alive() || !c->Visible() || !c->Enabled()) continue;
            if (c->access_keys().find(ch) == std::string::npos) continue;
            com::Ref<Control> hold(c);
            swallow_char_ = static_cast<win::UINT>(vk);
            // A command button's access key runs its command as a click does; afterwards the
            // keyboard goes back to the field the user was in (not to another button), unless
            // the command sent it elsewhere: left on the button (after a question answered No,
            // a message), it showed nothing there and the letters typed next were lost.
            Control* ativo = ActiveControl();
            const win::HWND antes =
                c->default_cancel() && !(ativo && ativo->default_cancel()) ? win::GetFocus() : win::HWND{};
            // An edit box gets its caret and selection back too, so the next letters go on with
            // the text instead of replacing it (other windows leave the two messages alone).
            win::DWORD inicio = 0, fim = 0;
            if (antes)
                win::SendMessage(antes, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&inicio),
                                 reinterpret_cast<win::LPARAM>(&fim));
            if (can_take_focus(c) && win::GetFocus() != c->hWnd()) win::SetFocus(c->hWnd());
            if (c->alive()) c->access_key_press(static_cast<std::int16_t>(ch));
            if (antes && antes != c->hWnd() && c->alive() && loaded() && win::GetFocus() == c->hWnd() &&
                win::IsWindow(antes) && win::IsWindowVisible(antes) && win::IsWindowEnabled(antes) &&
                win::GetAncestor(antes, win::GA_ROOT) == hWnd()) {
                win::SetFocus(antes);
                if (win::GetFocus() == antes) win::SendMessage(antes, win::EM_SETSEL, inicio, static_cast<win::LPARAM>(fim));
            }
            return true;
        }
        // Not an access key: an Alt combination is a key like any other for the previews
        // and the control (Alt+Down opens a drop-down).
        return target && preview_key_event(target, win::WM_KEYDOWN, w, shift);
    }
    case win::WM_SYSKEYUP:
        return target && preview_key_event(target, win::WM_KEYUP, w, shift);
    case win::WM_SYSCHAR:
        return std::exchange(swallow_char_, 0u) != 0;
    default:
        return false;
    }
}

// ---- late binding ----------------------------------------------------------------------

const com::DispatchTable* Form::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("Form");
        auto fm = [](auto f) { return T::bind<Form>(f); };
        auto single = [](const com::Args& a, std::size_t i) { return com::arg(a, i).to_single(); };
        t.get("Caption", -518, fm([](Form& f, com::Args&) -> vb::Variant { return f.Caption(); }));
        t.let("Caption", -518, fm([](Form& f, com::Args& a) -> vb::Variant { f.Caption(com::arg(a, 0).to_string()); return {}; }));
        t.get("Left", 0x80010100, fm([](Form& f, com::Args&) -> vb::Variant { return f.Left(); }));
        t.let("Left", 0x80010100, fm([=](Form& f, com::Args& a) -> vb::Variant { f.Left(single(a, 0)); return {}; }));
        t.get("Top", 0x80010101, fm([](Form& f, com::Args&) -> vb::Variant { return f.Top(); }));
        t.let("Top", 0x80010101, fm([=](Form& f, com::Args& a) -> vb::Variant { f.Top(single(a, 0)); return {}; }));
        t.get("Width", 0x80010102, fm([](Form& f, com::Args&) -> vb::Variant { return f.Width(); }));
        t.let("Width", 0x80010102, fm([=](Form& f, com::Args& a) -> vb::Variant { f.Width(single(a, 0)); return {}; }));
        t.get("Height", 0x80010103, fm([](Form& f, com::Args&) -> vb::Variant { return f.Height(); }));
        t.let("Height", 0x80010103, fm([=](Form& f, com::Args& a) -> vb::Variant { f.Height(single(a, 0)); return {}; }));
        t.get("hWnd", -515, fm([](Form& f, com::Args&) -> vb::Variant { return static_cast<std::int32_t>(f.hWnd().id); }));
        t.get("Visible", 0x80010007, fm([](Form& f, com::Args&) -> vb::Variant { return f.Visible(); }));
        t.let("Visible", 0x80010007, fm([](Form& f, com::Args& a) -> vb::Variant { f.Visible(com::arg(a, 0).to_bool()); return {}; }));
        t.get("WindowState", 0x80010008, fm([](Form& f, com::Args&) -> vb::Variant { return f.WindowState(); }));
        t.let("WindowState", 0x80010008, fm([](Form& f, com::Args& a) -> vb::Variant { f.WindowState(com::arg(a, 0).to_int16()); return {}; }));
        t.get("BackColor", -501, fm([](Form& f, com::Args&) -> vb::Variant { return static_cast<std::int32_t>(f.BackColor()); }));
        t.let("BackColor", -501, fm([](Form& f, com::Args& a) -> vb::Variant {
                  f.BackColor(static_cast<std::uint32_t>(com::arg(a, 0).to_int32()));
                  return {};
              }));
        t.get("ScaleMode", 0x80010009, fm([](Form& f, com::Args&) -> vb::Variant { return static_cast<std::int16_t>(f.ScaleMode()); }));
        t.let("ScaleMode", 0x80010009, fm([](Form& f, com::Args& a) -> vb::Variant {
                  std::int16_t m = com::arg(a, 0).to_int16();
                  if (m != 1 && m != 2 && m != 3) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "ScaleMode");
                  f.ScaleMode(static_cast<vb::ScaleMode>(m));
                  return {};
              }));
        t.method("Move", 0x80010300, fm([](Form& f, com::Args& a) -> vb::Variant {
                     com::expect_args(a, 1, 4);
                     auto opt = [&](std::size_t i) { return i < a.size() && !a[i].is_missing() ? a[i].to_single() : keep_value; };
                     f.Move(com::arg(a, 0).to_single(), opt(1), opt(2), opt(3));
                     return {};
                 }));
        t.method("Show", 0x80010301, fm([](Form& f, com::Args& a) -> vb::Variant {
                     f.Show(com::opt_arg(a, 0, 0).to_int32());
                     return {};
                 }));
        t.method("Hide", 0x80010302, fm([](Form& f, com::Args&) -> vb::Variant { f.Hide(); return {}; }));
        return t;
    }();
    return &table;
}

// ---- persistence ------------------------------------------------------------------------

void Form::read_properties(com::PropertyBag& bag) {
    Caption(bag.read_string("Caption", name_));
    BorderStyle(bag.read_integer("BorderStyle", 2));
    ShowInTaskBar(bag.read_bool("ShowInTaskBar", true));
    KeyPreview(bag.read_bool("KeyPreview", false));
    AutoRedraw(bag.read_bool("AutoRedraw", false));
    BackColor(bag.read_color("BackColor", 0x8000000Fu));
    ForeColor(bag.read_color("ForeColor", 0x80000012u));
    std::int16_t sm = bag.read_integer("ScaleMode", 1);
    if (sm != 1 && sm != 2 && sm != 3) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "ScaleMode");
    scale_mode_ = static_cast<vb::ScaleMode>(sm);
    if (auto f = bag.read_font("Font", nullptr)) Font(f);
    Picture(bag.read_picture("Picture"));
    Icon(bag.read_picture("Icon"));
    std::int16_t ws = bag.read_integer("WindowState", 0);
    if (ws < 0 || ws > 2) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "WindowState");
    pending_state_ = ws;
    float left = static_cast<float>(bag.read_double("Left", Left()));
    float top = static_cast<float>(bag.read_double("Top", Top()));
    if (bag.contains("Left") || bag.contains("Top")) Move(left, top);
    if (bag.contains("ClientWidth") || bag.contains("ClientHeight")) {
        int cw = units_to_pixels(bag.read_double("ClientWidth", ScaleWidth()), vb::ScaleMode::Twips);
        int ch = units_to_pixels(bag.read_double("ClientHeight", ScaleHeight()), vb::ScaleMode::Twips);
        client_size(cw, ch);
    }
    if (bag.bad_value()) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Invalid property value: " + bag.bad_value()->reason, bag.bad_value()->name);
}

void Form::write_properties(com::PropertyBag& bag) {
    bag.WriteProperty("Caption", caption_, name_);
    bag.WriteProperty("BorderStyle", border_style_, 2);
    bag.WriteProperty("ShowInTaskBar", show_in_taskbar_, true);
    bag.WriteProperty("KeyPreview", key_preview_, false);
    bag.WriteProperty("AutoRedraw", AutoRedraw(), false);
    bag.WriteProperty("BackColor", static_cast<std::int32_t>(back_color_), static_cast<std::int32_t>(0x8000000Fu));
    bag.WriteProperty("ForeColor", static_cast<std::int32_t>(fore_color_), static_cast<std::int32_t>(0x80000012u));
    bag.WriteProperty("ScaleMode", static_cast<std::int16_t>(scale_mode_), 1);
    bag.WriteProperty("Font", vb::Variant(font_), vb::Variant(com::Font::default_font()));
    bag.WriteProperty("Picture", vb::Variant(picture_), vb::Variant::nothing());
    bag.WriteProperty("Icon", vb::Variant(icon_), vb::Variant::nothing());
    bag.WriteProperty("WindowState", WindowState(), 0);
    bag.put("Left", static_cast<std::int32_t>(Left()));
    bag.put("Top", static_cast<std::int32_t>(Top()));
    bag.put("ClientWidth", static_cast<std::int32_t>(pixels_to_units(
                               static_cast<int>(vb::units_to_pixels(ScaleWidth(), scale_mode_)), vb::ScaleMode::Twips)));
    bag.put("ClientHeight", static_cast<std::int32_t>(pixels_to_units(
                                static_cast<int>(vb::units_to_pixels(ScaleHeight(), scale_mode_)), vb::ScaleMode::Twips)));
}

}  // namespace vb
