#include "pelisk2012/frame/USGroupBox.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/capped_child_testing.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"

namespace {

namespace t = win::testing;
using pelisk::USGroupBox;

// Two group boxes of 200 x 120 pixels: a Frame with a caption and a GroupBox without one.
const char* boxes = R"(PeliskForm 1
Begin Form FGrupos
    Caption = "Grupos"
    BorderStyle = 0
    ClientWidth = 7500
    ClientHeight = 4500
    BackColor = &HF9F9F9
    Begin USGroupBox grpPainel
        Left = 150
        Top = 150
        Width = 3000
        Height = 1800
        Caption = "Filtros"
    End
    Begin USGroupBox grpContorno
        Left = 3600
        Top = 150
        Width = 3000
        Height = 1800
        Caption = ""
        Appearance = 0
        GradientColor1 = &HF9F9F9
    End
End
)";

win::COLORREF rgb(std::uint32_t ole) { return static_cast<win::COLORREF>(ole); }

// What the body and header gradients put on row (or column) i of their band.
win::COLORREF band(std::uint32_t c1, std::uint32_t c2, int n, int i) {
    auto ch = [&](int shift) {
        int a = static_cast<int>((c1 >> shift) & 255), b = static_cast<int>((c2 >> shift) & 255);
        float step = static_cast<float>(b - a) / static_cast<float>(n);
        return static_cast<std::uint32_t>(std::nearbyint(a + static_cast<double>(step) * i)) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

// A red square as PNG bytes.
vb::ByteArray red_png(int side) {
    pelisk::c32bppDIB red;
    EXPECT_TRUE(red.InitializeDIB(side, side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) red.SetPixel(x, y, 0x0000FF, 255);
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(SaveToStream_PNG(red, png));
    return vb::ByteArray(png.begin(), png.end());
}

class GroupBoxForm : public form_testing::FormFileTest {
protected:
    void register_classes() override {
        USGroupBox::register_class();
        pelisk::USForm::register_class();
        pelisk::USButton::register_class();
    }
    com::Ref<vb::Form> show(const std::string& text = boxes) { return FormFileTest::show(text); }
    static USGroupBox& box(vb::Form& f, const char* name) { return static_cast<USGroupBox&>(f.controls().Item(name)); }
    static win::COLORREF px(USGroupBox& g, int x, int y) { return t::surface_pixel(g.hWnd(), x, y); }
};

TEST_F(GroupBoxForm, NewAndStoredDefaults) {
    auto form = show();
    auto& fresh = static_cast<USGroupBox&>(form->controls().Add("Pelisk2012.USGroupBox", "grpNovo"));
    EXPECT_EQ(fresh.Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(fresh.GradientColor1(), 0xFEF9F4u);
    EXPECT_EQ(fresh.GradientColor2(), 0xF1F0ECu);
    EXPECT_EQ(fresh.BorderColor(), 0xDBC9BAu);
    EXPECT_EQ(fresh.ForeColor(), 0x9C321Fu);
    EXPECT_EQ(fresh.GradientHeader1(), 0xFEF9F4u);
    EXPECT_EQ(fresh.GradientHeader2(), 0xF1F0ECu);
    EXPECT_EQ(fresh.BackColor(), 0xFEF9F4u);  // the surface follows GradientColor1
    EXPECT_EQ(fresh.Appearance(), pelisk::ENUM_FRAME_APPEARANCE::Frame);
    EXPECT_EQ(fresh.HeaderHeight(), 21);
    EXPECT_EQ(fresh.CaptionDistance(), 8);
    EXPECT_EQ(fresh.PictureOpacityLevel(), 75);
    EXPECT_EQ(fresh.Caption(), "grpNovo");
    // A stored box without colour keys has the Office Blue colours, whatever its Theme.
    USGroupBox& g = box(*form, "grpPainel");
    EXPECT_EQ(g.Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(g.GradientColor1(), 0xFCEDE1u);
    EXPECT_EQ(g.BorderColor(), 0xE2A981u);
    EXPECT_EQ(g.ForeColor(), 0xB75F31u);
    EXPECT_TRUE(g.user_mode());
}

TEST_F(GroupBoxForm, FrameLookPixelByPixel) {
    auto form = show();
    USGroupBox& g = box(*form, "grpPainel");
    const int SW = 200, SH = 120, HH = 21;
    const std::uint32_t border = 0xE2A981, g1 = 0xFCEDE1, g2 = 0xFFFFFF, h1 = 0xFFEADA, h2 = 0xFFD7B8;
    // The square border: rows 0 and SH - 1, columns 0 and SW - 1.
    for (int x = 0; x < SW; ++x) {
        EXPECT_EQ(px(g, x, 0), rgb(border)) << x;
        EXPECT_EQ(px(g, x, SH - 1), rgb(border)) << x;
    }
    for (int y = 0; y < SH; ++y) {
        EXPECT_EQ(px(g, 0, y), rgb(border)) << y;
        EXPECT_EQ(px(g, SW - 1, y), rgb(border)) << y;
    }
    // The separator under the header.
    for (int x = 0; x < SW - 1; ++x) EXPECT_EQ(px(g, x, HH + 1), rgb(border)) << x;
    // Header rows 1 .. HH - 1 from the header colours; row HH is never painted.
    const int far_right = SW - 2;
    for (int i = 1; i < HH; ++i) EXPECT_EQ(px(g, far_right, i), band(h1, h2, HH, i)) << i;
    EXPECT_EQ(px(g, far_right, HH), rgb(g1));
    // The body: row HH + 2 is never painted, then steps of (c2 - c1) / SH from row HH + 3.
    EXPECT_EQ(px(g, far_right, HH + 2), rgb(g1));
    for (int i = 1; HH + 2 + i < SH - 1; ++i) EXPECT_EQ(px(g, far_right, HH + 2 + i), band(g1, g2, SH, i)) << i;
    // The caption in the header, from x = 8.
    int ink = 0;
    win::RECT cr = g.caption_rect();
    EXPECT_EQ(cr.left, 8);
    EXPECT_EQ(cr.top, 5);
    for (int y = 5; y < cr.bottom; ++y)
        for (int x = cr.left; x < cr.right; ++x) ink += (px(g, x, y) & 0xFF) < 0x90;
    EXPECT_GT(ink, 10);
    // Horizontal gradients: columns instead of rows; column x = 0 of each band stays.
    g.HeaderVerticalGradient(false);
    g.BodyVerticalGradient(false);
    for (int i = 1; i < SW - 1; i += 37) EXPECT_EQ(px(g, i, HH + 10), band(g1, g2, SW, i)) << i;
    for (int i = 40; i < SW - 1; i += 37) EXPECT_EQ(px(g, i, 2), band(h1, h2, SW, i)) << i;
    // The rounded border in the Frame look: corners outside the outline keep the body.
    g.RoundBorder(true);
    EXPECT_EQ(px(g, 0, 0), rgb(g1));
    EXPECT_EQ(px(g, SW / 2, 0), rgb(border));
    // Disabled: the rounded border turns grey, the square one would not.
    g.Enabled(false);
    EXPECT_EQ(px(g, SW / 2, 0), 0x99A8ACu);
    g.RoundBorder(false);
    EXPECT_EQ(px(g, SW / 2, 0), rgb(border));
    bool grey_text = false;
    for (int y = 5; y < cr.bottom; ++y)
        for (int x = cr.left; x < cr.right; ++x) grey_text = grey_text || px(g, x, y) == 0x99A8ACu;
    EXPECT_TRUE(grey_text);
}

// A stored header far taller than any window (a damaged form file) draws what the window
// shows of it, in the same colours, at once (it drew for minutes, line by unseen line): in a
// child with a time limit, so the old drawing fails the test instead of holding it.
TEST_F(GroupBoxForm, AHeaderTallerThanTheWindowDrawsOnlyWhatShows) {
    auto form = show();
    for (const bool vertical : {true, false}) {
        for (const std::int32_t height : {2000000000, 2147483647}) {
            const auto outcome = vb::testing::run_capped(
                [&] {
                    USGroupBox& g = box(*form, "grpPainel");
                    g.HeaderVerticalGradient(vertical);
                    g.HeaderHeight(height);
                    const std::uint32_t h1 = 0xFFEADA, h2 = 0xFFD7B8;
                    // Every row of the window lies in the header now; the body is below it. A
                    // vertical gradient steps over the header's height, a horizontal one over
                    // the width (200).
                    for (int i : {1, 60, 118}) {
                        const win::COLORREF want = vertical ? band(h1, h2, height, i) : band(h1, h2, 200, i);
                        if (px(g, vertical ? 100 : i, vertical ? i : 60) != want) return 3;
                    }
                    return 0;
                },
                std::size_t(768) << 20, 20);
            EXPECT_TRUE(outcome.exited && outcome.code == 0)
                << height << (vertical ? " vertical: " : " horizontal: ") << outcome.describe();
        }
    }
}

TEST_F(GroupBoxForm, GroupBoxLookOutlineCaptionAndRegion) {
    auto form = show();
    USGroupBox& g = box(*form, "grpContorno");
    const int SW = 200, SH = 120;
    const win::COLORREF border = 0xE2A981, back = 0xF9F9F9;
    // Without a caption the outline starts at row 0.
    EXPECT_EQ(px(g, SW / 2, 0), border);
    EXPECT_EQ(px(g, SW / 2, SH - 1), border);
    EXPECT_EQ(px(g, 0, SH / 2), border);
    EXPECT_EQ(px(g, SW / 2, SH / 2), back);
    // The region cuts the corners.
    win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(win::GetWindowRgn(g.hWnd(), rgn), 0);
    EXPECT_FALSE(win::PtInRegion(rgn, 0, 0));
    EXPECT_TRUE(win::PtInRegion(rgn, SW / 2, 0));
    win::DeleteObject(rgn);
    // With a caption the outline comes down to half the height of "H" and the caption box
    // takes it away behind the text.
    g.Caption("Período");
    win::RECT cr = g.caption_rect();
    EXPECT_EQ(cr.left, 6);
    EXPECT_EQ(cr.top, 0);
    int T = (cr.bottom - cr.top) / 2;
    EXPECT_NE(px(g, SW - 20, 0), border);
    EXPECT_EQ(px(g, SW - 20, T), border) << T;
    for (int x = cr.left; x < cr.right; ++x) EXPECT_NE(px(g, x, T), border) << x;
    // Centred and right-aligned captions.
    g.Alignment(pelisk::ENUM_ALIGNMENTS::On_Center);
    cr = g.caption_rect();
    EXPECT_EQ(cr.left + cr.right, SW);
    g.Alignment(pelisk::ENUM_ALIGNMENTS::To_Right_Justify);
    cr = g.caption_rect();
    EXPECT_EQ(cr.right, SW - 6);
    // An unknown alignment keeps the last rectangle.
    g.Alignment(static_cast<pelisk::ENUM_ALIGNMENTS>(7));
    EXPECT_EQ(g.caption_rect().right, SW - 6);
    // Disabled: grey caption, the outline keeps its colour.
    g.Enabled(false);
    EXPECT_EQ(px(g, SW / 2, SH - 1), border);
}

TEST_F(GroupBoxForm, ThemesAppearanceAndTheFramesThemeWalk) {
    auto form = show();
    USGroupBox& g = box(*form, "grpPainel");
    std::vector<std::string> names;
    g.PropertyChangedNotice.connect([&](const std::string& n) { names.push_back(n); });
    g.Theme(pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(names, (std::vector<std::string>{"Theme", "ForeColor", "GradientColor1", "GradientColor2", "BorderColor",
                                               "GradientHeader1", "GradientHeader2"}));
    EXPECT_EQ(g.GradientColor1(), 0xF5EFECu);
    EXPECT_EQ(g.BackColor(), 0xF5EFECu);
    g.Theme(static_cast<pelisk::ENUM_THEME>(5));
    EXPECT_EQ(static_cast<int>(g.Theme()), 5);
    EXPECT_EQ(g.GradientColor1(), 0xF5EFECu);
    g.Appearance(pelisk::ENUM_FRAME_APPEARANCE::GroupBox);
    EXPECT_EQ(g.GradientColor1(), 0xF9F9F9u);  // the form's colour
    g.Appearance(pelisk::ENUM_FRAME_APPEARANCE::Frame);
    EXPECT_EQ(g.GradientColor1(), 0xFFFFFFu);
    EXPECT_EQ(g.BorderColor(), 0xBEBEBEu);
    // The frame passes its theme on.
    auto& frame = static_cast<pelisk::USForm&>(form->controls().Add("Pelisk2012.USForm", "Formulario"));
    frame.ChangeThemeControls(true);
    frame.Theme(pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(g.Theme(), pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(g.BorderColor(), 0xE2A981u);
}

TEST_F(GroupBoxForm, PictureOpacityAndItsBytes) {
    auto form = show();
    USGroupBox& g = box(*form, "grpPainel");
    const vb::ByteArray png = red_png(10);
    g.PictureLeft(50);
    g.PictureTop(60);
    g.PictureOpacityLevel(250);
    EXPECT_EQ(g.PictureOpacityLevel(), 100);
    g.Picture32Dib(png);
    EXPECT_EQ(px(g, 55, 65), 0x0000FFu);
    EXPECT_EQ(g.Picture32Dib(), png);
    g.PictureOpacityLevel(-5);
    EXPECT_EQ(g.PictureOpacityLevel(), 0);
    EXPECT_NE(px(g, 55, 65), 0x0000FFu);
    g.PictureOpacityLevel(50);
    win::COLORREF half = px(g, 55, 65);
    // Half red over the body: more red than blue, less blue than the body has.
    EXPECT_GT(half & 0xFF, (half >> 16) & 0xFF);
    EXPECT_LT((half >> 16) & 0xFF, 0xC0u);
    // An empty array keeps the picture; ClearPicture32Dib takes it away.
    g.PictureOpacityLevel(100);
    g.Picture32Dib({});
    EXPECT_EQ(px(g, 55, 65), 0x0000FFu);
    g.ClearPicture32Dib();
    EXPECT_TRUE(g.Picture32Dib().empty());
    EXPECT_NE(px(g, 55, 65), 0x0000FFu);
    // Saved with the form and read back.
    g.Picture32Dib(png);
    auto again = reload(*form);
    EXPECT_EQ(box(*again, "grpPainel").Picture32Dib(), png);
    again->Unload();
}

TEST_F(GroupBoxForm, PersistedKeysInTheirOrderAndRoundTrip) {
    auto form = show();
    USGroupBox& g = box(*form, "grpPainel");
    g.Theme(pelisk::ENUM_THEME::Office_Blue);
    g.RoundBorder(true);
    g.HeaderHeight(30);
    g.CaptionDistance(4);
    g.PictureOpacityLevel(60);
    com::PropertyBag bag;
    g.UserControl_WriteProperties(bag);
    std::vector<std::string> keys;
    for (const auto& e : bag.entries()) keys.push_back(e.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"Theme", "RoundBorder", "PictureOpacityLevel", "CaptionDistance",
                                              "HeaderHeight", "Caption"}));
    auto again = reload(*form);
    USGroupBox& g2 = box(*again, "grpPainel");
    EXPECT_EQ(g2.Theme(), pelisk::ENUM_THEME::Office_Blue);
    EXPECT_TRUE(g2.RoundBorder());
    EXPECT_EQ(g2.HeaderHeight(), 30);
    EXPECT_EQ(g2.CaptionDistance(), 4);
    EXPECT_EQ(g2.PictureOpacityLevel(), 60);
    EXPECT_EQ(g2.Caption(), "Filtros");
    EXPECT_EQ(box(*again, "grpContorno").Appearance(), pelisk::ENUM_FRAME_APPEARANCE::GroupBox);
    again->Unload();
    // Dispatch ids of the published members.
    auto* t = g.dispatch_table();
    EXPECT_EQ(t->id_of("Theme"), 0x68030015);
    EXPECT_EQ(t->id_of("PictureTop"), 0x68030000);
    EXPECT_EQ(t->id_of("ClearPicture32Dib"), 0x6003001C);
    EXPECT_EQ(t->id_of("Refresh"), 0x6003001D);
    EXPECT_EQ(t->id_of("Caption"), 0);
}

// One box as a new one stores it, one with every stored property set late-bound: the form
// byte for byte as kept.
TEST_F(GroupBoxForm, ASavedFormKeepsItsBytes) {
    auto form = load(R"(PeliskForm 1
Begin Form FGuardado
    ClientWidth = 7500
    ClientHeight = 4500
    BorderStyle = 0
    Begin USGroupBox grpPadrao
        Left = 150
        Top = 150
        Width = 3000
        Height = 1800
    End
    Begin USGroupBox grpValores
        Left = 3600
        Top = 150
        Width = 3000
        Height = 1800
    End
End
)");
    USGroupBox& g = box(*form, "grpValores");
    com::let_property(g, "Picture32Dib", vb::Variant(red_png(2)));
    // The theme first: it sets the colours that follow.
    const std::pair<const char*, vb::Variant> values[] = {
        {"Theme", 1}, {"HeaderVerticalGradient", false}, {"BodyVerticalGradient", false}, {"RoundBorder", true},
        {"PictureOpacityLevel", 40}, {"PictureLeft", 3}, {"PictureTop", 4}, {"CaptionDistance", 5},
        {"Alignment", 1}, {"Appearance", 2}, {"BorderColor", 0x102030}, {"GradientColor1", 0x203040},
        {"GradientColor2", 0x304050}, {"GradientHeader1", 0x405060}, {"GradientHeader2", 0x506070},
        {"HeaderHeight", 25}, {"ForeColor", 0x607080}, {"Enabled", false}, {"Caption", "Opções"},
    };
    for (const auto& [name, value] : values) com::let_property(g, name, value);
    com::set_property(g, "Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25)));
    expect_saved_as(*form, "pelisk2012/frame/testdata/USGroupBox_saved.form");
}

TEST_F(GroupBoxForm, EveryStoredKeyRoundTrips) {
    auto form = show();
    auto write = [](USGroupBox& g, com::PropertyBag& bag) { g.UserControl_WriteProperties(bag); };
    // A new box has the Windows 8 colours, which a stored one does not take as its defaults.
    com::testing::expect_defaults_not_written<USGroupBox>(
        USGroupBox::properties(), static_cast<USGroupBox&>(form->controls().Add("USGroupBox", "grpNovo")), write,
        {"BorderColor", "ForeColor", "GradientColor1", "GradientColor2", "GradientHeader1", "GradientHeader2"});
    com::testing::expect_round_trip<USGroupBox>(
        USGroupBox::properties(), box(*form, "grpPainel"), box(*form, "grpContorno"), write,
        [](USGroupBox& g, com::PropertyBag& bag) { g.UserControl_ReadProperties(bag); });
}

TEST_F(GroupBoxForm, HoldsControlsAndClipsThemToItsRegion) {
    std::string text = boxes;
    // Inside the box, places and sizes are in its scale: pixels.
    text.replace(text.find("        Caption = \"Filtros\"\n"), 0, R"(        Begin USButton USBtn(0)
            Left = 10
            Top = 40
            Width = 100
            Height = 25
            Caption = "Dentro"
        End
)");
    auto form = show(text);
    auto& b = static_cast<pelisk::USButton&>(form->controls().Item("USBtn", 0));
    USGroupBox& g = box(*form, "grpPainel");
    EXPECT_EQ(b.Container(), &g);
    EXPECT_EQ(win::GetParent(b.hWnd()), g.hWnd());
    win::RECT r = b.bounds();
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{10, 40, 110, 65}));
    // Shown over the box's drawing.
    win::POINT p = t::screen_point(b.hWnd(), 50, 0);
    win::POINT o = t::screen_point(form->hWnd(), 0, 0);
    EXPECT_EQ(t::frame_pixel(form->hWnd(), p.x - o.x, p.y - o.y), t::surface_pixel(b.hWnd(), 50, 0));
    // A disabled box takes no input for the controls on it.
    int clicks = 0;
    b.Click.connect([&] { ++clicks; });
    g.Enabled(false);
    p = t::screen_point(b.hWnd(), 50, 12);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(clicks, 0);
    g.Enabled(true);
    p = t::screen_point(b.hWnd(), 60, 12);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
