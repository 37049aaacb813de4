#pragma once
// IAPP_ScrollBars: a window's own two scroll bars (0 horizontal, 1 vertical) as an object
// with a scroll-bar control's members and events. Range, page and position live in the
// window's scroll information and are read there each time: Min = minimum, Max = maximum −
// page, LargeChange = page, Value = position. It hears the window's scroll, wheel and
// non-client press messages through the message hooks, before the window's own procedure.

#include <array>
#include <cstdint>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/toolbartree/modSubClass.h"
#include "platform/com/event.h"

namespace pelisk {

class IAPP_ScrollBars : public ISubclass {
public:
    IAPP_ScrollBars() = default;
    ~IAPP_ScrollBars() override;

    bool CanBeFlat() const { return !flat_unavailable_; }
    // Attaches to the window (detaching from any earlier one); hook errors reach the caller.
    void Create(win::HWND hwnd);
    bool Enabled(std::int32_t bar) const;
    void Enabled(std::int32_t bar, bool v);
    std::int32_t LargeChange(std::int32_t bar) const;
    void LargeChange(std::int32_t bar, std::int32_t v);
    std::int32_t Max(std::int32_t bar) const;
    void Max(std::int32_t bar, std::int32_t v);
    std::int32_t Min(std::int32_t bar) const;
    void Min(std::int32_t bar, std::int32_t v);
    std::int32_t Orientation() const { return orientation_; }
    void Orientation(std::int32_t v);
    bool SetFlat() const { return set_flat_; }
    void SetFlat(bool v) { set_flat_ = v; }
    std::int32_t SmallChange(std::int32_t bar) const;
    void SmallChange(std::int32_t bar, std::int32_t v);
    std::int32_t Style() const { return style_; }
    void Style(std::int32_t v);
    std::int32_t Value(std::int32_t bar) const;
    void Value(std::int32_t bar, std::int32_t v);
    bool Visible(std::int32_t bar) const;
    void Visible(std::int32_t bar, bool v);

    // ISubclass: the window's own procedure always runs after this object.
    std::int32_t MsgResponse() const override { return 1; }
    void MsgResponse(std::int32_t) override {}
    win::LRESULT WindowProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) override;

    com::Event<std::int32_t&, std::int32_t&> ScrollClick;  // bar, button (1 left, 2 right)
    com::Event<std::int32_t&> Scroll;
    com::Event<std::int32_t&> Change;
    com::Event<std::int32_t&, std::int32_t&> MouseWheel;   // bar (1), amount

    win::HWND window() const { return hwnd_; }
    bool attached() const { return attached_; }
    std::int32_t wheel_lines() const { return wheel_lines_; }

private:
    void Detach();
    void ChangeCheck(std::int32_t bar, bool tracking);
    static bool valid(std::int32_t bar) { return bar == 0 || bar == 1; }

    win::HWND hwnd_;
    bool attached_ = false;
    std::int32_t orientation_ = 2;
    std::int32_t style_ = 0;
    bool flat_unavailable_ = false;
    bool set_flat_ = false;
    std::array<std::int32_t, 2> small_{1, 1};
    std::array<bool, 2> enabled_{false, false};
    std::array<bool, 2> visible_{false, false};
    std::int32_t wheel_lines_ = 3;
    std::array<std::int32_t, 2> last_{0, 0};
};

}  // namespace pelisk
