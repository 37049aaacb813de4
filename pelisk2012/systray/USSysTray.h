#pragma once
// USSysTray: an invisible control that puts one icon of its form into the notification area
// (through Shell_NotifyIcon), shows balloons at it, makes it blink between two pictures and
// turns what happens at the icon into events. It stores no property; in the designer it
// shows a face of 32 x 32 pixels and keeps itself 480 x 480 twips.
//
// At run time one procedure of the instance serves as its window's procedure (while the
// icon is added) and as the procedure of its three timers: the taskbar watch (every 2 s,
// adds the icon again when the taskbar came back as a new window), the balloon's time-out
// and the blinking. Live instances are counted in the named block "QJ_ctlSysTrayBalloon"
// shared by the user's processes; the count at load is the instance's ID, from which the
// icon's and the timers' identifiers are made.

#include <cstdint>
#include <string>

#include "pelisk2012/foundation/library_types.h"
#include "platform/base/variant.h"
#include "platform/com/event.h"
#include "platform/com/picture.h"
#include "platform/system/file_mapping.h"
#include "platform/system/notify_icon.h"
#include "platform/vb/user_control.h"

namespace com {
template <class T>
class PropertyTable;
}

namespace pelisk {

class USSysTray : public vb::UserControl {
public:
    USSysTray();
    ~USSysTray() override;

    std::string class_name() const override { return "USSysTray"; }
    const com::DispatchTable* dispatch_table() const override;
    // The published properties, each declared once.
    static const com::PropertyTable<USSysTray>& properties();
    // Registers the class with the form runtime under "USSysTray".
    static void register_class();

    // ---- public interface -------------------------------------------------------------------
    // The window and timer procedure of the instance.
    win::LRESULT CallBackProc(win::HWND hWnd, win::UINT uMsg, win::WPARAM wParam, win::LPARAM lParam);
    // A picture object, or a control with a Picture (a picture box, an image); anything else
    // changes nothing.
    void IconPicture(const vb::Variant& v);
    void BlinkIconPicture(const vb::Variant& v);
    // The tooltip as the icon shows it (at most 127 characters).
    std::string ToolTip() const;
    // An empty text keeps the tooltip.
    void ToolTip(const std::string& v);
    bool BlinkIsRunning() const { return blink_running_; }
    std::int32_t ID() const { return id_; }
    // False when the icon is added already, has no picture, or the desktop has no tray.
    bool SysTrayAddIcon();
    // True when removed; an empty Variant when nothing was added.
    vb::Variant SysTrayRemoveIcon();
    bool BalloonTipShow(const std::string& Title, const std::string& Message = {},
                        ENUM_BALLON_ICONS Style = ENUM_BALLON_ICONS::ICON_NONE, std::int32_t TimeOut = 0);
    void BalloonTipShowLast();
    void BalloonTipClose();
    void BlinkStart(std::int32_t CycleMilliSeconds);
    void BlinkStop();

    // ---- events -------------------------------------------------------------------------------
    com::Event<> MouseMove, Click;
    com::Event<std::int16_t&> DblClick, MouseDown, MouseUp;
    com::Event<> BalloonClosed, BalloonClicked, BalloonShow, BalloonTimeOut;
    com::Event<std::string&, std::int32_t&, std::string&> PgmError;

    // ---- what tests look at -------------------------------------------------------------------
    const win::NOTIFYICONDATA& record() const { return nid_; }
    bool added() const { return added_; }
    bool run_mode() const { return run_mode_; }
    bool balloon_timer_running() const { return balloon_running_; }
    bool watch_running() const { return watch_running_; }
    win::HWND taskbar_window() const { return taskbar_; }
    std::int32_t blink_cycle() const { return blink_cycle_; }
    bool blink_phase() const { return blink_phase_; }
    // The identifiers made from the ID: the icon's, then the watch, balloon and blink timers.
    std::uint32_t icon_uid() const { return uid_; }

    // ---- life cycle -------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;

private:
    void raise_error(std::string source, std::int32_t code, std::string description);
    bool Initialize();
    bool SysTrayIconRefresh();
    void BlinkSwapIcons();
    void StartSubclass();
    void StopSubclass();
    void TaskbarCheck();
    void start_timer(std::uint32_t id, std::int32_t interval, bool& running);
    void stop_timer(std::uint32_t id, bool& running);
    std::int32_t SingletonIncrement(const std::string& name);
    std::int32_t SingletonDecrement(const std::string& name);
    void draw_face();

    win::NOTIFYICONDATA nid_{};
    com::Ref<com::Picture> icon_picture_, blink_picture_;  // kept, so their handles stay good
    win::HICON icon_, blink_icon_;
    bool added_ = false;
    std::string last_title_, last_message_;
    std::int32_t last_style_ = 0, last_timeout_ = 0;
    bool balloon_closing_ = false;
    std::int32_t blink_cycle_ = 0;
    bool blink_running_ = false, blink_phase_ = false;
    bool balloon_running_ = false, watch_running_ = false;
    bool run_mode_ = false;
    std::int32_t id_ = 0;
    bool counted_ = false;
    std::uint32_t uid_ = 0;
    std::int16_t increments_ = 0, decrements_ = 0;
    win::WNDPROC stub_ = nullptr;
    win::TIMERPROC timer_proc_;
    win::WNDPROC prev_proc_ = nullptr;
    win::HWND taskbar_;
    win::HFILEMAP count_handle_;
};

// The library's resource holding the designer's face (32 x 32).
inline constexpr int systray_face_bitmap_id = 503;
// The control's fixed size.
inline constexpr int systray_size_twips = 480;
// The name of the shared count.
inline constexpr const char* systray_count_name = "QJ_ctlSysTrayBalloon";

}  // namespace pelisk
