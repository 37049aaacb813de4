// The ribbon as a person sees it: the looks of each theme on screen, the main window's
// content surviving resizes without leaking handles, and a ribbon stored in a form file next
// to the image-list holder it takes its icons from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/ribbon/ribbon_testing.h"
#include "platform/gdi/handles.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form_file.h"
#include "platform/vb/intrinsics.h"

namespace pelisk {
namespace {

using testing::RibbonTest;
namespace t = win::testing;

class RibbonLooksTest : public RibbonTest {
protected:
    USRibbon& ribbon(int theme) {
        USRibbon& r = place();
        r.Theme(theme);
        fill_main_window(r);
        r.AddCat(5, 0, cat_with_launcher_, true);  // a sixth category, with its launcher
        std::string caption = "Extra";
        r.AddButton(14, 5, caption);
        r.Refresh();
        t::pump();
        return r;
    }

    // The pixel the element's picture puts at a point given as fractions of the element's
    // box; stretched images map the point back to their picture.
    static win::COLORREF picture_pixel(vb::Image& im, double fx, double fy) {
        com::Ref<com::Picture> p = im.Picture();
        EXPECT_TRUE(p && !p->empty());
        if (!p || p->empty()) return 0xFFFFFFFF;
        const int w = p->pixel_width(), h = p->pixel_height();
        int px, py;
        if (im.Stretch()) {
            px = static_cast<int>(fx * w);
            py = static_cast<int>(fy * h);
        } else {
            px = static_cast<int>(fx * (im.Width() / 15));
            py = static_cast<int>(fy * (im.Height() / 15));
        }
        std::uint32_t rgb = p->pixels()[static_cast<std::size_t>(py * w + px)];
        return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);  // to COLORREF
    }

    // The frame shows the element's picture at that point (the ribbon sits at the form's
    // top-left corner).
    void expect_shown(vb::Image& im, double fx, double fy, const char* what) {
        ASSERT_TRUE(im.Visible()) << what;
        int x = static_cast<int>((im.Left() + fx * im.Width()) / 15);
        int y = static_cast<int>((im.Top() + fy * im.Height()) / 15);
        EXPECT_EQ(at(x, y), picture_pixel(im, fx, fy)) << what << " at " << x << "," << y;
    }

    void hover(USRibbon& r, vb::Control& c) {
        const float x = c.Left() + c.Width() / 2, y = c.Top() + c.Height() / 2;
        move_twips(r, x, y);
        move_twips(r, x, y);
    }

    std::string cat_with_launcher_ = "Opções";
};

class RibbonThemes : public RibbonLooksTest, public ::testing::WithParamInterface<int> {};

TEST_P(RibbonThemes, TabCategoryLauncherAndButtonLooksReachTheScreen) {
    USRibbon& r = ribbon(GetParam());
    // Hit areas are invisible: none shows a caption of its own.
    for (const char* hit : {"TabMouse", "CatMouse", "ButMouse", "ButTabMouse"}) EXPECT_EQ(r.label(hit, 0).Caption(), "") << hit;
    EXPECT_EQ(r.label("ButMouse", 15).Caption(), "");
    // The active tab, the category strip and its launcher at rest.
    expect_shown(r.image("Tab_center", 0), 0.5, 0.1, "active tab");
    expect_shown(r.image("Cat_Center_off", 5), 0.5, 0.1, "category");
    expect_shown(r.image("Cat_Dlg", 5), 0.5, 0.5, "launcher");

    // Hover over a button of that category: the button's hover look and the lit category.
    vb::Label& hit = r.label("ButMouse", 15);
    hover(r, hit);
    expect_shown(r.image("Button_center", 15), 0.5, 0.05, "hovered button");
    expect_shown(r.image("Button_left", 15), 0.5, 0.5, "hovered button's left edge");
    expect_shown(r.image("Cat_Center_on", 5), 0.5, 0.03, "lit category");  // above the button

    // Pressed: the pressed look replaces the hover look while the button is down.
    const float x = hit.Left() + hit.Width() / 2, y = hit.Top() + hit.Height() / 2;
    win::POINT p = t::screen_point(r.hWnd(), static_cast<int>(x / 15), static_cast<int>(y / 15));
    t::press(p.x, p.y);
    t::pump();
    expect_shown(r.image("Button_center_over", 15), 0.5, 0.05, "pressed button");
    t::release(p.x, p.y);
    t::pump();

    // The launcher's hover look.
    hover(r, r.label("CatMouse", 5));
    expect_shown(r.image("Cat_Dlg_on", 5), 0.5, 0.5, "launcher under the pointer");
}

INSTANTIATE_TEST_SUITE_P(EachTheme, RibbonThemes, ::testing::Values(0, 1, 2));

TEST_F(RibbonLooksTest, EachThemeLooksItsOwn) {
    USRibbon& r = ribbon(0);
    std::vector<std::uint32_t> seen[3];
    for (int theme = 0; theme < 3; ++theme) {
        r.Theme(theme);
        r.Refresh();
        t::pump();
        seen[theme] = t::composed_frame(form->hWnd());
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_NE(seen[0], seen[2]);
    // Back to the first theme, the same picture as before.
    r.Theme(0);
    r.Refresh();
    t::pump();
    EXPECT_EQ(t::composed_frame(form->hWnd()), seen[0]);
}

TEST_F(RibbonLooksTest, RepeatedResizesLeaveTheHandleCountsAsTheyWere) {
    USRibbon& r = ribbon(2);
    std::vector<vb::Control*> pics;
    for (int i = 0; i < 15; ++i) pics.push_back(&form->controls().Add("VB.Image", "Icone" + std::to_string(i)));
    r.BindPictureArray(pics);
    auto resize_round = [&] {
        for (int w = 6000; w <= 13500; w += 750) {
            form->client_size(w / 15 + 20, 200);
            r.Width(static_cast<float>(w));
            r.Refresh();
            t::pump();
        }
    };
    resize_round();  // first round: anything made once and kept is made now
    const std::size_t objects = win::detail::live_object_count();
    resize_round();
    resize_round();
    EXPECT_EQ(win::detail::live_object_count(), objects);
}

class RibbonFormFile : public RibbonTest {
protected:
    void SetUp() override {
        RibbonTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("ribbon_form_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        RibbonTest::TearDown();
        std::filesystem::remove_all(dir_);
    }
    com::Ref<vb::Form> load(const std::string& path) {
        auto f = com::make_ref<vb::Form>();
        f->user_mode(true);
        f->form_file(path);
        f->Load();
        return f;
    }
    std::filesystem::path dir_;
};

TEST_F(RibbonFormFile, KeysAndDefaultsRoundTripNextToTheImageListHolder) {
    const std::string path = (dir_ / "FPrincipal.form").string();
    {
        std::ofstream(path) << R"(PeliskForm 1
Begin Form FPrincipal
    ClientWidth = 12000
    ClientHeight = 4000
    Begin USImageList Imagens
        Left = 0
        Top = 2400
    End
    Begin USRibbon Ribbon
        Left = 0
        Top = 0
        Width = 12000
        Height = 5000
        Theme = 1
        ForeColorCat = 255
        ShowTabs = 0
        ImageList = Control(Imagens)
        ImageListKey = "grandes"
    End
End
)";
    }
    auto f = load(path);
    auto& r = static_cast<USRibbon&>(f->controls().Item("Ribbon"));
    auto& holder = static_cast<USImageList&>(f->controls().Item("Imagens"));
    EXPECT_EQ(r.ImageList().get(), static_cast<com::Object*>(&holder));
    EXPECT_EQ(r.ImageListKey(), "grandes");
    EXPECT_EQ(r.Theme(), 1);
    EXPECT_NE(r.ForeColorCat(), 255u);  // the theme's category colour wins on load
    const win::COLORREF theme_colour = r.ForeColorCat();
    EXPECT_FALSE(r.ShowTabs());
    const float height = r.Height();
    EXPECT_LT(height, 5000);  // fixed whatever the file asks

    const std::string again = (dir_ / "Again.form").string();
    vb::save_form_file(*f, again);
    f->Unload();
    auto g = load(again);
    auto& r2 = static_cast<USRibbon&>(g->controls().Item("Ribbon"));
    EXPECT_EQ(r2.ImageList().get(), static_cast<com::Object*>(&g->controls().Item("Imagens")));
    EXPECT_EQ(r2.ImageListKey(), "grandes");
    EXPECT_EQ(r2.Theme(), 1);
    EXPECT_EQ(r2.ForeColorCat(), theme_colour);
    EXPECT_FALSE(r2.ShowTabs());
    EXPECT_FLOAT_EQ(r2.Height(), height);
    // Values left at their defaults are not written.
    std::ifstream in(again);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("ButtonHandPointer"), std::string::npos) << text;
    g->Unload();
}

}  // namespace
}  // namespace pelisk
