#pragma once
// Another program on the test's X server: a plain window of a client of its own, for tests of
// what the program does when that program takes the keyboard; and what the server and its
// window manager have of a window.

#include <string>
#include <vector>

namespace win::testing {

// The X server's keyboard put on the window the running window manager names as its own, as
// openbox puts it for a moment when the window that had it closes, before it gives it to the
// next window; false when no manager runs.
bool park_keyboard_on_window_manager();
// The X server's keyboard given to the window of this X id, as a window manager gives it.
void give_keyboard(unsigned long window);
// The X id of the window that has the X server's keyboard (0: none, or no X server).
unsigned long keyboard_window();

// What the X server and its window manager have of a window of this X id.
struct XWindowFacts {
    bool viewable = false;            // on the screen
    bool listed = false;              // in the manager's list of windows (_NET_CLIENT_LIST)
    std::vector<std::string> states;  // its _NET_WM_STATE, by name ("_NET_WM_STATE_HIDDEN")
    // Where the server has the window itself (the manager's frame around it not counted), in
    // screen pixels: left, top, right, bottom.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool has(const char* state) const {
        for (const auto& s : states)
            if (s == state) return true;
        return false;
    }
};
XWindowFacts x_window_facts(unsigned long window);

class OtherXClient {
public:
    // Maps a window at the screen rectangle (x, y, width, height); a panel is a desktop's dock
    // that keeps the screen's rows from its top to the bottom from other windows (a window
    // manager takes them off the work area it gives).
    enum class Kind { Window, BottomPanel };
    OtherXClient(int x, int y, int width, int height, Kind kind = Kind::Window);
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;
    // Its X id, for xdotool; 0 when no X server took it.
    unsigned long id() const { return window_; }
    // Where the keyboard falls when the window closes while it has it.
    enum class Fall { ToRoot, ToPointerRoot, ToNothing };  // RevertToParent, RevertToPointerRoot, RevertToNone
    // Takes the keyboard itself, as a program does where no window manager gives it.
    void take_keyboard(Fall fall = Fall::ToRoot);

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

}  // namespace win::testing
