/*
 * Gives the program its Screen and App objects, its message pump call and its typed keystrokes, on
 * top of the win layer, the display backend and the list of loaded forms. Screen and App are each
 * made at the first call and shared from then on. Setting the screen's pointer stores the value
 * and redraws at once, and screen_pointer_shown reads the same value when a window is asked for
 * its cursor. Keystrokes are turned into display events and wait in the display's queue until a
 * pump takes them.
 */
#include "platform/vb/runtime.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/base/error.h"
#include "platform/display/display.h"
#include "platform/vb/control.h"
#include "platform/vb/form.h"

namespace vb {

ScreenObject& Screen() {
    static ScreenObject s;
    return s;
}

float ScreenObject::Width() const {
    return static_cast<float>(win::GetSystemMetrics(win::SM_CXSCREEN)) * twips_per_pixel;
}
float ScreenObject::Height() const {
    return static_cast<float>(win::GetSystemMetrics(win::SM_CYSCREEN)) * twips_per_pixel;
}

// Null when the active window is no loaded form's own window; ActiveControl then gives null too.
Form* ScreenObject::ActiveForm() const {
    win::HWND active = win::GetActiveWindow();
    for (Form* f : Forms())
        if (f->hWnd() == active) return f;
    return nullptr;
}

Control* ScreenObject::ActiveControl() const {
    Form* f = ActiveForm();
    return f ? f->ActiveControl() : nullptr;
}

ScreenPointer& ScreenPointer::operator=(std::int16_t value) {
    // Checked before the store, so a refused value such as 16 or -1 leaves the old pointer in
    // force.
    if ((value < 0 || value > 15) && value != 99) vb::raise(vb::ErrorNumber::InvalidPropertyValue, "Screen.MousePointer");
    value_ = value;
    if (value != 0) {
        // 99 without a MouseIcon of the screen's own shows the default.
        if (!apply_mouse_pointer(value, nullptr)) win::SetCursor(win::LoadCursor(win::HINSTANCE{}, win::IDC_ARROW));
        return *this;
    }
    // The shape of whatever lies under the pointer now, as the next move would choose it.
    win::POINT p{};
    win::GetCursorPos(&p);
    win::HWND below = win::WindowFromPoint(p);
    if (!below) {
        win::SetCursor(win::LoadCursor(win::HINSTANCE{}, win::IDC_ARROW));
        return *this;
    }
    // value_ is already 0 here, so screen_pointer_shown returns false and the window can choose
    // its own shape. The hit test comes first because WM_SETCURSOR carries its result in the low
    // word, with the mouse message in the high word.
    auto hit = static_cast<win::SHORT>(win::SendMessage(below, win::WM_NCHITTEST, 0, win::MAKELPARAM(p.x, p.y)));
    if (!win::SendMessage(below, win::WM_SETCURSOR, static_cast<win::WPARAM>(below.id),
                          win::MAKELPARAM(hit, win::WM_MOUSEMOVE)))
        win::SetCursor(win::LoadCursor(win::HINSTANCE{}, win::IDC_ARROW));
    return *this;
}

// True means the shape is already set and the window has no cursor left to choose.
bool screen_pointer_shown(win::UINT msg) {
    std::int16_t pointer = Screen().MousePointer;
    if (msg != win::WM_SETCURSOR || pointer == 0) return false;
    if (!apply_mouse_pointer(pointer, nullptr)) win::SetCursor(win::LoadCursor(win::HINSTANCE{}, win::IDC_ARROW));
    return true;
}

AppObject& App() {
    static AppObject a;
    return a;
}

namespace {
std::string executable_path() {
    char buf[PATH_MAX];
    // readlink writes no closing zero, so the string is built from the returned length. On failure
    // the result is empty.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}
}  // namespace

std::string AppObject::Path() const {
    // A variable that is set but empty counts as not set.
    if (const char* home = std::getenv("FINTARO_HOME"); home && *home) {
        // "/opt/app//" becomes "/opt/app", while "/" alone stays as it is.
        std::string p = home;
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    }
    std::string exe = executable_path();
    auto slash = exe.rfind('/');
    // "/usr/bin/app" gives "/usr/bin"; "/app" has its slash at 0 and gives "/", not an empty text.
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash == 0 ? 1 : slash);
}

std::string AppObject::EXEName() const {
    std::string exe = executable_path();
    auto slash = exe.rfind('/');
    return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

int DoEvents() {
    win::DoEvents();
    // Counted after the pump, so forms that went while it ran are left out and a loop on this
    // result can end.
    return static_cast<int>(Forms().size());
}

namespace {

void post_key(std::uint32_t vk, bool down) {
    display::Event ev;
    ev.kind = down ? display::EventKind::KeyDown : display::EventKind::KeyUp;
    ev.vk = vk;
    display::current().post_event(std::move(ev));
}

// Shift goes down before the key and up after it, so it does not stay held for the next stroke.
void tap(std::uint32_t vk, bool shift) {
    if (shift) post_key(win::VK_SHIFT, true);
    post_key(vk, true);
    post_key(vk, false);
    if (shift) post_key(win::VK_SHIFT, false);
}

}  // namespace

void SendKeys(const std::string& keys, bool wait) {
    // Read it all first, so a text with a fault queues nothing.
    struct Stroke {
        // 0 marks a stroke that is sent as text.
        std::uint32_t vk = 0;
        bool shift = false;
        std::string text;
    };
    std::vector<Stroke> strokes;
    // Holds for the next stroke only: in "+{TAB}{TAB}" the first Tab is shifted and the second is
    // not.
    bool shift = false;
    for (std::size_t i = 0; i < keys.size();) {
        char c = keys[i];
        if (c == '+') {
            shift = true;
            ++i;
            continue;
        }
        if (c == '{') {
            auto end = keys.find('}', i + 1);
            if (end == std::string::npos) vb::raise(vb::ErrorNumber::InvalidProcedureCall, "SendKeys");
            std::string name = keys.substr(i + 1, end - i - 1);
            // Key names match in either case: "{tab}" is "{TAB}".
            for (char& ch : name)
                if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            std::uint32_t vk = 0;
            if (name == "TAB") vk = win::VK_TAB;
            else if (name == "ENTER") vk = win::VK_RETURN;
            else if (name == "ESC" || name == "ESCAPE") vk = win::VK_ESCAPE;
            else vb::raise(vb::ErrorNumber::InvalidProcedureCall, "SendKeys");
            strokes.push_back({vk, shift, {}});
            shift = false;
            i = end + 1;
            continue;
        }
        if (c == '~') {
            strokes.push_back({static_cast<std::uint32_t>(win::VK_RETURN), shift, {}});
        } else if (c == '^' || c == '%' || c == '(' || c == ')' || c == '}') {
            vb::raise(vb::ErrorNumber::InvalidProcedureCall, "SendKeys");
        } else {
            // One character, whole: a UTF-8 sequence is not split.
            std::size_t len = 1;
            while (i + len < keys.size() && (static_cast<unsigned char>(keys[i + len]) & 0xC0) == 0x80) ++len;
            // "ã" is the bytes C3 A3: the second has the top bits 10, so len becomes 2 and both go
            // in one stroke.
            strokes.push_back({0, shift, keys.substr(i, len)});
            shift = false;
            i += len;
            continue;
        }
        shift = false;
        ++i;
    }
    for (auto& s : strokes) {
        if (s.vk) {
            tap(s.vk, s.shift);
        } else {
            display::Event ev;
            ev.kind = display::EventKind::Text;
            ev.text = s.text;
            display::current().post_event(std::move(ev));
        }
    }
    // With wait, the strokes are handled before the call returns.
    if (wait) win::DoEvents();
}

}  // namespace vb
