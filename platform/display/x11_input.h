#pragma once
// What SDL does not offer for X11 windows, kept apart so that the X headers' macros reach
// nothing else. Elsewhere (another video driver) these do nothing.

#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"

struct SDL_Window;
struct SDL_SysWMmsg;

namespace display {

// Windows that show something but never take the pointer (tips): on an X server the
// pointer's events pass through them to the window below.
void take_no_pointer_input(SDL_Window* window);

// Only these rectangles of the window (window coordinates) are on screen; no value:
// the whole window.
void set_bounding_shape(SDL_Window* window, const std::optional<std::vector<Rect>>& rects);

// Runs `show` (SDL_ShowWindow), which waits without a limit for the X server to say that the
// window is mapped. A window manager that starts at that moment (a program started with the
// desktop at login) may take the map request and drop it: the window would stay unmapped, its
// program waiting for good. While `show` runs, a connection of its own looks at the window and,
// finding it still unmapped after a moment, asks for the map again (the manager now there takes
// it, or the server maps it itself), until `show` returns.
void show_until_mapped(SDL_Window* window, void (*show)(SDL_Window*));

// Whether the window has the X server's keyboard focus right now (false elsewhere).
bool has_input_focus(SDL_Window* window);

// Who has the keyboard of the window's X server now.
enum class KeyboardHolder {
    Ours,           // one of our windows (also: the window is no X window)
    Nobody,         // focus None, PointerRoot or the root window
    WindowManager,  // the window the running window manager names as its own
    AnotherClient,  // a window of another program
};
KeyboardHolder keyboard_holder(SDL_Window* window);

// Where no window manager passes the keyboard on, it falls to nobody (None, PointerRoot or the
// root window) when the window of another program that had it closes, and keys typed then go
// nowhere. The server tells the window's connection of every such fall (the root window's
// focus events, asked for here; they come as the X server's own events); `keyboard_fell`
// says whether an event is one.
void watch_keyboard_falls(SDL_Window* window);
bool keyboard_fell(const SDL_SysWMmsg* msg);

// A press of a pointer button in the window, where no window manager gives the keyboard to
// the window clicked: while another client's window has it, the window takes it, as a click
// on a window does on any desktop. True when it took it.
bool take_keyboard_on_press(SDL_Window* window);

// A round trip to the window's X server: every event it made before is in the connection's
// queue afterwards. False when the window is not an X window.
bool sync_with_server(SDL_Window* window);

// The window's X id as the desktop portal names a parent window ("x11:1a00007"); empty
// when the window is not an X window.
std::string x11_window_id(SDL_Window* window);

// Puts the window above the others on the X server without any request for the keyboard
// (SDL's raise also asks the window manager to activate the window).
void raise_without_focus(SDL_Window* window);

// Whether the X window behind the window is gone (another client destroyed it). SDL's show and
// hide read the window's state and then wait for the server's word that it changed; of a window
// that is gone that read fails, SDL looks at a state it never got, and may wait for good.
bool x_window_gone(SDL_Window* window);
// Before SDL destroys a window that is gone: SDL hides a window it still thinks shown and waits
// for the server's word that it was unmapped, a word that never comes for a window already gone
// when the unmapping was not read yet. That word is given here, on SDL's own connection.
void let_gone_window_go(SDL_Window* window);

// A window kept above the other programs' windows (topmost) where no window manager keeps it
// there: the server tells its connection when the window is covered in part or whole and when
// another program maps a top-level window (they come as the X server's own events).
void watch_covering(SDL_Window* window);
// The X id of the window the event says is now covered in part or whole (0: no such event).
unsigned long window_covered(const SDL_SysWMmsg* msg);
// The X id of the top-level window of another program that the event says was mapped (0: no
// such event; a menu or tip that the desktop leaves alone is none).
unsigned long window_mapped(const SDL_SysWMmsg* msg);
// The X id of the window of ours the event says lost the keyboard (0: no such event).
unsigned long keyboard_left(const SDL_SysWMmsg* msg);
// The X id of the window of ours, still alive for the program, that the event says another
// client destroyed (0: no such event).
unsigned long window_destroyed(const SDL_SysWMmsg* msg);
// Whether a top-level window of another program lies over the window now, one that is not
// kept above the others itself (_NET_WM_STATE_ABOVE): two windows kept above take turns as
// the user raises them, never by themselves.
bool under_another_program(SDL_Window* window);
// The top-level window (a child of the root) that holds the keyboard now; 0: none holds it,
// or no X server.
unsigned long keyboard_top_level(SDL_Window* window);

// Whether a window manager runs on the window's X server.
bool window_manager_runs(SDL_Window* window);

// Asks the window manager to minimise the window: it stays listed, iconic
// (_NET_WM_STATE_HIDDEN), and the manager brings it back by its own roads.
void iconify(SDL_Window* window);
// Tells any window manager, also one started after the window was made, to put no frame of
// its own around `window` (it draws its own caption).
void without_manager_frame(SDL_Window* window);
// Brings an iconic window back (and asks that it be activated): SDL's own restore does
// nothing when its last word from the server was that the window is still normal.
void deiconify(SDL_Window* window, bool activate);
// Whether the window manager has the window iconic now (its WM_STATE).
bool iconic_now(SDL_Window* window);
// The X id of the window whose WM_STATE the window manager changed, when the event is that
// change; 0 otherwise.
unsigned long wm_state_changed(const SDL_SysWMmsg* msg);

// The window's owner for the window manager (WM_TRANSIENT_FOR; null: none), and whether it
// is modal (_NET_WM_STATE_MODAL): the manager keeps it above its owner, takes it along, and
// gives it the keyboard instead of an owner that waits on it.
void set_transient_owner(SDL_Window* window, SDL_Window* owner, bool modal);

// The window's X id (0: not an X window).
unsigned long x_window_number(SDL_Window* window);

// Brings the window to the front with the keyboard at the user's request from outside the
// program: a window manager is asked as a task bar asks it; without one the window is raised
// and takes the keyboard.
void bring_forward(SDL_Window* window);

// Another start of the program finds this one's windows by `name`, a property of each
// (empty: takes it away), and asks the program that made one to come forward by a message to
// it (false: no window of another process carries the name). The request as it arrives: the
// X id of the window it was sent to, 0 when the event is none.
void name_instance(SDL_Window* window, const std::string& name);
// Ends the desktop's start-up feedback for this program (the busy pointer, the launcher's
// "starting"): a launcher that starts a program whose menu entry says StartupNotify=true names
// the start in DESKTOP_STARTUP_ID and waits for the program to say it is up, which it does once
// its first window shows (the startup-notification protocol's "remove" message). The variable
// goes with it, so nothing started later says so again. Nothing without the variable.
void complete_startup(SDL_Window* window);
bool call_instance_forward(const std::string& name);
unsigned long come_forward_request(const SDL_SysWMmsg* msg);

// Where on the screen a pointer event of the X server happened, from the event itself: SDL
// counts its coordinates from the window's position as SDL knows it when it reads the
// event, which is already the next position while the program moves the window under the
// pointer. `kind`: 1 motion (also entering or leaving a window), 2 press, 3 release; false
// for other events.
bool pointer_event_root_position(const SDL_SysWMmsg* msg, int& kind, int& x, int& y);

// X errors are reported after the request that caused them, and a request may name a
// window that is gone by then (one of ours that ended meanwhile, or another client's that an
// event named), or ask the keyboard for a window hidden meanwhile. Such errors are dropped,
// on every connection of the process (Xlib has one handler for all); any other error keeps
// the handling it had (SDL's, which ends the process, as Xlib's own would for these too).
// SDL keeps the handler it finds as its video starts and puts it back once the video ended,
// and sets its own over it: this comes before every start (so that what SDL puts back is
// ours) and again after it, and each wait for events sets it again when another part of the
// process replaced it.
void drop_errors_about_gone_windows();
// The X connection of the window (null: none), and a round trip on it that takes in every
// error still on its way while our handling is in place: SDL gives Xlib's own handling back
// as its video ends, and that ends the process on any error, also on one about a request made
// long before (a window that was gone by then). The video's end takes them in first and puts
// ours back afterwards, for the connections that stay open (the program's libraries' own).
void* x_display_of(SDL_Window* window);
void take_in_x_errors(void* display);
// Whether the X server's connection broke (the server or the session ended). Xlib then ends
// the process; what runs at that end must leave the display alone, or it waits on the dead
// connection for ever.
bool x_connection_lost();
// Our windows while they live, so that an error about one of them is never taken for one
// about a gone window.
void note_live_window(SDL_Window* window, bool alive);

// The pointer's position and buttons as the X server has them at this moment (bit 0 left,
// 1 right, 2 middle), asked on a connection of its own: SDL answers from a cache that a
// press, a release or a jump of the pointer can leave stale. False when there is no X
// server to ask.
class X11Pointer {
public:
    X11Pointer();
    ~X11Pointer();
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;
    bool query(int& x, int& y, int& buttons) const;

private:
    void* display_ = nullptr;
};

}  // namespace display
