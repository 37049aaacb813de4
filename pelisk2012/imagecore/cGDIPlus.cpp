/*
 * Draws, saves and loads c32bppDIB images through GDI+. Work runs under a session token supplied
 * by the caller or, failing that, one that ensure_session starts and this object then owns. The
 * image's bits are wrapped once in a GDI+ bitmap that is kept in picture_, with flip_ recording
 * how it is currently turned; drawing and saving share both and ask RotateFlip for the orientation
 * they need. The order is therefore session, then picture, then use, and the picture has to be
 * disposed of before its session is shut down. Loading works on a picture of its own and leaves
 * the cached one alone.
 */
#include "pelisk2012/imagecore/cGDIPlus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "pelisk2012/imagecore/mod_parsers.h"
#include "platform/base/text.h"

namespace pelisk {

namespace {

bool gdiplus_present() {
    // Looking for the startup export answers the question without starting a session.
    return DllExportsFunction("gdiplus.dll", "GdiplusStartup");
}

}  // namespace

cGDIPlus::~cGDIPlus() {
    if (own_token_) {
        // A copy is passed because GDIplusStartStop takes the token by reference and compares it
        // with own_token_. That call also disposes of the picture before shutting down; the other
        // branch covers a picture made under the caller's token, whose session is not ours to end.
        GdiToken token = own_token_;
        GDIplusStartStop(token, true);
        own_token_ = 0;
    } else if (picture_) {
        gdiplus::GdipDisposeImage(picture_);
    }
}

bool cGDIPlus::GDIplusStartStop(GdiToken& token, bool stop) {
    if (!stop) {
        gdiplus::GdiplusStartupInput input;
        gdiplus::ULONG_PTR started = 0;
        // A failed start is turned into token 0, the value used throughout for "no session".
        if (gdiplus::GdiplusStartup(&started, &input, nullptr) != gdiplus::Ok) started = 0;
        token = static_cast<GdiToken>(started);
        return token != 0;
    }
    // GDI+ objects must not outlive their session, so the cached picture goes first. Stopping
    // returns false even when it succeeds, and the caller's token variable keeps its old value.
    if (picture_) {
        gdiplus::GdipDisposeImage(picture_);
        picture_ = nullptr;
    }
    if (token != 0) gdiplus::GdiplusShutdown(static_cast<gdiplus::ULONG_PTR>(token));
    if (token == own_token_) own_token_ = 0;
    flip_ = 0;
    return false;
}

bool cGDIPlus::isGDIplusOk(GdiToken& token, bool keep) {
    if (own_token_) return true;
    if (!gdiplus_present()) return false;
    const bool ok = GDIplusStartStop(token, false);
    // Without keep this is only a test: the session just started is ended again and the token
    // cleared, so the caller is not left holding a dead value. With keep the caller receives the
    // token and has to stop it later.
    if (ok && !keep) {
        GDIplusStartStop(token, true);
        token = 0;
    }
    return ok;
}

bool cGDIPlus::ensure_session(GdiToken token, bool probe) {
    // A caller's token wins and is not stored; an own session from an earlier call is reused. Only
    // when neither exists is one started, and the destructor then ends it.
    if (token != 0 || own_token_ != 0) return true;
    if (probe && !gdiplus_present()) return false;
    GdiToken started = 0;
    if (!GDIplusStartStop(started, false)) return false;
    own_token_ = started;
    return true;
}

bool cGDIPlus::build_picture(c32bppDIB& source) {
    // The first picture built is kept for later calls, which spares wrapping the bits again for
    // every draw or save.
    if (picture_) return true;
    if (!source.handle()) return false;
    gdiplus::GpBitmap* made = nullptr;
    // GDI+ works on the given buffer instead of copying it, so the source's pixels have to stay
    // allocated while the picture is in use. A fresh picture is unturned, hence flip_ = 0 below.
    if (gdiplus::GdipCreateBitmapFromScan0(source.Width(), source.Height(), source.scanWidth(),
                                           gdiplus::PixelFormat32bppPARGB, source.BitsPointer(),
                                           &made) != gdiplus::Ok)
        return false;
    picture_ = made;
    flip_ = 0;
    return true;
}

void cGDIPlus::RotateFlip(std::int32_t requested) {
    if (!picture_ || flip_ == requested) return;
    // Each of the four states is its own inverse: undo the current one, then apply.
    if (flip_ != 0) gdiplus::GdipImageRotateFlip(picture_, static_cast<gdiplus::RotateFlipType>(flip_));
    gdiplus::GdipImageRotateFlip(picture_, static_cast<gdiplus::RotateFlipType>(requested));
    flip_ = requested;
}

std::int32_t cGDIPlus::GetEncoderCLSID(std::string_view mimeType, gdiplus::CLSID& classId) {
    std::uint32_t count = 0;
    std::uint32_t size = 0;
    // The result is the encoder's position counted from 1, or -1 when the list is empty, cannot be
    // read or has no match; classId is written only on a match.
    if (gdiplus::GdipGetImageEncodersSize(&count, &size) != gdiplus::Ok || count == 0) return -1;
    std::vector<gdiplus::ImageCodecInfo> encoders(count);
    if (gdiplus::GdipGetImageEncoders(count, count * sizeof(gdiplus::ImageCodecInfo), encoders.data()) !=
        gdiplus::Ok)
        return -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (encoders[i].MimeType && vb::ascii_iequal(encoders[i].MimeType, mimeType)) {
            classId = encoders[i].Clsid;
            return static_cast<std::int32_t>(i + 1);
        }
    }
    return -1;
}

bool cGDIPlus::RenderDIB(c32bppDIB& source, win::HDC dc, float angle, std::int32_t opacity,
                         std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                         std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                         std::int32_t srcWidth, std::int32_t srcHeight, bool highQuality,
                         ENUM_GRAY_SCALE_FORMULAS grayScale, GdiToken token, float light) {
    // A fully transparent draw counts as done, before any session or picture is made.
    if (opacity == 0) return true;
    if (!ensure_session(token, false)) return false;
    if (!build_picture(source)) return false;
    gdiplus::GpGraphics* graphics = nullptr;
    if (gdiplus::GdipCreateFromHDC(dc, &graphics) != gdiplus::Ok) return false;
    gdiplus::GdipSetInterpolationMode(graphics, highQuality ? gdiplus::InterpolationModeHighQualityBicubic
                                                            : gdiplus::InterpolationModeNearestNeighbor);

    // The picture lies bottom-up under a positive stride, so GDI+ sees it upside down.
    std::int32_t flip = destHeight >= 0 ? 6 : 0;
    // In GDI+ numbering 6 flips vertically, 4 horizontally, and 2 turns by 180 degrees, which is
    // both flips. XOR with 4 adds the horizontal one: an upright draw with negative width gives 6
    // ^ 4 = 2, an upside-down one 0 ^ 4 = 4. Signs are dropped only after they have been read
    // here.
    if (destWidth < 0) flip ^= 4;
    destWidth = destWidth < 0 ? -destWidth : destWidth;
    destHeight = destHeight < 0 ? -destHeight : destHeight;
    RotateFlip(flip);

    gdiplus::GpImageAttributes* attributes = nullptr;
    gdiplus::ColorMatrix matrix;
    const auto identity = [&matrix] {
        matrix = gdiplus::ColorMatrix{};
        for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
    };
    const auto light_row = [&matrix, light] {
        // Row 4 of the matrix is the amount added to each colour, on a scale of 0 to 1, so light
        // 10 adds 0.1. Alpha is left alone.
        if (light != 0.0f)
            for (int c = 0; c < 3; ++c) matrix.m[4][c] = light / 100.0f;
    };
    const auto set_matrix = [&]() {
        return gdiplus::GdipSetImageAttributesColorMatrix(attributes, gdiplus::ColorAdjustTypeBitmap, 1,
                                                          &matrix, &matrix,
                                                          gdiplus::ColorMatrixFlagsDefault) == gdiplus::Ok;
    };
    if (grayScale != ENUM_GRAY_SCALE_FORMULAS::GrayScale_None || light != 0.0f) {
        identity();
        if (grayScale != ENUM_GRAY_SCALE_FORMULAS::GrayScale_None) {
            float r = 0, g = 0, b = 0;
            GrayScaleWeights(grayScale, r, g, b);
            // Each output colour gets the same weighted sum r * R + g * G + b * B, which makes the
            // three channels equal and so grey.
            for (int out = 0; out < 3; ++out) {
                matrix.m[0][out] = r;
                matrix.m[1][out] = g;
                matrix.m[2][out] = b;
            }
        }
        light_row();
        if (gdiplus::GdipCreateImageAttributes(&attributes) == gdiplus::Ok && !set_matrix()) {
            gdiplus::GdipDisposeImageAttributes(attributes);
            attributes = nullptr;
        }
    }
    bool result = false;
    bool draw = true;
    if (angle != 0.0f || opacity != 100) {
        // If the block above already made the attributes, its grey and light values are still in
        // the matrix and only the alpha entry is changed. Otherwise the matrix starts here from
        // identity.
        if (!attributes) {
            identity();
            light_row();
            if (gdiplus::GdipCreateImageAttributes(&attributes) != gdiplus::Ok) attributes = nullptr;
        }
        // Scales alpha: opacity 50 becomes 0.5. If this cannot be applied the draw is skipped, so
        // the picture does not appear at the wrong strength.
        matrix.m[3][3] = static_cast<float>(opacity) / 100.0f;
        if (!attributes || !set_matrix()) draw = false;
    }
    if (draw) {
        gdiplus::Status status;
        if (angle == 0.0f) {
            status = gdiplus::GdipDrawImageRectRectI(graphics, picture_, destX, destY, destWidth, destHeight,
                                                     srcX, srcY, srcWidth, srcHeight, gdiplus::UnitPixel,
                                                     attributes);
        } else {
            // The rotation is about the origin, so the rectangle is drawn centred there and then
            // moved to the centre of the destination: 100 x 50 at (10, 20) lands around (60, 45).
            // The extra 180 degrees cancel the negative width and height of the draw, which turn
            // the picture by the same amount.
            if (gdiplus::GdipRotateWorldTransform(graphics, angle + 180.0f, gdiplus::MatrixOrderPrepend) ==
                gdiplus::Ok)
                gdiplus::GdipTranslateWorldTransform(graphics, static_cast<float>(destX + destWidth / 2),
                                                     static_cast<float>(destY + destHeight / 2),
                                                     gdiplus::MatrixOrderAppend);
            status = gdiplus::GdipDrawImageRectRectI(graphics, picture_, destWidth / 2, destHeight / 2,
                                                     -destWidth, -destHeight, srcX, srcY, srcWidth,
                                                     srcHeight, gdiplus::UnitPixel, attributes);
        }
        result = status == gdiplus::Ok;
    }
    if (attributes) gdiplus::GdipDisposeImageAttributes(attributes);
    gdiplus::GdipDeleteGraphics(graphics);
    return result;
}

bool cGDIPlus::save(std::string_view mime, std::string_view FileName, std::vector<std::uint8_t>& outBytes,
                    const gdiplus::EncoderParameters* parameters) {
    gdiplus::CLSID encoder;
    if (GetEncoderCLSID(mime, encoder) < 0) return false;
    // Callers must have set picture_ before this point. Its rows are bottom-up, so it is flipped
    // vertically to have the encoder write the top line first.
    RotateFlip(6);
    if (!FileName.empty())
        return gdiplus::GdipSaveImageToFile(picture_, FileName, &encoder, parameters) == gdiplus::Ok;
    // Clearing first and encoding into a separate buffer means a failed save leaves outBytes
    // empty, not half filled. When a file name is given, outBytes is not touched.
    outBytes.clear();
    std::vector<std::uint8_t> bytes;
    if (gdiplus::GdipSaveImageToMemory(picture_, bytes, &encoder, parameters) != gdiplus::Ok) return false;
    outBytes = std::move(bytes);
    return !outBytes.empty();
}

bool cGDIPlus::SaveToPNG(std::string_view FileName, std::vector<std::uint8_t>& outBytes,
                         c32bppDIB& source, GdiToken token) {
    if (!source.handle()) return false;
    if (!ensure_session(token, true)) return false;
    if (!build_picture(source)) return false;
    return save("image/png", FileName, outBytes, nullptr);
}

bool cGDIPlus::SaveToJPG(std::string_view FileName, std::vector<std::uint8_t>& outBytes,
                         c32bppDIB& source, std::int32_t quality, std::int32_t backColor,
                         GdiToken token) {
    if (!source.handle()) return false;
    if (!ensure_session(token, true)) return false;

    ByteView view;
    // The view is attached just for the analysis and detached straight after; every OverlayDIBBits
    // call with true here is matched by one with false.
    OverlayDIBBits(view, &source, true);
    ENUM_ALPHA_TYPE kind = ENUM_ALPHA_TYPE::Alpha_None;
    ENUM_IMAGE_FORMAT format = ENUM_IMAGE_FORMAT::Image_None;
    AnalyzeAlphaChannel(view, false, kind, format);
    OverlayDIBBits(view, &source, false);

    quality = std::clamp(quality, 30, 100);
    gdiplus::EncoderParameters parameters;
    parameters.Count = 1;
    parameters.Parameter[0].Guid = gdiplus::EncoderQuality;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Type = gdiplus::EncoderParameterValueTypeLong;
    // The parameter block holds a pointer to the clamped value, so quality has to stay in scope
    // until save returns. Requests of 0 and 120 become 30 and 100.
    parameters.Parameter[0].Value = &quality;

    // JPEG stores no alpha. An image without translucency can use the cached picture as it is, and
    // backColor then plays no part.
    if (kind == ENUM_ALPHA_TYPE::Alpha_None) {
        if (!build_picture(source)) return false;
        return save("image/jpeg", FileName, outBytes, &parameters);
    }
    // Translucent pixels go onto the background first; the cached picture and its flip
    // state are set aside meanwhile and come back unchanged.
    ByteBlock flat;
    FlattenToBackground(source, backColor, flat, false);
    if (flat.empty()) return false;
    gdiplus::GpBitmap* kept = picture_;
    const std::int32_t kept_flip = flip_;
    picture_ = nullptr;
    // The flattened bitmap starts unturned. Were flip_ still 6 from an earlier save, RotateFlip(6)
    // would return at once and the JPEG would come out upside down.
    flip_ = 0;
    bool result = false;
    if (gdiplus::GdipCreateBitmapFromScan0(source.Width(), source.Height(), source.scanWidth(),
                                           gdiplus::PixelFormat32bppPARGB, flat.data.data(),
                                           &picture_) == gdiplus::Ok) {
        result = save("image/jpeg", FileName, outBytes, &parameters);
        // Disposed of here because it wraps the local flat buffer, which goes away when the
        // function returns.
        gdiplus::GdipDisposeImage(picture_);
    }
    picture_ = kept;
    flip_ = kept_flip;
    return result;
}

bool cGDIPlus::LoadPicture(std::string_view FileName, std::span<const std::uint8_t> bytes,
                           c32bppDIB& target, GdiToken token) {
    if (!ensure_session(token, true)) return false;
    gdiplus::GpImage* picture = nullptr;
    // A file name takes precedence; the bytes are read only when it is empty. Up to here a failure
    // leaves the target untouched, whereas after InitializeDIB has run a failure ends with the
    // target emptied.
    const gdiplus::Status status = FileName.empty() ? gdiplus::GdipLoadImageFromMemory(bytes, &picture)
                                                    : gdiplus::GdipLoadImageFromFile(FileName, &picture);
    if (status != gdiplus::Ok || !picture) return false;

    gdiplus::RectF bounds;
    gdiplus::Unit unit;
    bool ok = gdiplus::GdipGetImageBounds(picture, &bounds, &unit) == gdiplus::Ok;
    if (ok) {
        const auto w = static_cast<std::int32_t>(std::nearbyint(bounds.Width));
        const auto h = static_cast<std::int32_t>(std::nearbyint(bounds.Height));
        ok = target.InitializeDIB(w, h);
        if (ok) {
            // Drawing through the image's own DC puts the pixels straight into its buffer, with
            // the DC taking care of the bottom-up rows. The graphics object is deleted before the
            // DC is released.
            const win::HDC dc = target.LoadDIBinDC(true);
            gdiplus::GpGraphics* graphics = nullptr;
            ok = gdiplus::GdipCreateFromHDC(dc, &graphics) == gdiplus::Ok;
            if (ok) {
                ok = gdiplus::GdipDrawImageRectRectI(graphics, picture, 0, 0, w, h, 0, 0, w, h,
                                                     gdiplus::UnitPixel, nullptr) == gdiplus::Ok;
                gdiplus::GdipDeleteGraphics(graphics);
            }
            target.LoadDIBinDC(false);
        }
    }
    gdiplus::GdipDisposeImage(picture);
    if (!ok) {
        target.DestroyDIB();
        return false;
    }
    ByteView view;
    OverlayDIBBits(view, &target, true);
    ENUM_ALPHA_TYPE kind = ENUM_ALPHA_TYPE::Alpha_None;
    ENUM_IMAGE_FORMAT format = ENUM_IMAGE_FORMAT::Image_None;
    AnalyzeAlphaChannel(view, false, kind, format);
    OverlayDIBBits(view, &target, false);
    // The alpha kind is found from the drawn pixels. The type is recorded as Image_PNG whatever
    // format was decoded, and the format reported by the analysis is not used.
    target.Alpha(kind);
    target.SetImageType(ENUM_IMAGE_FORMAT::Image_PNG);
    return true;
}

}  // namespace pelisk
