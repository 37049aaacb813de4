#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/com/dispatch.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"

namespace {

namespace t = win::testing;
using pelisk::ENUM_PIC_ALIGNMENTS;
using pelisk::ENUM_PICTURE_SIZES;
using pelisk::USButton;

// One button of 100 x 30 pixels without a caption, one with a caption.
const char* picture_form = R"(PeliskForm 1
Begin Form FFiguras
    Caption = "Figuras"
    ClientWidth = 4500
    ClientHeight = 3000
    Begin USButton USBtn(0)
        Left = 150
        Top = 150
        Width = 1500
        Height = 450
        Caption = ""
    End
    Begin USButton USBtn(1)
        Left = 150
        Top = 900
        Width = 1500
        Height = 450
        Caption = "Salvar"
    End
End
)";

// A square PNG of one opaque colour (an RGB value, red in the low byte).
std::vector<std::uint8_t> png_of(int size, std::int32_t colour) {
    pelisk::c32bppDIB image;
    image.InitializeDIB(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) image.SetPixel(x, y, colour, 255);
    std::vector<std::uint8_t> png;
    SaveToStream_PNG(image, png);
    return png;
}

com::Ref<com::Picture> bitmap_of(int w, int h, std::uint32_t rgb_pixels) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, rgb_pixels);
    return com::Picture::from_pixels(w, h, px.data());
}

class ButtonPictures : public form_testing::FormFileTest {
protected:
    void register_classes() override { USButton::register_class(); }
    com::Ref<vb::Form> show() { return FormFileTest::show(picture_form); }
    std::string file_of(const std::vector<std::uint8_t>& bytes, const char* name) {
        auto p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    static USButton& button(vb::Form& f, int i) { return static_cast<USButton&>(f.controls().Item("USBtn", i)); }
    static win::COLORREF px(USButton& b, int x, int y) { return t::surface_pixel(b.hWnd(), x, y); }
};

TEST_F(ButtonPictures, LoadsFillTheirSizeArgumentsAndKeepBytesOrNot) {
    auto form = show();
    USButton& b = button(*form, 0);
    std::string file = file_of(png_of(16, 0x0000FF), "vermelho.png");
    std::int32_t w = 0, h = 0, d = 0;
    ASSERT_TRUE(b.LoadImage_FromFile(file, w, h, d));
    EXPECT_EQ((std::vector<int>{w, h, d}), (std::vector<int>{100, 30, 32}));
    EXPECT_TRUE(b.has_dib());
    EXPECT_TRUE(b.Picture32Dib().empty());  // not kept: not saved with the button
    // Late bound, the by-reference sizes come back too.
    com::Args args{vb::Variant(file), vb::Variant(0), vb::Variant(5), vb::Variant(-2)};
    EXPECT_TRUE(com::invoke(b, "LoadImage_FromFile", com::InvokeKind::Method, args).to_bool());
    EXPECT_EQ(args[1].to_int32(), 100);
    EXPECT_EQ(args[2].to_int32(), 5);
    EXPECT_EQ(args[3].to_int32(), 32);
    // From a picture object: kept as PNG.
    auto picture = bitmap_of(8, 8, 0x00FF00);
    ASSERT_TRUE(b.LoadImage_FromStdPicture(picture.get()));
    vb::ByteArray png = b.Picture32Dib();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ((std::vector<std::uint8_t>(png.begin(), png.begin() + 4)), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    // From bytes, and from a handle (which stays the caller's).
    auto blue12 = png_of(12, 0xFF0000);
    vb::ByteArray bytes(blue12.begin(), blue12.end());
    w = h = d = 0;
    ASSERT_TRUE(b.LoadImage_FromArray(bytes, w, h, d));
    std::int32_t alpha = 0;
    EXPECT_EQ(b.picture32().GetPixel(3, 3, alpha), 0xFF0000);
    ASSERT_TRUE(b.LoadImage_FromHandle(picture->Handle()));
    EXPECT_FALSE(picture->empty());
    EXPECT_EQ(b.picture32().GetPixel(3, 3, alpha), 0x00FF00);
}

TEST_F(ButtonPictures, AFailedLoadKeepsThePictureShown) {
    auto form = show();
    USButton& b = button(*form, 0);
    auto picture = bitmap_of(8, 8, 0x00FF00);
    ASSERT_TRUE(b.LoadImage_FromStdPicture(picture.get()));
    vb::ByteArray kept = b.Picture32Dib();
    // Bytes that open but do not decode, a file that is not there, a handle of nothing.
    std::vector<std::uint8_t> junk(200, 0x5A);
    std::memcpy(junk.data(), "\x89PNG\r\n\x1a\n", 8);
    std::int32_t w = 0, h = 0, d = 0;
    EXPECT_FALSE(b.LoadImage_FromFile(file_of(junk, "ruim.png"), w, h, d));
    vb::ByteArray bytes(junk.begin(), junk.end());
    EXPECT_FALSE(b.LoadImage_FromArray(bytes, w, h, d));
    EXPECT_FALSE(b.LoadImage_FromFile((dir_ / "nada.png").string(), w, h, d));
    EXPECT_FALSE(b.LoadImage_FromHandle(0));
    EXPECT_TRUE(b.has_dib());
    std::int32_t alpha = 0;
    EXPECT_EQ(b.picture32().GetPixel(3, 3, alpha), 0x00FF00);
    EXPECT_EQ(b.Picture32Dib(), kept);
}

TEST_F(ButtonPictures, ThePictureChosenAndTheAssignmentRules) {
    auto form = show();
    USButton& b = button(*form, 1);
    std::vector<std::string> names;
    b.PropertyChangedNotice.connect([&](const std::string& n) { names.push_back(n); });
    // PictureOn without Picture becomes Picture; PictureOn stays none and is not notified.
    auto green = bitmap_of(16, 16, 0x00FF00);
    b.PictureOn(green);
    EXPECT_EQ(b.Picture().get(), green.get());
    EXPECT_FALSE(b.PictureOn());
    EXPECT_EQ(std::count(names.begin(), names.end(), "PictureOn"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Picture"), 1);
    // A hover picture of another size with Picture Normal makes the size custom.
    b.PictureOn(bitmap_of(20, 20, 0xFF0000));
    EXPECT_EQ(b.PictureSize(), ENUM_PICTURE_SIZES::Picture_Custom);
    EXPECT_EQ(b.PictureSizeX(), 16);
    // The drawn picture: the normal one at rest.
    win::RECT r = b.picture_rect();
    EXPECT_EQ(px(b, r.left + 8, r.top + 8), 0x00FF00u);
    // A 32-bpp picture takes over, in every state, and drops Picture (the field only).
    auto red16 = png_of(16, 0x0000FF);
    vb::ByteArray png(red16.begin(), red16.end());
    b.Picture32Dib(png);
    EXPECT_FALSE(b.Picture());
    EXPECT_EQ(px(b, r.left + 8, r.top + 8), 0x0000FFu);
    b.Picture(green);
    EXPECT_EQ(px(b, r.left + 8, r.top + 8), 0x0000FFu);
    // Cleared, the plain picture shows again.
    b.ClearPicture32Dib();
    EXPECT_FALSE(b.has_dib());
    EXPECT_TRUE(b.Picture32Dib().empty());
    EXPECT_EQ(px(b, r.left + 8, r.top + 8), 0x00FF00u);
    // An empty array stops the 32-bpp picture from being drawn.
    b.Picture32Dib(png);
    EXPECT_TRUE(b.has_dib());
    b.Picture32Dib({});
    EXPECT_FALSE(b.has_dib());
    for (const char* n : {"Picture", "PictureOn", "DibPicture"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

TEST_F(ButtonPictures, SizesOpacityAndAlignments) {
    auto form = show();
    USButton& b = button(*form, 1);
    b.PictureSize(ENUM_PICTURE_SIZES::Picture_32x32);
    EXPECT_EQ(b.PictureSizeX(), 32);
    EXPECT_EQ(b.PictureSizeY(), 32);
    b.PictureSizeX(40);
    EXPECT_EQ(b.PictureSizeX(), 40);  // the height
    EXPECT_EQ(b.PictureSize(), ENUM_PICTURE_SIZES::Picture_Custom);
    b.PictureOpacity(5);
    EXPECT_EQ(b.PictureOpacity(), 10);
    b.PictureOpacity(150);
    EXPECT_EQ(b.PictureOpacity(), 100);
    b.PictureOpacity(55);
    EXPECT_EQ(b.PictureOpacity(), 55);
    com::PropertyBag bag;
    b.UserControl_WriteProperties(bag);
    EXPECT_FLOAT_EQ(bag.ReadProperty("PicOpacity").to_single(), 0.55f);
    b.PictureOpacity(100);
    // A 32-bpp picture loaded with the height 0 takes the width.
    b.PictureSizeX(0);
    b.PictureSizeY(24);
    auto red16 = png_of(16, 0x0000FF);
    vb::ByteArray png(red16.begin(), red16.end());
    std::int32_t w = 0, h = 0, d = 0;
    ASSERT_TRUE(b.LoadImage_FromArray(png, w, h, d));
    EXPECT_EQ(b.PictureSizeX(), 24);
    EXPECT_EQ(b.PictureSizeY(), 24);
    EXPECT_EQ(b.PictureSize(), ENUM_PICTURE_SIZES::Picture_Custom);
    // Drawn at that size: 24 x 24 pixels of blue, stretched from 16.
    win::RECT r = b.picture_rect();
    EXPECT_EQ(r.right - r.left, 24);
    EXPECT_EQ(px(b, r.left, r.top + 2), 0x0000FFu);
    EXPECT_EQ(px(b, r.left + 23, r.top + 21), 0x0000FFu);
    EXPECT_NE(px(b, r.left + 24, r.top + 12), 0x0000FFu);
    // Each size of the enumeration.
    for (auto [size, n] : {std::pair{ENUM_PICTURE_SIZES::Picture_16x16, 16}, {ENUM_PICTURE_SIZES::Picture_24x24, 24},
                           {ENUM_PICTURE_SIZES::Picture_48x48, 48}}) {
        b.PictureSize(size);
        r = b.picture_rect();
        EXPECT_EQ(r.right - r.left, n);
        EXPECT_EQ(r.bottom - r.top, n);
    }
    b.PictureSize(ENUM_PICTURE_SIZES::Picture_16x16);
    // Left of the caption, centred together: picture and text side by side with 2 pixels.
    r = b.picture_rect();
    win::RECT c = b.caption_rect();
    EXPECT_EQ(c.left, r.right + 2);
    EXPECT_EQ(r.left, (100 - (c.right - r.left)) / 2);
    // The edges.
    b.PictureAlignment(ENUM_PIC_ALIGNMENTS::Picture_LeftEdge);
    EXPECT_EQ(b.picture_rect().left, 4);
    EXPECT_EQ(px(b, 4 + 8, b.picture_rect().top + 8), 0x0000FFu);
    b.PictureAlignment(ENUM_PIC_ALIGNMENTS::Picture_RightEdge);
    EXPECT_EQ(b.picture_rect().right, 96);
    b.PictureAlignment(ENUM_PIC_ALIGNMENTS::Picture_TopEdge);
    EXPECT_EQ(b.picture_rect().top, 4);
    // Half opaque: between the picture and what is under it.
    b.PictureAlignment(ENUM_PIC_ALIGNMENTS::Picture_BehindText);
    r = b.picture_rect();
    win::COLORREF under = px(b, r.left - 1, r.top + 1);
    b.PictureOpacity(50);
    win::COLORREF half = px(b, r.left, r.top + 1);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), (255 + static_cast<int>(under & 0xFF)) / 2, 2);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), static_cast<int>((under >> 16) & 0xFF) / 2, 2);
    // Disabled, the 32-bpp picture keeps its opacity over the disabled look.
    b.Enabled(false);
    under = px(b, r.left - 1, r.top + 1);
    half = px(b, r.left, r.top + 1);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), (255 + static_cast<int>(under & 0xFF)) / 2, 2);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), static_cast<int>((under >> 16) & 0xFF) / 2, 2);
}

TEST_F(ButtonPictures, ThePictureBytesRoundTripWithTheForm) {
    auto form = show();
    USButton& b = button(*form, 1);
    auto png = png_of(16, 0x0000FF);
    b.Picture32Dib(vb::ByteArray(png.begin(), png.end()));
    auto again = reload(*form);
    USButton& b2 = button(*again, 1);
    EXPECT_TRUE(b2.has_dib());
    EXPECT_EQ(b2.Picture32Dib(), vb::ByteArray(png.begin(), png.end()));
    again->Unload();
    // A picture loaded from a file is not saved.
    std::int32_t w = 0, h = 0, d = 0;
    b.LoadImage_FromFile(file_of(png, "f.png"), w, h, d);
    again = reload(*form);
    EXPECT_FALSE(button(*again, 1).has_dib());
    again->Unload();
}

TEST_F(ButtonPictures, ThemePresetsThroughThePublicSetters) {
    auto form = show();
    USButton& b = button(*form, 1);
    b.Theme(pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(b.GradientColors(), pelisk::ENUM_GRADIENT_COLORS::Four_Colors);
    EXPECT_EQ(b.ButtonShape(), pelisk::ENUM_BUTTON_SHAPES::Cut_None);
    EXPECT_EQ(b.BorderColor(), 0xE2A981u);
    // Windows 8 on an Office Blue button: rectangular, two stops #F7FBFF to #E0EAF6.
    std::vector<std::string> names;
    b.PropertyChangedNotice.connect([&](const std::string& n) { names.push_back(n); });
    b.Theme(pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(names.front(), "Theme");
    EXPECT_EQ(names[1], "GradientColors");
    EXPECT_EQ(names[2], "ButtonShape");
    EXPECT_EQ(names.size(), 19u);
    EXPECT_EQ(b.ButtonShape(), pelisk::ENUM_BUTTON_SHAPES::Cut_Sides);
    EXPECT_EQ(b.GradientColor1(), 0xFFFBF7u);
    EXPECT_EQ(b.GradientColor2(), 0xF6EAE0u);
    EXPECT_EQ(px(b, 50, 1) & 0xFFFFFF, px(b, 50, 1));
    // Any other value changes nothing and reads back.
    b.BorderColor(0x123456);
    b.Theme(static_cast<pelisk::ENUM_THEME>(5));
    EXPECT_EQ(static_cast<int>(b.Theme()), 5);
    EXPECT_EQ(b.BorderColor(), 0x123456u);
    // A colour set after the theme survives saving and loading; setting the theme again
    // overwrites it.
    b.Theme(pelisk::ENUM_THEME::Office_Silver);
    b.BorderColor(0x654321);
    auto again = reload(*form);
    EXPECT_EQ(button(*again, 1).BorderColor(), 0x654321u);
    EXPECT_EQ(button(*again, 1).Theme(), pelisk::ENUM_THEME::Office_Silver);
    again->Unload();
    b.Theme(pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(b.BorderColor(), 0x808080u);
    // Disabled colours, back colour and captions are no part of a preset.
    b.BorderColorDisabled(0x111111);
    b.Theme(pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(b.BorderColorDisabled(), 0x111111u);
}

}  // namespace
