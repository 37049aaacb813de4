/*
 * It moves BMP data and GDI bitmaps into and out of a c32bppDIB. Loading narrows the caller's
 * bytes to a window, decodes that into a Raster and hands the Raster to the host; saving encodes a
 * view of the host and delivers the bytes. The two conversions use no Raster: they size the host
 * first, let GDI write into its pixels, then settle the alpha bytes, alpha kind and image type.
 */
#include "pelisk2012/codecs/cBMPparser.h"

#include "pelisk2012/codecs/bmp_codec.h"
#include "pelisk2012/codecs/bmp_host.h"

namespace pelisk {

bool cBMPparser::LoadStream(std::span<const std::uint8_t> Stream, c32bppDIB& Host, std::int32_t Start,
                            std::int32_t Length) {
    std::span<const std::uint8_t> window;
    // Zero is refused here because stream_window takes a length of 0 as "to the end", which
    // cICOparser relies on.
    if (Length <= 0 || !stream_window(Stream, Start, Length, window)) return false;
    Raster raster;
    if (!bmp::read(window, raster)) return false;
    return raster_to_host(raster, Host);
}

bool cBMPparser::ConvertstdPicTo32bpp(win::HBITMAP Handle, c32bppDIB& Host, std::int16_t) {
    if (!Handle) return false;
    win::BITMAP bm{};
    if (!win::GetObject(Handle, sizeof bm, &bm)) return false;
    const std::int32_t width = bm.bmWidth, height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    if (!Host.InitializeDIB(width, height)) return false;
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    // A positive height asks GetDIBits for bottom-up rows.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    const win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    const int lines = win::GetDIBits(dc, Handle, 0, win::UINT(height), Host.BitsPointer(), &info, win::DIB_RGB_COLORS);
    win::DeleteDC(dc);
    AlphaAnalysis result;
    if (bm.bmBitsPixel == 32 && lines > 0) {
        result = analyze_alpha(Host.BitsPointer(), width, height, Host.scanWidth(), true);
    } else {
        // Bitmaps of other depths carry no alpha.
        result.kind = AlphaKind::None;
        result.format = image_format::Bitmap;
        std::uint8_t* p = Host.BitsPointer();
        // Byte 3 of each 4-byte pixel is alpha. The bound is computed in 64 bits so that the
        // product cannot overflow; for a 2 x 1 image it is 8 and i takes 3 and 7.
        for (std::int64_t i = 3; i < std::int64_t(Host.scanWidth()) * height; i += 4) p[i] = 255;
    }
    Host.Alpha(static_cast<ENUM_ALPHA_TYPE>(result.kind));
    Host.SetImageType(static_cast<ENUM_IMAGE_FORMAT>(result.format));
    return true;
}

bool cBMPparser::ConvertstdPicTo32bpp(const com::Picture* Picture, win::HBITMAP Handle, c32bppDIB& Host,
                                      std::int16_t SourceBitDepth) {
    if (!Picture) return ConvertstdPicTo32bpp(Handle, Host, SourceBitDepth);
    // Checked before InitializeDIB, so an empty picture leaves Host as it was.
    if (Picture->Type() == com::PictureType::None) return false;
    const int width = Picture->pixel_width(), height = Picture->pixel_height();
    if (!Host.InitializeDIB(width, height)) return false;
    const win::HDC dc = Host.LoadDIBinDC(true);
    Picture->draw(dc, 0, 0, width, height);
    Host.LoadDIBinDC(false);
    std::uint8_t* p = Host.BitsPointer();
    // GDI drawing does not maintain the alpha byte, so it is set to opaque after the draw.
    for (std::int64_t i = 3; i < std::int64_t(Host.scanWidth()) * height; i += 4) p[i] = 255;
    Host.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    Host.SetImageType(static_cast<ENUM_IMAGE_FORMAT>(static_cast<std::int32_t>(Picture->Type())));
    return true;
}

bool cBMPparser::SaveAsBMP(const c32bppDIB& Host, std::string_view FileName, std::vector<std::uint8_t>& OutBytes,
                           bool KeepAlpha, std::int32_t BackColor) {
    const RasterView view = host_view(Host);
    // Leaving before the encode keeps both OutBytes and an existing file unchanged.
    if (view.empty()) return false;
    return deliver_bytes(bmp::write(view, KeepAlpha, std::uint32_t(BackColor)), FileName, OutBytes);
}

}  // namespace pelisk
