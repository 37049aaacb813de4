/*
 * Shows an icon in the Windows notification area on behalf of a Visual Basic form and turns what
 * happens to it into events. One record, nid_, holds icon, tooltip and balloon text; the methods
 * change it and hand it to Shell_NotifyIcon. A picture must be set before SysTrayAddIcon, which
 * adds the icon and then puts CallBackProc in front of the control's window procedure. From there
 * CallBackProc receives both the shell's notifications and the ticks of three timers: taskbar
 * watch, balloon and blinking. A counter in named shared memory numbers the instances, and the
 * icon and timer ids derive from that number.
 */
#include "pelisk2012/systray/USSysTray.h"

#include <algorithm>
#include <cstring>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"

namespace pelisk {

namespace {

// The shell sends its notifications to the control's window under this message number, so no other
// message handled there may use it.
constexpr win::UINT callback_message = win::WM_USER + 1;
// Milliseconds between two looks at the taskbar, so a restarted taskbar gets its icon back about
// two seconds after it appears.
constexpr std::int32_t watch_interval = 2000;
constexpr const char* not_loaded = "SysTray non chargé";

// The text into a fixed field: an empty text leaves the field; otherwise the field holds the
// text's first units (never half of a surrogate pair) and NULs up to its last unit.
template <std::size_t N>
void CopyTextToField(const std::string& text, char16_t (&field)[N]) {
    if (text.empty()) return;
    const std::u16string units = win::to_utf16(text);
    std::size_t n = std::min(units.size(), N - 1);
    // Only a cut text can end in half a pair, hence the test against units.size(). With N = 4 and
    // the units a, b, high, low, n starts at 3, units[2] is a high surrogate, and n drops to 2:
    // the field becomes a, b, NUL, NUL.
    if (n > 0 && n < units.size() && units[n - 1] >= 0xD800 && units[n - 1] < 0xDC00) --n;
    std::copy_n(units.begin(), n, field);
    // Clearing the whole rest removes the tail of a longer earlier text and guarantees the closing
    // NUL, since n is at most N - 1.
    std::fill(field + n, field + N, u'\0');
}

template <std::size_t N>
std::string field_text(const char16_t (&field)[N]) {
    // The bound on N ends the scan even when the field holds no NUL.
    std::size_t n = 0;
    while (n < N && field[n]) ++n;
    return win::from_utf16(std::u16string_view(field, n));
}

// The handle of what the Variant holds: a picture, or a control's Picture.
com::Ref<com::Picture> picture_of(const vb::Variant& v) {
    // Tries the cheapest reading first: the object itself as a picture, then the two known control
    // types, then a late-bound Picture property. An empty reference means nothing usable was
    // found, and the setters then keep the picture they had.
    if (!v.is_object()) return {};
    com::Ref<com::Picture> p = vb::ref_cast<com::Picture>(v.to_object());
    if (p) return p;
    com::Object& o = com::object_of(v);
    if (auto* box = dynamic_cast<vb::PictureBox*>(&o)) return box->Picture();
    if (auto* image = dynamic_cast<vb::Image*>(&o)) return image->Picture();
    com::Ref<com::Picture> found;
    step([&] {
        vb::Variant inner = com::call(com::object_of(v), "Picture");
        if (inner.is_object()) found = vb::ref_cast<com::Picture>(inner.to_object());
    });
    return found;
}

}  // namespace

USSysTray::USSysTray() = default;
// The stub calls into this object, so it has to be out of the window before it is freed;
// UserControl_Terminate takes it out through StopSubclass.
USSysTray::~USSysTray() {
    if (stub_) win::FreeWindowProc(stub_);
}

void USSysTray::register_class() {
    vb::register_control("USSysTray", [] { return com::Ref<vb::Control>(com::make_ref<USSysTray>()); });
}

// Reports through the PgmError event and then comes back, so callers must still leave with their
// own failure result.
void USSysTray::raise_error(std::string source, std::int32_t code, std::string description) {
    PgmError.raise(source, code, description);
}

// ---- life cycle -------------------------------------------------------------------------------

void USSysTray::UserControl_Initialize() {
    ScaleMode(vb::ScaleMode::Pixels);
    CanGetFocus(false);
    InvisibleAtRuntime(true);
    // One procedure of this instance, as window procedure and as timer procedure.
    stub_ = win::MakeWindowProc(
        [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) { return CallBackProc(h, m, w, l); });
    // Gives a timer callback the shape of a WM_TIMER message, with the timer id in wParam, so
    // CallBackProc handles a tick the same way by either route.
    timer_proc_ = [this](win::HWND h, win::UINT, win::UINT_PTR id, win::DWORD) {
        CallBackProc(h, win::WM_TIMER, id, 0);
    };
}

void USSysTray::UserControl_InitProperties() {}

void USSysTray::UserControl_ReadProperties(com::PropertyBag&) {
    // A user control cannot reach its ambient properties during Initialize, so the run mode is
    // read here. While it is false, neither subclassing nor timers start.
    step([&] { run_mode_ = Ambient().UserMode; });
    counted_ = false;
    id_ = SingletonIncrement(systray_count_name);
    if (id_ != 0) counted_ = true;
    // Steps of four leave room for the icon id and its three timer ids. Instance 1 gets 1000 with
    // timers 1001 to 1003, instance 2 gets 1004 with 1005 to 1007. A failed count gives id 0 and
    // therefore 996, and counted_ stays false so that nothing is subtracted at the end.
    uid_ = static_cast<std::uint32_t>((id_ - 1) * 4 + 1000);
}

void USSysTray::UserControl_Resize() {
    // Forces the control to a fixed square. A wrong size is corrected first and that pass draws
    // nothing; the face is drawn only when the size already fits.
    const int side = vb::units_to_pixels(systray_size_twips, vb::ScaleMode::Twips);
    win::RECT b = bounds();
    if (b.right - b.left != side || b.bottom - b.top != side) {
        set_bounds({b.left, b.top, b.left + side, b.top + side});
        return;
    }
    step([&] { draw_face(); });
}

void USSysTray::draw_face() {
    Cls();
    if (!resources::draw_bitmap(hDC(), systray_face_bitmap_id, 0, 0)) return;
    vb::UserControl::Refresh();
}

void USSysTray::UserControl_Terminate() {
    // The order matters: the icon goes while the window can still be named to the shell, then the
    // window procedure is restored, then the count is given back. The added_ test avoids the error
    // that SysTrayRemoveIcon raises when there is no icon.
    step([&] {
        if (added_) SysTrayRemoveIcon();
    });
    // Does nothing more if the removal above already restored the procedure, because prev_proc_ is
    // then null.
    step([&] { StopSubclass(); });
    if (counted_) step([&] { SingletonDecrement(systray_count_name); });
    // SingletonDecrement normally closes this handle and clears it; this covers an instance that
    // was not counted or whose decrement returned early.
    if (count_handle_) {
        win::CloseHandle(count_handle_);
        count_handle_ = {};
    }
}

// ---- pictures and text ----------------------------------------------------------------------

void USSysTray::IconPicture(const vb::Variant& v) {
    com::Ref<com::Picture> p = picture_of(v);
    if (!p) return;
    // The reference is held next to the raw handle because the picture owns the icon: releasing
    // the picture would leave icon_ pointing at a destroyed one.
    icon_picture_ = p;
    icon_ = win::HICON{p->Handle()};
    nid_.hIcon = icon_;
    // Before the icon is added the new handle just waits in the record, and SysTrayAddIcon picks
    // it up.
    if (added_) SysTrayIconRefresh();
}

void USSysTray::BlinkIconPicture(const vb::Variant& v) {
    com::Ref<com::Picture> p = picture_of(v);
    if (!p) return;
    blink_picture_ = p;
    blink_icon_ = win::HICON{p->Handle()};
}

std::string USSysTray::ToolTip() const { return field_text(nid_.szTip); }

void USSysTray::ToolTip(const std::string& v) {
    // The text lives in the record itself, so a tooltip set before the icon is added is sent along
    // with the add.
    CopyTextToField(v, nid_.szTip);
    if (added_) SysTrayIconRefresh();
}

// ---- the icon ---------------------------------------------------------------------------------

bool USSysTray::Initialize() {
    // Without a picture there is nothing to show, so the add is refused before the record is
    // filled in.
    if (!icon_) {
        raise_error("Initialize", 0, "");
        return false;
    }
    nid_.cbSize = sizeof(win::NOTIFYICONDATA);
    nid_.hWnd = vb::Control::hWnd();
    nid_.uID = uid_;
    nid_.uCallbackMessage = callback_message;
    nid_.hIcon = icon_;
    nid_.dwState = 2;
    nid_.uVersion = win::NOTIFYICON_VERSION;
    return true;
}

bool USSysTray::SysTrayIconRefresh() {
    // The flags tell the shell which fields to read. They are set anew here because BalloonTipShow
    // leaves only NIF_INFO in the record, which would make the shell ignore a changed icon or
    // tooltip.
    nid_.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    return win::Shell_NotifyIcon(win::NIM_MODIFY, &nid_) != 0;
}

bool USSysTray::SysTrayAddIcon() {
    require_live("SysTrayAddIcon");
    if (added_) {
        raise_error("SysTrayAddIcon", -1, "SysTray déjà chargé");
        return false;
    }
    if (!Initialize()) return false;
    nid_.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    // Without a tray on the desktop nothing is added, and nothing watches or times.
    if (!win::Shell_NotifyIcon(win::NIM_ADD, &nid_)) return false;
    // The version applies to an icon the shell already knows, so this call must follow the add. It
    // selects the notification behaviour, including which messages arrive in lParam.
    win::Shell_NotifyIcon(win::NIM_SETVERSION, &nid_);
    // From here the shell's messages reach CallBackProc; until then they go to the control's
    // original procedure.
    StartSubclass();
    added_ = true;
    return true;
}

vb::Variant USSysTray::SysTrayRemoveIcon() {
    require_live("SysTrayRemoveIcon");
    if (!added_) {
        raise_error("SysTrayRemoveIcon", -1, not_loaded);
        return {};
    }
    stop_timer(uid_ + 2, balloon_running_);
    stop_timer(uid_ + 3, blink_running_);
    // The result only tells whether the shell knew the icon. A restarted shell does not, so this
    // may be false, yet the local state is torn down regardless; TaskbarCheck depends on that, as
    // SysTrayAddIcon refuses while added_ is set.
    const bool removed = win::Shell_NotifyIcon(win::NIM_DELETE, &nid_) != 0;
    added_ = false;
    StopSubclass();
    return removed;
}

// ---- balloons ---------------------------------------------------------------------------------

bool USSysTray::BalloonTipShow(const std::string& Title, const std::string& Message, ENUM_BALLON_ICONS Style,
                               std::int32_t TimeOut) {
    require_live("BalloonTipShow");
    if (!added_) {
        raise_error("BalloonTipShow", -1, not_loaded);
        return false;
    }
    // Kept for BalloonTipShowLast, and the timeout also for CallBackProc, which starts the closing
    // timer from it once the shell reports the balloon as shown. The values must therefore be
    // stored before the shell is called.
    last_title_ = Title;
    last_message_ = Message;
    last_style_ = static_cast<std::int32_t>(Style);
    last_timeout_ = TimeOut;
    CopyTextToField(Message, nid_.szInfo);
    CopyTextToField(Title, nid_.szInfoTitle);
    nid_.uTimeout = static_cast<win::UINT>(TimeOut);
    nid_.dwInfoFlags = static_cast<win::DWORD>(Style);
    nid_.uFlags = win::NIF_INFO;
    return win::Shell_NotifyIcon(win::NIM_MODIFY, &nid_) != 0;
}

void USSysTray::BalloonTipShowLast() {
    require_live("BalloonTipShowLast");
    // A balloon lacking a title, a message or a timeout is not repeated. One shown with a timeout
    // of 0, for instance, stays out even if both texts are present.
    if (!last_title_.empty() && !last_message_.empty() && last_timeout_ != 0)
        BalloonTipShow(last_title_, last_message_, static_cast<ENUM_BALLON_ICONS>(last_style_), last_timeout_);
}

void USSysTray::BalloonTipClose() {
    require_live("BalloonTipClose");
    if (!added_) return;
    // The icon's own balloon, by its number at the notification service: a copy of the
    // record with no balloon text closes it, and the record keeps the text for a re-show.
    win::NOTIFYICONDATA close = nid_;
    close.szInfo[0] = u'\0';
    close.uFlags = win::NIF_INFO;
    // While the call below runs, a balloon click notification is reported as BalloonTimeOut
    // instead of BalloonClicked, so that closing by program does not look like a click by the
    // user.
    balloon_closing_ = true;
    win::Shell_NotifyIcon(win::NIM_MODIFY, &close);
    balloon_closing_ = false;
}

// ---- blinking ---------------------------------------------------------------------------------

void USSysTray::BlinkStart(std::int32_t CycleMilliSeconds) {
    require_live("BlinkStart");
    // The floor is 200 milliseconds: 50 becomes 200, while 500 stays 500. The value is kept so
    // that TaskbarCheck can resume blinking at the same pace.
    blink_cycle_ = std::max<std::int32_t>(CycleMilliSeconds, 200);
    if (!added_) {
        raise_error("BlinkStart", -1, "SysTray non démarré");
        return;
    }
    // start_timer ignores a timer that is already running, so a new pace takes effect only if the
    // old timer is stopped first.
    if (blink_running_) stop_timer(uid_ + 3, blink_running_);
    start_timer(uid_ + 3, blink_cycle_, blink_running_);
}

void USSysTray::BlinkSwapIcons() {
    // Each tick flips the phase: false shows the blink icon and sets it to true, true shows the
    // standard icon and sets it back. Only the record's handle changes; icon_ and blink_icon_ keep
    // their values.
    if (!blink_phase_) {
        blink_phase_ = true;
        nid_.hIcon = blink_icon_;
    } else {
        if (!icon_) {
            stop_timer(uid_ + 3, blink_running_);
            raise_error("BlinkSwapIcons", -2, "Icône standard non définie");
            return;
        }
        blink_phase_ = false;
        nid_.hIcon = icon_;
    }
    if (added_) SysTrayIconRefresh();
}

void USSysTray::BlinkStop() {
    require_live("BlinkStop");
    stop_timer(uid_ + 3, blink_running_);
    // Blinking may stop on either phase, so the standard icon is put back explicitly.
    nid_.hIcon = icon_;
    if (added_) SysTrayIconRefresh();
}

// ---- callback, timers, watch --------------------------------------------------------------------

void USSysTray::start_timer(std::uint32_t id, std::int32_t interval, bool& running) {
    // An interval below 1 starts nothing, so a balloon with timeout 0 gets no closing timer. The
    // caller's flag is the only record of the timer and becomes true only if SetTimer returns the
    // requested id.
    if (!run_mode_ || running || interval < 1) return;
    running = win::SetTimer(vb::Control::hWnd(), id, static_cast<win::UINT>(interval), timer_proc_) == id;
}

void USSysTray::stop_timer(std::uint32_t id, bool& running) {
    // Safe to repeat: a timer that is not running is left alone, and the flag ends up false either
    // way.
    if (running) win::KillTimer(vb::Control::hWnd(), id);
    running = false;
}

void USSysTray::StartSubclass() {
    if (!run_mode_) return;
    // If the stub were already installed, the exchange below would return the stub itself as the
    // previous procedure, and CallBackProc would forward messages to itself without end.
    StopSubclass();
    const win::HWND own = vb::Control::hWnd();
    prev_proc_ = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLong(own, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(stub_)));
    // The taskbar window of this moment, against which TaskbarCheck compares. Each new add
    // refreshes it.
    taskbar_ = win::FindWindow("Shell_TrayWnd", nullptr);
    start_timer(uid_ + 1, watch_interval, watch_running_);
}

void USSysTray::StopSubclass() {
    // The timers end before the procedure is restored. This includes blinking, so whoever removes
    // and re-adds the icon has to restart it.
    stop_timer(uid_ + 1, watch_running_);
    stop_timer(uid_ + 2, balloon_running_);
    stop_timer(uid_ + 3, blink_running_);
    // prev_proc_ doubles as the mark that the window is subclassed; clearing it makes a second
    // call harmless and tells CallBackProc to stop working.
    if (prev_proc_) {
        win::SetWindowLong(vb::Control::hWnd(), win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(prev_proc_));
        prev_proc_ = nullptr;
    }
}

void USSysTray::TaskbarCheck() {
    // The shell forgets its icons when it restarts, and the new taskbar has another window handle.
    // If window A disappears, the first test passes but the second returns until window B exists;
    // a later tick then adds the icon again, and StartSubclass remembers B.
    if (win::FindWindow("Shell_TrayWnd", nullptr) == taskbar_) return;
    if (!win::FindWindow("Shell_TrayWnd", nullptr)) return;
    // Read before the removal, which stops the blink timer and clears the flag.
    const bool blinking = blink_running_;
    SysTrayRemoveIcon();
    SysTrayAddIcon();
    if (blinking) BlinkStart(blink_cycle_);
}

win::LRESULT USSysTray::CallBackProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam) {
    // A tick or message that still arrives after StopSubclass has no procedure to go on to, and
    // ends here.
    if (!prev_proc_) return 0;
    if (uMsg == win::WM_TIMER) {
        step([&] {
            if (wParam == uid_ + 1) {
                TaskbarCheck();
            } else if (wParam == uid_ + 2) {
                // The balloon timer is meant to fire once, whereas a Windows timer repeats until
                // it is killed.
                stop_timer(uid_ + 2, balloon_running_);
                BalloonTipClose();
            } else if (wParam == uid_ + 3) {
                BlinkSwapIcons();
            }
        });
        return 0;
    }
    // An event handler may remove the icon, which clears prev_proc_ through StopSubclass. The
    // local copy keeps a valid procedure for the forwarding at the end.
    const win::WNDPROC prev = prev_proc_;
    if (uMsg == callback_message) {
        step([&] {
            auto front = [&] {
                // A menu opened from a tray icon closes on a click elsewhere only if its owner is
                // in the foreground, so the form is brought forward before the button events are
                // raised.
                if (vb::Form* f = Parent()) win::SetForegroundWindow(f->hWnd());
            };
            // Buttons are numbered 1 for left, 2 for right and 4 for middle. Only the left button
            // raises Click, and it does so before MouseUp.
            std::int16_t button = 0;
            switch (static_cast<win::UINT>(lParam)) {
                case win::WM_MOUSEMOVE: MouseMove.raise(); break;
                case win::WM_LBUTTONDOWN: front(); button = 1; MouseDown.raise(button); break;
                case win::WM_LBUTTONUP: front(); button = 1; Click.raise(); MouseUp.raise(button); break;
                case win::WM_LBUTTONDBLCLK: front(); button = 1; DblClick.raise(button); break;
                case win::WM_RBUTTONDOWN: front(); button = 2; MouseDown.raise(button); break;
                case win::WM_RBUTTONUP: front(); button = 2; MouseUp.raise(button); break;
                case win::WM_RBUTTONDBLCLK: front(); button = 2; DblClick.raise(button); break;
                case win::WM_MBUTTONDOWN: front(); button = 4; MouseDown.raise(button); break;
                case win::WM_MBUTTONUP: front(); button = 4; MouseUp.raise(button); break;
                case win::WM_MBUTTONDBLCLK: front(); button = 4; DblClick.raise(button); break;
                case win::NIN_BALLOONSHOW:
                    // Timed from the moment the balloon appears, not from the request, since the
                    // shell may hold a balloon back.
                    start_timer(uid_ + 2, last_timeout_, balloon_running_);
                    BalloonShow.raise();
                    break;
                case win::NIN_BALLOONHIDE:
                    stop_timer(uid_ + 2, balloon_running_);
                    BalloonTimeOut.raise();
                    break;
                case win::NIN_BALLOONTIMEOUT:
                    stop_timer(uid_ + 2, balloon_running_);
                    BalloonClosed.raise();
                    break;
                case win::NIN_BALLOONUSERCLICK:
                    if (balloon_closing_) BalloonTimeOut.raise();
                    else BalloonClicked.raise();
                    break;
                default: break;
            }
        });
    }
    return win::CallWindowProc(prev, hWnd, uMsg, wParam, lParam);
}

// ---- the instance count -------------------------------------------------------------------------

namespace {

// Reads the shared count, mapping the view only for the copy. False covers a null handle as well
// as a failed view, and value is then left untouched.
bool MappingRead(win::HFILEMAP h, std::int32_t& value) {
    if (!h) return false;
    void* view = win::MapViewOfFile(h, win::FILE_MAP_READ, 0, 0, 0);
    if (!view) return false;
    std::memcpy(&value, view, 4);
    win::UnmapViewOfFile(view);
    return true;
}

// Needs a handle opened with write access, which is why the callers use CreateFileMapping here and
// the read-only OpenFileMapping for reading.
bool MappingWrite(win::HFILEMAP h, std::int32_t value) {
    if (!h) return false;
    void* view = win::MapViewOfFile(h, win::FILE_MAP_WRITE, 0, 0, 0);
    if (!view) return false;
    std::memcpy(view, &value, 4);
    win::UnmapViewOfFile(view);
    return true;
}

}  // namespace

std::int32_t USSysTray::SingletonIncrement(const std::string& name) {
    // Each instance may count itself once. A further call raises an error and returns 0, which the
    // caller treats as not counted.
    if (++increments_ != 1) {
        raise_error("SingletonIncrement", -3, "Utilisation incorrecte de la fonction");
        return 0;
    }
    // The read and the rewrite under the name's lock: two processes starting together get
    // two numbers.
    win::NamedLock lock(name);
    std::int32_t result = 0;
    win::HFILEMAP open = win::OpenFileMapping(win::FILE_MAP_READ, win::FALSE, name.c_str());
    if (open) {
        std::int32_t count = 0;
        const bool read = MappingRead(open, count);
        win::CloseHandle(open);
        if (!read) return 0;
        result = count + 1;
        // The name exists already, so this opens the same block instead of a new one. The handle
        // is held for the life of the instance because Windows drops the block with its last
        // handle, and the count would go with it.
        count_handle_ = win::CreateFileMapping(win::INVALID_HANDLE_VALUE, nullptr, win::PAGE_READWRITE, 0, 4, name.c_str());
        MappingWrite(count_handle_, result);
    } else {
        count_handle_ = win::CreateFileMapping(win::INVALID_HANDLE_VALUE, nullptr, win::PAGE_READWRITE, 0, 4, name.c_str());
        // No block means no other instance: the count starts at 1, or the result is 0 if the block
        // could not be written.
        result = MappingWrite(count_handle_, 1) ? 1 : 0;
    }
    return result;
}

std::int32_t USSysTray::SingletonDecrement(const std::string& name) {
    // The counterpart of the guard in SingletonIncrement: one instance may give back only one
    // number.
    if (++decrements_ != 1) {
        raise_error("SingletonDecrement", -3, "Utilisation incorrecte de la fonction");
        return 0;
    }
    win::NamedLock lock(name);
    win::HFILEMAP open = win::OpenFileMapping(win::FILE_MAP_READ, win::FALSE, name.c_str());
    if (!open) return 0;
    std::int32_t count = 0;
    const bool read = MappingRead(open, count);
    win::CloseHandle(open);
    if (!read) return 0;
    const std::int32_t result = count - 1;
    // Opens the existing block again for writing; with three instances counted, 3 is read and 2 is
    // written. The handle kept since the increment has held the block alive until now.
    win::HFILEMAP h = win::CreateFileMapping(win::INVALID_HANDLE_VALUE, nullptr, win::PAGE_READWRITE, 0, 4, name.c_str());
    MappingWrite(h, result);
    // This instance's part of the block goes with it; the count lives while others hold it.
    if (h) win::CloseHandle(h);
    if (count_handle_) {
        win::CloseHandle(count_handle_);
        count_handle_ = {};
    }
    return result;
}

// ---- dispatch ---------------------------------------------------------------------------------

const com::PropertyTable<USSysTray>& USSysTray::properties() {
    // Built on the first call and shared by all instances, so the accessors take the instance as a
    // parameter and must not capture one.
    static const com::PropertyTable<USSysTray> table = [] {
        using P = USSysTray;
        using V = vb::Variant;
        com::PropertyTable<P> t;
        // Nothing is stored; in the interface's order.
        t.published("Width", 0x68030006, [](const P& p) { return V(p.UserWidth()); });
        t.published("Height", 0x68030005, [](const P& p) { return V(p.UserHeight()); });
        // The pictures are kept as icons, not as given: they can only be set.
        t.published("IconPicture", 0x68030004, {}, [](P& p, const V& v) { p.IconPicture(v); }).as_object();
        t.published("BlinkIconPicture", 0x68030003, {}, [](P& p, const V& v) { p.BlinkIconPicture(v); }).as_object();
        t.published("ToolTip", 0x68030002, [](const P& p) { return V(p.ToolTip()); },
                    [](P& p, const V& v) { p.ToolTip(v.to_string()); });
        t.published("BlinkIsRunning", 0x68030001, [](const P& p) { return V(p.BlinkIsRunning()); });
        t.published("ID", 0x68030000, [](const P& p) { return V(p.ID()); });
        return t;
    }();
    return table;
}

const com::DispatchTable* USSysTray::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USSysTray;
        T t("USSysTray");
        auto pb = [](auto f) { return T::bind<P>(f); };
        t.method("CallBackProc", 0x60030007, pb([](P& p, com::Args& a) -> vb::Variant {
            // The four arguments arrive as 32-bit integers and the result is narrowed to 32 bits
            // as well.
            return static_cast<std::int32_t>(p.CallBackProc(
                win::HWND{static_cast<std::uint32_t>(com::arg(a, 0).to_int32())},
                static_cast<win::UINT>(com::arg(a, 1).to_int32()), static_cast<win::WPARAM>(com::arg(a, 2).to_int32()),
                static_cast<win::LPARAM>(com::arg(a, 3).to_int32())));
        }));
        properties().publish(t);
        t.method("SysTrayAddIcon", 0x6003000C, pb([](P& p, com::Args&) -> vb::Variant { return p.SysTrayAddIcon(); }));
        t.method("SysTrayRemoveIcon", 0x6003000D,
                 pb([](P& p, com::Args&) -> vb::Variant { return p.SysTrayRemoveIcon(); }));
        t.method("BalloonTipShow", 0x6003000E, pb([](P& p, com::Args& a) -> vb::Variant {
            // Only the title is required. Left out, the message is empty, and style and timeout
            // are 0, which means no closing timer and no repeat through BalloonTipShowLast.
            return p.BalloonTipShow(com::arg(a, 0).to_string(), com::opt_arg(a, 1, std::string()).to_string(),
                                    static_cast<ENUM_BALLON_ICONS>(com::opt_arg(a, 2, 0).to_int32()),
                                    com::opt_arg(a, 3, 0).to_int32());
        }));
        t.method("BalloonTipShowLast", 0x6003000F, pb([](P& p, com::Args&) -> vb::Variant {
            p.BalloonTipShowLast();
            return {};
        }));
        t.method("BalloonTipClose", 0x60030010, pb([](P& p, com::Args&) -> vb::Variant {
            p.BalloonTipClose();
            return {};
        }));
        t.method("BlinkStart", 0x60030011, pb([](P& p, com::Args& a) -> vb::Variant {
            p.BlinkStart(com::arg(a, 0).to_int32());
            return {};
        }));
        t.method("BlinkStop", 0x60030012, pb([](P& p, com::Args&) -> vb::Variant {
            p.BlinkStop();
            return {};
        }));
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
