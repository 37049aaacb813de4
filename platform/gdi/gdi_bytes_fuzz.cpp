// Outside bytes that reach the GDI: icon and cursor resources, region data and DIB headers
// with their bits. None of them may read past what they are given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

using namespace win;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t which = data[0];
    // A private copy of exactly the bytes given, so that any over-read is caught.
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    const DWORD n = DWORD(bytes.size());
    switch (which % 3) {
    case 0: {
        HICON icon = CreateIconFromResourceEx(bytes.data(), n, (which & 0x80) ? FALSE : TRUE,
                                              0x00030000, (which >> 3) & 7, (which >> 3) & 7, 0);
        if (icon) {
            std::vector<std::uint32_t> px(16 * 16);
            BITMAPINFO bi{};
            bi.bmiHeader.biWidth = 16;
            bi.bmiHeader.biHeight = 16;
            bi.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            HDC dc = CreateCompatibleDC(HDC());
            HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            HGDIOBJ old = SelectObject(dc, bmp);
            DrawIconEx(dc, 0, 0, icon, 0, 0, 0, HBRUSH(), DI_NORMAL);
            SelectObject(dc, old);
            DeleteObject(bmp);
            DeleteDC(dc);
            DestroyIcon(icon);
        }
        break;
    }
    case 1: {
        if (bytes.size() < sizeof(RGNDATAHEADER)) break;
        // RGNDATA must be aligned for its header fields; copy into aligned storage.
        std::vector<std::uint32_t> aligned((bytes.size() + 3) / 4);
        std::memcpy(aligned.data(), bytes.data(), bytes.size());
        HRGN rgn = ExtCreateRegion(nullptr, n, reinterpret_cast<const RGNDATA*>(aligned.data()));
        if (rgn) {
            const DWORD need = GetRegionData(rgn, 0, nullptr);
            std::vector<std::uint32_t> out((need + 3) / 4);
            GetRegionData(rgn, need, reinterpret_cast<RGNDATA*>(out.data()));
            DeleteObject(rgn);
        }
        break;
    }
    default: {
        // A BITMAPINFO followed by bits: the transfer may read only within the block when
        // the header's sizes fit it; here the bits are a fixed, generous block.
        if (bytes.size() < sizeof(BITMAPINFOHEADER) + 256 * 4) break;
        std::vector<std::uint32_t> info((bytes.size() + 3) / 4);
        std::memcpy(info.data(), bytes.data(), bytes.size());
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        const long long w = bi->bmiHeader.biWidth, h = bi->bmiHeader.biHeight;
        const long long stride = (w * bi->bmiHeader.biBitCount + 31) / 32 * 4;
        const long long rows = h < 0 ? -h : h;
        if (w <= 0 || w > 64 || rows > 64 || stride <= 0) break;
        std::vector<std::uint8_t> bits(std::size_t(stride * rows), 0x5A);
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP target = CreateCompatibleBitmap(screen, 8, 8);
        DeleteDC(screen);
        SelectObject(dc, target);
        SetDIBitsToDevice(dc, 0, 0, 8, 8, 0, 0, 0, UINT(rows), bits.data(), bi, DIB_RGB_COLORS);
        StretchDIBits(dc, 0, 0, 8, 8, 0, 0, int(w), int(rows), bits.data(), bi, DIB_RGB_COLORS, SRCCOPY);
        DeleteDC(dc);
        DeleteObject(target);
        break;
    }
    }
    return 0;
}
