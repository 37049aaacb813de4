#pragma once
// The backends that put top-level windows on a screen. The window manager (platform/user)
// owns every window and composes each top-level window's frame itself; a backend only shows
// finished frames, moves its windows, and reports input in screen coordinates. Both
// backends feed input through the same queue, so tests that inject input into the headless
// backend walk the same path as a real mouse does.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace display {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

enum class EventKind : int {
    MouseMove = 1,
    ButtonDown = 2,
    ButtonUp = 3,
    Wheel = 4,
    KeyDown = 5,
    KeyUp = 6,
    Text = 7,
    Close = 8,        // the user asked to close a top-level window
    MouseLeft = 9,    // the pointer left every window of this program
    FocusLost = 10,   // the program's window lost the keyboard focus to another program
    Quit = 11,
    Exposed = 12,     // the window's pixels were lost on screen and must be shown again
    DropFiles = 13,   // files dropped from the desktop: their UTF-8 names in `text`, each
                      // ended by a zero; x, y where the pointer was
    Moved = 14,       // the desktop's window manager moved a top-level window: x, y its new
                      // screen position
    Wake = 15,        // nothing happened: a wait was ended from another thread (wake)
    Activated = 16,   // the desktop gave a top-level window the keyboard (its window manager
                      // activated it: a click, Alt+Tab, a task bar); `window` names it
    Deactivated = 17, // a window of another program took the keyboard: the program has no
                      // active window until the desktop or the user activates one again
    Minimized = 18,   // the desktop minimised a top-level window (its window manager made it
                      // iconic: a key of its own, a task bar)
    Restored = 19,    // the desktop brought a minimised top-level window back (Alt+Tab, a
                      // task bar, an activation)
    ComeForward = 20, // another start of the program asked for it: `window` got the request,
                      // the program brings its own window to the front
    Destroyed = 21,   // another program destroyed the top-level window `window` on the screen:
                      // it can never show again
};

enum class Button : int { Left = 1, Right = 2, Middle = 3 };

// One input event. Coordinates are screen coordinates; `window` is the id the window
// manager gave when it created the backend window (0 when the event has no window).
struct Event {
    EventKind kind = EventKind::MouseMove;
    std::uint32_t window = 0;
    int x = 0, y = 0;
    Button button = Button::Left;
    int wheel_delta = 0;        // multiples of 120, positive away from the user
    std::uint32_t vk = 0;       // virtual-key code for KeyDown/KeyUp
    bool repeat = false;
    std::string text;           // UTF-8 for Text
    std::uint32_t time = 0;     // milliseconds on the backend clock
};

enum class WindowKind : int { Normal = 0, Popup = 1, Tip = 2 };

struct WindowSetup {
    Rect rect;                  // screen rectangle
    WindowKind kind = WindowKind::Normal;
    bool topmost = false;
    std::string title;
};

enum class Cursor : int { Arrow = 0, IBeam, Wait, Cross, SizeNWSE, SizeNESW, SizeWE, SizeNS, SizeAll, No, Hand, AppStarting };

// A picture on the desktop's clipboard (a screenshot copied, an image copied in a browser), as
// the program that copied it hands it over.
struct ClipboardImage {
    enum class Outcome : int {
        Image = 0,     // `bytes` hold it, of the MIME type `type`
        NoImage = 1,   // nothing on the clipboard, or nothing but text or other kinds
        TooLarge = 2,  // past the size asked for: not read further
        NoAnswer = 3,  // the program that holds it did not hand it over by the time allowed,
                       // or stopped halfway
    };
    Outcome outcome = Outcome::NoImage;
    std::string type;
    std::string bytes;
};

// A 32-bpp frame: pixels 0x00RRGGBB (the alpha byte is ignored), rows top-down.
struct FrameView {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int stride = 0;             // in pixels
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* name() const = 0;

    virtual Rect screen_rect() const = 0;
    virtual Rect work_area() const = 0;

    virtual bool create_window(std::uint32_t id, const WindowSetup& setup) = 0;
    virtual void destroy_window(std::uint32_t id) = 0;
    virtual void show_window(std::uint32_t id, bool visible, bool activate) = 0;
    // Minimises the window: under a window manager it stays listed (iconic) and comes back by
    // every road the desktop offers; without one it leaves the screen. show_window with
    // `visible` brings it back.
    virtual void minimize_window(std::uint32_t id) { show_window(id, false, false); }
    virtual void move_window(std::uint32_t id, const Rect& rect) = 0;
    virtual void raise_window(std::uint32_t id) = 0;
    // Puts the window above the others without asking the desktop to give it the keyboard
    // (an owned window kept above its owner when the owner comes to the front).
    virtual void restack_above(std::uint32_t id) { raise_window(id); }
    // Names the window's owner (0: none) to the desktop, whose window manager then keeps it
    // above its owner and takes it along; `modal`: the owner waits on it (its input is off).
    virtual void set_owner(std::uint32_t id, std::uint32_t owner, bool modal) { (void)id, (void)owner, (void)modal; }
    virtual void set_opacity(std::uint32_t id, std::uint8_t alpha) = 0;
    virtual void set_topmost(std::uint32_t id, bool topmost) = 0;
    virtual void set_title(std::uint32_t id, const std::string& title) = 0;
    // Asks for the user's attention (the urgency hint: the task bar marks the window), or
    // takes the request back.
    virtual void set_urgent(std::uint32_t id, bool urgent) {}
    // The part of a window that is on screen at all (window coordinates): the window's
    // region, outside of which the desktop shows through. No value: the whole window.
    virtual void set_shape(std::uint32_t id, const std::optional<std::vector<Rect>>& rects) { (void)id, (void)rects; }
    // The window's name for desktop services that put a window of their own over it (the
    // desktop portal's "parent window": "x11:" and the X window id in hex); empty when the
    // display has no such name for it.
    virtual std::string external_window_id(std::uint32_t id) const { (void)id; return {}; }
    // Shows the part `dirty` (frame coordinates) of a window's new frame.
    virtual void present(std::uint32_t id, const FrameView& frame, const Rect& dirty) = 0;

    virtual void set_capture(bool captured) = 0;
    virtual void set_cursor(Cursor cursor) = 0;
    virtual void show_cursor(bool visible) {}
    virtual int cursor_x() const = 0;
    virtual int cursor_y() const = 0;
    virtual void warp_cursor(int x, int y) = 0;
    // The mouse buttons held down right now, as the device reports them (bit 0 left, 1 right,
    // 2 middle), or -1 when only the events tell (headless).
    virtual int buttons_now() const { return -1; }
    // While a window follows the pointer (the move and size loops; 0 ends it), every move of
    // the pointer comes as a MouseMove to that window at its true screen position, even one
    // that leaves the pointer where it was in the window (as each does while the window
    // follows it).
    virtual void follow_pointer(std::uint32_t id) { (void)id; }

    virtual std::optional<std::string> clipboard_text() = 0;
    virtual bool set_clipboard_text(const std::string& text) = 0;
    // The clipboard's picture, a PNG first, else a JPEG, else a BMP, of at most `max_bytes`,
    // handed over within `timeout_ms`. A display without such a clipboard says NoImage.
    virtual ClipboardImage clipboard_image(std::size_t max_bytes, int timeout_ms) {
        (void)max_bytes, (void)timeout_ms;
        return {};
    }

    // Milliseconds since the backend started.
    virtual std::uint32_t now() const = 0;
    // Takes the next event; waits up to `timeout_ms` (negative: no limit) for one. Returns
    // false when none came. A backend that can never receive an event (headless, empty
    // queue, no limit) returns false at once instead of hanging.
    virtual bool wait_event(Event& out, int timeout_ms) = 0;
    // Puts an event at the end of the input queue (backends feed themselves through this;
    // tests inject input through it).
    virtual void post_event(Event event) = 0;
    // Ends the wait_event under way (or the next one) with a Wake event. Safe from any thread:
    // the thread that watches for the end of the session calls it.
    virtual void wake() {}
    // Asks the program whose windows carry `name` (another start of this program, see
    // set_instance_name) to bring its window forward; false when no window of it is on this
    // display.
    virtual bool call_instance_forward(const std::string& name) { (void)name; return false; }
    // Brings the window to the front with the keyboard at the user's request from outside the
    // program (another start of it), as picking it in a task bar does.
    virtual void bring_forward(std::uint32_t id) { raise_window(id); }
    // The windows made so far take the name set_instance_name gave (those made later take it
    // as they are made).
    virtual void instance_named() {}
    // Waits until the display server has handed over every event it made so far (a round trip
    // on the connection): input another program sent before the call (tests drive the program
    // with xdotool) is then in the queue. Nothing to do where the queue is all there is.
    virtual void sync() {}
};

// The name by which another start of the program finds this one's windows on the desktop
// (the program and its folder); every window of the program carries it. Empty: none.
void set_instance_name(std::string name);
const std::string& instance_name();

// The backend in use, chosen on first use: PELISK_DISPLAY=headless|sdl; without it `sdl`
// when DISPLAY or WAYLAND_DISPLAY is set, otherwise `headless`. A backend that cannot start
// falls back to headless.
Backend& current();
// Replaces the backend in use (tests); returns the previous one.
std::unique_ptr<Backend> replace(std::unique_ptr<Backend> backend);
// Wakes the wait of the backend in use, from any thread; makes none when none is in use yet
// (nothing waits then, and a backend is made on the thread that draws).
void wake_current();

namespace testing {
// Called by a replace that finds a wake in progress, before it waits for that wake to end.
void on_replace_waiting_for_wake(std::function<void()> hook);
}  // namespace testing

std::unique_ptr<Backend> make_headless();
std::unique_ptr<Backend> make_sdl();  // null when SDL cannot reach a display

}  // namespace display
