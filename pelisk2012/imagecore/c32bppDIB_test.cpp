/*
 * Exercises c32bppDIB through its public calls: creating, erasing and destroying the pixel buffer,
 * selecting it into a device context, copying with resizing and mirroring, software drawing,
 * swapping and exporting bytes. Each test builds its own objects, so no image state passes from
 * one test to the next. Several tests write pixels straight through BitsPointer() and read them
 * back there; since memory holds the lowest picture line first, the helpers turn picture
 * coordinates into memory rows. Device context behaviour is checked by asking the win layer about
 * the same handles rather than relying on the object's own getters.
 */
#include "pelisk2012/imagecore/c32bppDIB.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/base/allocation_probe_testing.h"
#include "platform/base/error.h"

namespace pelisk {
namespace {

// Fills the picture with distinct opaque pixels: blue = x, green = y (picture line), red 9.
void fill_pattern(c32bppDIB& image) {
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        std::uint8_t* row = image.BitsPointer() + (image.Height() - 1 - y) * image.scanWidth();
        for (std::int32_t x = 0; x < image.Width(); ++x) {
            row[4 * x] = static_cast<std::uint8_t>(x);
            row[4 * x + 1] = static_cast<std::uint8_t>(y);
            row[4 * x + 2] = 9;
            // Full alpha makes premultiplied and straight colours equal, so the pattern reads the
            // same either way.
            row[4 * x + 3] = 255;
        }
    }
}

// (blue, green) of picture pixel (x, y).
std::pair<int, int> at(const c32bppDIB& image, std::int32_t x, std::int32_t y) {
    // Uses the same row reversal as fill_pattern, so a pattern pixel (x, y) reads back as {x, y}
    // while both stay below 256.
    const std::uint8_t* p = image.BitsPointer() + (image.Height() - 1 - y) * image.scanWidth() + 4 * x;
    return {p[0], p[1]};
}

bool all_zero(const c32bppDIB& image) {
    // Widening to size_t before multiplying keeps the byte count out of 32-bit arithmetic.
    const std::size_t n = static_cast<std::size_t>(image.scanWidth()) * image.Height();
    for (std::size_t i = 0; i < n; ++i)
        if (image.BitsPointer()[i] != 0) return false;
    return true;
}

TEST(ImageObject, NewObjectIsEmpty) {
    c32bppDIB image;
    EXPECT_FALSE(image.handle());
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 0);
    EXPECT_EQ(image.BitsPointer(), nullptr);
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Error);
    EXPECT_EQ(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);
    EXPECT_FALSE(image.ManageOwnDC());
    EXPECT_TRUE(image.isAlphaBlendFriendly());
    // GDI+ does not answer here, so it stays off, and with it high-quality interpolation.
    EXPECT_FALSE(image.isGDIplusEnabled());
    EXPECT_FALSE(image.HighQualityInterpolation());
    // Both bits have to be set; the mask keeps the other flags out of the comparison.
    EXPECT_EQ(image.ability_flags() & (8 | 64), 8u | 64u);
    // With no image there is no bitmap to select, so a null DC comes back even though loading was
    // asked for.
    EXPECT_FALSE(image.LoadDIBinDC(true));
}

TEST(ImageObject, InitializeDibSizes) {
    struct Case {
        std::int32_t width, height;
        bool ok;
        std::int32_t rows;
    };
    // The refused sizes sit on different limits. 46341 squared is 2147488281, just past INT_MAX
    // before the 4 bytes per pixel are counted; 536870912 * 4 is 2^31, one past INT_MAX; and
    // INT_MIN has no positive counterpart in 32 bits. A negative height such as -5 is accepted and
    // gives 5 rows.
    const Case cases[] = {
        {10, -5, true, 5},
        {10, 5, true, 5},
        {1, 1, true, 1},
        {0, 5, false, 0},
        {-1, 5, false, 0},
        {5, 0, false, 0},
        // Absurd sizes: the byte count does not fit 32 bits, nothing is allocated.
        {100000, 100000, false, 0},
        {INT_MAX, INT_MAX, false, 0},
        {INT_MAX, 1, false, 0},
        {1, INT_MIN, false, 0},
        {46341, -46341, false, 0},
        {536870912, 1, false, 0},
    };
    for (const Case& c : cases) {
        c32bppDIB image;
        ASSERT_TRUE(image.InitializeDIB(3, 3));  // a failure also drops what was there
        EXPECT_EQ(image.InitializeDIB(c.width, c.height), c.ok) << c.width << " x " << c.height;
        if (c.ok) {
            EXPECT_TRUE(image.handle());
            EXPECT_EQ(image.Width(), c.width);
            EXPECT_EQ(image.Height(), c.rows);
            EXPECT_EQ(image.scanWidth(), c.width * 4);
            EXPECT_NE(image.BitsPointer(), nullptr);
            // Image_None means an image of no particular format, while Image_Error, expected in
            // the other branch, means there is no image at all.
            EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_None);
            EXPECT_EQ(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_Simple);
            EXPECT_TRUE(all_zero(image));
        } else {
            EXPECT_FALSE(image.handle());
            EXPECT_EQ(image.Width(), 0);
            EXPECT_EQ(image.Height(), 0);
            EXPECT_EQ(image.BitsPointer(), nullptr);
            EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Error);
        }
    }
}

TEST(ImageObject, HandleIsABottomUpThirtyTwoBitSection) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(7, 3));
    win::DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a bitmap made as a DIB section; for a plain
    // bitmap the returned size would be smaller, so this equality also proves the kind of handle.
    ASSERT_EQ(win::GetObject(image.handle(), sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 7);
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    // 7 pixels of 4 bytes give 28. A 32-bit line is already a multiple of four bytes, so there is
    // no padding.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 28);
    EXPECT_EQ(ds.dsBm.bmBits, image.BitsPointer());
    // In a DIB header a positive height means bottom-up rows, the order the helpers above depend
    // on.
    EXPECT_GT(ds.dsBmih.biHeight, 0);
}

TEST(ImageObject, EraseAndDestroy) {
    c32bppDIB image;
    image.EraseDIB();  // nothing without an image
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Error);

    ASSERT_TRUE(image.InitializeDIB(4, 4));
    fill_pattern(image);
    image.SetImageType(ENUM_IMAGE_FORMAT::Image_PNG);
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    // Erasing keeps the bitmap but clears its pixels and puts type and alpha back to what
    // InitializeDIB sets, so the PNG and Complex values given above must be gone.
    image.EraseDIB();
    EXPECT_TRUE(all_zero(image));
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_None);
    EXPECT_EQ(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_Simple);

    // Tag, token, interpolation and the own-DC switch belong to the object and have to outlive
    // DestroyDIB; the original bytes belong to the image and must not.
    image.Tag(vb::Variant("kept"));
    image.gdiToken(7);
    image.HighQualityInterpolation(true);
    image.SetOriginalBytes({1, 2, 3});
    image.ManageOwnDC(true);
    image.DestroyDIB();
    EXPECT_FALSE(image.handle());
    EXPECT_EQ(image.ImageType(), ENUM_IMAGE_FORMAT::Image_Error);
    EXPECT_EQ(image.Alpha(), ENUM_ALPHA_TYPE::Alpha_None);
    // The vector starts non-empty so that the check below can tell a cleared output from one that
    // was never touched.
    std::vector<std::uint8_t> bytes{9};
    EXPECT_FALSE(image.GetOrginalFormat(bytes));  // dropped with the image
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(image.Tag().type() == vb::VarType::String);
    EXPECT_EQ(image.gdiToken(), 7);
    EXPECT_TRUE(image.HighQualityInterpolation());
    EXPECT_TRUE(image.ManageOwnDC());
    image.DestroyDIB();  // twice is harmless
}

TEST(ImageObject, AbilitySwitches) {
    c32bppDIB image;
    image.isAlphaBlendFriendly(false);
    EXPECT_FALSE(image.isAlphaBlendFriendly());
    image.isAlphaBlendFriendly(true);  // allowed: this system counts as Windows 2000 or later
    EXPECT_TRUE(image.isAlphaBlendFriendly());
    // Asking for GDI+ is not an error: the setter leaves the switch off, and the token calls below
    // answer 0 and false.
    image.isGDIplusEnabled(true);
    EXPECT_FALSE(image.isGDIplusEnabled());
    image.KeepGDIplusActive(true);  // refused without GDI+
    EXPECT_FALSE(image.KeepGDIplusActive());
    EXPECT_EQ(image.CreateGDIplusToken(), 0);
    EXPECT_FALSE(image.DestroyGDIplusToken(5));
}

TEST(ImageObject, LoadDibInDcSelectsOnceAndCleansUp) {
    // Both ownership modes run the same steps. They differ in when the DC dies: on unloading when
    // it is not managed, on ManageOwnDC(false) when it is.
    for (bool manage : {false, true}) {
        c32bppDIB image;
        image.ManageOwnDC(manage);
        ASSERT_TRUE(image.InitializeDIB(5, 4));
        const win::HDC dc = image.LoadDIBinDC(true);
        ASSERT_TRUE(dc);
        // A repeated load returns the DC already in use instead of making a second one.
        EXPECT_EQ(image.LoadDIBinDC(true), dc);
        EXPECT_EQ(win::HBITMAP(win::GetCurrentObject(dc, win::OBJ_BITMAP)), image.handle());

        // Drawing on the DC lands in the image's own pixels (colour bytes; alpha left 0).
        win::SetPixel(dc, 1, 0, win::RGB(10, 20, 30));
        const std::uint8_t* p = image.BitsPointer() + 3 * image.scanWidth() + 4;
        EXPECT_EQ(p[0], 30);
        EXPECT_EQ(p[1], 20);
        EXPECT_EQ(p[2], 10);

        EXPECT_FALSE(image.LoadDIBinDC(false));
        if (manage) {
            EXPECT_EQ(win::GetObjectType(dc), win::OBJ_MEMDC);
            // The managed DC stays alive after unloading but has let go of the bitmap, which
            // leaves the bitmap free to be selected elsewhere.
            EXPECT_NE(win::HBITMAP(win::GetCurrentObject(dc, win::OBJ_BITMAP)), image.handle());
        } else {
            EXPECT_EQ(win::GetObjectType(dc), 0u);  // made only for the selection
        }
        image.ManageOwnDC(false);
        // GetObjectType answers 0 for a handle that no longer exists. In the unmanaged round the
        // DC was already gone, so switching off must also cope with having nothing to delete.
        EXPECT_EQ(win::GetObjectType(dc), 0u);
    }
}

TEST(ImageObject, ManagedDcSurvivesReinitialisationAndGoesWithDestroy) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    image.ManageOwnDC(true);
    const win::HDC dc = image.LoadDIBinDC(true);
    ASSERT_TRUE(dc);
    image.DestroyDIB();
    // The own DC goes away together with the image, while the ManageOwnDC setting itself stays on
    // for the next one.
    EXPECT_EQ(win::GetObjectType(dc), 0u);
    ASSERT_TRUE(image.InitializeDIB(3, 3));  // a new own DC is made for the new image
    const win::HDC again = image.LoadDIBinDC(true);
    ASSERT_TRUE(again);
    // The new DC is judged by the bitmap it holds and not compared with the old handle, because
    // Windows may hand out the same handle value again.
    EXPECT_EQ(win::HBITMAP(win::GetCurrentObject(again, win::OBJ_BITMAP)), image.handle());
}

TEST(ImageObject, CopyIntoEmptyDestinationCarriesSettingsAndBytes) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(6, 4));
    fill_pattern(image);
    image.gdiToken(42);
    image.HighQualityInterpolation(true);
    image.SetImageType(ENUM_IMAGE_FORMAT::Image_GIF);
    image.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    image.SetOriginalBytes({7, 8, 9});

    vb::Ref<c32bppDIB> copy;
    // The reference starts out null, so CopyImageTo has to create the destination itself. Sizes of
    // 0 stand for the source's own size, and the last argument asks for the original bytes as
    // well.
    image.CopyImageTo(copy, 0, 0, true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->gdiToken(), 42);
    EXPECT_TRUE(copy->HighQualityInterpolation());
    EXPECT_EQ(copy->isGDIplusEnabled(), image.isGDIplusEnabled());
    EXPECT_EQ(copy->Width(), 6);
    EXPECT_EQ(copy->Height(), 4);
    EXPECT_EQ(copy->ImageType(), ENUM_IMAGE_FORMAT::Image_GIF);
    EXPECT_EQ(copy->Alpha(), ENUM_ALPHA_TYPE::Alpha_Complex);
    // 6 x 4 pixels of 4 bytes: all 96 bytes must match, padding being impossible at 32 bits per
    // pixel.
    EXPECT_EQ(std::memcmp(copy->BitsPointer(), image.BitsPointer(), 6 * 4 * 4), 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(copy->GetOrginalFormat(bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_TRUE(image.isAlphaBlendFriendly());

    // Without the flag the original bytes stay behind.
    vb::Ref<c32bppDIB> plain;
    image.CopyImageTo(plain);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->GetOrginalFormat(bytes));

    // No image: nothing happens to the destination.
    c32bppDIB empty;
    vb::Ref<c32bppDIB> untouched;
    empty.CopyImageTo(untouched);
    EXPECT_FALSE(untouched);
}

TEST(ImageObject, ResizedAndMirroredCopies) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(2, 1));
    fill_pattern(image);  // blues 0, 1

    c32bppDIB wide;
    // Doubling the width with interpolation left off repeats pixels instead of blending them:
    // blues 0, 1 become 0, 0, 1, 1.
    image.CopyImageTo(wide, 4, 1);
    ASSERT_EQ(wide.Width(), 4);
    EXPECT_EQ(at(wide, 0, 0).first, 0);
    EXPECT_EQ(at(wide, 1, 0).first, 0);
    EXPECT_EQ(at(wide, 2, 0).first, 1);
    EXPECT_EQ(at(wide, 3, 0).first, 1);
    EXPECT_TRUE(image.isAlphaBlendFriendly());  // restored after the resize

    c32bppDIB mirrored;
    // A negative width mirrors left to right and its absolute value is the new width, so -2 gives
    // blues 1, 0 in a 2-pixel copy.
    image.CopyImageTo(mirrored, -2, 1);
    ASSERT_EQ(mirrored.Width(), 2);
    EXPECT_EQ(at(mirrored, 0, 0).first, 1);
    EXPECT_EQ(at(mirrored, 1, 0).first, 0);

    c32bppDIB mirrored_wide;
    // Mirroring and enlarging in one call: the outer pixels of the 4-wide result are 1 on the left
    // and 0 on the right.
    image.CopyImageTo(mirrored_wide, -4, 1);
    ASSERT_EQ(mirrored_wide.Width(), 4);
    EXPECT_EQ(at(mirrored_wide, 0, 0).first, 1);
    EXPECT_EQ(at(mirrored_wide, 3, 0).first, 0);

    c32bppDIB tall;
    ASSERT_TRUE(tall.InitializeDIB(1, 3));
    fill_pattern(tall);  // greens 0, 1, 2 from the top
    c32bppDIB flipped;
    // A negative height turns the picture upside down, so greens 0, 1, 2 from the top read 2, 1, 0
    // in the copy.
    tall.CopyImageTo(flipped, 1, -3);
    EXPECT_EQ(at(flipped, 0, 0).second, 2);
    EXPECT_EQ(at(flipped, 0, 2).second, 0);
}

TEST(ImageObject, ASoftwareDrawToAnAbsurdSizeRaisesOutOfMemory) {
    // Grey-scale, light-adjusted and turned draws take the software ways; sizes
    // whose work memory cannot be had end in error 7, as other allocation failures do.
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(4, 4));
    fill_pattern(image);
    c32bppDIB host;
    ASSERT_TRUE(host.InitializeDIB(8, 8));
    using GS = ENUM_GRAY_SCALE_FORMULAS;
    // At 4 bytes per pixel the first case needs 2^25 * 4 bytes, or 128 MB, for its single line;
    // the second comes to 40 GB and the third to about 1 GB.
    const struct {
        const char* name;
        std::int32_t width, height;
        GS grey;
        float light, angle;
    } cases[] = {
        // (The probe grants no more than 64 MB at once: a line of this width is refused.)
        {"grey, very wide", 1 << 25, 1, GS::GrayScale_NTSCPAL, 0.0f, 0.0f},
        {"lighter, enlarged", 100000, 100000, GS::GrayScale_None, 10.0f, 0.0f},
        // (Larger turned sizes overflow the 32-bit arithmetic of the turn first: error 6.)
        {"turned", 16000, 16000, GS::GrayScale_None, 0.0f, 30.0f},
    };
    for (const auto& c : cases) {
        // Declared inside the loop but outside the try, the probe still covers the handler and is
        // gone before the next case and before the final ordinary draw.
        vb::testing::AllocationProbe probe;
        try {
            // The null DC goes with &host as the destination, so the draw is aimed at another
            // image's pixels and not at a screen or memory DC.
            image.Render(win::HDC{}, 0, 0, c.width, c.height, 0, 0, 0, 0, 100, true, false, &host, c.grey, c.light,
                         c.angle);
            ADD_FAILURE() << c.name << ": drawn";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 7) << c.name;
        }
    }
    // A draw of a sane size still works afterwards.
    EXPECT_TRUE(image.Render(win::HDC{}, 0, 0, 8, 8, 0, 0, 0, 0, 100, true, false, &host, GS::GrayScale_NTSCPAL));
}

TEST(ImageObject, SwapExchangesImagesOnly) {
    c32bppDIB a;
    c32bppDIB b;
    ASSERT_TRUE(a.InitializeDIB(10, 20));
    ASSERT_TRUE(b.InitializeDIB(30, 40));
    a.SetImageType(ENUM_IMAGE_FORMAT::Image_PNG);
    a.Alpha(ENUM_ALPHA_TYPE::Alpha_Complex);
    a.SetOriginalBytes({1});
    b.SetImageType(ENUM_IMAGE_FORMAT::Image_TGA);
    b.SetOriginalBytes({2, 2});
    a.Tag(vb::Variant(1));
    b.Tag(vb::Variant(2));
    a.HighQualityInterpolation(true);
    // The handles are remembered to show that the swap exchanges the bitmaps themselves and does
    // not copy pixels across.
    const win::HBITMAP ha = a.handle();
    const win::HBITMAP hb = b.handle();

    a.SwapDIBs(&b);
    EXPECT_EQ(a.Width(), 30);
    EXPECT_EQ(a.Height(), 40);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(a.handle(), hb);
    EXPECT_EQ(b.handle(), ha);
    EXPECT_EQ(a.ImageType(), ENUM_IMAGE_FORMAT::Image_TGA);
    EXPECT_EQ(b.ImageType(), ENUM_IMAGE_FORMAT::Image_PNG);
    EXPECT_EQ(b.Alpha(), ENUM_ALPHA_TYPE::Alpha_Complex);
    // b was never given an alpha type, so the value a receives is the Alpha_Simple set by
    // InitializeDIB.
    EXPECT_EQ(a.Alpha(), ENUM_ALPHA_TYPE::Alpha_Simple);
    std::vector<std::uint8_t> bytes;
    a.GetOrginalFormat(bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{2, 2}));
    // Tags and interpolation describe the object and stay put, while size, handle, type, alpha and
    // original bytes travel with the image.
    EXPECT_EQ(a.Tag().to_int32(), 1);
    EXPECT_EQ(b.Tag().to_int32(), 2);
    EXPECT_TRUE(a.HighQualityInterpolation());
    EXPECT_FALSE(b.HighQualityInterpolation());

    a.SwapDIBs(nullptr);  // nothing happens
    EXPECT_EQ(a.Width(), 30);
}

TEST(ImageObject, SwapKeepsTheOwnDcSelection) {
    c32bppDIB a;
    c32bppDIB b;
    ASSERT_TRUE(a.InitializeDIB(2, 2));
    ASSERT_TRUE(b.InitializeDIB(3, 3));
    // The DC is held across the swap on purpose: GDI lets a bitmap be selected into one memory DC
    // at a time, so the swap has to replace the selection and not just exchange handles.
    const win::HDC dc = a.LoadDIBinDC(true);
    ASSERT_TRUE(dc);
    a.SwapDIBs(&b);
    EXPECT_EQ(win::HBITMAP(win::GetCurrentObject(dc, win::OBJ_BITMAP)), a.handle());
    // b's picture was freed from a's DC, so b can select it into a DC of its own.
    const win::HDC other = b.LoadDIBinDC(true);
    ASSERT_TRUE(other);
    EXPECT_EQ(win::HBITMAP(win::GetCurrentObject(other, win::OBJ_BITMAP)), b.handle());
}

TEST(PixelExport, LayoutsOfGetDibBits) {
    c32bppDIB image;
    ASSERT_TRUE(image.InitializeDIB(5, 2));
    // Top line: (B 64, G 64, R 64, A 128) everywhere; bottom line: (1, 2, 3, 255).
    for (int x = 0; x < 5; ++x) {
        // Memory row 1 is the top line of this two-line image and row 0 the bottom one. The
        // colours are premultiplied, so 64 at alpha 128 stands for roughly half-transparent mid
        // grey.
        std::uint8_t* top = image.BitsPointer() + image.scanWidth() + 4 * x;
        top[0] = top[1] = top[2] = 64;
        top[3] = 128;
        std::uint8_t* bottom = image.BitsPointer() + 4 * x;
        bottom[0] = 1;
        bottom[1] = 2;
        bottom[2] = 3;
        bottom[3] = 255;
    }

    ByteBlock out;
    ASSERT_TRUE(image.GetDIBbits(out));
    ASSERT_EQ(out.data.size(), 40u);
    EXPECT_EQ(std::memcmp(out.data.data(), image.BitsPointer(), 40), 0);

    ASSERT_TRUE(image.GetDIBbits(out, true, true, false, true, true));
    EXPECT_EQ(out.dims, 2);
    // Five 3-byte pixels take 15 bytes. With line alignment this is rounded up to a multiple of
    // four, 16; the next call asks for the tight form.
    EXPECT_EQ(out.row_bytes, 16);
    ASSERT_TRUE(image.GetDIBbits(out, true, true, false, false, true));
    EXPECT_EQ(out.row_bytes, 15);

    // Top-down, red first, straight colours.
    ASSERT_TRUE(image.GetDIBbits(out, false, false, true, false, false, 0, 0, 0, 0, false));
    EXPECT_EQ(out.dims, 1);
    // Undoing the premultiplication gives 64 * 255 / 128 = 127.5, which is cut to 127 and not
    // rounded up.
    EXPECT_EQ(out.data[0], 127);
    EXPECT_EQ(out.data[3], 128);
    EXPECT_EQ(out.data[20], 3);  // second row, red first
    EXPECT_EQ(out.data[22], 1);

    // A rectangle clipped at the edges.
    ASSERT_TRUE(image.GetDIBbits(out, true, true, true, false, true, 3, 1, 10, 10));
    EXPECT_EQ(out.row_bytes, 8);
    EXPECT_EQ(out.rows, 1);
    EXPECT_EQ(out.data[0], 1);

    // The two bad origins are reported differently: a negative one returns false, while x = 5,
    // just past the last column of a 5-wide image, raises error 9.
    EXPECT_FALSE(image.GetDIBbits(out, true, true, true, false, true, -1, 0));
    int error = 0;
    try {
        image.GetDIBbits(out, true, true, true, false, true, 5, 0);
    } catch (const vb::Error& e) {
        error = e.number();
    }
    EXPECT_EQ(error, 9);
    c32bppDIB empty;
    EXPECT_FALSE(empty.GetDIBbits(out));
}

}  // namespace
}  // namespace pelisk
