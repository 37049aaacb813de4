// The image controls on a real X server (CTest runs this under xvfb-run through the sdl
// display): two alpha images side by side take the hover in turn as the pointer moves
// over them and give it up when it leaves the shape, what the server shows is their pixels,
// and an animated GIF moves on by its frame timer. Without an X server the tests skip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/imagecontrols/gif_builder_testing.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace pelisk {
namespace {

namespace t = win::testing;

vb::ByteArray half_red_png(int w, int h) {
    // Left half opaque red, right half transparent.
    auto dib = vb::make_ref<c32bppDIB>();
    dib->InitializeDIB(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x) dib->SetPixel(x, y, win::RGB(255, 0, 0), 255);
    vb::ByteArray png;
    SaveToStream_PNG(*dib, png);
    return png;
}

template <class C>
C& load(vb::Form& form, const char* cls, const char* name, int left, int top, int w, int h) {
    com::PropertyBag bag;
    bag.put("Left", vb::Variant(float(left)));
    bag.put("Top", vb::Variant(float(top)));
    bag.put("Width", vb::Variant(float(w)));
    bag.put("Height", vb::Variant(float(h)));
    if (std::string(cls) == "USAnimatedImage") bag.put("DelayLoad", vb::Variant(std::int32_t(0)));
    return static_cast<C&>(form.controls().load(cls, name, -1, nullptr, bag));
}

TEST(XvfbImages, HoverMovesFromImageToImageAndTheAnimationPlays) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    USAlphaImage::register_class();
    USAnimatedImage::register_class();
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const t::ScreenshotFolder dir("pelisk_images_xvfb");

    auto form = com::make_ref<vb::Form>();
    form->BorderStyle(0);
    form->ScaleMode(vb::ScaleMode::Pixels);
    form->BackColor(0xFFFFFF);
    form->client_size(300, 150);
    form->Move(100 * 15, 100 * 15);
    auto& a = load<USAlphaImage>(*form, "USAlphaImage", "a", 10, 10, 80, 80);
    auto& b = load<USAlphaImage>(*form, "USAlphaImage", "b", 100, 10, 80, 80);
    auto& anim = load<USAnimatedImage>(*form, "USAnimatedImage", "anim", 200, 10, 60, 60);
    std::vector<std::string> log;
    for (auto* c : {&a, &b}) {
        const std::string n = c->Name();
        c->MouseEnter.connect([&log, n] { log.push_back("enter " + n); });
        c->MouseExit.connect([&log, n] { log.push_back("exit " + n); });
        c->ScaleMethod(3);
        vb::ByteArray png = half_red_png(80, 80);
        ASSERT_TRUE(c->LoadImage_FromArray(png));
    }
    b.HitTest(3);  // only its red half is its
    // Two frames of 60 x 60: red, then blue, 10 hundredths each, looping.
    gifanim::testing::GifLayout layout;
    layout.global_table = {0xFF0000, 0x0000FF};
    layout.loops = 0;
    for (int k = 0; k < 2; ++k) {
        auto f = gifanim::testing::solid_frame(0, 0, 60, 60, static_cast<std::uint8_t>(k));
        f.control = true;
        f.delay = 10;
        layout.frames.push_back(f);
    }
    form->Show();
    ASSERT_EQ(anim.load_bytes(gifanim::testing::build_gif(layout)), 2);
    t::xdo("mousemove 5 5");
    t::settle(500);

    const win::POINT origin = t::screen_point(form->hWnd(), 0, 0);
    auto rest_at = [&](int x, int y) {
        t::x_move_to({origin.x + x, origin.y + y});
        t::settle(250);
    };
    rest_at(30, 50);   // a's red half
    rest_at(120, 50);  // b's red half: a gives the hover up first
    EXPECT_TRUE(b.isMouseOver()) << ::testing::PrintToString(log);
    dir.shot("hover_b.png");
    rest_at(160, 50);  // b's transparent half: its poll lets go
    t::settle(300);
    EXPECT_EQ(log, (std::vector<std::string>{"enter a", "exit a", "enter b", "exit b"}));
    EXPECT_FALSE(b.isMouseOver());

    // What the server shows: the images' red halves on the white form.
    auto px = [&](int x, int y) {
        auto s = t::screen_pixels(origin.x + x, origin.y + y, 1, 1);
        return s.empty() ? 0xDEADu : s[0];
    };
    EXPECT_EQ(px(30, 50), 0xFF0000u);
    EXPECT_EQ(px(70, 50), 0xFFFFFFu);
    EXPECT_EQ(px(120, 50), 0xFF0000u);
    // The animation changes colour as it plays.
    bool saw_red = false, saw_blue = false;
    t::pump_until(
        [&] {
            const std::uint32_t c = px(230, 40);
            saw_red |= c == 0xFF0000u;
            saw_blue |= c == 0x0000FFu;
            return saw_red && saw_blue;
        },
        3000);
    EXPECT_TRUE(saw_red);
    EXPECT_TRUE(saw_blue);
    dir.shot("images.png");
    form->Unload();
    t::reset_window_manager();
}

}  // namespace
}  // namespace pelisk
