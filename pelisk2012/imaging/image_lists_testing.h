#pragma once
// Small pictures and a canvas for the image-list tests.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pelisk2012/imagecore/imagecore_testing.h"
#include "pelisk2012/imaging/image_lists.h"
#include "platform/gdi/gdi.h"

namespace pelisk::image_list_testing {

using testing_util::BGRA;
using testing_util::get;
using testing_util::put;

// An opaque picture of one colour, marked by `mark` in its blue byte.
inline vb::Ref<c32bppDIB> solid(int w, int h, BGRA c) {
    auto image = vb::make_ref<c32bppDIB>();
    image->InitializeDIB(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(*image, x, y, c);
    image->Alpha(c[3] == 255 ? ENUM_ALPHA_TYPE::Alpha_None : ENUM_ALPHA_TYPE::Alpha_Complex);
    return image;
}

// Adds a picture through the property page's road (stretched into the cell).
inline vb::Ref<cListImage> add(cListImages& store, c32bppDIB& picture, std::string key = {},
                               std::string tag = {}, std::int32_t index = 0) {
    std::int32_t mode = 1;
    vb::Ref<cListImage> result;
    store.AddImageDIB(&picture, index, std::move(key), std::move(tag), false, mode, result);
    return result;
}

// The colour of cell `cell` (1-based) of the strip at (x, y) from the top.
inline BGRA strip_pixel(cListImages& store, int cell, int x, int y) {
    auto strip = store.ImageStrip();
    return get(*strip, (cell - 1) * store.image_width() + x, y);
}

// A 32-bpp DIB section in a memory DC.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        dc_ = win::CreateCompatibleDC(win::HDC{});
        win::BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = win::CreateDIBSection(dc_, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<std::uint8_t*>(bits);
        previous_ = win::SelectObject(dc_, bitmap_);
        std::memset(bits_, 0, static_cast<std::size_t>(width) * height * 4);
    }
    ~Canvas() {
        win::SelectObject(dc_, previous_);
        win::DeleteObject(bitmap_);
        win::DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    win::HDC dc() const { return dc_; }
    // Blue, green, red of (x, y) from the top.
    std::array<int, 3> at(int x, int y) const {
        const std::uint8_t* p = bits_ + (height_ - 1 - y) * width_ * 4 + 4 * x;
        return {p[0], p[1], p[2]};
    }

private:
    int width_, height_;
    win::HDC dc_;
    win::HBITMAP bitmap_;
    win::HGDIOBJ previous_;
    std::uint8_t* bits_ = nullptr;
};

}  // namespace pelisk::image_list_testing
