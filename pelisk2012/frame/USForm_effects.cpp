// USForm's window effects: the gradient background, full screen, centring any form, the
// backdrop and the task-bar members.
#include <cmath>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/frame/FormBack.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/form_gradient.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

constexpr int tpp = vb::twips_per_pixel;

// Rounds to the nearest whole pixel, with halves going to the even number in the default rounding
// mode. At 15 twips per pixel, 4000 twips are 266.67 pixels and become 267.
std::int32_t twips_to_pixels(float twips) { return static_cast<std::int32_t>(std::nearbyint(twips / tpp)); }

}  // namespace

// ---- the gradient ---------------------------------------------------------------------------

void USForm::DrawGradient() {
    require_live("DrawGradient");
    step([&] {
        if (!SetParentScaleTwips(true)) return;
        // PaintGradient writes the row it settled on back into its Position argument, so the 50
        // per cent goes in through a fresh local on each call. A kept variable would carry 149.5,
        // the result for a host 300 pixels tall, into the next paint, where it would be clamped to
        // 100.
        float position = 50;
        PaintGradient(gradient1_, gradient2_, position, 0, 0, -1, -1);
        SetParentScaleTwips(false);
    });
}

void USForm::RefreshGradient() {
    if (!use_gradient_) return;
    step([&] {
        if (!SetParentScaleTwips(true)) return;
        vb::Form* f = host();
        if (!f) return;
        float w = f->Width(), h = f->Height();
        // The size of the last refresh is remembered, so a size message that leaves both values
        // alone costs no repaint. DrawGradient does not record the size, so the first refresh
        // after it can still paint.
        if (w != gradient_width_ || h != gradient_height_) {
            gradient_width_ = w;
            gradient_height_ = h;
            float position = 50;
            PaintGradient(gradient1_, gradient2_, position, 0, 0, -1, -1);
        }
        SetParentScaleTwips(false);
    });
}

// Draws the rows Y to Y2 on a hidden picture box and then gives its image to the host as the
// form's Picture. Coordinates are in pixels, and -1 for X2 or Y2 stands for the host's width or
// height. Position works both ways: a percentage from 0 to 100 going in, the matching row coming
// out.
void USForm::PaintGradient(std::uint32_t& Color1, std::uint32_t& Color2, float& Position, std::int32_t X,
                           std::int32_t Y, std::int32_t X2, std::int32_t Y2) {
    vb::Form* f = host();
    if (!f) return;
    step([&] {
        // The box is created at the first paint and reused by later ones; only its bounds change
        // with the host.
        if (pic_gradient_) return;
        auto& p = static_cast<vb::PictureBox&>(controls().Add("VB.PictureBox", "picGradient"));
        pic_gradient_ = com::ref_of(&p);
        p.Visible(false);
        p.BorderStyle(0);
        p.ScaleMode(vb::ScaleMode::Pixels);
        // AutoRedraw gives the box a persistent bitmap, so what is drawn on its hDC while it is
        // hidden is kept and can be read back through Image.
        p.AutoRedraw(true);
    });
    if (!pic_gradient_) return;
    vb::PictureBox& pic = *pic_gradient_;
    std::int32_t host_w = 0, host_h = 0;
    step([&] {
        host_w = twips_to_pixels(f->Width());
        host_h = twips_to_pixels(f->Height());
    });
    // The surface spans the host, so every row reaches the host's right edge.
    step([&] { pic.set_bounds({0, 0, host_w, host_h}); });
    if (X2 == -1) X2 = host_w;
    if (Y2 == -1) Y2 = host_h;
    X2 = static_cast<std::int32_t>(std::nearbyint(ClampValue(static_cast<float>(X2), X, X2)));
    Y2 = static_cast<std::int32_t>(std::nearbyint(ClampValue(static_cast<float>(Y2), Y, Y2)));
    std::int32_t low = 0, high = 100;
    Position = ClampValue(Position, low, high);
    // The colours cover Y to Y2 with both ends included, and index 0 belongs to row Y, which is
    // why the loop below subtracts Y. Rows 0 to 300 take 301 entries.
    GradientRows rows = gradient_rows(Color1, Color2, Position, Y, Y2);
    Position = rows.position;
    step([&] {
        win::HDC dc = pic.hDC();
        for (std::int32_t r = Y; r <= Y2; ++r) {
            std::uint32_t colour = rows.colors[static_cast<std::size_t>(r - Y)];
            // A line from X to X would draw nothing, because LineTo leaves out its end point, so a
            // span one pixel wide is set directly.
            if (X == X2) {
                win::SetPixel(dc, X, r, static_cast<win::COLORREF>(TranslateColor(colour)));
                continue;
            }
            // One pen a row; the line leaves its end pixel out.
            auto translated = static_cast<win::COLORREF>(TranslateColor(colour));
            win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, translated);
            win::HGDIOBJ old = win::SelectObject(dc, pen);
            win::MoveToEx(dc, X, r, nullptr);
            win::LineTo(dc, X2, r);
            // The pen has to leave the device context before it is deleted, since GDI does not
            // delete a selected object. Otherwise a pen would leak for each row.
            win::SelectObject(dc, old);
            win::DeleteObject(pen);
        }
    });
    step([&] { f->Picture(pic.Image()); });
}

// ---- size and position ----------------------------------------------------------------------

void USForm::FullScreen(bool Maximize) {
    require_live("FullScreen");
    vb::Form* f = host();
    if (!f) return;
    step([&] {
        SetParentScaleTwips(true);
        win::RECT wa{};
        win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &wa, 0);
        // State 0 is a normal window. VB refuses to size a minimised or maximised form, so in
        // those states the size is left alone.
        if (f->WindowState() == 0) {
            f->Width(static_cast<float>(wa.right * tpp));
            f->Height(static_cast<float>(wa.bottom * tpp));
        }
    });
    SetParentScaleTwips(false);
    // Sent as a system command, so it passes through the host's window procedure as the system
    // menu's own command would. It is sent whatever state the form is in.
    if (Maximize) step([&] { win::SendMessage(f->hWnd(), win::WM_SYSCOMMAND, win::SC_MAXIMIZE, 0); });
    RefreshFrame();
}

// The properties are reached by name, so an object of another class works too if it has
// WindowState, Width, Height, Top and Left. The offsets are in twips and are added after centring:
// on a screen 16200 twips tall, a form of 1500 goes to 7350, and an lTop of -300 then moves it to
// 7050.
void USForm::CenterOnScreen(com::Object* objForm, std::int32_t lLeft, std::int32_t lTop) {
    require_live("CenterOnScreen");
    if (!objForm) return;
    step([&] {
        com::Object& o = *objForm;
        if (com::call(o, "WindowState").to_int32() != 0) return;
        float top = (vb::Screen().Height() - com::call(o, "Height").to_single()) / 2;
        com::let_property(o, "Top", top);
        com::let_property(o, "Top", com::call(o, "Top").to_single() + static_cast<float>(lTop));
        float left = (vb::Screen().Width() - com::call(o, "Width").to_single()) / 2;
        com::let_property(o, "Left", left);
        com::let_property(o, "Left", com::call(o, "Left").to_single() + static_cast<float>(lLeft));
    });
}

// ---- the backdrop ---------------------------------------------------------------------------

void USForm::BackInicalize(com::Object* objParent, std::uint32_t objBackColor) {
    require_live("BackInicalize");
    step([&] {
        FormBack& back = form_back().get();
        // The backdrop is shared between frames, not owned by this one. While it is loaded, a
        // further call changes neither its parent nor its colour; BackKill has to come first.
        if (!back.Carregado()) back.BackShow(objParent, objBackColor);
    });
}

void USForm::BackKill() {
    require_live("BackKill");
    step([&] {
        FormBack& back = form_back().get();
        if (back.Carregado()) back.BackHide();
    });
}

// ---- the task bar ---------------------------------------------------------------------------

ITaskBarList3* USForm::taskbar_list() {
    IsWindowsNT();  // the flags are known from the first call on
    if (PreWindows7()) return nullptr;
    if (!taskbar_) taskbar_ = com::make_ref<ITaskBarList3>();
    return taskbar_.get();
}

std::int32_t USForm::TaskBar_SetProgressState(win::HWND hWnd, ENUM_TASKBAR Flags) {
    require_live("TaskBar_SetProgressState");
    std::int32_t r = 0;
    step([&] {
        if (ITaskBarList3* t = taskbar_list()) r = t->SetProgressState(hWnd, Flags);
    });
    return r;
}

std::int32_t USForm::TaskBar_SetProgressValue(win::HWND hWnd, std::int32_t Percent) {
    require_live("TaskBar_SetProgressValue");
    std::int32_t r = 0;
    step([&] {
        // The total is fixed at 100, so Percent is passed on unchanged as the completed part.
        if (ITaskBarList3* t = taskbar_list()) r = t->SetProgressValue(hWnd, Percent, 100);
    });
    return r;
}

std::int32_t USForm::TaskBar_SetOverlayIcon(win::HWND hWnd, win::HICON hIcon, std::string& Description) {
    require_live("TaskBar_SetOverlayIcon");
    std::int32_t r = 0;
    step([&] {
        if (ITaskBarList3* t = taskbar_list()) r = t->SetOverlayIcon(hWnd, hIcon, Description);
    });
    return r;
}

std::int32_t USForm::TaskBar_SetThumbnailClip(win::HWND hWnd, std::int32_t Left, std::int32_t Top, std::int32_t Right,
                                              std::int32_t Bottom) {
    require_live("TaskBar_SetThumbnailClip");
    std::int32_t r = 0;
    step([&] {
        if (ITaskBarList3* t = taskbar_list()) r = t->SetThumbnailClip(hWnd, Left, Top, Right, Bottom);
    });
    return r;
}

std::int32_t USForm::TaskBar_SetThumbnailTooltip(win::HWND hWnd, std::string& Tip) {
    require_live("TaskBar_SetThumbnailTooltip");
    std::int32_t r = 0;
    step([&] {
        if (ITaskBarList3* t = taskbar_list()) r = t->SetThumbnailTooltip(hWnd, Tip);
    });
    return r;
}

std::int32_t USForm::TaskBar_ThumbBarAddButtons(win::HWND hWnd, std::int32_t Buttons, std::vector<win::HICON>& icons) {
    require_live("TaskBar_ThumbBarAddButtons");
    std::int32_t r = 0;
    step([&] {
        if (ITaskBarList3* t = taskbar_list()) r = t->ThumbBarAddButtons(hWnd, Buttons, icons);
    });
    return r;
}

}  // namespace pelisk
