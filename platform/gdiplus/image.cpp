// Bitmaps, loading, encoders and saving.

#include <cstring>
#include <memory>
#include <string>

#include "platform/base/file_io.h"
#include "platform/gdiplus/gdiplus_internal.h"

namespace gdiplus {

// Wraps caller-supplied pixels in a new image. The result pointer is nulled before the other
// checks, so a failed call leaves null there. On success the caller owns the image and ends it
// with GdipDisposeImage.
Status GdipCreateBitmapFromScan0(int width, int height, int stride, PixelFormat format,
                                 std::uint8_t* scan0, GpBitmap** bitmap) {
    if (!bitmap) return InvalidParameter;
    *bitmap = nullptr;
    if (!session_open()) return GdiplusNotInitialized;
    if (width <= 0 || height <= 0 || !scan0) return InvalidParameter;
    // Only the premultiplied format the image engine keeps is read.
    if (format != PixelFormat32bppPARGB) return NotImplemented;
    // A negative stride passes as long as its magnitude covers a row of 4-byte pixels: at width
    // 10, both 40 and -40 are accepted and 36 is refused.
    if (stride < width * 4 && -stride < width * 4) return InvalidParameter;
    auto image = std::make_unique<GpImage>();
    image->width = width;
    image->height = height;
    image->stride = stride;
    // Only the pointer is stored and no pixels are copied here, so the buffer has to stay valid
    // while the image uses it.
    image->scan0 = scan0;
    *bitmap = image.release();
    return Ok;
}

Status GdipDisposeImage(GpImage* image) {
    if (!image) return InvalidParameter;
    delete image;
    return Ok;
}

// Moves no pixels: it toggles flags that readers apply later. Successive calls therefore combine,
// and the same flip twice restores the first state.
Status GdipImageRotateFlip(GpImage* image, RotateFlipType type) {
    if (!image) return InvalidParameter;
    switch (type) {
    case RotateNoneFlipNone: break;
    case RotateNoneFlipX: image->flip_x = !image->flip_x; break;
    // A half turn equals a flip on both axes, so the added X flip cancels the horizontal part and
    // leaves just the vertical one.
    case Rotate180FlipX: image->flip_y = !image->flip_y; break;
    case Rotate180FlipNone:
        image->flip_x = !image->flip_x;
        image->flip_y = !image->flip_y;
        break;
    default: return NotImplemented;  // quarter turns are never asked for
    }
    return Ok;
}

// The stored size holds under every accepted rotation, since flips and half turns never swap width
// and height. The unit pointer may be null.
Status GdipGetImageBounds(GpImage* image, RectF* bounds, Unit* unit) {
    if (!image || !bounds) return InvalidParameter;
    *bounds = RectF{0, 0, static_cast<REAL>(image->width), static_cast<REAL>(image->height)};
    if (unit) *unit = UnitPixel;
    return Ok;
}

Status GdipGetImageWidth(GpImage* image, std::uint32_t* width) {
    if (!image || !width) return InvalidParameter;
    *width = static_cast<std::uint32_t>(image->width);
    return Ok;
}

Status GdipGetImageHeight(GpImage* image, std::uint32_t* height) {
    if (!image || !height) return InvalidParameter;
    *height = static_cast<std::uint32_t>(image->height);
    return Ok;
}

Status GdipBitmapGetPixel(GpBitmap* bitmap, int x, int y, std::uint32_t* bgra) {
    if (!bitmap || !bgra) return InvalidParameter;
    if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return InvalidParameter;
    // Mirrors the column when flipped: at width 10, x 0 reads column 9. The row is left to
    // seen_row, so y is passed on unchanged.
    const int sx = bitmap->flip_x ? bitmap->width - 1 - x : x;
    std::memcpy(bgra, bitmap->seen_row(y) + 4 * sx, 4);
    return Ok;
}

// Accepts JPEG data only. The length test comes first so that the marker bytes are never read past
// the end of a short buffer.
Status GdipLoadImageFromMemory(std::span<const std::uint8_t> bytes, GpImage** image) {
    if (!image) return InvalidParameter;
    *image = nullptr;
    if (!session_open()) return GdiplusNotInitialized;
    // JPEG starts with a start-of-image marker; everything else belongs to the library's
    // own readers.
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return UnknownImageFormat;
    return decode_jpeg(bytes.data(), bytes.size(), image);
}

// Reads the whole file, then hands the bytes to GdipLoadImageFromMemory, so the content decides
// the format and the file extension plays no part.
Status GdipLoadImageFromFile(std::string_view file_name, GpImage** image) {
    if (!image) return InvalidParameter;
    *image = nullptr;
    if (!session_open()) return GdiplusNotInitialized;
    if (file_name.empty()) return InvalidParameter;
    const auto bytes = vb::read_file_bytes(std::string(file_name));
    if (!bytes) return FileNotFound;
    return GdipLoadImageFromMemory(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), image);
}

namespace {

const ImageCodecInfo& jpeg_encoder_info() {
    // Built once, on the first call, and shared by later callers through the const reference.
    static const ImageCodecInfo info{kJpegEncoder,
                                     GUID{0xB96B3CAE, 0x0728, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}},
                                     "JPEG", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg"};
    return info;
}

// Shared by both save functions, so they accept the same encoder and parameters and report the
// same errors.
Status encode(GpImage* image, const CLSID* encoder, const EncoderParameters* parameters,
              std::vector<std::uint8_t>& out) {
    if (!image || !encoder) return InvalidParameter;
    if (!session_open()) return GdiplusNotInitialized;
    if (!(*encoder == kJpegEncoder)) return UnknownImageFormat;
    // Stays in effect when no parameters are given or the entry examined below does not match.
    int quality = 75;
    if (parameters) {
        // Only the first entry is examined: with a Count of 3, entries 1 and 2 are ignored.
        for (std::uint32_t i = 0; i < parameters->Count && i < 1; ++i) {
            const EncoderParameter& p = parameters->Parameter[i];
            if (p.Guid == EncoderQuality && p.Type == EncoderParameterValueTypeLong &&
                p.NumberOfValues >= 1 && p.Value) {
                std::int32_t q = 0;
                std::memcpy(&q, p.Value, 4);
                // Out-of-range quality is refused, not clamped: 0 and 100 pass, 101 fails.
                if (q < 0 || q > 100) return InvalidParameter;
                quality = q;
            }
        }
    }
    if (!encode_jpeg(*image, quality, out)) return GenericError;
    return Ok;
}

}  // namespace

// Gives the byte size to allocate before calling GdipGetImageEncoders.
Status GdipGetImageEncodersSize(std::uint32_t* count, std::uint32_t* size) {
    if (!count || !size) return InvalidParameter;
    if (!session_open()) return GdiplusNotInitialized;
    *count = 1;
    *size = sizeof(ImageCodecInfo);
    return Ok;
}

Status GdipGetImageEncoders(std::uint32_t count, std::uint32_t size, ImageCodecInfo* encoders) {
    // A larger count or size is fine; just the first element is written.
    if (!encoders || count < 1 || size < sizeof(ImageCodecInfo)) return InvalidParameter;
    if (!session_open()) return GdiplusNotInitialized;
    encoders[0] = jpeg_encoder_info();
    return Ok;
}

Status GdipSaveImageToMemory(GpImage* image, std::vector<std::uint8_t>& bytes, const CLSID* encoder,
                             const EncoderParameters* parameters) {
    // Encoding goes to a local buffer so that the caller's bytes stay untouched on failure.
    std::vector<std::uint8_t> out;
    const Status status = encode(image, encoder, parameters, out);
    if (status == Ok) bytes = std::move(out);
    return status;
}

Status GdipSaveImageToFile(GpImage* image, std::string_view file_name, const CLSID* encoder,
                           const EncoderParameters* parameters) {
    if (file_name.empty()) return InvalidParameter;
    std::vector<std::uint8_t> out;
    const Status status = encode(image, encoder, parameters, out);
    // Returning here means a failed encode never reaches the file write.
    if (status != Ok) return status;
    // Any write failure is reported as AccessDenied, whatever its cause.
    if (!vb::write_file_atomic(std::string(file_name),
                               std::string_view(reinterpret_cast<const char*>(out.data()), out.size()),
                               0666))
        return AccessDenied;
    return Ok;
}

}  // namespace gdiplus
