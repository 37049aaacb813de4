/*
 * Copies a picture into a bitmap held by a memory device context, then paints areas with block
 * copies from it. Picture and FileName both drop the old copy through Cleanup, set picture_ and
 * call MakeTile, which fills the handles and the size that TileArea reads. When any step fails,
 * Fail records a code and mem_dc_ is left null, which makes TileArea draw nothing.
 */
#include "pelisk2012/toolbartree/IAPP_BitMapTiler.h"

#include "platform/base/error.h"
#include "platform/user/user.h"

namespace pelisk {

IAPP_BitMapTiler::~IAPP_BitMapTiler() {
    Cleanup();
    picture_ = nullptr;
}

void IAPP_BitMapTiler::Fail(int code, const std::string& text) {
    // The tiler reports nothing to its host; the code is kept for whoever looks.
    (void)text;
    // Codes are 0 for a failed load, 1 for no device context, 2 for a bitmap that could not be
    // selected and 3 for no picture object. A later success does not reset the code.
    last_failure_ = code;
}

// The displaced object goes back first, because GDI does not delete a bitmap that is still
// selected in a device context. Clearing the handles makes a second call harmless. The size is
// kept, so a null mem_dc_ is the sign that there is no tile.
void IAPP_BitMapTiler::Cleanup() {
    file_name_.clear();
    if (mem_dc_) {
        if (displaced_) win::SelectObject(mem_dc_, displaced_);
        if (tile_) win::DeleteObject(tile_);
        win::DeleteDC(mem_dc_);
    }
    mem_dc_ = win::HDC{};
    tile_ = win::HBITMAP{};
    displaced_ = win::HGDIOBJ{};
}

bool IAPP_BitMapTiler::EnsurePicture() {
    if (!picture_) picture_ = com::make_ref<com::Picture>();
    if (!picture_) {
        Fail(3, "Unable to allocate memory for picture object.");
        return false;
    }
    return true;
}

bool IAPP_BitMapTiler::MakeTile() {
    win::HWND desktop = win::GetDesktopWindow();
    win::HDC screen = win::GetDC(desktop);
    mem_dc_ = win::CreateCompatibleDC(screen);
    win::HDC temp = win::CreateCompatibleDC(screen);
    bool ok = false;
    if (!mem_dc_) {
        Fail(1, "Unable to create compatible DC");
    } else {
        width_ = height_ = 0;
        win::BITMAP bm{};
        win::HBITMAP source = picture_ ? picture_->bitmap() : win::HBITMAP{};
        if (source && win::GetObject(source, sizeof(bm), &bm)) {
            width_ = bm.bmWidth;
            height_ = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
        }
        win::HGDIOBJ temp_old = source ? win::SelectObject(temp, source) : win::HGDIOBJ{};
        tile_ = win::CreateCompatibleBitmap(screen, width_, height_);
        displaced_ = tile_ ? win::SelectObject(mem_dc_, tile_) : win::HGDIOBJ{};
        if (displaced_) win::BitBlt(mem_dc_, 0, 0, width_, height_, temp, 0, 0, win::SRCCOPY);
        // Takes the picture's bitmap out of the temporary context again; a bitmap can be selected
        // in just one context at a time.
        if (temp_old) win::SelectObject(temp, temp_old);
        if (!displaced_) {
            Cleanup();
            Fail(2, "Unable to select bitmap into DC");
        } else {
            // Cleanup has emptied the name, so this marks a tile set through Picture; FileName
            // overwrites it with the real name.
            if (file_name_.empty()) file_name_ = "PICTURE";
            ok = true;
        }
    }
    if (temp) win::DeleteDC(temp);
    win::ReleaseDC(desktop, screen);
    return ok;
}

void IAPP_BitMapTiler::Picture(const com::Ref<com::Picture>& picture) {
    Cleanup();
    if (!picture) return;
    if (!EnsurePicture()) return;
    picture_ = picture;
    MakeTile();
}

void IAPP_BitMapTiler::FileName(const std::string& name) {
    if (name == file_name_) return;
    Cleanup();
    if (!EnsurePicture()) return;
    try {
        picture_ = com::Picture::load_file(name);
    } catch (const vb::Error& e) {
        Fail(0, "Load Picture Failed: " + e.description());
        return;
    }
    if (!MakeTile()) return;
    // Stored last, so a failed load leaves the name empty and asking for the same file again
    // retries it.
    file_name_ = name;
}

void IAPP_BitMapTiler::TileArea(win::HDC& lngHdc, std::int32_t X, std::int32_t Y, std::int32_t lngWidth,
                                std::int32_t lngHeight) {
    const std::int32_t W = width_, H = height_;
    // A tile of no size has no remainder: the drawing ends quietly, as any error here does.
    if (W <= 0 || H <= 0 || !mem_dc_) return;
    // Summed in 64 bits, since X plus the width can pass the 32-bit limit.
    const std::int64_t right = static_cast<std::int64_t>(X) + lngWidth;
    const std::int64_t bottom = static_cast<std::int64_t>(Y) + lngHeight;
    // A start left of or above the pattern's origin takes the remainder that stays inside
    // the tile, so a negative origin shifts the pattern instead of leaving a gap.
    auto wrap = [](std::int64_t v, std::int32_t n) { return static_cast<std::int32_t>(((v % n) + n) % n); };
    // With X = 10, an offset of -12 and W = 16 the sum is -2, which wraps to 14. An area 20 wide
    // is then drawn in columns of 2, 16 and 2 pixels.
    const std::int32_t sx0 = wrap(static_cast<std::int64_t>(X) + x_offset_, W);
    const std::int32_t sy0 = wrap(static_cast<std::int64_t>(Y) + y_offset_, H);
    std::int64_t dy = Y;
    std::int32_t row_h = H - sy0, sy = sy0;
    while (dy < bottom) {
        if (dy + row_h > bottom) row_h = static_cast<std::int32_t>(bottom - dy);
        std::int64_t dx = X;
        std::int32_t col_w = W - sx0, sx = sx0;
        while (dx < right) {
            if (dx + col_w > right) col_w = static_cast<std::int32_t>(right - dx);
            win::BitBlt(lngHdc, static_cast<int>(dx), static_cast<int>(dy), col_w, row_h, mem_dc_, sx, sy, win::SRCCOPY);
            dx += col_w;
            // Just the first column starts inside the tile; later ones start at its left edge.
            sx = 0;
            col_w = W;
        }
        dy += row_h;
        sy = 0;
        row_h = H;
    }
}

}  // namespace pelisk
