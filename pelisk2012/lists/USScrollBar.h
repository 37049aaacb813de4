#pragma once
// USScrollBar: the skinned scroll bar. It holds a whole-number Value between Min and Max,
// shows it as a thumb in a track between two arrow buttons painted from the skin strips,
// steps it by SmallChange on the arrows and by LargeChange on the track with auto-repeat
// (ChangeDelay, then every ChangeFrequency), and lets the thumb be dragged. It has no theme
// and no colours of its own; it reacts to no key, no wheel and no right or middle button.
//
// Orientation 0 (Horizontal in ENUM_POSITION) gives a vertical bar, 1 a horizontal one.
// Mouse input exists only at run time in an instance loaded with stored properties: its
// window is subclassed then, and the callback does the pressing, dragging, hovering and the
// four timers (1 first delay, 2 repeat, 3 hot part, 4 mouse inside).

#include <cstdint>
#include <memory>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/foundation/self_sub.h"
#include "pelisk2012/lists/cScrollbarDraw.h"
#include "pelisk2012/lists/scrollbar_geometry.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USScrollBar : public vb::UserControl, public ISelfSubCallback {
public:
    USScrollBar();
    ~USScrollBar() override;

    std::string class_name() const override { return "USScrollBar"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USScrollBar>& properties();
    // Registers the class with the form runtime under "USScrollBar".
    static void register_class();

    // ---- events (Change 1, Scroll 2) --------------------------------------------------------
    com::Event<> Change, Scroll;

    // ---- members, in interface order -------------------------------------------------------
    // Asks for a repaint of the whole client area, without erasing.
    void Refresh();
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool New_Enable) override;
    std::int32_t Max() const { return s_.m_Max; }
    void Max(std::int32_t New_Max);
    std::int32_t Min() const { return s_.m_Min; }
    void Min(std::int32_t New_Min);
    std::int32_t Value() const { return s_.m_Value; }
    void Value(std::int32_t v);
    std::int32_t SmallChange() const { return s_.m_SmallChange; }
    void SmallChange(std::int32_t New_SmallChange);
    std::int32_t LargeChange() const { return s_.m_LargeChange; }
    void LargeChange(std::int32_t New_LargeChange);
    std::int32_t ChangeDelay() const { return s_.m_ChangeDelay; }
    void ChangeDelay(std::int32_t New_ChangeDelay);
    std::int32_t ChangeFrequency() const { return s_.m_ChangeFrequency; }
    void ChangeFrequency(std::int32_t New_ChangeFrequency);
    ENUM_POSITION Orientation() const { return static_cast<ENUM_POSITION>(s_.m_Orientation); }
    void Orientation(std::int32_t New_Orientation);
    bool ShowButtons() const { return s_.m_ShowButtons; }
    void ShowButtons(bool v) { properties().set(*this, "ShowButtons", v); }

    // ---- what tests, the list box and the gallery look at -----------------------------------
    const ScrollBarState& state() const { return s_; }
    bool user_mode() const { return m_UserMode; }
    bool subclassed() const { return m_Subclassed; }
    // Paints the bar onto any device context (the paint handler passes the surface's).
    void PaintBar(win::HDC hDC);

    // ---- life cycle -----------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Paint() override;
    void UserControl_Terminate() override;

    void zWndProc(bool bBefore, bool& bHandled, win::LRESULT& lReturn, win::HWND lng_hWnd, win::UINT uMsg,
                  win::WPARAM wParam, win::LPARAM lParam, win::LONG_PTR& lParamUser) override;

private:
    class RedrawLock;

    void relayout();
    void rethumb();
    void repaint_request();
    bool StepBack(std::int32_t amount, bool force);
    bool StepForward(std::int32_t amount, bool force);
    bool step_to(std::int32_t target, bool force);
    void OnMouseDown(win::WPARAM wParam, win::LPARAM lParam);
    void OnMouseMove(win::WPARAM wParam, win::LPARAM lParam);
    void OnMouseUp();
    void OnTimer(win::UINT_PTR id);
    void StartTimer(win::UINT_PTR id, std::int32_t ms);
    void StopTimer(win::UINT_PTR id);
    void make_hot(bool& flag);
    int mouse_along() const;
    win::POINT cursor_in_client() const;

    ScrollBarState s_;
    std::unique_ptr<cScrollbarDraw> m_Draw;
    com::Ref<cSelfSub> cSub;
    bool m_UserMode = false;
    bool m_Subclassed = false;
    int lock_depth_ = 0;
};

}  // namespace pelisk
