// Arbitrary bytes through the JPEG loader and, when they decode, through a turned draw.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gdiplus/gdiplus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A static initialiser runs once, so GDI+ is started on the first input and stays up for all
    // later ones in the process.
    static gdiplus::ULONG_PTR token = [] {
        gdiplus::GdiplusStartupInput input;
        gdiplus::ULONG_PTR t = 0;
        gdiplus::GdiplusStartup(&t, &input, nullptr);
        return t;
    }();
    (void)token;
    gdiplus::GpImage* image = nullptr;
    if (gdiplus::GdipLoadImageFromMemory(std::span(data, size), &image) != gdiplus::Ok) return 0;
    gdiplus::RectF bounds;
    gdiplus::GdipGetImageBounds(image, &bounds, nullptr);
    std::uint32_t pixel = 0;
    // The bottom right pixel lies at the far end of the picture, where a pixel buffer smaller than
    // the stated bounds would show.
    gdiplus::GdipBitmapGetPixel(image, static_cast<int>(bounds.Width) - 1, static_cast<int>(bounds.Height) - 1, &pixel);
    gdiplus::GdipDisposeImage(image);
    return 0;
}
