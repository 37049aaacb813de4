/*
 * Keeps an off-screen device context and its bitmap, and copies parts of them to other contexts.
 * Setting a larger width or height rebuilds the surface through create_surface, which drops what
 * was drawn, so both sizes must be set before any drawing. CreateFromPicture follows that order:
 * it grows first and copies afterwards. Draw either copies directly or composes the result through
 * a mask, and StretchDraw scales.
 */
#include "pelisk2012/foundation/mem_dc.h"

#include <algorithm>

#include "pelisk2012/foundation/platform_helpers.h"

namespace pelisk {

pcMemDC::~pcMemDC() { release(); }

void pcMemDC::release() {
    // GDI does not delete a bitmap that is still selected into a context, so the original object
    // goes back first; then the bitmap and the context can go. Clearing the members makes a second
    // call harmless.
    if (dc_ && old_bitmap_) win::SelectObject(dc_, old_bitmap_);
    if (bitmap_) win::DeleteObject(bitmap_);
    if (dc_) win::DeleteDC(dc_);
    dc_ = win::HDC{};
    bitmap_ = win::HBITMAP{};
    old_bitmap_ = win::HGDIOBJ{};
    width_ = 0;
    height_ = 0;
}

// The old surface is released before the new one is made, so a failure leaves the object empty: no
// context and both sizes 0.
void pcMemDC::create_surface(std::int32_t width, std::int32_t height) {
    release();
    win::HDC display = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) return;
    win::HDC dc = win::CreateCompatibleDC(display);
    // A side still 0 (only the width set so far) gets a one-pixel bitmap, as the display
    // driver hands out for an empty size.
    win::HBITMAP bmp = win::CreateCompatibleBitmap(display, std::max(1, width), std::max(1, height));
    if (dc && bmp) {
        dc_ = dc;
        bitmap_ = bmp;
        old_bitmap_ = win::SelectObject(dc_, bmp);
        // The requested size is stored, not the bitmap's: Width(100) on an empty object leaves 100
        // by 0 over a 100 by 1 bitmap, and Height(20) then rebuilds it as 100 by 20.
        width_ = width;
        height_ = height;
    } else {
        if (bmp) win::DeleteObject(bmp);
        if (dc) win::DeleteDC(dc);
    }
    win::DeleteDC(display);
}

void pcMemDC::Width(std::int32_t v) {
    if (v > width_) create_surface(v, height_);
}

void pcMemDC::Height(std::int32_t v) {
    if (v > height_) create_surface(width_, v);
}

void pcMemDC::CreateFromPicture(const com::Ref<com::Picture>& picture) {
    // Only a picture holding a bitmap has anything to copy.
    if (picture && picture->bitmap()) CreateFromPicture(picture->bitmap());
}

void pcMemDC::CreateFromPicture(win::HBITMAP picture) {
    win::BITMAP bm;
    // GetObject returns 0 when the handle is not a bitmap; the surface then keeps its size and
    // content.
    if (win::GetObject(picture, sizeof bm, &bm) == 0) return;
    Width(bm.bmWidth);
    Height(bm.bmHeight);
    if (!dc_) return;
    win::HDC display = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    win::HDC tmp = win::CreateCompatibleDC(display);
    // GDI allows a bitmap in only one memory context at a time, so the caller must not have the
    // picture selected elsewhere. It is deselected again below and stays the caller's.
    win::HGDIOBJ old = win::SelectObject(tmp, picture);
    win::BitBlt(dc_, 0, 0, bm.bmWidth, bm.bmHeight, tmp, 0, 0, win::SRCCOPY);
    win::SelectObject(tmp, old);
    win::DeleteDC(tmp);
    win::DeleteDC(display);
}

void pcMemDC::Draw(win::HDC dest, std::int32_t src_x, std::int32_t src_y, std::int32_t width, std::int32_t height,
                   std::int32_t dest_x, std::int32_t dest_y, bool transparent) {
    if (width <= 0) width = width_;
    if (height <= 0) height = height_;
    if (!transparent) {
        win::BitBlt(dest, dest_x, dest_y, width, height, dc_, src_x, src_y, win::SRCCOPY);
        return;
    }
    if (width <= 0 || height <= 0) return;
    win::HDC screen = win::GetDC(win::HWND{});
    win::HPALETTE palette = win::CreateHalftonePalette(screen);
    // A failed translation gives -1, which the mask turns into 0xFFFFFF, so white would then be
    // the colour left out.
    win::COLORREF key = static_cast<win::COLORREF>(TranslateColor(key_colour, palette)) & 0xFFFFFF;

    // The destination's current pixels.
    win::HBITMAP work_bmp = win::CreateCompatibleBitmap(screen, width, height);
    win::HDC work = win::CreateCompatibleDC(screen);
    win::HGDIOBJ work_old = win::SelectObject(work, work_bmp);
    win::HPALETTE work_pal = win::SelectPalette(work, palette, win::TRUE);
    win::RealizePalette(work);
    win::BitBlt(work, 0, 0, width, height, dest, dest_x, dest_y, win::SRCCOPY);

    // The part of the surface to copy.
    win::HBITMAP src_bmp = win::CreateCompatibleBitmap(screen, width, height);
    win::HDC src = win::CreateCompatibleDC(screen);
    win::HGDIOBJ src_old = win::SelectObject(src, src_bmp);
    win::HPALETTE src_pal = win::SelectPalette(src, palette, win::TRUE);
    win::RealizePalette(src);
    win::SetBkColor(src, win::GetBkColor(dc_));
    win::SetTextColor(src, win::GetTextColor(dc_));
    win::BitBlt(src, 0, 0, width, height, dc_, src_x, src_y, win::SRCCOPY);

    // Mask: key-colour pixels 1, all others 0.
    win::HBITMAP mask_bmp = win::CreateBitmap(width, height, 1, 1, nullptr);
    win::HDC mask = win::CreateCompatibleDC(screen);
    win::HGDIOBJ mask_old = win::SelectObject(mask, mask_bmp);
    win::SetBkColor(src, key);
    win::SetTextColor(src, win::RGB(255, 255, 255));
    // Copying colour to a one-bit bitmap sets the pixels equal to the source's background colour
    // to 1 and the rest to 0, which is why the key was made the background just before.
    win::BitBlt(mask, 0, 0, width, height, src, 0, 0, win::SRCCOPY);

    // Key-colour pixels of the source become black.
    win::SetTextColor(src, win::RGB(0, 0, 0));
    win::SetBkColor(src, win::RGB(255, 255, 255));
    win::BitBlt(src, 0, 0, width, height, mask, 0, 0, 0x00220326);

    // Blacken what the source covers, then paint the source in.
    win::SetTextColor(work, win::RGB(0, 0, 0));
    win::SetBkColor(work, win::RGB(255, 255, 255));
    // With RGB(0,128,0) over RGB(50,60,70), the mask is 0, the work pixel turns black and the OR
    // gives RGB(0,128,0). At a key-colour pixel the mask is 1, the work pixel stays RGB(50,60,70),
    // and the OR with black leaves it so.
    win::BitBlt(work, 0, 0, width, height, mask, 0, 0, win::SRCAND);
    win::BitBlt(work, 0, 0, width, height, src, 0, 0, win::SRCPAINT);
    win::BitBlt(dest, dest_x, dest_y, width, height, work, 0, 0, win::SRCCOPY);

    // Each bitmap and palette leaves its context before it is deleted. The halftone palette is
    // shared by both contexts, so it goes only after both have given it up.
    win::SelectObject(mask, mask_old);
    win::DeleteObject(mask_bmp);
    win::DeleteDC(mask);
    win::SelectPalette(src, src_pal, win::TRUE);
    win::SelectObject(src, src_old);
    win::DeleteObject(src_bmp);
    win::DeleteDC(src);
    win::SelectPalette(work, work_pal, win::TRUE);
    win::SelectObject(work, work_old);
    win::DeleteObject(work_bmp);
    win::DeleteDC(work);
    win::DeleteObject(palette);
    win::ReleaseDC(win::HWND{}, screen);
}

void pcMemDC::StretchDraw(win::HDC dest, std::int32_t dest_x, std::int32_t dest_y, std::int32_t dest_width,
                          std::int32_t dest_height, std::int32_t src_x, std::int32_t src_y, std::int32_t src_width,
                          std::int32_t src_height) {
    if (src_width <= 0) src_width = width_;
    if (src_height < 1) src_height = height_;
    win::StretchBlt(dest, dest_x, dest_y, dest_width, dest_height, dc_, src_x, src_y, src_width, src_height,
                    win::SRCCOPY);
}

}  // namespace pelisk
