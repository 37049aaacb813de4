// The image with GDI+ on: its defaults and sessions, the GDI+ render way against the
// software ways, and loading and saving JPEG through the bridge.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/foundation/stand_in_libraries.h"
#include "pelisk2012/imagecore/cGDIPlus.h"
#include "pelisk2012/imagecore/imagecore_testing.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/gdiplus/gdiplus.h"

namespace pelisk {
namespace {

using namespace testing_util;
using GS = ENUM_GRAY_SCALE_FORMULAS;

class GdiplusWays : public GdiplusOn {};

TEST_F(GdiplusWays, ANewImageHasGdiplusAndHighQualityAndTokensComeAndGo) {
    c32bppDIB image;
    EXPECT_TRUE(image.isGDIplusEnabled());
    EXPECT_TRUE(image.HighQualityInterpolation());
    const int before = gdiplus::open_session_count();
    const GdiToken token = image.CreateGDIplusToken();
    EXPECT_NE(token, 0);
    EXPECT_EQ(gdiplus::open_session_count(), before + 1);
    EXPECT_FALSE(image.DestroyGDIplusToken(token));  // stopping always reports False
    EXPECT_EQ(gdiplus::open_session_count(), before);

    // Switched off and on again: the probe leaves no session behind.
    image.isGDIplusEnabled(false);
    image.isGDIplusEnabled(true);
    EXPECT_TRUE(image.isGDIplusEnabled());
    EXPECT_EQ(gdiplus::open_session_count(), before);
    set_library_present("gdiplus.dll", false);
    image.isGDIplusEnabled(false);
    image.isGDIplusEnabled(true);
    EXPECT_FALSE(image.isGDIplusEnabled());
}

TEST_F(GdiplusWays, KeptBridgeLivesUntilTheImageGoes) {
    c32bppDIB image;
    image.InitializeDIB(8, 8);
    fill_pattern(image);
    image.KeepGDIplusActive(true);
    ASSERT_TRUE(image.KeepGDIplusActive());
    c32bppDIB host;
    host.InitializeDIB(16, 16);
    ASSERT_TRUE(image.Render({}, 0, 0, 16, 16, 0, 0, 0, 0, 100, true, true, &host));
    ASSERT_TRUE(image.kept_bridge());
    EXPECT_TRUE(image.kept_bridge()->holds_session());
    const int open = gdiplus::open_session_count();
    image.DestroyDIB();
    EXPECT_FALSE(image.kept_bridge());
    EXPECT_EQ(gdiplus::open_session_count(), open - 1);
}

// The same draw through GDI+ (with a session held, so AlphaBlend is not taken) and by the
// software way (GDI+ off).
struct Draw {
    const char* what;
    std::int32_t dx, dy, dw, dh, sx, sy, sw, sh, opacity;
    GS grey;
    float light;
    bool hq;
    int tolerance;       // per channel
    int allowed_pixels;  // differing by more than that
};
// Scaled draws: the software way anchors its scaling at the source's bottom line, GDI+ at
// its top line, so a scaled line may come from the neighbouring source line (the pattern's
// green steps by 5 a line) and the translucent pixel may land a line apart; columns agree
// exactly. Bilinear draws also weigh differently.

TEST_F(GdiplusWays, RenderMatchesTheSoftwareWays) {
    const Draw draws[] = {
        {"plain", 3, 2, 0, 0, 0, 0, 0, 0, 100, GS::GrayScale_None, 0, false, 0, 0},
        {"opacity", 3, 2, 0, 0, 0, 0, 0, 0, 50, GS::GrayScale_None, 0, false, 0, 0},
        {"grey", 0, 0, 0, 0, 0, 0, 0, 0, 100, GS::GrayScale_NTSCPAL, 0, false, 0, 0},
        {"light", 0, 0, 0, 0, 0, 0, 0, 0, 100, GS::GrayScale_None, 40, false, 1, 0},
        {"enlarged", 1, 1, 33, 21, 0, 0, 0, 0, 100, GS::GrayScale_None, 0, false, 5, 8},
        {"reduced", 0, 0, 7, 5, 0, 0, 0, 0, 100, GS::GrayScale_None, 0, false, 15, 4},
        {"part", 2, 2, 9, 6, 4, 3, 9, 6, 100, GS::GrayScale_None, 0, false, 0, 0},
        {"mirrored", 0, 0, -16, 12, 0, 0, 0, 0, 100, GS::GrayScale_None, 0, false, 0, 0},
        {"flipped", 0, 0, 16, -12, 0, 0, 0, 0, 100, GS::GrayScale_None, 0, false, 0, 0},
        {"bilinear", 0, 0, 37, 29, 0, 0, 0, 0, 100, GS::GrayScale_None, 0, true, 24, 80},
    };
    for (const Draw& d : draws) {
        c32bppDIB image;
        image.InitializeDIB(16, 12);
        fill_pattern(image);
        put(image, 3, 4, {20, 30, 60, 100});  // one translucent pixel
        image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
        image.HighQualityInterpolation(d.hq);
        const GdiToken token = image.CreateGDIplusToken();
        image.gdiToken(token);
        c32bppDIB a, b;
        a.InitializeDIB(40, 32);
        b.InitializeDIB(40, 32);
        fill(a, {90, 90, 90, 255});
        fill(b, {90, 90, 90, 255});
        ASSERT_TRUE(image.Render({}, d.dx, d.dy, d.dw, d.dh, d.sx, d.sy, d.sw, d.sh, d.opacity, true, true, &a,
                                 d.grey, d.light))
            << d.what;
        image.isGDIplusEnabled(false);
        image.isAlphaBlendFriendly(false);
        ASSERT_TRUE(image.Render({}, d.dx, d.dy, d.dw, d.dh, d.sx, d.sy, d.sw, d.sh, d.opacity, true, true, &b,
                                 d.grey, d.light))
            << d.what;
        EXPECT_LE(differing(a, b, d.tolerance), d.allowed_pixels) << d.what;
        image.DestroyGDIplusToken(token);
    }
}

TEST_F(GdiplusWays, WithoutATokenPlainDrawsTakeAlphaBlend) {
    c32bppDIB image;
    image.InitializeDIB(4, 4);
    fill(image, {10, 20, 30, 255});
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    c32bppDIB host;
    host.InitializeDIB(4, 4);
    const int open = gdiplus::open_session_count();
    ASSERT_TRUE(image.Render({}, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, false, &host));
    // AlphaBlend opened no session; a grey draw goes through GDI+ with a session of its own
    // for the call.
    EXPECT_EQ(gdiplus::open_session_count(), open);
    ASSERT_TRUE(image.Render({}, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, false, &host, GS::GrayScale_NTSCPAL));
    EXPECT_EQ(get(host, 1, 1), (BGRA{22, 22, 22, 255}));  // 30 × 0.299 + 20 × 0.587 + 10 × 0.114
    EXPECT_EQ(gdiplus::open_session_count(), open);
}

class TempDir {
public:
    TempDir() : path(std::filesystem::temp_directory_path() / ("engine_jpeg_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
    std::filesystem::path path;
};

TEST_F(GdiplusWays, JpegSavesAndLoads) {
    TempDir dir;
    c32bppDIB image;
    image.InitializeDIB(32, 24);
    fill(image, {30, 140, 220, 255});
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    const auto path = dir.file("photo.jpg");
    ASSERT_TRUE(SaveToFile_JPG(image, path, 90));

    // Through the chain (the BMP reader's picture decoder reads JPEG before GDI+ is asked).
    c32bppDIB loaded;
    ASSERT_TRUE(LoadPicture_File(loaded, path, 0, 0, true));
    EXPECT_EQ(loaded.Width(), 32);
    EXPECT_NEAR(get(loaded, 10, 10)[2], 220, 4);

    // Through the bridge: typed PNG whatever the format.
    cGDIPlus bridge;
    ASSERT_TRUE(bridge.LoadPicture(path, {}, loaded, 0));
    EXPECT_EQ(loaded.ImageType(), ENUM_IMAGE_FORMAT::Image_PNG);
    EXPECT_EQ(loaded.Width(), 32);
    EXPECT_EQ(loaded.Height(), 24);
    EXPECT_EQ(loaded.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);
    const BGRA p = get(loaded, 10, 10);
    EXPECT_NEAR(p[0], 30, 4);
    EXPECT_NEAR(p[1], 140, 4);
    EXPECT_NEAR(p[2], 220, 4);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(SaveToStream_JPG(image, bytes, 80));
    ASSERT_EQ(bytes[0], 0xFF);
    c32bppDIB from_bytes;
    ASSERT_TRUE(bridge.LoadPicture({}, bytes, from_bytes, 0));
    EXPECT_EQ(from_bytes.Width(), 32);
    // Other formats are the library's own readers' work.
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(SaveToStream_PNG(image, png));
    EXPECT_FALSE(bridge.LoadPicture({}, png, from_bytes, 0));
    EXPECT_EQ(from_bytes.Width(), 32);  // declined before anything was made: left as it was
}

TEST_F(GdiplusWays, JpegQualityIsHeldToThirtyToAHundred) {
    c32bppDIB image;
    image.InitializeDIB(16, 16);
    fill_pattern(image);
    std::vector<std::uint8_t> q10, q30, q100, q150;
    ASSERT_TRUE(SaveToStream_JPG(image, q10, 10));
    ASSERT_TRUE(SaveToStream_JPG(image, q30, 30));
    ASSERT_TRUE(SaveToStream_JPG(image, q100, 100));
    ASSERT_TRUE(SaveToStream_JPG(image, q150, 150));
    EXPECT_EQ(q10, q30);
    EXPECT_EQ(q150, q100);
    EXPECT_NE(q30, q100);

    cGDIPlus bridge;
    gdiplus::CLSID clsid;
    GdiToken token = 0;
    ASSERT_TRUE(bridge.isGDIplusOk(token, true));
    EXPECT_EQ(bridge.GetEncoderCLSID("IMAGE/JPEG", clsid), 1);
    EXPECT_EQ(bridge.GetEncoderCLSID("image/png", clsid), -1);
    bridge.GDIplusStartStop(token, true);
}

TEST_F(GdiplusWays, TranslucentJpegGoesOntoTheBackgroundAndLeavesTheCachedPictureAlone) {
    c32bppDIB image;
    image.InitializeDIB(16, 16);
    fill(image, {0, 0, 0, 0});
    put(image, 0, 0, {0, 0, 128, 128});
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    image.KeepGDIplusActive(true);
    c32bppDIB before, after;
    before.InitializeDIB(16, 16);
    after.InitializeDIB(16, 16);
    ASSERT_TRUE(image.Render({}, 0, 0, -16, 16, 0, 0, 0, 0, 100, true, true, &before));
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(image.kept_bridge()->SaveToJPG({}, jpeg, image, 95, 0xFFFFFF, image.gdiToken()));
    ASSERT_TRUE(image.Render({}, 0, 0, -16, 16, 0, 0, 0, 0, 100, true, true, &after));
    EXPECT_EQ(differing(before, after, 0), 0);
    c32bppDIB back;
    ASSERT_TRUE(LoadPicture_Stream(back, jpeg));
    EXPECT_GT(get(back, 8, 8)[1], 240);  // transparent pixels came out white
}

TEST_F(GdiplusWays, ResizedCopiesAndResizeDrawThroughGdiplus) {
    c32bppDIB image;
    image.InitializeDIB(10, 6);
    fill_pattern(image);
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_None);
    vb::Ref<c32bppDIB> copy;
    image.CopyImageTo(copy, 20, 12);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Width(), 20);
    EXPECT_EQ(get(*copy, 0, 0), get(image, 0, 0));
    EXPECT_EQ(get(*copy, 19, 11), get(image, 9, 5));
    c32bppDIB mirrored;
    image.CopyImageTo(mirrored, -10, 6);  // GDI+ mirrors through the negative width
    EXPECT_EQ(get(mirrored, 0, 0), get(image, 9, 0));
    EXPECT_EQ(image.isAlphaBlendFriendly(), true);  // restored after the copy

    ASSERT_TRUE(image.Resize(5, -3));
    EXPECT_EQ(image.Width(), 5);
    EXPECT_EQ(image.Height(), 3);
    // Turned upside down: the bottom line now holds the colours of the old top line.
    EXPECT_LE(std::abs(get(image, 0, 2)[1] - 0), 6);
}

TEST_F(GdiplusWays, AResizedCopyIntoAnExistingDestinationLeavesNothingOfItsPixels) {
    // A fully transparent picture copied resized into a destination of the new size that is
    // full of opaque red: on every way the destination ends fully transparent.
    c32bppDIB clear;
    clear.InitializeDIB(3, 2);
    clear.Alpha(ENUM_ALPHA_TYPE::Alpha_Simple);
    const struct {
        const char* name;
        bool gdiplus;
        std::int32_t width;
    } ways[] = {{"GDI+", true, 6}, {"GDI+ mirrored", true, -6}, {"software", false, 6}, {"software mirrored", false, -6}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        clear.isGDIplusEnabled(way.gdiplus);
        ASSERT_EQ(clear.isGDIplusEnabled(), way.gdiplus);
        c32bppDIB destination;
        destination.InitializeDIB(6, 4);
        fill(destination, {0, 0, 255, 255});
        clear.CopyImageTo(destination, way.width, 4);
        ASSERT_EQ(destination.Width(), 6);
        int left = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) left += get(destination, x, y) != BGRA{0, 0, 0, 0};
        EXPECT_EQ(left, 0);
        EXPECT_EQ(destination.Alpha(), ENUM_ALPHA_TYPE::Alpha_Simple);
    }
}

TEST_F(GdiplusWays, FilesInNoFormatFailCleanly) {
    TempDir dir;
    const auto path = dir.file("junk.bin");
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 500; ++i) out.put(static_cast<char>((i * 37) & 0x7F));
    }
    c32bppDIB image;
    image.InitializeDIB(4, 4);
    EXPECT_FALSE(LoadPicture_File(image, path));
    EXPECT_FALSE(image.handle());
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Error);
}

}  // namespace
}  // namespace pelisk
