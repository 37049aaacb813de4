#pragma once
// The window manager's own state, shared by its source files. Nothing outside platform/user
// includes this except tests of this module.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/dc_internal.h"
#include "platform/gdi/region.h"
#include "platform/user/user.h"

namespace win::wm {

using detail::Region;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cls_extra = 0;
    int wnd_extra = 0;
    HINSTANCE instance;
    HICON icon;
    HCURSOR cursor;
    HBRUSH background;
    bool system = false;  // built in (the tooltip class): never unregistered
};

enum class Life { Alive, Destroying, Gone };

// A window's pixels, all 0 when made. Large surfaces are the system's zeroed pages, given a
// page when first touched, so a window that is made and sized but not yet drawn (a form
// being loaded, hidden) costs neither a pass that clears it nor its page faults.
class SurfacePixels {
public:
    SurfacePixels() = default;
    explicit SurfacePixels(std::size_t count);
    ~SurfacePixels() { release(); }
    SurfacePixels(SurfacePixels&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          mapped_(std::exchange(other.mapped_, false)) {}
    SurfacePixels& operator=(SurfacePixels&& other) noexcept {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            mapped_ = std::exchange(other.mapped_, false);
        }
        return *this;
    }
    SurfacePixels(const SurfacePixels&) = delete;
    SurfacePixels& operator=(const SurfacePixels&) = delete;

    std::uint32_t* data() { return data_; }
    const std::uint32_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint32_t& operator[](std::size_t i) { return data_[i]; }
    std::uint32_t operator[](std::size_t i) const { return data_[i]; }

private:
    void release() noexcept;

    std::uint32_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

struct Window {
    std::uint32_t id = 0;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::uint32_t parent = 0;  // child windows only
    std::uint32_t owner = 0;   // top-level windows only
    std::uint32_t desktop_owner = 0;  // named to the window manager in place of no owner
    std::vector<std::uint32_t> children;  // z-order, front first
    RECT rect;    // child: in the parent's client coordinates; top-level: screen
    RECT client;  // client area in window coordinates
    std::string text;
    LONG_PTR user_data = 0;
    LONG_PTR id_or_menu = 0;
    HINSTANCE instance;
    std::vector<std::uint8_t> extra;
    Life life = Life::Alive;

    // Show state of top-level windows.
    bool minimized = false;
    bool maximized = false;
    RECT normal_rect;
    // Off the screen while its owner is minimised (it stays "visible" to its program, as a
    // form that the program showed): shown again when the owner comes back.
    bool hidden_with_owner = false;
    // The window it owns that was active when it was minimised: the activation goes back to it
    // when the window comes back, as it goes to a window's last active popup on the platform.
    std::uint32_t last_active_popup = 0;

    // Painting. The surface covers the whole window, rows top-down, 0x00RRGGBB.
    SurfacePixels pixels;
    int surface_width = 0, surface_height = 0;
    // Whether anything may have drawn on the surface since it was made (a DC over it was
    // handed out, or the window manager drew on it); until then it is all 0.
    bool surface_drawn = false;
    Region update;          // client coordinates
    bool erase_pending = false;
    bool nc_pending = false;
    bool internal_paint = false;
    bool painting = false;
    std::vector<std::uint32_t> dcs;  // DCs handed out over this surface (ids)
    bool redraw_enabled = true;

    std::optional<Region> window_region;  // window coordinates
    HRGN window_region_handle;
    BYTE alpha = 255;
    COLORREF color_key = 0;
    bool flashed = false;  // FlashWindow: the caption shows the other of its two states
    DWORD layered_flags = 0;

    // Top-level windows: the composed frame and what of it still has to be recomposed.
    bool backend_window = false;
    std::vector<std::uint32_t> frame;
    int frame_width = 0, frame_height = 0;
    Region frame_dirty;

    bool visible() const { return (style & WS_VISIBLE) != 0; }
    // Shown and on the screen: neither minimised nor gone with its minimised owner.
    bool on_screen() const { return visible() && !minimized && !hidden_with_owner; }
    bool is_child() const { return (style & WS_CHILD) != 0 && parent != 0; }
    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
};

using WindowPtr = std::shared_ptr<Window>;

struct Timer {
    std::uint32_t hwnd = 0;
    UINT_PTR id = 0;
    UINT elapse = 0;
    DWORD due = 0;
    TIMERPROC fn;
    bool message_pending = false;
    std::uint64_t serial = 0;
};

struct State {
    std::unordered_map<std::uint32_t, WindowPtr> windows;
    std::vector<std::uint32_t> top_levels;  // z-order, front first
    std::map<std::string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
    std::uint32_t next_id = 0x10010;

    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quit_posted = false;
    int quit_code = 0;

    std::vector<Timer> timers;
    UINT_PTR next_timer_id = 0x7000;
    std::uint64_t next_timer_serial = 1;

    std::uint32_t capture = 0;
    std::uint32_t focus = 0;
    std::uint32_t active = 0;
    std::uint32_t left_active = 0;  // the window that was active when the program last had none

    BYTE keys[256] = {};  // 0x80 down, 0x01 toggled
    // The window the last key that may type went down in, and that key, until it comes up: the
    // characters the display sends for it after the key itself are that window's, as the
    // character of a key is on Windows (see process_backend_event).
    std::uint32_t key_text_window = 0;
    int key_text_vk = 0;
    BYTE pressed_since[256] = {};  // went down since GetAsyncKeyState last asked (async_keys.cpp)

    POINT cursor;
    std::uint32_t mouse_window = 0;  // the window the pointer was last over
    // Double-click detection.
    UINT last_click_msg = 0;
    std::uint32_t last_click_window = 0;
    DWORD last_click_time = 0;
    POINT last_click_pos;
    bool last_click_was_double = false;

    // TrackMouseEvent.
    std::uint32_t track_window = 0;
    DWORD track_flags = 0;
    DWORD hover_time = 400;
    DWORD hover_due = 0;
    POINT hover_origin;

    HCURSOR cursor_handle;
    int cursor_show_count = 0;
    std::map<std::uint32_t, display::Cursor> system_cursors;  // HCURSOR id -> shape
    std::map<int, HCURSOR> cursor_by_resource;

    MSG current;  // the message last retrieved (GetMessageTime/Pos)
    int send_depth = 0;
    bool clipboard_open = false;
    std::uint32_t clipboard_owner = 0;
    std::uint32_t lock_update = 0;
    int modal_size_move = 0;
    // A top-level window the display reports moved by the desktop (the backend is there
    // already: SetWindowPos must not move it again), and where to.
    std::uint32_t placed_by_display = 0;
    POINT display_position;
};

State& state();

// The live window of a handle (alive or being destroyed), or null.
Window* find(HWND hwnd);
Window* find(std::uint32_t id);
WindowPtr find_shared(HWND hwnd);
inline HWND handle(const Window& w) { return HWND{w.id}; }

Window* top_level_of(Window* w);
bool is_descendant(const Window* ancestor, const Window* w);
// Screen position of the window's top-left corner, of its client area's top-left corner,
// and of the window relative to its top-level's frame.
POINT window_origin_screen(const Window& w);
POINT client_origin_screen(const Window& w);
POINT origin_in_frame(const Window& w);

// Sends to the window's procedure (the window is kept alive for the call).
LRESULT send(Window& w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Layout.
void recalc_client(Window& w, bool send_nccalcsize);
void resize_surface(Window& w);
RECT default_client_rect(const Window& w);  // border and caption taken off

// Painting and composition.
void invalidate(Window& w, const Region& client_area, bool erase);
void mark_frame_dirty(Window& w, const RECT& window_area);  // window coordinates
void mark_frame_dirty_all(Window& w);
void flush_frames();  // compose and present every top-level frame with dirty parts
void compose(Window& top);
void release_window_dcs(Window& w);
void update_surface_dcs(Window& w);
Window* next_paint_window();
void paint_nonclient(Window& w);

// Input.
void process_backend_event(const display::Event& ev);
void pull_events(int timeout_ms);
void cancel_tracking_for(std::uint32_t id);
void on_window_gone(Window& w);  // focus, capture, tracking, timers
// `by_display`: the desktop made it active already (its window manager raised it and gave
// it the keyboard), so nothing is asked of the display.
void activate(Window* top, WPARAM how, bool by_display = false);
// The program has no active window any more (the last one it had left the screen, or
// another program took the keyboard): the active window hears so and the focus leaves it.
void deactivate_program();
// Minimises the top-level window as ShowWindow does with `cmd` (SW_MINIMIZE and the like),
// or brings it back from minimised: the windows it owns leave the screen with it and come
// back with it. `by_display`: the desktop did it already (its window manager), so nothing is
// asked of the display.
void minimize(Window& w, int cmd, bool by_display);
void restore_from_display(Window& w);
// The window that takes the activation when the active one leaves the screen: the front one
// of those left there, if any.
Window* next_to_activate();
// The window that takes the activation when `w` is activated: the one it owns that was active
// when it was minimised, else the front one of those it owns (or that wait in front of it, a
// message box over it), else itself; disabled, a box or modal form that another window of the
// program waits on; null when none of them is on the screen.
Window* activation_target(Window& w);
// Tells the display the top-level window's owner and whether that owner waits on it, or
// does so for every window `owner` owns.
void tell_display_owner(Window& w);
// Whether `owner` owns `w`, itself or through the owners of its owner.
bool owned_by(const Window& w, const Window& owner);
// A window that leaves the screen (hidden, minimised) takes down the tips shown or due over
// it and over the windows it owns: nothing is left for them to point at, and a tip is a window
// of its own that would stay on the screen without them. Nor do they show again when the
// window comes back under a pointer that has not moved.
void hide_tips_of(Window& top);
// Topmost windows in front of the others, owned windows in front of their owners.
void order_top_levels();
// Puts the shown windows that `owner` owns back above it on the display, in their order.
void raise_owned_on_display(Window& owner);
// How the display shows a top-level window: a tip, a popup (menus, drop-downs) or a normal
// window.
display::WindowKind display_kind(const Window& w);
void tell_display_owned_by(Window& owner);
int nc_hit_test_default(Window& w, POINT screen);
void move_size_loop(Window& w, int hit);
void set_backend_cursor(HCURSOR cursor);

// Timers.
DWORD now();
// The window under a screen point. `display_window`: the top-level window that the display
// reports the pointer over (0: none named); the point is looked for in it first, so a
// window the desktop stacks over ours otherwise is never passed over for one beneath it.
Window* window_at(POINT screen, int* hit, bool for_mouse, std::uint32_t display_window = 0);

// Files dropped from the desktop, posted as WM_DROPFILES to the window that accepts them.
void deliver_dropped_files(const display::Event& ev);

// WM_GETTEXT's copy: at most size - 1 bytes, never cutting a character in two.
int copy_text(const std::string& text, char* buffer, std::size_t size);

// The built-in classes.
void register_system_classes();
void register_edit_class();
void register_static_class();
// Composes what the screen shows now into the virtual screen that "DISPLAY" DCs read
// (screen_image.cpp); the desktop window's DC is made over it.
void refresh_screen_image();

// The standard scroll bars (scrollbar.cpp): the client area less the bars, their hit test
// (HTNOWHERE off the bars), their drawing, the start of a press on them, the mouse
// messages they take while they hold the capture, and forgetting a window's bars.
void scrollbar_adjust_client(DWORD style, RECT* r);
int scrollbar_hit_test(Window& w, POINT screen);
void scrollbar_paint(Window& w);
void scrollbar_track(Window& w, int hit, POINT screen);
bool scrollbar_takes(const MSG& m);
void scrollbar_forget(std::uint32_t id);

}  // namespace win::wm
