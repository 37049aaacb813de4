// USAlphaImage: the life of an instance in its container, keys, mouse and drops, the hover
// (MouseEnter and MouseExit, one hovered control per parent through the shared cCrossComm)
// and the fade.
#include "pelisk2012/imagecontrols/USAlphaImage.h"

#include <cmath>
#include <cstdlib>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/vb/form.h"

namespace pelisk {

namespace {

// Ties the control to others of its class through the shared cCrossComm, passes its input on as
// events in the container's units, and runs two timers. A hover begins in UserControl_HitTest,
// which claims the captured slot and raises MouseEnter; HoverTimerProc then polls the cursor until
// it leaves. FadeInOut takes the first fade step itself and FadeTimerProc the rest. Both timers
// hang on TimerWindow and call thunks from thunks_, so they must be killed before the thunks are
// freed. Tag_ holding "Timer" and a non-zero FadeStep mark them as running.
std::int32_t round_even(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// A negative value wraps to a high unsigned id. With 32-bit ids 4096 stays 4096 and -4096 becomes
// 0xFFFFF000, so one address yields two distinct ids.
win::UINT_PTR timer_id(std::intptr_t v) { return static_cast<win::UINT_PTR>(v); }

}  // namespace

// ---- instance life -------------------------------------------------------------------------------

void USAlphaImage::ConnectCrossComm() {
    // The first control of the same class that offers ICrossComm decides: its cCrossComm is
    // adopted, or a new one is made if it has none. The loop stops there, and with no match
    // CrossComm stays as it was.
    step([&] {
        vb::ControlHost* h = host();
        if (!h) return;
        for (const com::Ref<vb::Control>& c : h->controls().items()) {
            if (!c || c->class_name() != class_name()) continue;
            auto* other = dynamic_cast<ICrossComm*>(c.get());
            if (!other) continue;
            CrossComm = other->CrossTalkClass();
            if (!CrossComm) {
                CrossComm = vb::make_ref<cCrossComm>();
                if (ImageDib->isGDIplusEnabled()) step([&] { CrossComm->ManageGDIToken(ContainerHwnd()); });
            }
            share_gdi_token();
            CrossComm->AddRef(own_address());
            break;
        }
    });
    if (UserMode) {
        step([&] {
            if (!HoverCallback) HoverCallback = thunks_.CreateTimerThunk(1, 4, 0, nullptr, true);
            TimerWindow = ContainerHwnd();
        });
    }
}

void USAlphaImage::UserControl_Show() {
    // A form read from its file has no window while its controls read their properties:
    // the shared GDI+ session of its top-level window is found or opened once it shows.
    step([&] {
        if (CrossComm && CrossComm->gdiToken() == 0 && ImageDib->isGDIplusEnabled() && ContainerHwnd()) {
            CrossComm->ManageGDIToken(ContainerHwnd());
            share_gdi_token();
        }
    });
    step([&] {
        if (CrossComm && vb::UserControl::Enabled()) CrossComm->AddRef(own_address());
        // A zero ScaledWidth means nothing has been laid out yet; UserControl_ReadProperties
        // resets it to zero when no image loads.
        if (ScaledWidth == 0) RefreshLayout();
    });
}

void USAlphaImage::UserControl_Hide() {
    step([&] {
        // Hiding abandons a fade: the opacity stays at the level reached and FadeTerminated is not
        // raised.
        if (FadeStep != 0) {
            kill_fade_timer();
            FadeStep = 0;
        }
    });
    step([&] {
        if (Tag_ == "Timer") {
            kill_hover_timer();
            Tag_.clear();
        }
    });
    step([&] {
        if (vb::UserControl::Enabled() && CrossComm) CrossComm->RemoveRef(own_address());
    });
}

void USAlphaImage::UserControl_Terminate() {
    step([&] {
        RenderCache = nullptr;
        ShadowDib = nullptr;
        if (HitRegion) win::DeleteObject(HitRegion);
        HitRegion = win::HRGN{};
    });
    step([&] {
        if (CrossComm) CrossComm->RemoveRef(own_address());
        CrossComm = nullptr;
    });
    // Both timers stop before their callbacks go: a timer started while the control was
    // hidden (a fade) would otherwise tick into a control that no longer exists.
    step([&] { kill_hover_timer(); });
    step([&] { kill_fade_timer(); });
    Tag_.clear();
    FadeStep = 0;
    // Frees the thunks behind both callbacks, so the two pointers are cleared right after and
    // cannot be given to SetTimer again.
    thunks_.FreeTimerThunk();
    HoverCallback = nullptr;
    FadeCallback = nullptr;
}

void USAlphaImage::share_gdi_token() {
    const GdiToken token = CrossComm ? CrossComm->gdiToken() : 0;
    ImageDib->gdiToken(token);
    if (RenderCache) RenderCache->gdiToken(token);
    if (ShadowDib) ShadowDib->gdiToken(token);
}

win::HWND USAlphaImage::timer_window() {
    // A control read before its form had a window takes the window when it first times.
    if (!TimerWindow) TimerWindow = ContainerHwnd();
    return TimerWindow;
}

void USAlphaImage::kill_hover_timer() {
    if (TimerWindow) win::KillTimer(TimerWindow, timer_id(own_address()));
}

void USAlphaImage::kill_fade_timer() {
    // The fade uses the negated address and the hover the plain one, so both timers can run on one
    // window and be killed separately.
    if (TimerWindow) win::KillTimer(TimerWindow, timer_id(-own_address()));
}

// ---- keys, mouse and drops -------------------------------------------------------------------------

float USAlphaImage::to_container(float pixels) const {
    vb::ScaleMode mode = vb::ScaleMode::Twips;
    // A stored mode from 1 to 8 is used directly. Anything else, such as the 9 kept when the
    // host's mode could not be read, asks the container, then the host, and ends at twips.
    if (ContainerScaleMode >= 1 && ContainerScaleMode <= 8) {
        mode = static_cast<vb::ScaleMode>(ContainerScaleMode);
    } else if (const vb::Control* box = Container()) {
        mode = box->scale_mode();
    } else if (const vb::ControlHost* h = host()) {
        mode = h->host_scale_mode();
    }
    if (mode == vb::ScaleMode::User) mode = vb::ScaleMode::Twips;
    // The factor is measured over 1000 pixels: at 15 twips a pixel that gives 15000, so the factor
    // is 15 and 10 pixels become 150.
    return pixels * (vb::pixels_to_units(1000, mode) / 1000.0f);
}

void USAlphaImage::UserControl_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) { KeyDown.raise(KeyCode, Shift); }
void USAlphaImage::UserControl_KeyPress(std::int16_t& KeyAscii) { KeyPress.raise(KeyAscii); }
void USAlphaImage::UserControl_KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) { KeyUp.raise(KeyCode, Shift); }

void USAlphaImage::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    // The converted position goes into locals, so the caller's X and Y stay in pixels.
    float x = to_container(X), y = to_container(Y);
    MouseDown.raise(Button, Shift, x, y);
}
void USAlphaImage::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    // A host that gave the control a window of its own (where it would be windowless) asks
    // no HitTest: the mouse over the window is over what the control painted.
    if (!windowless() && prefers_windowless()) {
        // 3 is the result UserControl_HitTest requires before it starts a hover. Calling it here,
        // ahead of the event, puts MouseEnter before the first MouseMove.
        std::int16_t hit = 3;
        UserControl_HitTest(X, Y, hit);
    }
    float x = to_container(X), y = to_container(Y);
    MouseMove.raise(Button, Shift, x, y);
}
void USAlphaImage::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    float x = to_container(X), y = to_container(Y);
    MouseUp.raise(Button, Shift, x, y);
}

void USAlphaImage::UserControl_OLEDragDrop(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                           std::int16_t& Shift, float& X, float& Y) {
    step([&] { GetDroppedFileNames(&Data); });
    float x = to_container(X), y = to_container(Y);
    OLEDragDrop.raise(Data, Effect, Button, Shift, x, y);
}

void USAlphaImage::UserControl_OLEDragOver(win::DataObject& Data, std::int32_t& Effect, std::int16_t& Button,
                                           std::int16_t& Shift, float& X, float& Y, std::int16_t& State) {
    float x = to_container(X), y = to_container(Y);
    OLEDragOver.raise(Data, Effect, Button, Shift, x, y, State);
}

// ---- hover -----------------------------------------------------------------------------------------

void USAlphaImage::UserControl_HitTest(float X, float Y, std::int16_t& HitResult) {
    // A MouseEnter handler may remove the control; this reference keeps the object in memory until
    // the method is done.
    com::Ref<vb::Control> keep(this);
    if (!UserMode) {
        // At design time a miss is turned into a hit, so transparent parts can be clicked too, and
        // no hover is tracked.
        if (HitResult == 0) HitResult = 3;
        return;
    }
    if (!CrossComm) return;
    const CrossKey self = own_address();
    step([&] {
        if (CrossComm->CapturedControl() == self) {
            if (HitResult == 0) {
                kill_hover_timer();
                Tag_.clear();
                CrossComm->CapturedControl(0);
            }
            return;
        }
        if (CrossComm->CapturedControl() != 0) CrossComm->CapturedControl(0);
        if (HitResult != 3) return;
        win::POINT cursor{}, origin{};
        win::GetCursorPos(&cursor);
        win::ClientToScreen(timer_window(), &origin);
        // Stores where the control lies in the timer window's client area, in pixels. With the
        // cursor at 500, the origin at 300 and X at 40, ControlLeft is 160; a later tick at 510
        // gives 510 - 300 - 160 = 50 inside the control.
        ControlLeft = round_even(double(cursor.x) - origin.x - X);
        ControlTop = round_even(double(cursor.y) - origin.y - Y);
        // The slot is claimed before the event, so a hit test that arrives during the handler
        // finds this control captured and does not raise MouseEnter again.
        CrossComm->CapturedControl(self);
        MouseEnter.raise();
        // The handler may have ended the control or moved the capture; a timer must not start
        // then.
        if (!alive() || !CrossComm || CrossComm->CapturedControl() != self) return;
        win::SetTimer(TimerWindow, timer_id(self), 100, HoverCallback);
        Tag_ = "Timer";
    });
}

void USAlphaImage::HoverTimerProc(win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time) {
    (void)msg, (void)time;
    com::Ref<vb::Control> keep(this);
    step([&] {
        // Each tick is a single shot: the timer is killed first and set again only while the
        // cursor is still inside.
        win::KillTimer(hwnd, id);
        // The capture has passed elsewhere, so only this control's own mark is cleared and the
        // shared slot is left alone.
        if (!CrossComm || CrossComm->CapturedControl() != own_address()) {
            Tag_.clear();
            return;
        }
        win::POINT cursor{};
        win::GetCursorPos(&cursor);
        bool inside = false;
        // Over the timer's window itself, or over the control's own window when the host
        // gave it one; any other window lying over it ends the hover.
        const win::HWND under = win::WindowFromPoint(cursor);
        const win::HWND own = vb::UserControl::hWnd();
        if (under == hwnd || (own && under == own)) {
            win::POINT origin{};
            win::ClientToScreen(hwnd, &origin);
            const int x = cursor.x - origin.x - ControlLeft, y = cursor.y - origin.y - ControlTop;
            // The region follows the control's hit shape; without one the plain rectangle
            // HitBounds decides.
            if (HitRegion) inside = win::PtInRegion(HitRegion, x, y) != 0;
            else inside = win::PtInRect(&HitBounds, win::POINT{x, y}) != 0;
        }
        if (inside) {
            win::SetTimer(hwnd, id, 100, HoverCallback);
            return;
        }
        CrossComm->CapturedControl(0);
        Tag_.clear();
    });
}

void USAlphaImage::ReleaseMouseCapture() {
    require_live("ReleaseMouseCapture");
    if (Tag_ == "Timer") {
        kill_hover_timer();
        Tag_.clear();
    }
    MouseExit.raise();
}

// ---- fade --------------------------------------------------------------------------------------------

void USAlphaImage::FadeInOut(std::int32_t FinalOpacity, std::int32_t FadeStepPercent, std::int32_t FadeDelayInterval) {
    require_live("FadeInOut");
    com::Ref<vb::Control> keep(this);
    step([&] {
        if (FadeStep != 0) {
            kill_fade_timer();
            FadeStep = 0;
        }
    });
    const std::int32_t target = std::clamp(FinalOpacity, 0, 100);
    // A running fade has already been stopped by now, and this early return raises no
    // FadeTerminated.
    if (FadeStepPercent == 0 || target == Opacity_) return;
    step([&] {
        // The caller's sign is ignored, since the direction comes from the target. The value is
        // widened first because the absolute value of the lowest 32-bit integer does not fit in 32
        // bits.
        const std::int64_t s = std::llabs(static_cast<std::int64_t>(FadeStepPercent));
        FadeStep = static_cast<std::int32_t>(std::min<std::int64_t>(s, 100));
        if (target < Opacity_) FadeStep = -FadeStep;
        if (!FadeCallback) FadeCallback = thunks_.CreateTimerThunk(2, 4, 1, nullptr, true);
        FadeTarget = target;
        FadeInterval = std::max(FadeDelayInterval, 10);
        timer_window();
    });
    // The first step is taken at once instead of after one interval. It needs TimerWindow, which
    // the step above has filled in.
    if (FadeStep != 0) FadeTimerProc(TimerWindow, 0, timer_id(-own_address()), 0);
}

void USAlphaImage::FadeTimerProc(win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time) {
    (void)msg, (void)time;
    com::Ref<vb::Control> keep(this);
    step([&] {
        win::KillTimer(hwnd, id);
        if (FadeStep == 0) return;
        const std::int32_t next = Opacity_ + FadeStep;
        // The last step is cut to the target. From 100 to 30 by 25 the opacity goes 75, 50, and
        // then 25 would pass 30, so it is set to 30.
        const bool over = (FadeStep >= 0 && next >= FadeTarget) || (FadeStep < 0 && next <= FadeTarget);
        if (over) {
            // Cleared before the event, so that a FadeTerminated handler can start a new fade
            // without this one overwriting its state.
            FadeStep = 0;
            Opacity(FadeTarget);
            if (alive()) FadeTerminated.raise(Opacity_);
            return;
        }
        Opacity(next);
        if (FadeStep != 0 && alive()) win::SetTimer(hwnd, id, static_cast<win::UINT>(FadeInterval), FadeCallback);
    });
}

}  // namespace pelisk
