#pragma once
// Small fixtures for the GDI tests: a memory DC holding a DIB section whose pixels the test
// reads directly.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace win::testing {

struct Canvas {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    void* bits = nullptr;
    int width = 0, height = 0, bpp = 32;
    bool top_down = true;

    Canvas(int w, int h, int bits_per_pixel = 32, bool topdown = true,
           const std::vector<RGBQUAD>& colors = {})
        : width(w), height(h), bpp(bits_per_pixel), top_down(topdown) {
        std::vector<std::uint8_t> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(block.data());
        bi->bmiHeader = BITMAPINFOHEADER{};
        bi->bmiHeader.biWidth = w;
        bi->bmiHeader.biHeight = topdown ? -h : h;
        bi->bmiHeader.biBitCount = WORD(bits_per_pixel);
        bi->bmiHeader.biClrUsed = DWORD(colors.size());
        for (std::size_t i = 0; i < colors.size(); ++i) bi->bmiColors[i] = colors[i];
        dc = CreateCompatibleDC(HDC());
        bmp = CreateDIBSection(dc, bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bmp);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int stride() const { return ((width * bpp + 31) / 32) * 4; }
    std::uint8_t* row(int y) const {
        const int r = top_down ? y : height - 1 - y;
        return static_cast<std::uint8_t*>(bits) + std::size_t(r) * stride();
    }
    // 32 bpp only: the raw BGRA value.
    std::uint32_t& px(int x, int y) const { return reinterpret_cast<std::uint32_t*>(row(y))[x]; }
    void fill(std::uint32_t v) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) px(x, y) = v;
    }
    // The picture as text, one char per pixel: '#' where the pixel's colour equals `ink`
    // (0x00RRGGBB, alpha ignored), '.' otherwise.
    std::vector<std::string> ascii(std::uint32_t ink) const {
        std::vector<std::string> out;
        for (int y = 0; y < height; ++y) {
            std::string s;
            for (int x = 0; x < width; ++x) s += (px(x, y) & 0xFFFFFF) == ink ? '#' : '.';
            out.push_back(s);
        }
        return out;
    }
};

// A window's drawing surface as drawing code sees it: a bottom-up DIB section of 24 or 32
// bits in a memory DC, every pixel `fill` (blue, green, red; the fourth byte 0), its
// pixels read and set by colour.
struct Surface : Canvas {
    using BGR = std::array<int, 3>;
    Surface(int w, int h, int bits_per_pixel, BGR fill = {0, 0, 0}) : Canvas(w, h, bits_per_pixel, false) {
        std::memset(bits, 0, bytes());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, fill);
    }
    std::uint8_t* pixel(int x, int y) const { return row(y) + x * (bpp / 8); }
    BGR get(int x, int y) const {
        const std::uint8_t* p = pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    void set(int x, int y, BGR c) const {
        std::uint8_t* p = pixel(x, y);
        for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(c[static_cast<std::size_t>(i)]);
    }
    std::size_t bytes() const { return static_cast<std::size_t>(stride()) * static_cast<std::size_t>(height); }
    std::vector<std::uint8_t> snapshot() const {
        const auto* b = static_cast<const std::uint8_t*>(bits);
        return {b, b + bytes()};
    }
};

}  // namespace win::testing
