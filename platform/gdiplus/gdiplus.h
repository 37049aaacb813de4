#pragma once
// Our GDI+: the flat calls the image engine makes, done in software. It reports itself
// available, keeps sessions and tokens, makes bitmaps over a caller's pixels, loads and
// saves JPEG through libjpeg-turbo (every other format is declined, so the library's own
// codecs handle it), and draws with a world transform (rotation, translation), an
// image-attributes colour matrix and the interpolation modes the engine asks for.
//
// Pixels of a bitmap made over memory stay the caller's: the bitmap reads them in place and
// a rotate-flip only changes the way it looks at them.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdiplus {

using REAL = float;
using ULONG_PTR = std::uintptr_t;

enum Status : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    NotImplemented = 6,
    WrongState = 8,
    FileNotFound = 10,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    GdiplusNotInitialized = 18,
};

using PixelFormat = std::int32_t;
inline constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

enum RotateFlipType : int {
    RotateNoneFlipNone = 0,
    Rotate180FlipNone = 2,
    RotateNoneFlipX = 4,
    Rotate180FlipX = 6,  // the same as a vertical flip
};

enum InterpolationMode : int {
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

enum MatrixOrder : int { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum Unit : int { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };
enum ColorAdjustType : int { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };
enum ColorMatrixFlags : int { ColorMatrixFlagsDefault = 0 };
enum EncoderParameterValueType : int { EncoderParameterValueTypeLong = 4 };

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
};
using CLSID = GUID;

// {557CF401-1A04-11D3-9A73-0000F81EF32E}: the JPEG encoder, the only one we have.
inline constexpr CLSID kJpegEncoder{0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}: the quality parameter of the JPEG encoder.
inline constexpr GUID EncoderQuality{0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    win::BOOL SuppressBackgroundThread = 0;
    win::BOOL SuppressExternalCodecs = 0;
};

struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
};

// 5 × 5: rows are the inputs red, green, blue, alpha and the constant; columns the outputs
// red, green, blue, alpha and w.
struct ColorMatrix {
    REAL m[5][5] = {};
};

struct EncoderParameter {
    GUID Guid;
    std::uint32_t NumberOfValues = 0;
    std::uint32_t Type = 0;
    const void* Value = nullptr;
};
struct EncoderParameters {
    std::uint32_t Count = 0;
    EncoderParameter Parameter[1];
};

struct ImageCodecInfo {
    CLSID Clsid;
    GUID FormatID;
    const char* CodecName = nullptr;
    const char* FormatDescription = nullptr;
    const char* FilenameExtension = nullptr;
    const char* MimeType = nullptr;
};

class GpImage;
class GpGraphics;
class GpImageAttributes;
using GpBitmap = GpImage;

// --- Sessions ---------------------------------------------------------------------------
// A session per token; tokens are never 0 and never reused. Every other call needs at least
// one session open (GdiplusNotInitialized otherwise).
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);
// Sessions open now (for tests and the session keepers).
int open_session_count();

// --- Images -------------------------------------------------------------------------------
// A bitmap over the caller's pixels (32-bpp formats only; a positive stride means the first
// row in memory is the top row as the bitmap sees it). The memory must outlive the bitmap.
Status GdipCreateBitmapFromScan0(int width, int height, int stride, PixelFormat format,
                                 std::uint8_t* scan0, GpBitmap** bitmap);
Status GdipDisposeImage(GpImage* image);
Status GdipImageRotateFlip(GpImage* image, RotateFlipType type);
Status GdipGetImageBounds(GpImage* image, RectF* bounds, Unit* unit);
Status GdipGetImageWidth(GpImage* image, std::uint32_t* width);
Status GdipGetImageHeight(GpImage* image, std::uint32_t* height);
// The pixel at (x, y) as the bitmap sees it, premultiplied B, G, R, A in one value (blue in
// the low byte).
Status GdipBitmapGetPixel(GpBitmap* bitmap, int x, int y, std::uint32_t* bgra);

// Loading: JPEG only; any other data answers UnknownImageFormat.
Status GdipLoadImageFromFile(std::string_view file_name, GpImage** image);
Status GdipLoadImageFromMemory(std::span<const std::uint8_t> bytes, GpImage** image);

// Encoders: one, for "image/jpeg".
Status GdipGetImageEncodersSize(std::uint32_t* count, std::uint32_t* size);
Status GdipGetImageEncoders(std::uint32_t count, std::uint32_t size, ImageCodecInfo* encoders);
// The file is replaced atomically: a failed save keeps the previous file.
Status GdipSaveImageToFile(GpImage* image, std::string_view file_name, const CLSID* encoder,
                           const EncoderParameters* parameters);
Status GdipSaveImageToMemory(GpImage* image, std::vector<std::uint8_t>& bytes, const CLSID* encoder,
                             const EncoderParameters* parameters);

// --- Drawing ------------------------------------------------------------------------------
// A graphics object on a device context. Drawing reads the DC's pixels under the drawing,
// composes over them (premultiplied source over) and writes them back, so clipping and the
// viewport of the DC apply.
Status GdipCreateFromHDC(win::HDC dc, GpGraphics** graphics);
Status GdipDeleteGraphics(GpGraphics* graphics);
Status GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
Status GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order);
Status GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order);
Status GdipResetWorldTransform(GpGraphics* graphics);
// Draws the source rectangle of the image into the destination rectangle (negative extents
// mirror), through the world transform and the attributes' colour matrix. Nearest
// neighbour samples whole pixels; every other mode samples bilinearly.
Status GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, int dst_x, int dst_y,
                              int dst_width, int dst_height, int src_x, int src_y, int src_width,
                              int src_height, Unit src_unit, const GpImageAttributes* attributes,
                              void* callback = nullptr, void* callback_data = nullptr);
Status GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, int x, int y, int width, int height);

Status GdipCreateImageAttributes(GpImageAttributes** attributes);
Status GdipDisposeImageAttributes(GpImageAttributes* attributes);
Status GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type,
                                         win::BOOL enable, const ColorMatrix* matrix,
                                         const ColorMatrix* gray_matrix, ColorMatrixFlags flags);

}  // namespace gdiplus
