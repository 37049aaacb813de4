#pragma once
// USAnimatedImage: plays an animated GIF. The file is walked by the control's own block
// reader (gif_frames.h), every frame decoded once into the frame strip (the first at once,
// the others at once or from a one-shot 20 ms timer), composed in the frame buffer by the
// frames' disposal methods and drawn with a mask blit and a paint blit so that the
// container shows through, scaled by the Stretch mode. A frame timer shows each frame for
// its delay and counts the passes; the current frame can be handed out as a one-frame GIF.
//
// A windowless user control where the container allows it; its timers are window timers of
// the container's window, reaching this instance through its timer-callback block.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/imagecontrols/gif_animation.h"
#include "pelisk2012/imagecontrols/timer_thunks.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/async_read.h"
#include "platform/vb/user_control.h"

namespace pelisk {

class USAnimatedImage : public vb::UserControl, public TimerThunkOwner {
public:
    USAnimatedImage();
    ~USAnimatedImage() override;

    std::string class_name() const override { return "USAnimatedImage"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USAnimatedImage>& properties();
    static void register_class();

    // ---- events (dispatch ids 1 to 8) -------------------------------------------------------
    com::Event<> Click;
    com::Event<std::int16_t, std::int16_t, float, float> MouseDown, MouseUp, MouseMove;
    com::Event<> LoopsEnded;
    com::Event<std::int32_t, bool&> FrameChanged;
    com::Event<float, float, bool&> RemoteLoadComplete;
    com::Event<> RemoteLoadFailure;

    // ---- members, in interface order -------------------------------------------------------
    std::int32_t hWnd() const { return static_cast<std::int32_t>(vb::UserControl::hWnd().id); }
    // The current frame as a one-frame GIF picture; none with nothing loaded.
    com::Ref<com::Picture> AnimatedGIF();
    // Designer only: takes the GIF the picture was made from.
    void AnimatedGIF(const com::Ref<com::Picture>& picture);
    std::int32_t CurrentFrame() const { return CurrentFrame_; }
    bool AutoSize() const { return (ScaleFlags & 8) != 0; }
    void AutoSize(bool v);
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override { properties().set(*this, "Enabled", v); }
    std::int32_t FrameCount() const { return CurrentFrame_ ? anim_.frame_count() : 0; }
    void FrameCount(std::int32_t) {}
    std::int32_t ActualWidth() const;
    std::int32_t ActualHeight() const;
    ENUM_SCALE_GIF_CONSTANTS Stretch() const { return static_cast<ENUM_SCALE_GIF_CONSTANTS>(ScaleFlags & ~8); }
    void Stretch(std::int32_t v);
    std::int32_t MinFrameDelay() const { return MinFrameDelay_; }
    void MinFrameDelay(std::int32_t v);
    std::int32_t Loops() const { return anim_.GifInfo.Loops; }
    void Loops(std::int32_t v);
    std::int32_t LoopsRemaining() const;
    ENUM_MIRROR_CONSTANTS Mirrored() const { return static_cast<ENUM_MIRROR_CONSTANTS>(Mirrored_ & 3); }
    void Mirrored(std::int32_t v);
    ENUM_ANIMATION_ACTIONS Action() const { return static_cast<ENUM_ANIMATION_ACTIONS>(PlayState); }
    void Action(std::int32_t v);
    ENUM_DELAY_MODE_CONSTANTS DelayAnimation() const { return static_cast<ENUM_DELAY_MODE_CONSTANTS>(DelayAnimation_); }
    void DelayAnimation(std::int32_t v);
    com::Ref<com::Picture> MouseIcon() const { return vb::UserControl::MouseIcon(); }
    void MouseIcon(const com::Ref<com::Picture>& p);
    std::int16_t MousePointer() const { return vb::UserControl::MousePointer(); }
    void MousePointer(std::int32_t v);
    std::int32_t OffsetX() const { return OffsetX_; }
    void OffsetX(std::int32_t v) { properties().set(*this, OffsetX_, v); }
    std::int32_t OffsetY() const { return OffsetY_; }
    void OffsetY(std::int32_t v) { properties().set(*this, OffsetY_, v); }
    std::uint32_t BackColor() const { return vb::UserControl::BackColor(); }
    void BackColor(std::uint32_t v);
    ENUM_GIF_BACKSTYLE BackStyle() const { return static_cast<ENUM_GIF_BACKSTYLE>(BackStyle_); }
    void BackStyle(std::int32_t v);
    std::int32_t SteppedDelay() const { return SteppedDelay_; }
    void SteppedDelay(std::int32_t v);
    bool LoadAnimatedGIF_File(const std::string& FileName);
    void LoadAnimatedGIF_Remote(const std::string& RemotePath);
    bool LoadAnimatedGIF_Array(const vb::ByteArray& Bytes);
    bool GetPalette(std::int32_t FrameIndex, std::vector<std::int32_t>& paletteEntries);
    bool SetPalette(std::int32_t FrameIndex, const std::vector<std::int32_t>& paletteEntries,
                    std::int32_t lower_bound = 0);
    void Refresh() { vb::UserControl::Refresh(); }
    bool CacheColorTables();
    bool RestoreColorTables(bool& bReleaseCache);

    // ---- for tests, benchmarks and the gallery --------------------------------------------
    gifanim::GifAnimation& animation() { return anim_; }
    const gifanim::GifAnimation& animation() const { return anim_; }
    std::int32_t mirror_field() const { return Mirrored_; }
    std::int32_t play_state() const { return PlayState; }
    std::intptr_t timer_id() const { return TimerId; }
    bool user_mode() const { return UserMode; }
    bool windowed() const { return Windowed; }
    // Replaces the loaded animation with the GIF in `bytes` (what every loader ends in).
    std::int32_t load_bytes(std::vector<std::uint8_t> bytes);
    // Draws the current frame onto a DC as the control's paint does.
    bool paint_to(win::HDC dc);
    // The frame timer's handler and the control's own id (timer tests call them directly).
    void FrameTimerProc(win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time);
    std::intptr_t own_id() const { return reinterpret_cast<std::intptr_t>(this); }
    static win::UINT_PTR timer_id_of(std::intptr_t id) { return static_cast<win::UINT_PTR>(id); }

    // ---- life cycle ------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;
    void UserControl_Paint() override;
    void UserControl_Show() override;
    void UserControl_Hide() override;
    void UserControl_Terminate() override;
    void UserControl_Click() override;
    void UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) override;
    void UserControl_HitTest(float X, float Y, std::int16_t& HitResult) override;
    void UserControl_AsyncReadProgress(vb::AsyncProperty& AsyncProp) override;
    void UserControl_AsyncReadComplete(vb::AsyncProperty& AsyncProp) override;

    TimerHandler ThunkTarget(std::int32_t Ordinal) override;

private:
    // The frame store's side (13.108) and the decoding (13.113).
    std::int32_t LoadGifBytes();
    void ReleaseFrames();
    bool DecodeGifFrame(bool first);
    void finish_load();
    // Playback (13.107).
    bool SetFrameTimer(bool Start, bool DecodeLater);
    // Layout (13.106, 13.109).
    void resize_handling();
    void ComputeScaledSize(std::int32_t& width, std::int32_t& height);
    gifanim::PaintSettings paint_settings() const;
    std::int32_t client_width() const;
    std::int32_t client_height() const;
    float to_container_x(float pixels) const;
    float to_container_y(float pixels) const;
    void size_to_pixels(std::int32_t cx, std::int32_t cy);

    gifanim::GifAnimation anim_;
    TimerThunks thunks_;
    bool UserMode = false;
    std::int32_t OffsetX_ = 0, OffsetY_ = 0;
    std::int32_t BackStyle_ = 0;
    std::int16_t MinFrameDelay_ = 50;
    // Wide enough for every loop count a file can hold (0 to 65535).
    std::int32_t LoopsRemaining_ = 0;
    std::int32_t PlayState = 0;
    std::int32_t ScaleFlags = 1;
    std::int32_t CurrentFrame_ = 0;
    std::int32_t DelayAnimation_ = 1;
    std::int32_t Mirrored_ = 0;
    std::int32_t SteppedDelay_ = 0;
    bool Windowed = false;
    win::HWND TimerWindow;
    std::intptr_t TimerId = 0;
    win::TIMERPROC TimerCallback;
    bool resizing_ = false;
    // The stored GIF gave frames: only then is its stored loop count read.
    bool frames_read_ = false;
};

}  // namespace pelisk
