#pragma once
// pcMemDC: an off-screen device context with a bitmap compatible with the display, for skin
// pictures that controls copy parts of plainly, stretched, or with the key colour magenta
// left out. The bitmap only grows; growing recreates it, so its content is lost.

#include <cstdint>

#include "platform/com/object.h"
#include "platform/com/picture.h"
#include "platform/gdi/gdi.h"

namespace pelisk {

class pcMemDC : public com::Object {
public:
    pcMemDC() = default;
    ~pcMemDC() override;

    // Grows the surface to the picture's size and copies the picture to its top-left corner.
    void CreateFromPicture(const com::Ref<com::Picture>& picture);
    void CreateFromPicture(win::HBITMAP picture);
    // Width or height of 0 or less means the full surface width or height.
    void Draw(win::HDC dest, std::int32_t src_x, std::int32_t src_y, std::int32_t width, std::int32_t height,
              std::int32_t dest_x, std::int32_t dest_y, bool transparent = false);
    win::HDC hDc() const { return dc_; }
    std::int32_t Height() const { return height_; }
    void Height(std::int32_t v);
    // A source width of 0 or less, or a source height below 1, means the full surface size.
    void StretchDraw(win::HDC dest, std::int32_t dest_x, std::int32_t dest_y, std::int32_t dest_width,
                     std::int32_t dest_height, std::int32_t src_x, std::int32_t src_y, std::int32_t src_width,
                     std::int32_t src_height);
    std::int32_t Width() const { return width_; }
    void Width(std::int32_t v);

    static constexpr win::COLORREF key_colour = 0xFF00FF;

private:
    void create_surface(std::int32_t width, std::int32_t height);
    void release();

    win::HDC dc_;
    win::HBITMAP bitmap_;
    win::HGDIOBJ old_bitmap_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace pelisk
