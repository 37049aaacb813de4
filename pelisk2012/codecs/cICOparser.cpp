/*
 * It turns icon and cursor files, and live icon handles, into images in a c32bppDIB. The file
 * route cuts a window and leaves the decoding to ico::load, which also gets the directory that the
 * getters read. The handle route collects the pixels in a Raster, takes transparency from the
 * alpha bytes or else from the mask, and hands the Raster over at the end. Failures there clear a
 * flag instead of returning, so that the GDI objects are released on one common path.
 */
#include "pelisk2012/codecs/cICOparser.h"

#include <cstring>

#include "pelisk2012/codecs/bmp_host.h"

namespace pelisk {

bool cICOparser::LoadStream(std::span<const std::uint8_t> Stream, std::int32_t IconWidth, std::int32_t IconHeight,
                            c32bppDIB* Host, std::int32_t& StreamStart, std::int32_t& StreamLength,
                            std::int32_t& IconBitDepth, GdiToken&) {
    std::span<const std::uint8_t> window;
    if (!stream_window(Stream, StreamStart, StreamLength, window)) return false;
    if (StreamLength == 0) StreamLength = std::int32_t(window.size());
    if (!Host) return dir_.parse(window);
    Raster raster;
    switch (ico::load(window, IconWidth, IconHeight, IconBitDepth, raster, dir_)) {
        case ico::LoadResult::NotIcon: return false;
        case ico::LoadResult::Failed: Host->DestroyDIB(); return true;
        case ico::LoadResult::Loaded: raster_to_host(raster, *Host); return true;
    }
    return false;
}

bool cICOparser::ConvertstdPicTo32bpp(win::HICON Handle, c32bppDIB& Host) {
    if (!Handle) return false;
    win::ICONINFO info{};
    if (!win::GetIconInfo(Handle, &info)) return false;
    // 1 for an icon and 0 for a cursor; it picks the image format below and goes to the mask step.
    const std::int16_t type = info.fIcon ? 1 : 0;
    // Stays 1 until a nonzero alpha byte is found; 1 sends the picture through the mask, 32 skips
    // it.
    int bit_count = 1;
    bool ok = true;
    Raster raster;
    win::BITMAP mask_bm{};
    if (!info.hbmMask || !win::GetObject(info.hbmMask, sizeof mask_bm, &mask_bm)) ok = false;
    const win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::BITMAPINFO header{};
    header.bmiHeader.biSize = 40;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    if (ok && info.hbmColor) {
        win::BITMAP bm{};
        if (!win::GetObject(info.hbmColor, sizeof bm, &bm) || !raster.allocate(bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight)) {
            ok = false;
        } else {
            header.bmiHeader.biWidth = raster.width;
            header.bmiHeader.biHeight = raster.height;
            if (win::GetDIBits(dc, info.hbmColor, 0, win::UINT(raster.height), raster.bits.data(), &header, win::DIB_RGB_COLORS) == 0)
                ok = false;
            // One nonzero alpha byte is enough to treat the channel as real. If they are all zero,
            // the picture would be invisible, so the mask decides instead.
            for (std::size_t i = 3; ok && i < raster.bits.size(); i += 4)
                if (raster.bits[i]) {
                    bit_count = 32;
                    break;
                }
            if (ok && bit_count == 32) {
                const AlphaAnalysis a = analyze_alpha(raster, true);
                raster.alpha = a.kind;
                raster.format = type == 1 ? image_format::IconARGB : image_format::CursorARGB;
            }
        }
    }
    if (ok && bit_count == 1) {
        // A monochrome icon's mask holds the AND half above the XOR half; its picture is
        // drawn by the platform.
        const bool monochrome = !info.hbmColor;
        std::int32_t width = raster.width, height = raster.height;
        if (monochrome) {
            width = mask_bm.bmWidth;
            // The two halves share the bitmap, so a 2 x 2 mask belongs to a 2 x 1 icon.
            height = (mask_bm.bmHeight < 0 ? -mask_bm.bmHeight : mask_bm.bmHeight) / 2;
            if (!Host.InitializeDIB(width, height)) {
                ok = false;
            } else {
                // Host serves as a canvas here: the icon is drawn in it, the pixels are copied to
                // the raster, and Host is emptied until the final hand-over.
                const win::HDC host_dc = Host.LoadDIBinDC(true);
                win::DrawIcon(host_dc, 0, 0, Handle);
                Host.LoadDIBinDC(false);
                raster.allocate(width, height);
                std::memcpy(raster.bits.data(), Host.BitsPointer(), raster.bits.size());
                Host.DestroyDIB();
            }
        }
        if (ok) {
            // One-bit DIB rows are padded to 4 bytes, so a mask 2 pixels wide still takes 4 bytes
            // a row.
            const std::size_t row_bytes = std::size_t(scan_line_bytes(1, width));
            // The whole mask bitmap, bottom-up; a monochrome one's AND half is its upper half.
            const std::int32_t mask_rows = monochrome ? 2 * height : height;
            std::vector<std::uint8_t> whole(row_bytes * std::size_t(mask_rows));
            // BITMAPINFO has room for one colour, but a 1-bit DIB has a table of two, which
            // GetDIBits may write. This struct provides the space.
            struct {
                win::BITMAPINFOHEADER h;
                win::RGBQUAD colours[2];
            } mono{};
            mono.h.biSize = 40;
            mono.h.biWidth = width;
            mono.h.biHeight = mask_rows;
            mono.h.biPlanes = 1;
            mono.h.biBitCount = 1;
            mono.h.biClrUsed = 2;
            mono.colours[1] = win::RGBQUAD{255, 255, 255, 0};
            if (win::GetDIBits(dc, info.hbmMask, 0, win::UINT(mask_rows), whole.data(),
                               reinterpret_cast<win::BITMAPINFO*>(&mono), win::DIB_RGB_COLORS) == 0) {
                ok = false;
            } else {
                // Rows are stored bottom-up, so the upper half follows the first height rows. For
                // the 2 x 2 mask with 4-byte rows the AND half starts at byte 4.
                const std::span<const std::uint8_t> mask(whole.data() + (monochrome ? row_bytes * std::size_t(height) : 0),
                                                         row_bytes * std::size_t(height));
                ico::apply_mask_and_alpha(raster, 1, type, mask, {});
            }
        }
    }
    win::DeleteDC(dc);
    // GetIconInfo creates both bitmaps for the caller, who must delete them; the icon itself is
    // not destroyed.
    if (info.hbmColor) win::DeleteObject(info.hbmColor);
    if (info.hbmMask) win::DeleteObject(info.hbmMask);
    if (!ok) return false;
    return raster_to_host(raster, Host);
}

}  // namespace pelisk
