/*
 * Runs the flat calls end to end against pixels held in plain vectors and checks the results to
 * the pixel. Images are made straight over those vectors, so expected values can be read from the
 * same memory, and each vector has to outlive its bitmap. The JPEG tests encode to memory or to a
 * temporary directory and load the result back. The drawing tests share a fixture that joins a
 * small opaque ramp picture to a graphics object on a memory DC, then read that surface. A session
 * is opened first wherever images are made, since the calls answer GdiplusNotInitialized without
 * one.
 */
#include "platform/gdiplus/gdiplus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>

#include "platform/gdi/gdi_testing.h"

namespace {

using namespace gdiplus;

// A session for the test's life.
class Session {
public:
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function with a value
    // expression, which a constructor does not allow.
    Session() {
        GdiplusStartupInput input;
        EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    }
    // Locals and members are destroyed in reverse order, so a Session declared first closes after
    // everything declared below it is gone.
    ~Session() { GdiplusShutdown(token); }
    ULONG_PTR token = 0;
};

// A 32-bpp bottom-up DIB selected into a memory DC.
class Canvas : win::testing::Canvas {
public:
    // The base is inherited privately, so tests reach the surface only through dc() and at().
    Canvas(int w, int h) : win::testing::Canvas(w, h, 32, false) {}
    win::HDC dc() const { return win::testing::Canvas::dc; }
    // Pixel (x, y) from the top, as B, G, R, A in one value.
    std::uint32_t at(int x, int y) const { return px(x, y); }
};

// Arguments must be 0 to 255, as nothing is masked and a larger value would spill into the next
// channel. For example bgra(1, 2, 3, 255) is 0xFF030201, the layout GdipBitmapGetPixel answers.
constexpr std::uint32_t bgra(int b, int g, int r, int a) {
    return static_cast<std::uint32_t>(b) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(a) << 24;
}

// A top-down picture whose pixel (x, y) has blue x, green y, opaque.
std::vector<std::uint32_t> ramp(int w, int h) {
    // Both channels rise in steps of 10, so sides of up to 26 keep them within a byte. In ramp(4,
    // 2), index 7 is pixel (3, 1), bgra(30, 10, 0, 255). Full alpha makes the plain and
    // premultiplied values the same and keeps every pixel different from an untouched 0.
    std::vector<std::uint32_t> p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[static_cast<std::size_t>(y) * w + x] = bgra(x * 10, y * 10, 0, 255);
    return p;
}

TEST(GdiplusSession, CallsNeedAnOpenSessionAndTokensAreDistinct) {
    // The count is taken relative to this value, and the refusal is checked only when it is 0, so
    // sessions opened elsewhere in the process do not upset the test.
    const int before = open_session_count();
    std::vector<std::uint32_t> pixels(4, bgra(1, 2, 3, 255));
    GpBitmap* bitmap = nullptr;
    if (before == 0) {
        EXPECT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB,
                                            reinterpret_cast<std::uint8_t*>(pixels.data()), &bitmap),
                  GdiplusNotInitialized);
    }
    Session a, b;
    EXPECT_NE(a.token, 0u);
    EXPECT_NE(a.token, b.token);
    EXPECT_EQ(open_session_count(), before + 2);
    GdiplusStartupInput wrong;
    wrong.GdiplusVersion = 2;
    // Preset to a nonzero value, so the 0 found below must have been written by the failed
    // startup.
    ULONG_PTR token = 99;
    EXPECT_EQ(GdiplusStartup(&token, &wrong, nullptr), InvalidParameter);
    EXPECT_EQ(token, 0u);
}

TEST(GdiplusBitmap, RotateFlipChangesOnlyTheView) {
    Session session;
    auto pixels = ramp(3, 2);
    const auto original = pixels;
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(3, 2, 12, PixelFormat32bppPARGB,
                                        reinterpret_cast<std::uint8_t*>(pixels.data()), &bitmap),
              Ok);
    std::uint32_t v = 0;
    struct Case {
        RotateFlipType type;
        std::uint32_t top_left;
    } cases[] = {
        {RotateNoneFlipX, bgra(20, 0, 0, 255)},     // flipped left to right
        {RotateNoneFlipX, bgra(0, 0, 0, 255)},      // and back
        {Rotate180FlipX, bgra(0, 10, 0, 255)},      // upside down
        {Rotate180FlipNone, bgra(20, 0, 0, 255)},   // from upside down, a half turn: flipped X
    };
    // The flips accumulate on one bitmap, so the order of the cases matters. Before the last one
    // only the vertical flip is set; a half turn toggles both, leaving the horizontal flip, and
    // seen (0, 0) is then stored (2, 0) with blue 20.
    for (const auto& c : cases) {
        ASSERT_EQ(GdipImageRotateFlip(bitmap, c.type), Ok);
        ASSERT_EQ(GdipBitmapGetPixel(bitmap, 0, 0, &v), Ok);
        EXPECT_EQ(v, c.top_left) << c.type;
    }
    EXPECT_EQ(pixels, original);
    EXPECT_EQ(GdipImageRotateFlip(bitmap, static_cast<RotateFlipType>(1)), NotImplemented);
    GpBitmap* other = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(3, 2, 12, PixelFormat24bppRGB,
                                        reinterpret_cast<std::uint8_t*>(pixels.data()), &other),
              NotImplemented);
    EXPECT_EQ(other, nullptr);
    GdipDisposeImage(bitmap);
}

TEST(GdiplusJpeg, EncodesAndDecodesAndDeclinesOtherFormats) {
    Session session;
    // One flat colour survives the lossy round trip almost unchanged, which is what allows the
    // tolerance of 3 further down.
    std::vector<std::uint32_t> pixels(16 * 16, bgra(40, 120, 200, 255));
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(16, 16, 64, PixelFormat32bppPARGB,
                                        reinterpret_cast<std::uint8_t*>(pixels.data()), &bitmap),
              Ok);
    std::uint32_t count = 0, size = 0;
    ASSERT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    ASSERT_EQ(count, 1u);
    ImageCodecInfo info;
    // The byte size from the first query is handed back here. A single struct is enough room
    // because the count was asserted to be 1.
    ASSERT_EQ(GdipGetImageEncoders(1, size, &info), Ok);
    EXPECT_STREQ(info.MimeType, "image/jpeg");

    std::int32_t quality = 90;
    EncoderParameters params;
    params.Count = 1;
    // The parameter holds a pointer to quality, not its value, so quality must stay alive, and
    // assigning to it later changes what the next save reads.
    params.Parameter[0] = EncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality};
    std::vector<std::uint8_t> jpeg;
    ASSERT_EQ(GdipSaveImageToMemory(bitmap, jpeg, &info.Clsid, &params), Ok);
    ASSERT_GT(jpeg.size(), 100u);
    // A JPEG stream starts with the marker bytes FF D8.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    GpImage* back = nullptr;
    ASSERT_EQ(GdipLoadImageFromMemory(jpeg, &back), Ok);
    RectF bounds;
    ASSERT_EQ(GdipGetImageBounds(back, &bounds, nullptr), Ok);
    EXPECT_EQ(bounds.Width, 16);
    EXPECT_EQ(bounds.Height, 16);
    std::uint32_t v = 0;
    ASSERT_EQ(GdipBitmapGetPixel(back, 7, 7, &v), Ok);
    EXPECT_NEAR(static_cast<int>(v & 0xFF), 40, 3);
    EXPECT_NEAR(static_cast<int>((v >> 8) & 0xFF), 120, 3);
    EXPECT_NEAR(static_cast<int>((v >> 16) & 0xFF), 200, 3);
    // JPEG carries no alpha and decoding makes the image opaque, so this value is exact while the
    // colours are not.
    EXPECT_EQ(v >> 24, 255u);
    GdipDisposeImage(back);

    // Quality outside 0-100, an unknown encoder, and bytes of other formats are refused.
    quality = 101;
    EXPECT_EQ(GdipSaveImageToMemory(bitmap, jpeg, &info.Clsid, &params), InvalidParameter);
    CLSID png_like{1, 2, 3, {}};
    EXPECT_EQ(GdipSaveImageToMemory(bitmap, jpeg, &png_like, nullptr), UnknownImageFormat);
    const std::vector<std::uint8_t> png_signature{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0};
    EXPECT_EQ(GdipLoadImageFromMemory(png_signature, &back), UnknownImageFormat);
    // The copy needs at least 40 bytes in jpeg, so it relies on the refused saves above leaving
    // the earlier stream there.
    std::vector<std::uint8_t> truncated(jpeg.begin(), jpeg.begin() + 40);
    EXPECT_NE(GdipLoadImageFromMemory(truncated, &back), Ok);
    std::vector<std::uint8_t> garbage(jpeg);
    // The first 20 bytes stay intact, so the stream still begins like a JPEG and the damage is met
    // further in. Either answer is accepted; an image exists to dispose of only on Ok.
    for (std::size_t i = 20; i < garbage.size(); i += 7) garbage[i] ^= 0x5A;
    if (GdipLoadImageFromMemory(garbage, &back) == Ok) GdipDisposeImage(back);  // no crash
    GdipDisposeImage(bitmap);
}

TEST(GdiplusJpeg, AFailedFileSaveKeepsThePreviousFile) {
    Session session;
    const auto dir = std::filesystem::temp_directory_path() / "gdiplus_test_save";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "keep.jpg").string();
    { std::ofstream(path) << "previous"; }
    std::vector<std::uint32_t> pixels(4, bgra(1, 2, 3, 255));
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB,
                                        reinterpret_cast<std::uint8_t*>(pixels.data()), &bitmap),
              Ok);
    // Below the 0 to 100 range, which makes the first save fail while a file already stands at the
    // path.
    std::int32_t quality = -5;
    EncoderParameters params;
    params.Count = 1;
    params.Parameter[0] = EncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality};
    EXPECT_NE(GdipSaveImageToFile(bitmap, path, &kJpegEncoder, &params), Ok);
    std::ifstream in(path);
    // Extraction stops at white space, so the earlier content is a single word and can be compared
    // whole.
    std::string text;
    in >> text;
    EXPECT_EQ(text, "previous");
    // params still points at this variable, so the same structure now describes a valid save.
    quality = 80;
    EXPECT_EQ(GdipSaveImageToFile(bitmap, path, &kJpegEncoder, &params), Ok);
    GpImage* back = nullptr;
    EXPECT_EQ(GdipLoadImageFromFile(path, &back), Ok);
    GdipDisposeImage(back);
    EXPECT_EQ(GdipLoadImageFromFile((dir / "missing.jpg").string(), &back), FileNotFound);
    GdipDisposeImage(bitmap);
    std::filesystem::remove_all(dir);
}

// A saved picture is an ordinary document: a new one gets 0666 less the umask, a replaced one
// keeps its mode, and a read-only one is refused.
TEST(GdiplusJpeg, SavedFilesFollowTheUmaskAndKeepReadOnlyFiles) {
    Session session;
    const auto dir = std::filesystem::temp_directory_path() / "gdiplus_test_modes";
    // Leftovers of an interrupted run would spoil the checks: an old new.jpg would keep its mode
    // instead of getting a fresh one, and a read-only locked.jpg could not be rewritten.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::uint32_t> pixels(4, bgra(1, 2, 3, 255));
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 2, 8, PixelFormat32bppPARGB,
                                        reinterpret_cast<std::uint8_t*>(pixels.data()), &bitmap),
              Ok);
    // EXPECT again, since a lambda that returns a value cannot hold a fatal assertion. The mask
    // drops the file type bits from st_mode.
    auto mode_of = [](const std::string& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_mode & 07777;
    };
    // The umask belongs to the whole process, so the old one is kept and put back after the mode
    // checks. With 0 a new file shows its full 0666.
    const mode_t old_mask = ::umask(0);
    const auto path = (dir / "new.jpg").string();
    EXPECT_EQ(GdipSaveImageToFile(bitmap, path, &kJpegEncoder, nullptr), Ok);
    EXPECT_EQ(mode_of(path), 0666u);
    ::umask(027);
    // Under the umask 027 a new file would get 0640, and 0604 passed through the mask would become
    // 0600. Finding 0604 after the save therefore proves that the old mode was carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    EXPECT_EQ(GdipSaveImageToFile(bitmap, path, &kJpegEncoder, nullptr), Ok);
    EXPECT_EQ(mode_of(path), 0604u);
    ::umask(old_mask);
    const auto locked = (dir / "locked.jpg").string();
    { std::ofstream(locked) << "previous"; }
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    // On POSIX a rename over a file needs write permission on the directory, not on the file, so
    // an atomic replacement is not stopped by mode 0444 alone.
    EXPECT_NE(GdipSaveImageToFile(bitmap, locked, &kJpegEncoder, nullptr), Ok);
    std::ifstream in(locked);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "previous");
    GdipDisposeImage(bitmap);
    std::filesystem::remove_all(dir);
}

// Each test gets a fresh fixture, so the world transform starts as the identity and the canvas
// untouched. The session is declared first, hence opened before the other members and closed after
// them; pixels is declared before use because the bitmap reads it in place.
class GdiplusDraw : public ::testing::Test {
protected:
    Session session;
    std::vector<std::uint32_t> pixels = ramp(4, 2);
    GpBitmap* bitmap = nullptr;
    GpGraphics* graphics = nullptr;
    Canvas canvas{10, 10};

    void SetUp() override {
        ASSERT_EQ(GdipCreateBitmapFromScan0(4, 2, 16, PixelFormat32bppPARGB,
                                            reinterpret_cast<std::uint8_t*>(pixels.data()), &bitmap),
                  Ok);
        ASSERT_EQ(GdipCreateFromHDC(canvas.dc(), &graphics), Ok);
        // Nearest neighbour puts unblended source pixels on the canvas, so results can be compared
        // for equality; the default mode would interpolate in the scaled draw.
        GdipSetInterpolationMode(graphics, InterpolationModeNearestNeighbor);
    }
    // Runs before the members are destroyed, so the pixels, the DC and the session still exist
    // while the objects using them are released.
    void TearDown() override {
        GdipDeleteGraphics(graphics);
        GdipDisposeImage(bitmap);
    }
};

TEST_F(GdiplusDraw, PlainScaledAndMirroredDraws) {
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, bitmap, 1, 1, 4, 2, 0, 0, 4, 2, UnitPixel, nullptr), Ok);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.at(1 + x, 1 + y), pixels[y * 4 + x]);
    EXPECT_EQ(canvas.at(0, 0), 0u);
    EXPECT_EQ(canvas.at(5, 1), 0u);

    // Doubled: each source pixel covers two columns and two lines.
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, bitmap, 0, 4, 8, 4, 0, 0, 4, 2, UnitPixel, nullptr), Ok);
    // Output column i takes source column floor(i × 0.5), so columns 0 and 1 show source 0 and
    // columns 2 and 3 show source 1. The last corner, 7 across and 3 down in the drawing, takes
    // source (3, 1), which is index 7.
    EXPECT_EQ(canvas.at(0, 4), pixels[0]);
    EXPECT_EQ(canvas.at(1, 5), pixels[0]);
    EXPECT_EQ(canvas.at(2, 4), pixels[1]);
    EXPECT_EQ(canvas.at(7, 7), pixels[7]);

    // Flipped left to right through the view.
    Canvas other(4, 2);
    GpGraphics* g2 = nullptr;
    ASSERT_EQ(GdipCreateFromHDC(other.dc(), &g2), Ok);
    GdipSetInterpolationMode(g2, InterpolationModeNearestNeighbor);
    // A horizontally flipped view is turned down by draw_upright, so this draw goes through the
    // read-back section instead. Seen (0, 0) is stored (3, 0), index 3, and seen (3, 1) is stored
    // (0, 1), index 4.
    GdipImageRotateFlip(bitmap, RotateNoneFlipX);
    ASSERT_EQ(GdipDrawImageRectI(g2, bitmap, 0, 0, 4, 2), Ok);
    EXPECT_EQ(other.at(0, 0), pixels[3]);
    EXPECT_EQ(other.at(3, 1), pixels[4]);
    GdipDeleteGraphics(g2);
}

TEST_F(GdiplusDraw, QuarterTurnAboutTheCentre) {
    // Turned a quarter clockwise about (5, 5): the picture's top-left lands top-right.
    ASSERT_EQ(GdipRotateWorldTransform(graphics, 90, MatrixOrderPrepend), Ok);
    // Appending applies the shift after the turn, giving x' = 5 - y and y' = 5 + x. Prepending
    // would turn the offset too and centre the picture at (-5, 5), off the canvas.
    ASSERT_EQ(GdipTranslateWorldTransform(graphics, 5, 5, MatrixOrderAppend), Ok);
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, bitmap, -2, -1, 4, 2, 0, 0, 4, 2, UnitPixel, nullptr), Ok);
    int drawn = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (canvas.at(x, y) != 0) ++drawn;
    EXPECT_EQ(drawn, 8);
    // Columns of the source become lines: source (0, 0) and (3, 0) lie one above the other
    // on the right edge of the turned picture.
    bool found = false;
    // The match is at (5, 3): source (0, 0) lands there, (3, 0) three lines below at (5, 6), and
    // (0, 1) to its left at (4, 3). Stopping at y = 6 keeps y + 3 on the canvas.
    for (int y = 0; y < 7 && !found; ++y)
        for (int x = 0; x < 10; ++x)
            if (canvas.at(x, y) == pixels[0] && canvas.at(x, y + 3) == pixels[3] &&
                canvas.at(x - 1, y) == pixels[4])
                found = true;
    EXPECT_TRUE(found);
}

TEST_F(GdiplusDraw, ColourMatrixGreyLightAndOpacity) {
    std::vector<std::uint32_t> red(4 * 2, bgra(0, 0, 255, 255));
    GpBitmap* red_bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 2, 16, PixelFormat32bppPARGB,
                                        reinterpret_cast<std::uint8_t*>(red.data()), &red_bitmap),
              Ok);
    GpImageAttributes* attributes = nullptr;
    ASSERT_EQ(GdipCreateImageAttributes(&attributes), Ok);
    ColorMatrix m;
    for (int i = 0; i < 5; ++i) m.m[i][i] = 1;
    // All three outputs get the same weights, which makes the result grey. Pure red gives 255 ×
    // 0.299 = 76.245, rounded to 76.
    for (int out = 0; out < 3; ++out) {
        m.m[0][out] = 0.299f;
        m.m[1][out] = 0.587f;
        m.m[2][out] = 0.114f;
    }
    ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, 1, &m, &m,
                                                ColorMatrixFlagsDefault),
              Ok);
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, red_bitmap, 0, 0, 4, 2, 0, 0, 4, 2, UnitPixel, attributes), Ok);
    EXPECT_EQ(canvas.at(0, 0), bgra(76, 76, 76, 255));

    // Half opacity over black: the engine's blend, 255 × 127 ÷ 255.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) m.m[i][j] = i == j ? 1.0f : 0.0f;
    m.m[3][3] = 0.5f;
    // The attributes hold a copy of the matrix, so the edited m takes effect only once it is set
    // again. With the colour part back at identity only the opacity acts: 0.5 × 255 = 127.5 is cut
    // to 127, and over an empty canvas that becomes both red and alpha.
    ASSERT_EQ(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, 1, &m, &m,
                                                ColorMatrixFlagsDefault),
              Ok);
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, red_bitmap, 0, 5, 4, 2, 0, 0, 4, 2, UnitPixel, attributes), Ok);
    EXPECT_EQ(canvas.at(0, 5), bgra(0, 0, 127, 127));
    GdipDisposeImageAttributes(attributes);
    GdipDisposeImage(red_bitmap);
}

TEST_F(GdiplusDraw, DrawingBeyondTheSurfaceIsClipped) {
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, bitmap, -3, 8, 400, 300, 0, 0, 4, 2, UnitPixel, nullptr), Ok);
    EXPECT_NE(canvas.at(0, 9), 0u);
    // A draw that falls wholly outside the surface is a success that changes nothing.
    ASSERT_EQ(GdipDrawImageRectRectI(graphics, bitmap, 50, 50, 4, 2, 0, 0, 4, 2, UnitPixel, nullptr), Ok);
    // An empty source rectangle is an error, whereas a destination width or height of 0 answers Ok
    // without drawing.
    EXPECT_EQ(GdipDrawImageRectRectI(graphics, bitmap, 0, 0, 4, 2, 0, 0, 0, 2, UnitPixel, nullptr),
              InvalidParameter);
}

}  // namespace
