#pragma once
// What SDL does not offer for X11 windows, kept apart so that the X headers' macros reach
// nothing else. Elsewhere (another video driver) these do nothing.

struct SDL_Window;

namespace display {

// Windows that show something but never take the pointer (tips): on an X server the
// pointer's events pass through them to the window below.
void take_no_pointer_input(SDL_Window* window);

// The pointer's buttons as the X server has them at this moment (bit 0 left, 1 right,
// 2 middle), asked on a connection of its own: SDL's answer can come from a cache that a
// press or release without motion leaves stale. -1 when there is no X server to ask.
class X11Pointer {
public:
    X11Pointer();
    ~X11Pointer();
    X11Pointer(const X11Pointer&) = delete;
    X11Pointer& operator=(const X11Pointer&) = delete;
    int buttons() const;

private:
    void* display_ = nullptr;
};

}  // namespace display
