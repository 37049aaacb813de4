// Hostile bytes for the animated image: the block walk, the frame strip and the decoding of
// every frame as a load does them at run time, the composition of each frame by its
// disposal, and the one-frame export, which must read back (through the library's GIF
// reader) as a picture of the frame's size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pelisk2012/codecs/gif_codec.h"
#include "pelisk2012/imagecontrols/gif_animation.h"

namespace {

// Fuzzing wants quick runs: larger animations are walked but not decoded.
constexpr std::int64_t kMaxFuzzPixels = std::int64_t(1) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pelisk::gifanim;
    GifAnimation a;
    a.GifBytes.assign(data, data + size);
    a.FillPow2();
    const std::int32_t n = a.ParseGif();
    if (n <= 0) return 0;
    const FrameSurvey s = a.survey();
    if (s.strip_width * s.strip_height > kMaxFuzzPixels ||
        std::int64_t(a.GifInfo.Width) * a.GifInfo.Height > kMaxFuzzPixels)
        return 0;
    if (n > 1 && !s.allDispose2 && !a.CreateFrameDib(s.needMask)) return 0;
    if (!a.MakeStrip(s.strip_width, s.strip_height)) return 0;
    a.Palettes.CurrentTable = -1;
    a.DecodeFrame(1);
    a.LoadBlueRamp();
    for (std::int32_t i = 2; i <= n; ++i) a.DecodeFrame(i);
    a.Palettes.CurrentTable = -1;

    // Every frame composed and drawn, twice round (disposal 3 puts back what it saved).
    a.GifInfo.ScaleX = a.GifInfo.ScaleY = 1.0f;
    void* bits = nullptr;
    win::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 64;
    bi.bmiHeader.biHeight = 64;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HBITMAP bmp = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    win::HGDIOBJ old = win::SelectObject(dc, bmp);
    PaintSettings settings;
    settings.client_width = 64;
    settings.client_height = 64;
    const std::int32_t shown = n < 16 ? n : 16;
    for (int round = 0; round < 2; ++round)
        for (std::int32_t i = 1; i <= shown; ++i) a.PaintFrame(i, dc, settings);
    win::SelectObject(dc, old);
    win::DeleteObject(bmp);
    win::DeleteDC(dc);

    // The export of a decoded frame reads back at the frame's size.
    for (std::int32_t i = 1; i <= shown; ++i) {
        const std::vector<std::uint8_t> gif = a.FrameToGifBytes(i);
        if (gif.empty()) continue;
        pelisk::Raster back;
        if (pelisk::gif::read(gif, back) != pelisk::gif::ReadResult::Loaded) __builtin_trap();
        if (back.width != a.frame(i).Width || back.height != a.frame(i).Height) __builtin_trap();
    }
    return 0;
}
