// The alpha image: setters and their pixel effects, the fit and the layout, the paint tables,
// hit styles, the hover shared by the controls of one parent, the fade, loading and saving,
// and what is stored with the form.
#include "pelisk2012/imagecontrols/USAlphaImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/imagecontrols/image_controls_testing.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"
#include "pelisk2012/imaging/image_lists.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user_testing.h"

namespace pelisk {
namespace {

namespace t = win::testing;
using testing::Canvas;

// Channels in r, g, b, a order, with the colour not multiplied by alpha. The raw buffer in
// SetImageBytesShowsAtOnce runs B, G, R, A instead, so the two layouts can't be swapped.
struct Px {
    std::uint8_t r, g, b, a;
};

// An image of w x h from a function of (x, y) from the top, as PNG or BMP file bytes.
vb::ByteArray image_bytes(int w, int h, const std::function<Px(int, int)>& f, bool as_bmp = false) {
    // ASSERT macros return from a void function and can't be used in one that returns bytes, so
    // failures here are recorded with EXPECT and whatever was written still goes back to the
    // caller.
    auto dib = vb::make_ref<c32bppDIB>();
    EXPECT_TRUE(dib->InitializeDIB(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Px p = f(x, y);
            dib->SetPixel(x, y, win::RGB(p.r, p.g, p.b), p.a);
        }
    vb::ByteArray out;
    // BMP output gives a test a source whose type is not PNG, so it can tell the loaded format
    // from the PNG that the control writes itself.
    if (as_bmp) EXPECT_TRUE(SaveToStream_Bitmap(*dib, out, false, 0xFFFFFF));
    else EXPECT_TRUE(SaveToStream_PNG(*dib, out));
    return out;
}

vb::ByteArray solid(int w, int h, Px p, bool as_bmp = false) {
    return image_bytes(w, h, [p](int, int) { return p; }, as_bmp);
}

constexpr Px kRedPx{255, 0, 0, 255}, kWhitePx{255, 255, 255, 255}, kClearPx{0, 0, 0, 0};

// The colour and alpha of a pixel of the control's image (x, y from the top, straight colours).
struct Sample {
    // A COLORREF holds red in the low byte, so red is 0x0000FF here and in the MaskColor calls,
    // and blue is 0xFF0000.
    win::COLORREF rgb;
    int alpha;
};
// Reads the image the control holds, where mirror, mask and inversion are already worked in.
// Opacity, grey and intensity are checked through painted() instead, as they are seen when the
// control draws.
Sample pixel_of(USAlphaImage& a, int x, int y) {
    std::int32_t alpha = 0;
    const std::int32_t c = a.dibClass()->GetPixel(x, y, alpha, false);
    return {static_cast<win::COLORREF>(c), alpha};
}

// Fixture for one form with alpha images on it. The base class brings the form, place(),
// design_mode() and wait(); the helpers here make a control, give it an image and read back what
// it draws.
class Alpha : public testing::ImageControlTest {
protected:
    // Without a bag the control starts from an empty restore, so it has the stored defaults and
    // AutoSize off. A bag lets a test preset stored keys, as the restore tests do. Tests with two
    // controls side by side pass different names.
    USAlphaImage& make(int w = 100, int h = 100, const char* name = "img", int left = 0, int top = 0,
                       com::PropertyBag* bag = nullptr) {
        return place<USAlphaImage>("USAlphaImage", name, left, top, w, h, bag);
    }
    // Loads image bytes; the control keeps its size (AutoSize is off after an empty restore).
    void load(USAlphaImage& a, vb::ByteArray bytes) { ASSERT_TRUE(a.LoadImage_FromArray(bytes)); }
    // Draws the control alone on a canvas of its own size, so x and y count from the control's
    // corner and not from the form's. What the control leaves unpainted keeps the ground colour,
    // and half opacity mixes with it.
    win::COLORREF painted(USAlphaImage& a, int x, int y, win::COLORREF ground = 0xFFFFFF) {
        Canvas c(a.bounds().right - a.bounds().left, a.bounds().bottom - a.bounds().top, ground);
        a.paint_to(c.dc());
        return c.pixel(x, y);
    }
};

// Compares channel by channel, because blending and interpolation may round either way. The
// difference in each channel may reach tol, and the top byte of the COLORREF is not looked at.
bool near(win::COLORREF a, win::COLORREF b, int tol = 2) {
    // The channels are cast to int before subtracting; as unsigned values, 10 - 12 would wrap to a
    // huge number instead of giving -2.
    auto d = [&](int s) { return std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)); };
    return d(0) <= tol && d(8) <= tol && d(16) <= tol;
}

// ---- setters ---------------------------------------------------------------------------------

TEST_F(Alpha, OpacityAndRotationAreReducedAsStored) {
    auto& a = make();
    // The sign is dropped and values above 100 keep their remainder by 100, except that 200 ends
    // at 100 and not at 0. So 150 gives 50 and -30 gives 30. INT32_MIN has no positive 32-bit
    // counterpart; its magnitude 2147483648 must still reduce to 48 without overflowing.
    struct {
        std::int32_t in, opacity;
    } opacity[] = {{0, 0}, {100, 100}, {150, 50}, {-30, 30}, {200, 100}, {99, 99}, {INT32_MIN, 48}};
    for (auto c : opacity) {
        a.Opacity(c.in);
        EXPECT_EQ(a.Opacity(), c.opacity) << c.in;
    }
    a.RotateEnabled(true);
    // The remainder by 360 keeps the sign of the input: -450 becomes -90, not 270, and 720 becomes
    // 0.
    struct {
        std::int32_t in, stored;
    } rotation[] = {{370, 10}, {-450, -90}, {720, 0}, {359, 359}, {-359, -359}};
    for (auto c : rotation) {
        a.Rotation(c.in);
        EXPECT_EQ(a.Rotation(), c.stored) << c.in;
    }
    a.RotateEnabled(false);
    a.changed_properties();
    const auto before = a.changed_properties().count("Rotation");
    // The angle has to be kept even though nothing turns on screen: a rendered save uses it with
    // rotation off, as RenderedSaveIsTurnedFadedAndCropped shows.
    a.Rotation(45);
    EXPECT_EQ(a.Rotation(), 45) << "stored also while rotation is off";
    EXPECT_EQ(a.changed_properties().count("Rotation"), before);
}

TEST_F(Alpha, RangesAreIgnoredSilentlyAndNamesCrossed) {
    auto& a = make();
    // A value outside the range raises no error and leaves the former value, so a caller learns of
    // the refusal only by reading the property back.
    a.grayScale(9);
    EXPECT_EQ(a.grayScale(), ENUM_GRAY_SCALES::No_GrayScale);
    a.grayScale(3);
    EXPECT_EQ(static_cast<int>(a.grayScale()), 3);
    a.grayScale(0);
    EXPECT_EQ(static_cast<int>(a.grayScale()), 0);
    a.HitTest(4);
    EXPECT_EQ(a.HitTest(), ENUM_HITTEST_STYLE::Entire_Control);
    a.Mirror(7);
    EXPECT_EQ(a.Mirror(), ENUM_MIRROR::Mirror_None);
    // These three values lie outside their ranges, so what is read below is what the control
    // started with: depth 2, opacity 50 and intensity 0.
    a.ShadowDepth(11);
    a.ShadowOpacity(101);
    a.IntensityOffset(100.5f);
    EXPECT_EQ(a.ShadowDepth(), 2);
    EXPECT_EQ(a.ShadowOpacity(), 50);
    EXPECT_EQ(a.IntensityOffset(), 0.0f);
    a.ScaleMethod(3);
    a.grayScale(2);
    a.IntensityOffset(-20);
    // The change is reported under a name that differs from the property's: ScaleMethod as
    // "Stretch", grayScale as "GrayScale", IntensityOffset as "Intensity". Listeners compare these
    // strings, so they must stay as they are.
    for (const char* n : {"Stretch", "GrayScale", "Intensity"}) EXPECT_TRUE(a.changed_properties().count(n)) << n;
    EXPECT_FALSE(a.changed_properties().count("ScaleMethod"));
    // A Boolean setter changes state only on a different value.
    a.RotateEnabled(true);
    // A setter that flipped the bit on each call would clear it here. The second true must leave
    // it set.
    a.RotateEnabled(true);
    EXPECT_TRUE(a.RotateEnabled());
    EXPECT_EQ(a.props() & USAlphaImage::prop_rotate, USAlphaImage::prop_rotate);
}

TEST_F(Alpha, NewInstanceDefaults) {
    // A control added as a new instance gets the defaults and no stored properties.
    auto& a = static_cast<USAlphaImage&>(form->controls().Add("Pelisk2012.USAlphaImage", "fresh"));
    EXPECT_EQ(a.Opacity(), 100);
    EXPECT_EQ(a.grayScale(), ENUM_GRAY_SCALES::No_GrayScale);
    EXPECT_EQ(a.MaskColor(), 0x8000000Fu);
    // 5 is 1 plus 4, where 4 is the AutoSize bit. A control made through make() has AutoSize off,
    // so this value belongs to the new instance.
    EXPECT_EQ(a.props(), 5);
    EXPECT_EQ(a.ShadowColor(), 0x404040u);
    EXPECT_EQ(a.ShadowDepth(), 2);
    EXPECT_EQ(a.ShadowOffsetX(), 2);
    EXPECT_EQ(a.ShadowOffsetY(), 2);
    EXPECT_EQ(a.ShadowOpacity(), 50);
    EXPECT_TRUE(a.dibClass()->HighQualityInterpolation());
    EXPECT_FALSE(a.user_mode()) << "until the stored properties are read";
}

// ---- layout ------------------------------------------------------------------------------------

TEST_F(Alpha, GetImageScalesByMethod) {
    auto& a = make(100, 100);
    load(a, solid(200, 100, kRedPx));
    // The image is 200 x 100. Method 0 fits it into the target with its proportions: the smaller
    // of 100/200 and 100/100 is 0.5, giving 100 x 50. Method 1 takes the target size as it is.
    // Method 2 shrinks but does not enlarge, so 400 x 400 leaves 200 x 100. Method 3 ignores the
    // target.
    struct Case {
        int method, dw, dh;
        // A turned image must fit at any angle, so its diagonal is what has to fit: about 223.6
        // for 200 x 100. A target of 100 scales by about 0.447, giving 89 x 45 for methods 0 and 1
        // alike. At 400 x 400 the diagonal fits, so method 2 keeps the natural size.
        bool rotated;
        int w, h;
    } cases[] = {
        {0, 100, 100, false, 100, 50}, {2, 400, 400, false, 200, 100}, {1, 100, 100, false, 100, 100},
        {3, 100, 100, false, 200, 100}, {0, 100, 100, true, 89, 45},   {1, 100, 100, true, 89, 45},
        {2, 400, 400, true, 200, 100},  {3, 50, 50, true, 200, 100},
    };
    for (const Case& c : cases) {
        // Neither output can rightly be -1, so a call that leaves them unwritten shows up as a
        // failure.
        std::int32_t w = -1, h = -1;
        a.GetImageScales(w, h, c.method, c.dw, c.dh, c.rotated);
        EXPECT_EQ(w, c.w) << c.method << " rotated " << c.rotated;
        EXPECT_EQ(h, c.h) << c.method << " rotated " << c.rotated;
    }
    // Above 4 is LockScale: the size last laid out.
    std::int32_t w = 0, h = 0;
    a.GetImageScales(w, h, 7);
    EXPECT_EQ(w, a.layout().ScaledWidth);
    EXPECT_EQ(h, a.layout().ScaledHeight);
    // Without an image the outputs stay.
    a.ClearImage();
    // Marker values that differ from the scales above, so that any write by the call would be
    // noticed.
    w = 11, h = 12;
    a.GetImageScales(w, h, 0, 100, 100);
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 12);
}

TEST_F(Alpha, LayoutCentresAndHalvesTowardsZero) {
    auto& a = make(100, 100);
    load(a, solid(200, 100, kRedPx));
    // The fitted image is 100 x 50 in a 100 x 100 control, so the free height of 50 is split and
    // the image starts at 25.
    auto l = a.layout();
    EXPECT_EQ(l.ScaledWidth, 100);
    EXPECT_EQ(l.ScaledHeight, 50);
    EXPECT_EQ(l.ImageLeft, 0);
    EXPECT_EQ(l.ImageTop, 25);
    a.Move(0, 0, 400, 400);
    a.ScaleMethod(2);
    // At 400 x 400 method 2 leaves 200 x 100: (400 - 200) / 2 is 100 for the left and (400 - 100)
    // / 2 is 150 for the top.
    l = a.layout();
    EXPECT_EQ(l.ScaledWidth, 200);
    EXPECT_EQ(l.ImageLeft, 100);
    EXPECT_EQ(l.ImageTop, 150);
    EXPECT_TRUE(l.NaturalSize);
    // Rotated: the box of the diagonal, which may lie outside the control.
    a.Move(0, 0, 100, 100);
    a.ScaleMethod(3);
    a.RotateEnabled(true);
    l = a.layout();
    // The diagonal of 200 x 100 is 223.6, taken as a square of 224. Centred in 100 pixels it
    // starts at (100 - 224) / 2 = -62, so code that uses the position must accept negative values.
    EXPECT_EQ(l.RotationBox, 224);
    EXPECT_EQ(l.ImageLeft, -62);
    // Switching rotation on is enough to clear NaturalSize, although method 3 keeps 200 x 100 and
    // this test sets no angle. A drawing path chosen by this flag must not be used for turned
    // images.
    EXPECT_FALSE(l.NaturalSize);
}

TEST_F(Alpha, AutoSizeTakesTheImageSizeAndTheRotationBox) {
    auto& a = make(30, 30);
    a.ScaleMethod(3);
    // Set before loading, so the load itself has to resize the control from 30 x 30.
    a.AutoSize(true);
    load(a, solid(64, 48, kRedPx));
    EXPECT_EQ(a.bounds().right - a.bounds().left, 64);
    EXPECT_EQ(a.bounds().bottom - a.bounds().top, 48);
    EXPECT_EQ(a.layout().ImageLeft, 0);
    EXPECT_EQ(a.layout().ImageTop, 0);
    EXPECT_EQ(a.Width(), 64.0f) << "the form's scale is pixels";
    a.RotateEnabled(true);
    // With rotation on, the control grows to a square of the diagonal, so that no angle cuts off a
    // corner: 64 and 48 give exactly 80.
    EXPECT_EQ(a.bounds().right - a.bounds().left, 80);
    EXPECT_EQ(a.bounds().bottom - a.bounds().top, 80);
}

TEST_F(Alpha, InTheDesignerTheWholeRectangleSelects) {
    design_mode();
    auto& a = make(40, 30);
    for (std::int16_t given : {0, 1, 3}) {
        // The result goes in and comes out by reference, so each round works on a copy and the
        // given value stays for the comparison. An incoming 0 becomes 3, while 1 and 3 pass
        // through unchanged.
        std::int16_t r = given;
        a.UserControl_HitTest(5, 5, r);
        EXPECT_EQ(r, given == 0 ? 3 : given);
    }
}

TEST_F(Alpha, AnEmptyControlInTheDesignerShowsACheckerBoard) {
    design_mode();
    auto& a = make(40, 30);
    // The checker board is held like a real image, but the public ImageType hides it. The checks
    // below need the same distinction: nothing can be fetched, masked or stored from it.
    EXPECT_EQ(a.dibClass()->ImageType(), ENUM_IMAGE_FORMAT::Image_Checker_Board);
    EXPECT_EQ(a.ImageType(), ENUM_IMAGE_FORMAT::Image_None);
    // Squares alternate in both directions: a step to the right changes the colour, and a further
    // step down changes it back.
    EXPECT_EQ(painted(a, 2, 2), win::RGB(255, 255, 255));
    EXPECT_EQ(painted(a, 14, 2), win::RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(painted(a, 14, 14), win::RGB(255, 255, 255));
    vb::ByteArray none;
    EXPECT_FALSE(a.GetStream(none));
    std::int32_t scan = 0;
    EXPECT_FALSE(a.GetImageBytes(none, scan));
    a.MaskUsed(2);
    EXPECT_EQ(a.MaskUsed(), ENUM_MASK_SOURCE::No_Mask) << "a mask of the checker board changes nothing";
    // Stored, it is nothing.
    com::PropertyBag bag;
    a.write_properties(bag);
    EXPECT_TRUE(bag.read_bytes("Image").empty());
}

// ---- painting ----------------------------------------------------------------------------------

TEST_F(Alpha, PaintAppliesOpacityGreyAndLight) {
    auto& a = make(20, 20);
    load(a, solid(20, 20, kRedPx));
    EXPECT_EQ(painted(a, 5, 5), win::RGB(255, 0, 0));
    a.Opacity(50);
    // Half of pure red over the white ground keeps red at 255 and brings green and blue to about
    // 127, which is why the ground colour matters here.
    EXPECT_TRUE(near(painted(a, 5, 5), win::RGB(255, 127, 127))) << std::hex << painted(a, 5, 5);
    // Back to full opacity, so the grey and the intensity below are measured by themselves.
    a.Opacity(100);
    a.grayScale(3);  // simple average
    // The average of 255, 0 and 0 is 85, the same in the three channels.
    EXPECT_TRUE(near(painted(a, 5, 5), win::RGB(85, 85, 85))) << std::hex << painted(a, 5, 5);
    a.grayScale(0);
    a.IntensityOffset(-50);
    const win::COLORREF dark = painted(a, 5, 5);
    EXPECT_LT(dark & 0xFF, 255u);
    // The mask 0xFFFF00 picks green and blue. They were 0 in pure red, and darkening must not lift
    // them.
    EXPECT_EQ(dark & 0xFFFF00, 0u);
}

TEST_F(Alpha, APaintOutsideTheImageBoxDrawsNothingNotEvenTheShadow) {
    auto& a = make(100, 100);
    a.ScaleMethod(3);
    load(a, solid(40, 40, kRedPx));  // at (30, 30) to (70, 70), natural size
    a.ShadowEnabled(true);
    a.OffsetShadow(-25, -25);  // the shadow would lie at the top left, beside the image
    Canvas c(100, 100);
    // The clip covers 0 to 19, clear of the image box at 30 to 69 but well inside the moved
    // shadow, which starts near 30 - 25 = 5. The paint is decided by the image box, so the shadow
    // is skipped with it.
    win::HRGN clip = win::CreateRectRgn(0, 0, 20, 20);
    win::SelectClipRgn(c.dc(), clip);
    a.paint_to(c.dc());
    // SelectClipRgn works with a copy of the region, so the handle still belongs to the test and
    // has to be deleted here.
    win::DeleteObject(clip);
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 20; x += 3) EXPECT_EQ(c.pixel(x, y), win::RGB(255, 255, 255)) << x << "," << y;
    // Without the clip the shadow shows there, and the image lies over it.
    Canvas whole(100, 100);
    // The same control without a clip proves that there was a shadow to skip: (15, 15) lies in it,
    // and (50, 50) is in both, where the image must win.
    a.paint_to(whole.dc());
    EXPECT_NE(whole.pixel(15, 15), win::RGB(255, 255, 255));
    EXPECT_EQ(whole.pixel(50, 50), win::RGB(255, 0, 0));
}

TEST_F(Alpha, TheShadowIsDrawnFirst) {
    auto& a = make(300, 300);
    a.ScaleMethod(3);
    load(a, solid(200, 200, kRedPx));  // above 128: the shadow picture is kept
    a.ShadowEnabled(true);
    ASSERT_TRUE(a.shadow());
    // At full shadow opacity the pixel shows the shadow colour itself instead of a mix with the
    // white ground.
    a.ShadowOpacity(100);
    a.OffsetShadow(10, 10);
    // The image is centred at 50 to 249 and the shadow moved to about 60 to 259. So (150, 150)
    // lies in both, (255, 255) in the shadow alone and (20, 20) in neither. The wide tolerance of
    // 8 allows for the soft edge near (255, 255).
    Canvas c(300, 300);
    a.paint_to(c.dc());
    EXPECT_EQ(c.pixel(150, 150), win::RGB(255, 0, 0)) << "the image over its shadow";
    EXPECT_TRUE(near(c.pixel(255, 255), win::RGB(0x40, 0x40, 0x40), 8)) << std::hex << c.pixel(255, 255);
    EXPECT_EQ(c.pixel(20, 20), win::RGB(255, 255, 255));
}

TEST_F(Alpha, TheRenderCacheCopiesTheDirtyPart) {
    auto& a = make(60, 60);
    load(a, image_bytes(60, 60, [](int x, int) { return x < 30 ? kRedPx : Px{0, 0, 255, 255}; }));
    // AutoRedraw sets the cache bit but need not render at once; the cache appears with the next
    // refresh, which the Mirror call brings even though it changes nothing.
    a.AutoRedraw(true);
    a.Mirror(0);  // a cache refresh renders it
    ASSERT_TRUE(a.render_cache());
    EXPECT_EQ(a.render_cache()->Width(), 60);
    // Green occurs in neither half of the image, so a green pixel after the paint was not drawn.
    Canvas c(60, 60, win::RGB(0, 255, 0));
    win::HRGN clip = win::CreateRectRgn(35, 0, 60, 60);
    win::SelectClipRgn(c.dc(), clip);
    a.paint_to(c.dc());
    win::DeleteObject(clip);
    EXPECT_EQ(c.pixel(10, 10), win::RGB(0, 255, 0)) << "outside the dirty part";
    EXPECT_EQ(c.pixel(40, 10), win::RGB(0, 0, 255));
    // A cache that held faded pixels would have to be rendered anew at each fade step. The full
    // image stays in it and the opacity is applied when it is drawn.
    a.Opacity(50);
    Canvas half(60, 60);
    a.paint_to(half.dc());
    EXPECT_TRUE(near(half.pixel(10, 10), win::RGB(255, 127, 127))) << "opacity on the cache's copy";
    a.AutoRedraw(false);
    EXPECT_FALSE(a.render_cache());
}

TEST_F(Alpha, RotatedPaintTurnsTheImage) {
    auto& a = make(100, 100);
    // Left half red, right half blue; turned by 180 degrees the sides change places.
    load(a, image_bytes(60, 20, [](int x, int) { return x < 30 ? kRedPx : Px{0, 0, 255, 255}; }));
    a.ScaleMethod(3);
    a.RotateEnabled(true);
    a.Rotation(180);
    // The 60 x 20 image lies at 20 to 79 across and 40 to 59 down. Both samples are 20 pixels from
    // the seam at 50, so interpolation there can't touch them and exact colours can be expected.
    EXPECT_EQ(painted(a, 30, 50), win::RGB(0, 0, 255));
    EXPECT_EQ(painted(a, 70, 50), win::RGB(255, 0, 0));
}

// ---- hit styles ----------------------------------------------------------------------------------

TEST_F(Alpha, HitStyles) {
    auto& a = make(40, 40);
    // A 40 x 40 image with a 10-pixel transparent margin and a transparent hole in the middle.
    load(a, image_bytes(40, 40, [](int x, int y) {
             // The opaque square covers 10 to 29 and the hole 18 to 21 in both directions. That
             // gives one point for each case: (5, 5) in the margin, (12, 12) on the square and
             // (19, 19) in the hole.
             const bool in = x >= 10 && x < 30 && y >= 10 && y < 30;
             const bool hole = x >= 18 && x < 22 && y >= 18 && y < 22;
             return in && !hole ? kRedPx : kClearPx;
         }));
    // The entire control needs no region, so none is built; callers must be ready for a null
    // region and use hit_bounds().
    EXPECT_FALSE(a.hit_region());
    EXPECT_EQ(a.hit_bounds().right, 40) << "entire control";
    a.HitTest(1);
    EXPECT_FALSE(a.hit_region());
    // Style 1 also works without a region: the bounds shrink to the opaque pixels. Right and
    // bottom are one past the last hit, so columns 10 to 29 give 10 and 30.
    const win::RECT b = a.hit_bounds();
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.right, 30);
    EXPECT_EQ(b.bottom, 30);
    a.HitTest(3);
    ASSERT_TRUE(a.hit_region());
    EXPECT_TRUE(win::PtInRegion(a.hit_region(), 12, 12));
    EXPECT_FALSE(win::PtInRegion(a.hit_region(), 19, 19)) << "shaped: the hole is no hit";
    a.HitTest(2);
    ASSERT_TRUE(a.hit_region());
    EXPECT_TRUE(win::PtInRegion(a.hit_region(), 19, 19)) << "enclosed: the hole is filled";
    EXPECT_FALSE(win::PtInRegion(a.hit_region(), 5, 5));
}

TEST_F(Alpha, BuildingTheHitRegionKeepsTheCacheOn) {
    auto& a = make(40, 40);
    load(a, solid(20, 20, kRedPx));
    a.AutoRedraw(true);  // the cache bit, no cache yet
    a.HitTest(3);        // builds its region through a cache
    // Building the region needs a rendered image. Code that released it afterwards, as a
    // temporary, would also take away the cache that AutoRedraw asked for.
    EXPECT_TRUE(a.props() & USAlphaImage::prop_cache_in_use);
    EXPECT_TRUE(a.render_cache()) << "the cache made for the region is the cache";
    a.AutoRedraw(false);
    // With AutoRedraw off and a style that needs no region, nothing holds the cache any more, so
    // the bit and the cache must both go.
    a.HitTest(1);
    EXPECT_FALSE(a.props() & USAlphaImage::prop_cache_in_use);
    EXPECT_FALSE(a.render_cache());
}

// ---- pixel effects ----------------------------------------------------------------------------------

TEST_F(Alpha, AMaskOnOffAndOnKeepsTheImagesOwnTransparentPixels) {
    auto& a = make(10, 10);
    // White top-left corner, a transparent pixel at (5, 5), red elsewhere.
    load(a, image_bytes(10, 10, [](int x, int y) {
             if (x == 5 && y == 5) return kClearPx;
             return x < 3 && y < 3 ? kWhitePx : kRedPx;
         }));
    // The second round catches loss in the first: taking the mask off must bring back the exact
    // image, or putting it on again would start from damaged pixels.
    for (int round = 0; round < 2; ++round) {
        a.MaskUsed(2);  // top left: white
        EXPECT_TRUE(a.mask_applied());
        EXPECT_EQ(a.applied_mask_color(), 0xFFFFFFu);
        EXPECT_EQ(pixel_of(a, 1, 1).alpha, 0);
        EXPECT_EQ(pixel_of(a, 7, 7).alpha, 255);
        // Only pixels cleared by the mask may become opaque again. Setting alpha to 255 wherever
        // it is 0 would also fill (5, 5), which was transparent in the loaded image.
        a.MaskUsed(0);
        EXPECT_EQ(pixel_of(a, 1, 1).alpha, 255);
        EXPECT_EQ(pixel_of(a, 1, 1).rgb, win::RGB(255, 255, 255));
        EXPECT_EQ(pixel_of(a, 5, 5).alpha, 0) << "transparent in the image itself: stays so (round " << round << ")";
    }
    // Mirrored while masked, the mask comes off where it went on.
    a.MaskUsed(2);
    // Mirroring moves a pixel from x to 9 - x, so the white corner pixel (1, 1) is now at (8, 1)
    // and the hole at (5, 5) is at (4, 5). The record of what the mask cleared has to move with
    // them.
    a.Mirror(1);
    a.MaskUsed(0);
    EXPECT_EQ(pixel_of(a, 8, 1).rgb, win::RGB(255, 255, 255));
    EXPECT_EQ(pixel_of(a, 8, 1).alpha, 255);
    EXPECT_EQ(pixel_of(a, 4, 5).alpha, 0) << "the image's own hole, mirrored";
}

TEST_F(Alpha, MaskColourAndInversion) {
    auto& a = make(10, 10);
    load(a, image_bytes(10, 10, [](int x, int) { return x < 5 ? kWhitePx : kRedPx; }));
    a.MaskColor(0xFFFFFF);
    a.MaskUsed(1);
    EXPECT_EQ(pixel_of(a, 1, 1).alpha, 0);
    // Changing the colour while the mask is on swaps masks: the white pixels come back before the
    // red ones go. Without the first step both halves would be transparent.
    a.MaskColor(0x0000FF);  // red now
    EXPECT_EQ(pixel_of(a, 1, 1).alpha, 255);
    EXPECT_EQ(pixel_of(a, 8, 1).alpha, 0);
    a.MaskUsed(0);
    a.InversedImage(true);
    // Each channel becomes 255 minus itself: white turns black and red (255, 0, 0) turns cyan (0,
    // 255, 255).
    EXPECT_EQ(pixel_of(a, 1, 1).rgb, win::RGB(0, 0, 0));
    EXPECT_EQ(pixel_of(a, 8, 1).rgb, win::RGB(0, 255, 255));
    // With inversion, a corner key is kept for the image without it.
    a.MaskUsed(2);
    // The corner shows black by now, but the recorded key is white. Recording the black on screen
    // would pick the wrong pixels once the inversion is off or the image is stored without
    // effects.
    EXPECT_EQ(a.applied_mask_color(), 0xFFFFFFu);
    EXPECT_EQ(pixel_of(a, 1, 1).alpha, 0);
    a.MaskUsed(0);
    EXPECT_EQ(pixel_of(a, 1, 1).rgb, win::RGB(0, 0, 0)) << "back as the inverted white";
    a.InversedImage(false);
    EXPECT_EQ(pixel_of(a, 1, 1).rgb, win::RGB(255, 255, 255));
}

TEST_F(Alpha, MirrorMovesByTheDifference) {
    auto& a = make(10, 10);
    load(a, image_bytes(10, 10, [](int x, int y) { return x == 0 && y == 0 ? kWhitePx : kRedPx; }));
    a.Mirror(1);
    EXPECT_EQ(pixel_of(a, 9, 0).rgb, win::RGB(255, 255, 255));
    // From 1 to 3 only the vertical flip is missing, which takes the marker from (9, 0) to (9, 9).
    // Applying 3 in full on top of 1 would undo the horizontal flip and put it at (0, 9).
    a.Mirror(3);
    EXPECT_EQ(pixel_of(a, 9, 9).rgb, win::RGB(255, 255, 255));
    a.Mirror(3);  // the same: nothing moves
    EXPECT_EQ(pixel_of(a, 9, 9).rgb, win::RGB(255, 255, 255));
    // Both flips are undone together, which brings the marker back to where it was loaded.
    a.Mirror(0);
    EXPECT_EQ(pixel_of(a, 0, 0).rgb, win::RGB(255, 255, 255));
    // A new load takes the mirror on.
    a.Mirror(2);
    load(a, image_bytes(10, 10, [](int x, int y) { return x == 0 && y == 0 ? kWhitePx : kRedPx; }));
    EXPECT_EQ(pixel_of(a, 0, 9).rgb, win::RGB(255, 255, 255));
}

// ---- loading and saving -----------------------------------------------------------------------------

TEST_F(Alpha, WantedSizeDefaultsComeBack) {
    auto& a = make(48, 32);
    const auto path = std::filesystem::temp_directory_path() / "alpha_wanted.png";
    {
        const vb::ByteArray b = solid(8, 8, kRedPx);
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before the control opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // Zero and negative sizes both ask for the default. The call writes back what it used: the
    // control's 48 x 32 and a depth of 32, not the 8 x 8 of the image.
    std::int32_t w = 0, h = -1, d = 0;
    EXPECT_TRUE(a.LoadImage_FromFile(path.string(), w, h, d));
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(d, 32);
    std::filesystem::remove(path);
    // The file is gone by now, so the load must report false and must not drop the old image
    // first.
    w = h = d = 0;
    EXPECT_FALSE(a.LoadImage_FromFile(path.string(), w, h, d));
    EXPECT_EQ(a.imageWidth(), 8) << "a failed load keeps the image";
}

TEST_F(Alpha, ImageTypeAndKeptBytes) {
    auto& a = make(20, 20);
    const vb::ByteArray png = solid(8, 8, kRedPx);
    load(a, png);
    EXPECT_EQ(a.ImageType(), ENUM_IMAGE_FORMAT::Image_PNG);
    vb::ByteArray kept;
    // Without KeepOriginalFormat a load keeps no file bytes, so there is nothing to hand out even
    // for a PNG.
    EXPECT_FALSE(a.GetStream(kept));
    a.KeepOriginalFormat(true);
    load(a, solid(8, 8, kRedPx, true));
    EXPECT_EQ(a.ImageType(), a.dibClass()->ImageType()) << "the source's own type";
    EXPECT_NE(a.ImageType(), ENUM_IMAGE_FORMAT::Image_PNG);
    // A picture has no file bytes: the control keeps a PNG of it.
    auto picture = com::Picture::from_pixels(4, 4, std::vector<std::uint32_t>(16, 0x00FF00).data());
    ASSERT_TRUE(a.LoadImage_FromStdPicture(picture.get()));
    ASSERT_TRUE(a.GetStream(kept));
    // A PNG starts with one non-letter byte followed by the letters "PNG", so bytes 1 to 3
    // identify it.
    EXPECT_EQ(std::string(kept.begin() + 1, kept.begin() + 4), "PNG");
    a.KeepOriginalFormat(false);
    ASSERT_TRUE(a.LoadImage_FromStdPicture(picture.get()));
    EXPECT_FALSE(a.GetStream(kept));
}

TEST_F(Alpha, FileFormatBytesAreTheGifsOwn) {
    auto& a = make(20, 20);
    a.KeepOriginalFormat(true);
    // A GIF made by the engine from a small image.
    auto dib = vb::make_ref<c32bppDIB>();
    ASSERT_TRUE(dib->InitializeDIB(6, 6));
    dib->CreateCheckerBoard(2, 0xFF0000, 0x00FF00);
    vb::ByteArray gif;
    ASSERT_TRUE(SaveToStream_GIF(*dib, gif, false, 128));
    // The control loads a copy, so gif stays as the reference for the byte comparison below.
    vb::ByteArray copy = gif;
    ASSERT_TRUE(a.LoadImage_FromArray(copy));
    vb::ByteArray out;
    // A value no scan width can have, to show that the output stays unwritten when file bytes are
    // returned.
    std::int32_t scan = -5;
    ASSERT_TRUE(a.GetImageBytes(out, scan, false, true, false, false, true));
    EXPECT_EQ(out, gif);
    EXPECT_EQ(scan, -5) << "not set for file bytes";
    // With the default arguments the pixels come back instead: 6 pixels of 4 bytes make a scan of
    // 24, and 6 rows make 144 bytes.
    ASSERT_TRUE(a.GetImageBytes(out, scan));
    EXPECT_EQ(scan, 24);
    EXPECT_EQ(out.size(), 6u * 6u * 4u);
}

TEST_F(Alpha, SetImageBytesShowsAtOnce) {
    auto& a = make(4, 4);
    load(a, solid(4, 4, kRedPx));
    // With the cache on, new bytes alone would not show: a paint from the cache would still give
    // red. SetImageBytes therefore has to refresh it.
    a.AutoRedraw(true);
    // One 4-byte pixel for each of the 4 x 4 in the loaded image. Green and red are left at 0.
    vb::ByteArray blue(4 * 4 * 4);
    for (std::size_t i = 0; i < blue.size(); i += 4) blue[i] = 255, blue[i + 3] = 255;  // B, G, R, A
    ASSERT_TRUE(a.SetImageBytes(blue));
    EXPECT_EQ(painted(a, 1, 1), win::RGB(0, 0, 255));
}

TEST_F(Alpha, ClearImage) {
    auto& a = make(20, 20);
    load(a, solid(8, 8, kRedPx));
    a.ClearImage();
    EXPECT_EQ(a.imageWidth(), 0);
    EXPECT_EQ(painted(a, 10, 10), win::RGB(255, 255, 255));
    // The mode is switched before the second control is made. Cleared in the designer, a control
    // goes back to the checker board, while the running one above paints nothing.
    design_mode();
    auto& d = make(30, 30);
    load(d, solid(10, 10, kRedPx));
    d.ClearImage();
    EXPECT_EQ(d.dibClass()->ImageType(), ENUM_IMAGE_FORMAT::Image_Checker_Board);
}

TEST_F(Alpha, SavingErrorsAndKeptFiles) {
    auto& a = make(20, 20);
    vb::ByteArray out;
    EXPECT_FALSE(a.SaveToPNGStream(out)) << "no image";
    load(a, solid(8, 8, kRedPx));
    try {
        // 300 does not fit in a byte. The call must raise error 6, Overflow, instead of cutting
        // the number down or returning false.
        a.SaveToGIFStream(out, true, 300);
        ADD_FAILURE() << "no overflow";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 6);
    }
    EXPECT_TRUE(a.SaveToGIFStream(out, true, 128));
    const auto dir = std::filesystem::temp_directory_path() / "alpha_save";
    std::filesystem::create_directories(dir);
    const auto file = dir / "kept.png";
    ASSERT_TRUE(a.SaveToPNG(file.string()));
    const auto before = std::filesystem::file_size(file);
    // A save that cannot be written keeps the previous file.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Root may write whatever the permission bits say, so the failure can't be provoked there.
    // This has to be read while the directory is still locked.
    const bool can_write_anyway = ::access(dir.c_str(), W_OK) == 0;  // running as root
    // A larger image, so that a file replaced by mistake would be expected to change its size.
    load(a, solid(30, 30, kRedPx));
    // Only the directory is locked; kept.png itself could still be overwritten in place. The save
    // fails because it needs to create something in the directory first, and that is what protects
    // the old file from a half-finished write.
    const bool saved = a.SaveToPNG(file.string());
    // Restored before the checks, so that the later saves and remove_all can work in the
    // directory.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    if (!can_write_anyway) {
        EXPECT_FALSE(saved);
        EXPECT_EQ(std::filesystem::file_size(file), before);
    }
    EXPECT_FALSE(a.SaveToPNG(""));
    // Nothing to save: the file stays as it was.
    const auto kept = std::filesystem::file_size(file);
    a.ClearImage();
    EXPECT_FALSE(a.SaveToPNG(file.string()));
    EXPECT_EQ(std::filesystem::file_size(file), kept);
    std::filesystem::remove_all(dir);
}

TEST_F(Alpha, RenderedSaveIsTurnedFadedAndCropped) {
    auto& a = make(20, 20);
    load(a, solid(40, 20, kRedPx));
    a.Opacity(50);
    a.Rotation(90);  // used by the rendered save also while rotation is off
    const auto file = std::filesystem::temp_directory_path() / "alpha_rendered.png";
    ASSERT_TRUE(a.SaveRederedToPNG(file.string()));
    auto back = vb::make_ref<c32bppDIB>();
    ASSERT_TRUE(LoadPicture_File(*back, file.string()));
    // Turned by 90 degrees on a 40 x 20 canvas, the 20 x 40 picture keeps 20 x 20, cropped.
    EXPECT_EQ(back->Width(), 20);
    EXPECT_EQ(back->Height(), 20);
    std::int32_t alpha = 0;
    back->GetPixel(10, 10, alpha, false);
    // 50 per cent of 255 is about 128. The opacity goes into the file's alpha channel, not into a
    // blend with a background.
    EXPECT_NEAR(alpha, 128, 2);
    EXPECT_EQ(a.imageWidth(), 40) << "the control's image is unchanged";
    std::filesystem::remove(file);
}

TEST_F(Alpha, LateBoundLoadAndSize) {
    auto& a = make(20, 20);
    // The zero is the wanted width, and the arguments after it are left out. As the method writes
    // through the argument, the default it used can be read from args[1]: the control's width of
    // 20, not the image's 12.
    com::Args args{vb::Variant(solid(12, 6, kRedPx)), vb::Variant(std::int32_t(0))};
    EXPECT_TRUE(com::invoke(a, "LoadImage_FromArray", com::call_or_get, args).to_bool());
    EXPECT_EQ(args[1].to_int32(), 20) << "the wanted width comes back";
    EXPECT_EQ(com::call(a, "imageWidth").to_int32(), 12);
    // The height comes first: 3 and 9 give an image 9 wide and 3 high.
    EXPECT_TRUE(com::call(a, "ResizeImage", {std::int32_t(3), std::int32_t(9)}).to_bool());
    EXPECT_EQ(a.imageWidth(), 9);
    EXPECT_EQ(a.imageHeight(), 3);
    // The ids are pinned as numbers, because a caller may keep an id instead of looking up the
    // name each time; a shifted table would send it to another member.
    EXPECT_EQ(a.dispatch_table()->id_of("SetStream"), 0x60030047);
    EXPECT_EQ(a.dispatch_table()->id_of("dibClass"), 0x68030001);
}

// What the image-list holder offers late-bound callers: its lists by key.
class ListHolder : public com::Object {
public:
    vb::Ref<cImageLists> lists = vb::make_ref<cImageLists>();
    const com::DispatchTable* dispatch_table() const override {
        // The table is built on the first call and shared by the instances. Being static, it
        // outlives any holder, so handing out a pointer to it is sound.
        static const com::DispatchTable table = [] {
            com::DispatchTable t("ListHolder");
            // The getter takes the key as its one argument and returns the list as an object. An
            // error from Item for an unknown key passes through to the caller, which the last part
            // of the test below relies on.
            t.get("ImageLists", 1, com::DispatchTable::bind<ListHolder>([](ListHolder& h, com::Args& a) {
                      return vb::Variant(com::Ref<vb::ObjectBase>(h.lists->Item(com::arg(a, 0))));
                  }));
            return t;
        }();
        return &table;
    }
};

TEST_F(Alpha, LoadsAnImageOfAnImageListHolder) {
    auto& a = make(20, 20);
    auto holder = com::make_ref<ListHolder>();
    auto images = holder->lists->Add(16, 16, "icons")->Images();
    // Red is added first and white second. Asking for index 2 and getting white shows that the
    // indexes count from 1.
    vb::ByteArray red = solid(16, 16, kRedPx), white = solid(16, 16, kWhitePx);
    images->AddImage_fromStream(red);
    images->AddImage_fromStream(white);
    a.Mirror(1);
    EXPECT_TRUE(a.LoadImage_FromUSImageList(*holder, vb::Variant(std::int32_t(2)), vb::Variant(std::string("icons"))));
    EXPECT_EQ(a.imageWidth(), 16);
    EXPECT_EQ(pixel_of(a, 3, 3).rgb, win::RGB(255, 255, 255));
    EXPECT_EQ(pixel_of(a, 3, 3).alpha, 255);
    // An index the list does not have gives no icon: nothing loads and the image stays; an
    // unknown key raises the lists' error.
    EXPECT_FALSE(a.LoadImage_FromUSImageList(*holder, vb::Variant(std::int32_t(9)), vb::Variant(std::string("icons"))));
    try {
        a.LoadImage_FromUSImageList(*holder, vb::Variant(std::int32_t(1)), vb::Variant(std::string("none")));
        ADD_FAILURE() << "no error for an unknown key";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.number(), 0);
    }
    EXPECT_EQ(pixel_of(a, 3, 3).rgb, win::RGB(255, 255, 255)) << "the image stays";
}

TEST_F(Alpha, DroppedFilesReachTheContainerAndLoadWithoutEffects) {
    auto& a = make(40, 40, "img", 10, 10);
    a.OLEDropMode(1);
    a.Mirror(1);
    const auto dir = std::filesystem::temp_directory_path() / "alpha_drop";
    std::filesystem::create_directories(dir);
    const auto file = dir / "gota.png";
    {
        const vb::ByteArray b = image_bytes(8, 8, [](int x, int) { return x == 0 ? kWhitePx : kRedPx; });
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    std::vector<std::string> names;
    bool loaded = false;
    // The handler loads while the drop is still being delivered and the data object is at hand. It
    // writes to locals of the test, which must stay alive until the pump has run.
    a.OLEDragDrop.connect([&](win::DataObject& d, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&) {
        names = d.Files();
        loaded = a.LoadImage_FromDropedFiles(&d, 1);
    });
    // (20, 20) on the form lies inside the control, which covers 10 to 49, so the drop goes to it
    // and not to the bare form.
    const win::POINT p = t::screen_point(form->hWnd(), 20, 20);
    t::drop_files(p.x, p.y, file.string());
    t::pump();
    // This stops the test if no name arrived; names[0] on an empty vector would be undefined.
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], file.string());
    EXPECT_TRUE(loaded);
    EXPECT_EQ(a.imageWidth(), 8);
    // With the mirror taken on, the white column would be at x = 7 and this pixel would be red.
    EXPECT_EQ(pixel_of(a, 0, 0).rgb, win::RGB(255, 255, 255)) << "no mirror taken on";
    std::filesystem::remove_all(dir);
}

// ---- stored properties ------------------------------------------------------------------------------

TEST_F(Alpha, StoredBitmapsCarryNoEffectsAndStoreTheSameTwice) {
    auto& a = make(10, 10);
    load(a, image_bytes(10, 10, [](int x, int y) { return x == 0 && y == 0 ? kWhitePx : kRedPx; }, true));
    a.Mirror(1);
    a.MaskColor(0x0000FF);  // red
    a.MaskUsed(1);
    a.InversedImage(true);
    com::PropertyBag first, second;
    a.write_properties(first);
    a.write_properties(second);
    // Writing takes the effects off the image and must put them back on. If something were left
    // behind, the second pass would start from other pixels and give other bytes.
    EXPECT_EQ(first.read_bytes("Image"), second.read_bytes("Image"));
    // The stored PNG is the loaded bitmap: white top left, nothing transparent or inverted.
    auto raw = vb::make_ref<c32bppDIB>();
    vb::ByteArray bytes = first.read_bytes("Image");
    ASSERT_TRUE(LoadPicture_Stream(*raw, bytes));
    std::int32_t alpha = 0;
    EXPECT_EQ(raw->GetPixel(0, 0, alpha, false), 0xFFFFFF);
    // Red was masked and inverted on screen, yet it is stored as plain opaque red. Stored with its
    // effects, the image would get them a second time when restored.
    EXPECT_EQ(raw->GetPixel(5, 5, alpha, false), 0x0000FF);
    EXPECT_EQ(alpha, 255);
    // The control shows as before storing.
    EXPECT_EQ(pixel_of(a, 9, 0).rgb, win::RGB(0, 0, 0)) << "mirrored, inverted white";
    EXPECT_EQ(pixel_of(a, 5, 5).alpha, 0);
    // Restored, it shows the same.
    auto& b = make(10, 10, "copy", 20, 20, &first);
    EXPECT_EQ(pixel_of(b, 9, 0).rgb, win::RGB(0, 0, 0));
    EXPECT_EQ(pixel_of(b, 9, 0).alpha, 255);
    EXPECT_EQ(pixel_of(b, 5, 5).alpha, 0);
    EXPECT_EQ(b.Mirror(), ENUM_MIRROR::Mirror_Horizontal);
    EXPECT_TRUE(b.InversedImage());
    EXPECT_EQ(b.MaskUsed(), ENUM_MASK_SOURCE::Use_MaskColor);
}

TEST_F(Alpha, KeysDefaultsAndCrossedNames) {
    auto& a = make(10, 10);
    a.init_properties();
    com::PropertyBag bag;
    a.write_properties(bag);
    // The image key is written even when there is no image; the keys below are left out while they
    // hold their defaults.
    EXPECT_TRUE(bag.contains("Image"));
    EXPECT_EQ(bag.read_long("Props", -1), 5) << "AutoSize added to the default 1";
    for (const char* k : {"Scaler", "Opacity", "Mirror", "Angle", "Enabled", "MPointer", "OLEdrop", "GrayScale",
                          "HitTest", "MaskUsed", "MaskColor", "MaskSource", "Mask", "ShadowColor", "ShadowDepth",
                          "ShadowX", "ShadowY", "ShadowOpacity", "Intensity", "ScaleCx", "ScaleCy", "MIcon"})
        EXPECT_FALSE(bag.contains(k)) << k;
    // 5 less the AutoSize bit 4 is 1, the default, so the key disappears from the bag.
    a.AutoSize(false);
    com::PropertyBag plain;
    a.write_properties(plain);
    EXPECT_FALSE(plain.contains("Props"));
    // Mask applied is "MaskUsed", the source "MaskSource", the colour taken "Mask".
    load(a, solid(4, 4, kWhitePx));
    a.MaskUsed(2);
    // Method 4 locks the scale, so the size it is locked to has to be stored with it as ScaleCx
    // and ScaleCy.
    a.ScaleMethod(4);
    com::PropertyBag masked;
    a.write_properties(masked);
    EXPECT_TRUE(masked.read_bool("MaskUsed", false));
    EXPECT_EQ(masked.read_long("MaskSource", 0), 2);
    EXPECT_EQ(masked.read_color("Mask", 0), 0xFFFFFFu);
    EXPECT_TRUE(masked.contains("ScaleCx"));
    EXPECT_EQ(masked.read_long("Scaler", 0), 4);
}

// Every stored property away from its default, set by name on a control with an image,
// beside a new control: the form byte for byte as kept.
TEST_F(Alpha, ASavedFormKeepsItsBytes) {
    auto& a = make(12, 10);
    // Set before the load, because the source bytes are kept at loading time; switching it on
    // afterwards would have nothing to keep.
    com::let_property(a, "KeepOriginalFormat", true);  // the image is stored as loaded
    load(a, image_bytes(6, 4, [](int x, int y) { return x == y ? kWhitePx : kRedPx; }));
    const std::pair<const char*, vb::Variant> values[] = {
        {"ScaleMethod", 4}, {"Opacity", 60}, {"Mirror", 1}, {"RotateEnabled", true}, {"Rotation", 30},
        {"grayScale", 3}, {"HitTest", 2}, {"AutoRedraw", true}, {"InversedImage", true},
        {"StretchQuality", false}, {"ShadowEnabled", true}, {"MaskColor", 0x0000FF},
        {"MaskUsed", 1}, {"Enabled", false}, {"MousePointer", 2}, {"OLEDropMode", 1}, {"ShadowColor", 0x102030},
        {"ShadowDepth", 4}, {"ShadowOffsetX", 3}, {"ShadowOffsetY", 5}, {"ShadowOpacity", 70},
        {"IntensityOffset", 12.5f},
    };
    for (const auto& [name, value] : values) com::let_property(a, name, value);
    const std::uint32_t cursor[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    com::set_property(a, "MouseIcon", vb::Variant(com::Picture::from_pixels(2, 2, cursor)));
    make(20, 20, "plain", 40, 40).init_properties();
    // The process id keeps test runs going on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("pelisk_alpha_saved_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Igual.form").string();
    vb::save_form_file(*form, path);
    // Both the form and its side file are compared, so a change in key order, number format,
    // defaults or image encoding shows up against the kept files.
    form_testing::expect_same_file(path, "pelisk2012/imagecontrols/testdata/USAlphaImage_saved.form");
    form_testing::expect_same_file(vb::side_file_path(path), "pelisk2012/imagecontrols/testdata/USAlphaImage_saved.formx");
    std::filesystem::remove_all(dir);
}

// With an image, so that what was read is kept; the custom scale and the applied mask bring
// their own keys.
TEST_F(Alpha, EveryStoredKeyRoundTrips) {
    auto& a = make(12, 10);
    load(a, solid(6, 4, kRedPx, true));
    auto& b = make(12, 10, "copy", 20, 20);
    const std::uint32_t cursor[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    auto write = [](USAlphaImage& c, com::PropertyBag& bag) { c.UserControl_WriteProperties(bag); };
    auto read = [](USAlphaImage& c, com::PropertyBag& bag) { c.UserControl_ReadProperties(bag); };
    // The list gives chosen values for some keys. Scaler is 4 because the two custom sizes go with
    // it, and the Props bits add up to 465, leaving out the AutoSize bit 4, which would let the
    // image set the control's size.
    com::testing::expect_round_trip<USAlphaImage>(
        USAlphaImage::properties(), a, b, write, read,
        {{"Scaler", 4}, {"GrayScale", 3}, {"Props", 1 | 16 | 64 | 128 | 256}, {"ScaleCx", 9}, {"ScaleCy", 7},
         {"MIcon", vb::Variant(com::Picture::from_pixels(2, 2, cursor))}});
}

TEST_F(Alpha, AControlWithoutImageComesBackPlain) {
    com::PropertyBag bag;
    // Nine bits are tried except 32. Without an image only 1 and 16 survive the restore; the rest,
    // like the opacity, angle, mirror and scale below, return to their defaults.
    bag.put("Props", vb::Variant(std::int32_t(1 | 2 | 4 | 8 | 16 | 64 | 128 | 256)));
    bag.put("Opacity", vb::Variant(std::int32_t(40)));
    bag.put("Angle", vb::Variant(std::int32_t(30)));
    bag.put("Mirror", vb::Variant(std::int32_t(3)));
    bag.put("Scaler", vb::Variant(std::int32_t(4)));
    auto& a = make(10, 10, "img", 0, 0, &bag);
    EXPECT_EQ(a.props(), 1 | 16);
    EXPECT_EQ(a.Opacity(), 100);
    EXPECT_EQ(a.Rotation(), 0);
    EXPECT_EQ(a.Mirror(), ENUM_MIRROR::Mirror_None);
    EXPECT_EQ(a.ScaleMethod(), ENUM_SCALE_METHOD::Scaled);
    EXPECT_TRUE(a.user_mode());
}

// ---- hover and fade ------------------------------------------------------------------------------

class Hover : public Alpha {
protected:
    std::vector<std::string> log;
    // The name is captured by value because the handlers run long after this call has returned.
    // Both events go into one log, so their order across controls can be checked.
    void watch(USAlphaImage& a, const std::string& name) {
        a.MouseEnter.connect([this, name] { log.push_back("enter " + name); });
        a.MouseExit.connect([this, name] { log.push_back("exit " + name); });
    }
    // Takes form coordinates, moves the mouse there and handles the messages. It does not wait, so
    // a test that depends on the hover poll has to call wait() as well.
    void mouse_to(int x, int y) {
        const win::POINT p = t::screen_point(form->hWnd(), x, y);
        t::move_mouse(p.x, p.y);
        t::pump();
    }
};

TEST_F(Hover, TheNextControlEntersAfterTheFirstLeaves) {
    // The controls touch at x = 50, so the mouse can go from one to the other without crossing the
    // bare form.
    auto& a = make(40, 40, "a", 10, 10);
    auto& b = make(40, 40, "b", 50, 10);
    load(a, solid(40, 40, kRedPx));
    load(b, solid(40, 40, kRedPx));
    watch(a, "a");
    watch(b, "b");
    ASSERT_TRUE(a.CrossTalkClass());
    EXPECT_EQ(a.CrossTalkClass().get(), b.CrossTalkClass().get()) << "one shared object per parent";
    mouse_to(20, 20);
    EXPECT_TRUE(a.isMouseOver());
    // A move within the same control must not raise a second enter.
    mouse_to(25, 25);
    mouse_to(60, 20);
    mouse_to(70, 30);
    EXPECT_TRUE(b.isMouseOver());
    EXPECT_FALSE(a.isMouseOver());
    mouse_to(200, 200);
    wait(150);
    // The order matters as much as the count: a handler for b must not run while a still counts as
    // hovered.
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "enter b", "exit b"}));
    EXPECT_FALSE(a.hovering());
    EXPECT_FALSE(b.hovering());
}

TEST_F(Hover, LeavingTheShapeEndsTheHoverWithinAPoll) {
    auto& a = make(40, 40, "a", 10, 10);
    a.HitTest(3);
    load(a, image_bytes(40, 40, [](int x, int) { return x < 20 ? kRedPx : kClearPx; }));
    watch(a, "a");
    mouse_to(15, 20);
    ASSERT_EQ(log, (std::vector<std::string>{"enter a"}));
    // The cursor comes to rest over a transparent pixel without a mouse message.
    const win::POINT p = t::screen_point(form->hWnd(), 40, 20);
    win::SetCursorPos(p.x, p.y);
    // After 50 ms there must be no exit yet, and after 110 ms in all it must have come. The exit
    // is found by the poll, so changing its interval can break these two waits.
    wait(50);
    EXPECT_EQ(log.size(), 1u);
    wait(60);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a"}));
    wait(300);
    EXPECT_EQ(log.size(), 2u) << "one exit for one enter";
}

TEST_F(Hover, HideEndsTheHoverWithoutAnExit) {
    auto& a = make(40, 40, "a", 10, 10);
    load(a, solid(40, 40, kRedPx));
    watch(a, "a");
    mouse_to(20, 20);
    a.Visible(false);
    // Handles what hiding has posted. The hover and the captured control in the shared object must
    // both be cleared, or the other controls of the form would go on waiting for this one.
    t::pump();
    EXPECT_FALSE(a.hovering());
    EXPECT_EQ(a.CrossTalkClass()->CapturedControl(), 0);
    wait(300);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a"}));
}

TEST_F(Hover, AControlReadBeforeItsFormHasAWindowHoversAndSharesTheSession) {
    // A form loaded from its file reads its controls before it shows.
    form->Unload();
    form = com::make_ref<vb::Form>();
    form->BorderStyle(0);
    form->ScaleMode(vb::ScaleMode::Pixels);
    form->client_size(200, 100);
    com::PropertyBag bag;
    bag.put("Left", vb::Variant(10.0f));
    bag.put("Top", vb::Variant(10.0f));
    bag.put("Width", vb::Variant(40.0f));
    bag.put("Height", vb::Variant(40.0f));
    auto& a = static_cast<USAlphaImage&>(form->controls().load("USAlphaImage", "a", -1, nullptr, bag));
    // Only now does the form get its window. The control was read before that, so its share in the
    // common object and the drawing session has to be set up late.
    form->Show();
    t::pump();
    ASSERT_TRUE(a.GDIplusEnabled());
    EXPECT_TRUE(a.GDIplusInitialized()) << "the session of the shown form";
    EXPECT_EQ(a.dibClass()->gdiToken(), a.CrossTalkClass()->gdiToken());
    load(a, solid(40, 40, kRedPx));
    watch(a, "a");
    mouse_to(20, 20);
    wait(250);
    EXPECT_TRUE(a.hovering()) << "the poll finds the cursor still over it";
    EXPECT_EQ(log, (std::vector<std::string>{"enter a"}));
    const win::POINT p = t::screen_point(form->hWnd(), 150, 80);
    // The cursor is moved without sending a mouse move, so the exit has to come from the poll. It
    // would stay out if the poll had not found the late window.
    win::SetCursorPos(p.x, p.y);
    wait(150);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a"}));
}

TEST_F(Hover, AControlGivenAWindowByItsHostHovers) {
    com::PropertyBag bag;
    bag.put("Windowless", vb::Variant(false));
    auto& a = make(40, 40, "a", 10, 10, &bag);
    ASSERT_TRUE(a.hWnd()) << "a window of its own";
    // Opaque, so that its window takes the mouse wherever it lies.
    a.vb::UserControl::BackStyle(1);
    load(a, solid(40, 40, kRedPx));
    watch(a, "a");
    mouse_to(20, 20);
    mouse_to(22, 22);
    wait(350);
    EXPECT_TRUE(a.hovering()) << "its own window under the cursor is no window lying over it";
    EXPECT_EQ(log, (std::vector<std::string>{"enter a"}));
    mouse_to(150, 150);
    wait(150);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a"}));
}

TEST_F(Alpha, FadeSteps) {
    auto& a = make(10, 10);
    load(a, solid(10, 10, kRedPx));
    std::vector<std::int32_t> seen, ended;
    a.PropertyChangedNotice.connect([&](const std::string& n) {
        if (n == "Opacity") seen.push_back(a.Opacity());
    });
    a.FadeTerminated.connect([&](std::int32_t o) { ended.push_back(o); });
    // Starts from a known opacity; the list is then cleared so that this change is not counted as
    // a step.
    a.Opacity(100);
    seen.clear();
    a.FadeInOut(0);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{90})) << "the first step at once";
    // The default timer must not fire within 29 ms. The nine steps that remain from 90 to 0 then
    // fit into the following 300 ms.
    wait(29, 1);
    EXPECT_EQ(seen.size(), 1u);
    wait(300, 1);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{90, 80, 70, 60, 50, 40, 30, 20, 10, 0}));
    EXPECT_EQ(ended, (std::vector<std::int32_t>{0}));
    seen.clear();
    a.FadeInOut(100, 30);
    wait(200);
    // Steps of 30 from 0 would reach 120; the last one is cut to the target of 100.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{30, 60, 90, 100}));
    EXPECT_EQ(ended, (std::vector<std::int32_t>{0, 100}));
    // The same target does nothing; a zero step stops a running fade where it is.
    seen.clear();
    a.FadeInOut(100);
    EXPECT_TRUE(seen.empty());
    // A negative target is held at 0 here, unlike the Opacity property, which would drop the sign.
    // The first step to 90 comes at once and the next, to 80, after 10 ms.
    a.FadeInOut(-20, 10, 1);  // target 0, every 10 ms
    EXPECT_EQ(a.fade_step(), -10);
    wait(10, 1);
    EXPECT_EQ(a.Opacity(), 80);
    a.FadeInOut(50, 0);
    EXPECT_EQ(a.fade_step(), 0);
    wait(200);
    EXPECT_EQ(a.Opacity(), 80);
    // Neither the call with the target already reached nor the stopped fade counts as an end, so
    // the two entries from before remain.
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(Alpha, AFadeReplacedOrEndedByTheControlsEndRaisesNothing) {
    auto& a = make(10, 10);
    load(a, solid(10, 10, kRedPx));
    int ended = 0;
    a.FadeTerminated.connect([&](std::int32_t) { ++ended; });
    a.FadeInOut(0);
    // The first fade has already stepped to 90. The new one adds 50 and is held at 100, so a
    // single end is reported, and the old fade must not go on pulling towards 0.
    a.FadeInOut(100, 50);  // replaces the first
    wait(300);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(a.Opacity(), 100);
    // A fade started while hidden, then the control goes.
    a.Visible(false);
    a.FadeInOut(0);
    ASSERT_NE(a.fade_step(), 0);
    // The control is removed in the middle of a fade, so a is not used from here on. The wait is
    // longer than the fade would need, and a timer left running would show as a second end or a
    // crash.
    form->controls().Remove("img");
    wait(500);
    EXPECT_EQ(ended, 1);
}

TEST_F(Alpha, KeysAndMouseReachTheContainer) {
    auto& a = make(10, 10);
    a.KeyPress.connect([](std::int16_t& k) { k = 0; });
    std::int16_t key = 65;
    // The event method is called directly, without a window message, so the test covers just the
    // step from the control to its container.
    a.UserControl_KeyPress(key);
    EXPECT_EQ(key, 0) << "the handler's 0 goes back";
    float got_x = -1;
    a.MouseDown.connect([&](std::int16_t&, std::int16_t&, float& x, float&) {
        got_x = x;
        // The handler's x is a reference, so 999 reaches the value the control passed. Unlike the
        // key above, it must not be copied back to the caller.
        x = 999;
    });
    std::int16_t b = 1, s = 0;
    float x = 4, y = 5;
    a.UserControl_MouseDown(b, s, x, y);
    EXPECT_EQ(got_x, 4.0f) << "the form's scale is pixels";
    EXPECT_EQ(x, 4.0f) << "a handler's change of X is dropped";
}

}  // namespace
}  // namespace pelisk
