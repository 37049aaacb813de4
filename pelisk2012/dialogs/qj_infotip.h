#pragma once
// QJ_INFOTIP: a small owner-drawn popup near the mouse pointer with a message and, on
// request, a title line over a separator; a beveled or one-pixel border and a four-pixel
// drop shadow that darkens what the screen shows at the tip's right and bottom edges. It
// hides itself after a time-out, on Hide and at the end of the object, and raises HideEvent
// each time it is hidden.
//
// The tip draws into a back buffer of its own and puts it on its window whenever the window
// is exposed. Each tip runs its own time-out timer.

#include <cstdint>
#include <string>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "platform/com/dispatch.h"
#include "platform/com/event.h"
#include "platform/com/object.h"
#include "platform/user/user.h"

namespace pelisk {


class QJ_INFOTIP : public com::Object {
public:
    static const com::Guid clsid;       // {866b699e-c138-4e5d-b2cb-609a37c67acd}
    static const com::Guid iid;         // {cd51200e-f20a-4f2a-b21c-4494865af490}
    static const com::Guid events_iid;  // {29cf6cab-4779-4b66-90ec-2f94d2a1d1c4}

    QJ_INFOTIP() = default;
    ~QJ_INFOTIP() override;
    const com::DispatchTable* dispatch_table() const override;

    // The event Hide (DISPID 1).
    com::Event<> HideEvent;

    // Error 5 for a negative TabSize, before any window is made; error 6 when a position or
    // size leaves 32 bits.
    void Show(const std::string& sMessage = {}, const std::string& sTitle = {});
    void Hide();
    std::string Version() const;
    std::int32_t GetAddress(std::int32_t lngAddr) const { return lngAddr; }

    // Properties: a new value counts from the next Show.
    std::uint32_t BackColor = 0x80000018;
    std::uint32_t ForeColor = 0x80000017;
    EInfoTipBorderStyle BorderStyle = EInfoTipBorderStyle::eitbs_Beveled;
    std::uint32_t BorderColor = 0x80000015;
    std::int32_t hWnd() const { return static_cast<std::int32_t>(window_.id); }
    std::int32_t ParenthWnd = 0;
    std::string Text;
    std::int32_t Padding = 5;
    bool UseSystemFont = true;
    std::string FontName = "Arial";
    std::int32_t FontSize = 8;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikethrough = false;
    std::int32_t TabSize = 8;
    bool DropShadow = true;
    std::int32_t TimeOut = 2500;
    bool UseTimeOut = true;
    EInfoTipTextAlignment TextAlignment = EInfoTipTextAlignment::eitta_Left;
    bool ShowTitle = false;
    std::string Title;
    EInfoTipTextAlignment TitleAlignment = EInfoTipTextAlignment::eitta_Left;
    std::uint32_t TitleColor = 0x80000017;

    // What tests look at: the body's size (W x H) of the last Show and the back buffer's
    // pixels (rows top-down, 0x00RRGGBB, (W + 4) x (H + 4) with the shadow).
    int body_width() const { return body_w_; }
    int body_height() const { return body_h_; }
    std::vector<std::uint32_t> buffer_pixels(int* width = nullptr, int* height = nullptr) const;

private:
    void SelectTipFont(win::HDC dc, bool for_title);
    int MeasureTextHeight(win::HDC dc, const std::string& text);
    void DrawInfoTipShadow(win::HDC dc, int w, int h);
    void hide_window();
    void free_buffer();
    void show_buffer();
    static win::LRESULT tip_proc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);

    win::HWND window_;
    win::WNDPROC static_proc_ = nullptr;
    win::HFONT font_;
    // The back buffer and what the screen showed under the tip as it came.
    win::HDC buffer_dc_;
    win::HBITMAP buffer_bmp_;
    win::HGDIOBJ buffer_old_;
    // What the screen showed under the shadow's margins as the tip came: the right band
    // (shadow_margin columns by the window's height) and the bottom band (the window's width
    // by shadow_margin rows). The shadow darkens only those.
    std::vector<win::COLORREF> under_right_, under_bottom_;
    int buffer_w_ = 0, buffer_h_ = 0;
    int body_w_ = 0, body_h_ = 0;
};

// Darkens each of a colour's red, green and blue bytes c to c - floor(c x amount / 255).
std::uint32_t DarkenColor(std::int32_t amount, std::uint32_t colour);

}  // namespace pelisk
