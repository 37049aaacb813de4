// The fast compositing forms against their plain twins, byte for byte: the line kernels over
// every kind of source pixel, and the upright draws (composed straight into the DC's
// pixels, at 1:1 or through the scaled rows) against the draw worked out pixel by pixel.

#include "platform/gdiplus/over_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi_testing.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/gdiplus/scaled_rows_testing.h"
#include "platform/gdiplus/simd.h"

namespace {

using namespace gdiplus;

// A linear congruential generator, so that each run sees the same data. The lowest 8 bits are
// dropped because they repeat after short periods; 24 bits are returned, and callers mask off what
// they need.
std::uint32_t next(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// Garbage lets colour bytes exceed their alpha, which drives the overflow rules and the plain
// fallback. Transparent and Opaque fill whole groups for the skip and the copy, and Runs makes
// groups that mix these cases.
enum class Kind { Premultiplied, Garbage, Transparent, Opaque, Runs };

// Source pixels of one kind; runs mix long stretches of clear, opaque and partial pixels,
// as pictures have.
std::vector<std::uint8_t> source(Kind kind, int n, std::uint32_t seed) {
    std::vector<std::uint8_t> s(static_cast<std::size_t>(n) * 4);
    for (int i = 0; i < n; ++i) {
        std::uint8_t* p = &s[static_cast<std::size_t>(i) * 4];
        // Drawn even where the kind replaces it, so the generator advances by the same four steps
        // for each pixel.
        unsigned a = next(seed) & 0xFF;
        if (kind == Kind::Transparent) a = 0;
        if (kind == Kind::Opaque) a = 255;
        if (kind == Kind::Runs) {
            // Runs of five pixels that do not line up with groups of four or eight: pixels 0 to 4
            // are clear, 5 to 9 opaque, 10 to 19 keep their random alpha, and 20 starts over.
            const int phase = (i / 5) % 4;
            a = phase == 0 ? 0 : phase == 1 ? 255 : a;
        }
        // Alphas 41 to 59 become 0 and 201 to 229 become 255, so that random pixels too hit the
        // special cases often.
        if (a > 40 && a < 60) a = 0;
        if (a > 200 && a < 230) a = 255;
        for (int c = 0; c < 3; ++c) {
            const unsigned v = next(seed) & 0xFF;
            // The remainder keeps the colour at or below its alpha: v = 250 with a = 100 gives 250
            // % 101 = 48. Garbage leaves v alone, even over an alpha of 0, where the colour must
            // have no effect.
            p[c] = static_cast<std::uint8_t>(kind == Kind::Garbage ? v : (a ? v % (a + 1) : 0));
        }
        p[3] = static_cast<std::uint8_t>(a);
    }
    return s;
}

// Destination bytes with the two extremes made common: values below 30 become 0 and those above
// 225 become 255, where truncation and overflow matter.
std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> d(n);
    for (auto& b : d) {
        const unsigned v = next(seed) & 0xFF;
        b = static_cast<std::uint8_t>(v < 30 ? 0 : v > 225 ? 255 : v);
    }
    return d;
}

// The plain form is the judge: for each mix of kind, length, alignment, opacity and rule, each
// fast form starts from the same destination bytes and must end with the same buffer.
TEST(OverLine, FastFormsGiveThePlainBytes) {
    // Lengths on either side of the group sizes 4 and 8 and of the 64-pixel chunk of over_line_24;
    // 130 makes two full chunks and a rest of two.
    const int lengths[] = {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 24, 63, 64, 65, 130};
    // 0 is the early return and 255 has its own formula; 1 and 254 are the ends of the faded
    // range.
    const unsigned opacities[] = {0, 1, 2, 127, 128, 200, 254, 255};
    const Kind kinds[] = {Kind::Premultiplied, Kind::Garbage, Kind::Transparent, Kind::Opaque, Kind::Runs};
    std::uint32_t seed = 5;
    for (const Kind kind : kinds)
        for (const int n : lengths)
            for (const int offset : {0, 1, 3})  // misaligned lines
                for (const unsigned alpha : opacities)
                    for (const Overflow rule : {Overflow::Saturate, Overflow::Keep}) {
                        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << ", " << n
                                                        << " pixels, offset " << offset << ", opacity "
                                                        << alpha << (rule == Overflow::Keep ? ", keep" : ""));
                        // One pixel more than the line needs, because a misaligned line starts up
                        // to 3 bytes in and so reads up to byte 4 · n + 3.
                        const std::vector<std::uint8_t> s0 = source(kind, n + 1, ++seed);
                        // Offset 1 starts the source 3 bytes in and offset 3 starts it 1 byte in.
                        // The bytes then regroup: with offset 1 a pixel's alpha is the third
                        // colour byte of the next generated pixel, so even the Premultiplied kind
                        // yields colours above their alpha.
                        const std::uint8_t* s = s0.data() + (offset ? 4 - offset : 0);
                        for (const int bytes : {4, 3}) {
                            const std::vector<std::uint8_t> d0 =
                                noise(static_cast<std::size_t>(n) * bytes + 8, ++seed);
                            // The buffers have 8 bytes more than the line, and whole buffers are
                            // compared, so a write before or after the line fails the test as
                            // well.
                            std::vector<std::uint8_t> fast = d0, plain = d0;
                            if (bytes == 4) {
                                over_line(s, fast.data() + offset, n, alpha, rule);
                                over_line_plain(s, plain.data() + offset, n, alpha, rule);
                                // The four-pixel form alone, too (the line takes eight at a
                                // time where the processor can).
                                std::vector<std::uint8_t> narrow = d0;
                                allow_avx2(false);
                                over_line(s, narrow.data() + offset, n, alpha, rule);
                                // Switched back on before the assertion, which returns from the
                                // test when it fails and would otherwise leave AVX2 off for the
                                // tests after it.
                                allow_avx2(true);
                                ASSERT_EQ(narrow, plain) << "four at a time";
                            } else {
                                over_line_24(s, fast.data() + offset, n, alpha, rule);
                                over_line_24_plain(s, plain.data() + offset, n, alpha, rule);
                            }
                            ASSERT_EQ(fast, plain) << bytes * 8 << " bpp";
                        }
                    }
}

TEST(OverLine, PlainRule) {
    // Opaque copies; partial over grey; half opacity over black; a colour above its alpha.
    const std::uint8_t s[] = {10, 20, 30, 255, 64, 0, 128, 128, 255, 255, 255, 255, 200, 0, 0, 100};
    // The second pixel has k = 127: 127 · 200 ÷ 255 = 99, giving 99 + 64 = 163, 99 and 99 + 128 =
    // 227, and its fourth byte is 127 + 128 = 255.
    std::uint8_t d[] = {1, 2, 3, 4, 200, 200, 200, 255, 0, 0, 0, 0, 200, 200, 200, 200};
    over_line_plain(s, d, 4, 255, Overflow::Keep);
    // In the last pixel k = 155 and the first byte would be 121 + 200 = 321, so Keep leaves the
    // old 200; the others are 121, 121 and 121 + 100 = 221.
    const std::uint8_t expected[] = {10, 20, 30, 255, 163, 99, 227, 255, 255, 255, 255, 255,
                                     200, 121, 121, 221};
    EXPECT_EQ(std::vector<std::uint8_t>(d, d + 16), std::vector<std::uint8_t>(expected, expected + 16));
    std::uint8_t e[] = {0, 0, 0, 0, 200, 200, 200, 200};
    // At opacity 127 white over black gives 255 · 127 ÷ 255 = 127, with nothing lost to
    // truncation.
    over_line_plain(s + 8, e, 1, 127, Overflow::Saturate);
    over_line_plain(s + 12, e + 4, 1, 255, Overflow::Saturate);
    EXPECT_EQ(e[0], 127);
    EXPECT_EQ(e[4], 255);  // 155 · 200 ÷ 255 + 200 = 321
}

// --- The unscaled draw --------------------------------------------------------------------

struct Draw {
    const char* what;
    int bpp;
    int opacity;                  // percent
    int dx, dy;                   // destination corner (logical)
    int dw, dh;                   // destination size (0: the source's)
    int sx, sy, sw, sh;           // source rectangle
    bool flipped;                 // the bitmap seen upside down, as the image engine keeps it
    bool clip;                    // a clip rectangle selected
    int vx, vy;                   // viewport origin
    // True asks the draw for the high-quality bicubic mode and false for nearest neighbour; the
    // same flag picks the reference's filter.
    bool bilinear;
};

// The source rectangles are written for the 19 x 11 picture and the corners for the 23 x 17 canvas
// that the test makes. "off the right and bottom", for instance, would reach column 15 + 19 = 34
// and is cut at 23.
const Draw k_draws[] = {
    {"whole", 32, 100, 3, 2, 0, 0, 0, 0, 19, 11, false, false, 0, 0, true},
    {"whole 24", 24, 100, 3, 2, 0, 0, 0, 0, 19, 11, true, false, 0, 0, true},
    {"faded", 32, 50, 1, 4, 0, 0, 0, 0, 19, 11, true, false, 0, 0, true},
    {"faded 24", 24, 37, 0, 0, 0, 0, 0, 0, 19, 11, false, false, 0, 0, true},
    {"part of the source", 32, 100, 5, 1, 0, 0, 4, 3, 9, 7, true, false, 0, 0, true},
    {"source beyond the picture", 24, 100, 2, 2, 0, 0, 12, -2, 12, 9, false, false, 0, 0, true},
    {"off the left and top", 32, 80, -6, -4, 0, 0, 0, 0, 19, 11, true, false, 0, 0, true},
    {"off the right and bottom", 24, 100, 15, 12, 0, 0, 0, 0, 19, 11, true, false, 0, 0, true},
    {"clipped", 32, 100, 0, 0, 0, 0, 0, 0, 19, 11, true, true, 0, 0, true},
    {"clipped 24, faded", 24, 66, 2, 1, 0, 0, 0, 0, 19, 11, false, true, 0, 0, true},
    {"viewport", 32, 100, 0, 0, 0, 0, 0, 0, 19, 11, true, true, 4, -3, true},
    {"viewport 24", 24, 1, -2, 3, 0, 0, 1, 1, 17, 9, true, false, -5, 2, true},
    {"enlarged", 32, 100, 1, 2, 30, 21, 0, 0, 19, 11, true, false, 0, 0, false},
    {"enlarged bilinear 24", 24, 100, -3, 1, 33, 17, 0, 0, 19, 11, true, false, 0, 0, true},
    {"reduced", 32, 70, 2, 2, 7, 5, 0, 0, 19, 11, true, false, 0, 0, false},
    {"reduced bilinear", 32, 100, 2, 2, 11, 6, 0, 0, 19, 11, false, false, 0, 0, true},
    {"scaled part, clipped", 32, 100, -4, -2, 29, 19, 3, 2, 11, 7, true, true, 0, 0, true},
    {"scaled source beyond the picture", 24, 100, 1, 0, 23, 21, -3, 4, 25, 12, true, false, 2, 1, false},
    {"scaled, viewport", 32, 55, 0, 0, 15, 14, 2, 0, 16, 11, true, true, 3, 2, true},
};

class UprightDraw : public ::testing::TestWithParam<Draw> {};

// The expected canvas starts as a copy of the noise and gets the draw composed by the plain forms,
// one pixel at a time. The comparison covers the whole canvas, so pixels the draw should have left
// alone are checked too.
TEST_P(UprightDraw, MatchesTheDrawWorkedOutPixelByPixel) {
    const Draw& d = GetParam();
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    constexpr int iw = 19, ih = 11;
    std::vector<std::uint8_t> pixels = source(Kind::Runs, iw * ih, 77);
    // A pixel that is not premultiplied: the general way saturates it.
    pixels[4 * 7] = 250;
    // Pixel 7 falls in the opaque run, 5 to 9, and is altered to alpha 100 under a colour of 250:
    // over 200 at full opacity it comes to 121 + 250 = 371, stored as 255.
    pixels[4 * 7 + 3] = 100;
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(iw, ih, iw * 4, PixelFormat32bppPARGB, pixels.data(), &bitmap), Ok);
    // Half a turn and a left-to-right flip together leave the columns in place and reverse the
    // rows, which the reference below mirrors with a negative stride.
    if (d.flipped) GdipImageRotateFlip(bitmap, Rotate180FlipX);

    win::testing::Canvas canvas(23, 17, d.bpp, false);
    const std::size_t stride = static_cast<std::size_t>(canvas.stride());
    // Takes whole strides, so any padding after a row's pixels is compared as well.
    const auto bytes = [&] {
        std::vector<std::uint8_t> b;
        for (int y = 0; y < canvas.height; ++y) b.insert(b.end(), canvas.row(y), canvas.row(y) + stride);
        return b;
    };
    for (int y = 0; y < canvas.height; ++y) {
        const std::vector<std::uint8_t> n = noise(stride, 9u + y);
        std::memcpy(canvas.row(y), n.data(), stride);
    }
    // Taken after the noise is laid down and before anything is drawn.
    std::vector<std::uint8_t> expected = bytes();
    const win::RECT clip{3, 2, 15, 12};
    if (d.clip) {
        const win::HRGN rgn = win::CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
        win::SelectClipRgn(canvas.dc, rgn);
        // Selecting a clip region copies it, so the handle can go at once.
        win::DeleteObject(rgn);
    }
    // Clip regions are in device units, so moving the origin shifts the picture but not the clip;
    // the loop below likewise tests the clip on x and y before taking off the origin.
    win::SetViewportOrgEx(canvas.dc, d.vx, d.vy, nullptr);

    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &graphics), Ok);
    GdipSetInterpolationMode(graphics, d.bilinear ? InterpolationModeHighQualityBicubic : InterpolationModeNearestNeighbor);
    GpImageAttributes* attributes = nullptr;
    if (d.opacity != 100) {
        ColorMatrix m;
        for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
        // With the rest of the diagonal at 1 the colours pass unchanged and only the alpha is
        // scaled, which makes the matrix a plain opacity.
        m.m[3][3] = static_cast<float>(d.opacity) / 100.0f;
        ASSERT_EQ(GdipCreateImageAttributes(&attributes), Ok);
        ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, 1, &m, &m,
                                                    ColorMatrixFlagsDefault),
                  Ok);
    }
    const int dw = d.dw ? d.dw : d.sw, dh = d.dh ? d.dh : d.sh;
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, bitmap, d.dx, d.dy, dw, dh, d.sx, d.sy, d.sw, d.sh, UnitPixel,
                                     attributes),
              Ok);

    // The bitmap's rows as it sees them, resampled to the destination size; a device pixel
    // takes the output pixel under it when its source column and line lie in the picture's
    // part of the source rectangle.
    const gdiplus::testing::Source seen{pixels.data() + (d.flipped ? (ih - 1) * iw * 4 : 0), ih, iw,
                                        d.flipped ? -iw * 4 : iw * 4};
    // Source pixels for each destination pixel: 1 for an unscaled draw, 19 ÷ 30 or about 0.63
    // across for "enlarged".
    const double xr = static_cast<double>(d.sw) / dw, yr = static_cast<double>(d.sh) / dh;
    const std::vector<std::uint8_t> out =
        gdiplus::testing::scaled_reference(seen, d.bilinear, d.sx, d.sy, d.sw, d.sh, xr, yr, 0, dw, dh);
    // Truncated, not rounded: 50 percent becomes 127, 37 becomes 94 and 1 becomes 2.
    const unsigned alpha = static_cast<unsigned>(d.opacity * 255 / 100);
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            if (d.clip && (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)) continue;
            // From device to logical coordinates and then to the place inside the destination
            // rectangle, which is also the index into the resampled output.
            const int i = x - d.vx - d.dx, j = y - d.vy - d.dy;
            if (i < 0 || i >= dw || j < 0 || j >= dh) continue;
            // floor and not a cast, since a cast would pull positions between -1 and 0 into the
            // picture's first column or row.
            const double u = std::floor(i * xr + d.sx), v = std::floor(j * yr + d.sy);
            // The source rectangle cut to the picture: with sx = 12 and sw = 12 the columns end at
            // min(24, 19), so only 12 to 18 are drawn and the rest of the destination keeps its
            // noise.
            if (u < std::max(d.sx, 0) || u >= std::min(d.sx + d.sw, iw) || v < std::max(d.sy, 0) ||
                v >= std::min(d.sy + d.sh, ih))
                continue;
            const std::uint8_t* s = &out[(static_cast<std::size_t>(j) * dw + i) * 4];
            std::uint8_t* p = &expected[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * (d.bpp / 8)];
            if (d.bpp == 32) over_line_plain(s, p, 1, alpha, Overflow::Saturate);
            else over_line_24_plain(s, p, 1, alpha, Overflow::Saturate);
        }
    EXPECT_EQ(bytes(), expected);

    // The GDI+ objects are released before the shutdown, which has to be the last GDI+ call.
    if (attributes) GdipDisposeImageAttributes(attributes);
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(bitmap);
    GdiplusShutdown(token);
}

INSTANTIATE_TEST_SUITE_P(Draws, UprightDraw, ::testing::ValuesIn(k_draws),
                         [](const ::testing::TestParamInfo<Draw>& info) {
                             std::string n;
                             // Test names may hold only letters, digits and underscores, so "whole
                             // 24" becomes "whole_24". Two labels that differ only in punctuation
                             // would collide.
                             for (const char* p = info.param.what; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });


// --- Turned and mirrored draws ------------------------------------------------------------

// The bytes of turned and mirrored draws, each a hash of the whole canvas after the draw, as
// the draw gave them when it sampled and composed one pixel at a time: the line-at-a-time
// form must give the very same pictures.
struct TurnedDraw {
    const char* what;
    int bpp;
    float angle;
    // A negative size mirrors the picture along that axis: for -19 the corner is at 9 and the draw
    // runs leftwards to -10.
    int dw, dh;        // destination size about the origin, (-dw / 2, -dh / 2) its corner
    bool bilinear;
    bool flipped;
    int opacity;       // percent
    bool grey;         // a colour matrix that changes the colours
    bool clip;
    int vx, vy;        // viewport origin
    // Depends on everything that feeds the canvas: the source seed, the noise seeds, the canvas
    // size and the altered pixel. Changing one of them invalidates the values in the table.
    std::uint64_t hash;
};

const TurnedDraw k_turned[] = {
    {"thirty degrees bilinear", 32, 30, 19, 11, true, false, 100, false, false, 0, 0, 0x4e2642c7838bbe71ull},
    {"thirty degrees nearest 24", 24, 30, 19, 11, false, false, 100, false, false, 0, 0, 0x8a46aec44378aa27ull},
    {"obtuse bilinear flipped faded", 32, 147, 19, 11, true, true, 60, false, false, 0, 0, 0x2e0595099f0f2529ull},
    {"enlarged turned bilinear 24 faded", 24, 200, 31, 17, true, true, 45, false, false, 0, 0, 0xa182fd88a15ffcabull},
    {"reduced turned nearest", 32, 45, 13, 7, false, false, 100, false, false, 0, 0, 0x6709041c0f909e17ull},
    {"grey, clipped, viewport", 32, 310, 25, 14, true, true, 80, true, true, 3, -2, 0x837b677fc7831469ull},
    {"mirrored bilinear", 32, 0, -19, 11, true, false, 100, false, false, 0, 0, 0xa6ab7a99d909772cull},
    {"mirrored upside down nearest 24", 24, 0, 23, -13, false, true, 70, false, true, 0, 0, 0x2c1b025e5935dca3ull},
};

// FNV-1a in 64 bits: each byte is mixed in before the multiplication, which wraps, so the order of
// the bytes counts as well as their values.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

class TurnedDraws : public ::testing::TestWithParam<TurnedDraw> {};

// There is no reference draw here: the canvas is hashed and compared with the recorded value, so a
// failure shows that some byte changed but not which.
TEST_P(TurnedDraws, GiveTheSameBytesAsOnePixelAtATime) {
    const TurnedDraw& d = GetParam();
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    constexpr int iw = 19, ih = 11;
    std::vector<std::uint8_t> pixels = source(Kind::Runs, iw * ih, 91);
    // Pixel 23 lies in a clear run, so its other two colour bytes stay 0 while this one exceeds
    // the alpha set next.
    pixels[4 * 23] = 250;  // not premultiplied
    pixels[4 * 23 + 3] = 100;
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(iw, ih, iw * 4, PixelFormat32bppPARGB, pixels.data(), &bitmap), Ok);
    if (d.flipped) GdipImageRotateFlip(bitmap, Rotate180FlipX);

    win::testing::Canvas canvas(41, 37, d.bpp, false);
    const std::size_t stride = static_cast<std::size_t>(canvas.stride());
    for (int y = 0; y < canvas.height; ++y) {
        const std::vector<std::uint8_t> n = noise(stride, 5u + y);
        std::memcpy(canvas.row(y), n.data(), stride);
    }
    if (d.clip) {
        const win::HRGN rgn = win::CreateRectRgn(6, 4, 33, 29);
        win::SelectClipRgn(canvas.dc, rgn);
        win::DeleteObject(rgn);
    }
    win::SetViewportOrgEx(canvas.dc, d.vx, d.vy, nullptr);
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(canvas.dc, &graphics), Ok);
    GdipSetInterpolationMode(graphics, d.bilinear ? InterpolationModeHighQualityBicubic : InterpolationModeNearestNeighbor);
    ASSERT_EQ(GdipRotateWorldTransform(graphics, d.angle, MatrixOrderPrepend), Ok);
    // Appended, so it acts after the rotation: the picture turns about its own centre and is then
    // moved to (20, 18), the middle of the 41 x 37 canvas. The other order would swing it round
    // the canvas corner.
    ASSERT_EQ(GdipTranslateWorldTransform(graphics, 20, 18, MatrixOrderAppend), Ok);
    GpImageAttributes* attributes = nullptr;
    if (d.opacity != 100 || d.grey) {
        ColorMatrix m;
        for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
        // Rows are the input channels and columns the outputs, so all three outputs get the same
        // weighted sum. The weights add up to 1, which keeps white white.
        if (d.grey)
            for (int out = 0; out < 3; ++out) {
                m.m[0][out] = 0.299f;
                m.m[1][out] = 0.587f;
                m.m[2][out] = 0.114f;
            }
        m.m[3][3] = static_cast<float>(d.opacity) / 100.0f;
        ASSERT_EQ(GdipCreateImageAttributes(&attributes), Ok);
        ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, 1, &m, &m, ColorMatrixFlagsDefault),
                  Ok);
    }
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, bitmap, -d.dw / 2, -d.dh / 2, d.dw, d.dh, 0, 0, iw, ih, UnitPixel,
                                     attributes),
              Ok);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < canvas.height; ++y) bytes.insert(bytes.end(), canvas.row(y), canvas.row(y) + stride);
    // A mismatch prints the new hash in the form the table uses.
    EXPECT_EQ(fnv1a(bytes), d.hash) << std::hex << "0x" << fnv1a(bytes) << "ull";

    if (attributes) GdipDisposeImageAttributes(attributes);
    GdipDeleteGraphics(graphics);
    GdipDisposeImage(bitmap);
    GdiplusShutdown(token);
}

INSTANTIATE_TEST_SUITE_P(Draws, TurnedDraws, ::testing::ValuesIn(k_turned),
                         [](const ::testing::TestParamInfo<TurnedDraw>& info) {
                             std::string n;
                             for (const char* p = info.param.what; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

}  // namespace
