#pragma once
// cGDIPlus: the image engine's one door to GDI+. It probes GDI+, starts and stops sessions,
// loads what GDI+ reads into an image, draws an image with rotation, mirroring, opacity,
// grey and light in one pass, and encodes an image as PNG or JPEG.
//
// The picture it draws and saves is built over the image's own pixels, not copied, and kept
// between calls; the image drops its kept bridge whenever it destroys its pixels.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pelisk2012/foundation/library_types.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "platform/base/object_base.h"
#include "platform/gdiplus/gdiplus.h"

namespace pelisk {

class cGDIPlus : public vb::ObjectBase {
public:
    cGDIPlus() = default;
    ~cGDIPlus() override;

    // True at once when this object holds a session of its own. Otherwise starts one into
    // `token` when GDI+ is there; without `keep` it is stopped again (a pure probe).
    bool isGDIplusOk(GdiToken& token, bool keep);
    // PNG or JPEG of `source` into FileName (replaced atomically) or, with an empty name,
    // into `outBytes`. JPEG quality is held to 30-100; translucent pixels are composed over
    // `backColor` (RGB, red in the low byte).
    bool SaveToPNG(std::string_view FileName, std::vector<std::uint8_t>& outBytes,
                   c32bppDIB& source, GdiToken token);
    bool SaveToJPG(std::string_view FileName, std::vector<std::uint8_t>& outBytes,
                   c32bppDIB& source, std::int32_t quality, std::int32_t backColor, GdiToken token);
    // 1-based position of the encoder for a MIME type (compared without regard to case),
    // with its class id; -1 when there is none.
    std::int32_t GetEncoderCLSID(std::string_view mimeType, gdiplus::CLSID& classId);
    // Draws the source rectangle of `source` into the destination rectangle of `dc` (negative
    // sizes mirror), turned by `angle` degrees about the destination's centre, with opacity
    // in percent, a grey formula and a light adjustment in percent.
    bool RenderDIB(c32bppDIB& source, win::HDC dc, float angle, std::int32_t opacity,
                   std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                   std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                   std::int32_t srcWidth, std::int32_t srcHeight, bool highQuality,
                   ENUM_GRAY_SCALE_FORMULAS grayScale, GdiToken token, float light);
    // Loads a file (by name) or the whole of `bytes` into `target`: ImageType Image_PNG
    // whatever the format, Alpha from the pixels.
    bool LoadPicture(std::string_view FileName, std::span<const std::uint8_t> bytes,
                     c32bppDIB& target, GdiToken token);
    // Starts a session into `token` (true when it is non-zero), or stops the session of
    // `token`, dropping the cached picture (false).
    bool GDIplusStartStop(GdiToken& token, bool stop);
    // Brings the cached picture to a rotate-flip state (0, 2, 4 or 6).
    void RotateFlip(std::int32_t requested);

    bool holds_session() const noexcept { return own_token_ != 0; }

private:
    bool ensure_session(GdiToken token, bool probe);
    bool build_picture(c32bppDIB& source);
    bool save(std::string_view mime, std::string_view FileName, std::vector<std::uint8_t>& outBytes,
              const gdiplus::EncoderParameters* parameters);

    gdiplus::GpBitmap* picture_ = nullptr;
    GdiToken own_token_ = 0;
    std::int32_t flip_ = 0;
};

}  // namespace pelisk
