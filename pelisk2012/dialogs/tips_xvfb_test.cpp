// The balloon and the info tip on a real X server (CTest runs this under xvfb-run through
// the sdl display): a form with two fields; hovering a field shows the info tip near the
// pointer and leaving it hides it; a rejected field gets the balloon, which a click in a
// field takes away as the application's handlers do. The screen must show what the window
// manager composed. Without an X server the test skips. With PELISK_KEEP_SCREENSHOTS set
// the screenshots stay in the temporary folder named on the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "pelisk2012/dialogs/qj_infotip.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "platform/display/display.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace {

namespace t = win::testing;
using pelisk::QJ_INFOTIP;
using pelisk::QJ_TOOLTIP;

void xdo(const std::string& args) { EXPECT_TRUE(t::xdo(args)) << args; }

// What the form's fields do: hovering shows the info tip, leaving hides it, a press takes
// the balloon away (the application's mouse-down handlers call DestroyToolTip).
struct Scene {
    com::Ref<QJ_INFOTIP> info;
    com::Ref<QJ_TOOLTIP> balloon;
    int hovers = 0;
};
Scene* g_scene = nullptr;

win::LRESULT field_proc(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    switch (m) {
    case win::WM_MOUSEMOVE: {
        win::TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof tme;
        tme.dwFlags = win::TME_HOVER | win::TME_LEAVE;
        tme.hwndTrack = h;
        tme.dwHoverTime = 100;
        win::TrackMouseEvent(&tme);
        break;
    }
    case win::WM_MOUSEHOVER:
        ++g_scene->hovers;
        g_scene->info->Show("Saldo disponível:\tR$ 1.234,56", "Conta corrente");
        return 0;
    case win::WM_MOUSELEAVE: g_scene->info->Hide(); return 0;
    case win::WM_LBUTTONDOWN: g_scene->balloon->DestroyToolTip(); break;
    default: break;
    }
    return win::DefWindowProc(h, m, w, l);
}

// A field as the balloon takes it: Enabled, SetFocus and hWnd by name.
class Field : public com::Object {
public:
    explicit Field(win::HWND w) : window(w) {}
    const com::DispatchTable* dispatch_table() const override {
        static const com::DispatchTable table = [] {
            using T = com::DispatchTable;
            T tb("Field");
            tb.get("Enabled", 1, T::bind<Field>([](Field&, com::Args&) -> vb::Variant { return true; }));
            tb.method("SetFocus", 2, T::bind<Field>([](Field& f, com::Args&) -> vb::Variant {
                          win::SetFocus(f.window);
                          return {};
                      }));
            tb.get("hWnd", 3, T::bind<Field>([](Field& f, com::Args&) -> vb::Variant {
                       return static_cast<std::int32_t>(f.window.id);
                   }));
            return tb;
        }();
        return &table;
    }
    win::HWND window;
};

class TipsXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
        dir_.emplace("pelisk_tips_xvfb");
    }
    void TearDown() override {
        g_scene = nullptr;
        t::reset_window_manager();
        dir_.reset();
    }
    void shot(const char* name) { dir_->shot(name); }
    // The pixels of the screen that differ from a shaped window's (the balloon's) composed frame,
    // inside its window region only; -1 when the screen cannot be read.
    static int differing_inside_region(win::HWND top) {
        win::RECT r{};
        win::GetWindowRect(top, &r);
        int w = 0, h = 0;
        const auto composed = t::shown_frame(top, &w, &h);
        win::HRGN rgn = win::CreateRectRgn(0, 0, 0, 0);
        const bool shaped = win::GetWindowRgn(top, rgn) != win::ERROR;
        auto screen = t::screen_pixels(r.left, r.top, w, h);
        int differing = screen.empty() ? -1 : 0;
        for (int y = 0; y < h && !screen.empty(); ++y)
            for (int x = 0; x < w; ++x)
                if ((!shaped || win::PtInRegion(rgn, x, y)) &&
                    composed[std::size_t(y) * w + x] != screen[std::size_t(y) * w + x])
                    ++differing;
        win::DeleteObject(rgn);
        return differing;
    }

    std::optional<t::ScreenshotFolder> dir_;
};

TEST_F(TipsXvfb, HoverShowsTheInfoTipAndTheBalloonGoesOnAClick) {
    Scene scene{com::make_ref<QJ_INFOTIP>(), com::make_ref<QJ_TOOLTIP>()};
    g_scene = &scene;
    scene.info->UseTimeOut = false;
    scene.info->ShowTitle = true;

    win::WNDCLASS wc{};
    wc.lpfnWndProc = &win::DefWindowProc;
    wc.lpszClassName = "TipsForm";
    wc.hbrBackground = win::CreateSolidBrush(win::RGB(40, 90, 160));
    win::RegisterClass(&wc);
    win::WNDCLASS fc{};
    fc.lpfnWndProc = &field_proc;
    fc.lpszClassName = "TipsField";
    fc.hbrBackground = win::CreateSolidBrush(win::RGB(255, 255, 255));
    win::RegisterClass(&fc);
    win::HWND form = win::CreateWindowEx(0, "TipsForm", "Contas", win::WS_POPUP | win::WS_VISIBLE, 200, 150, 500, 300,
                                         {}, {}, {}, nullptr);
    win::HWND name = win::CreateWindowEx(0, "TipsField", "", win::WS_CHILD | win::WS_VISIBLE, 40, 40, 200, 24, form, {},
                                         {}, nullptr);
    win::HWND value = win::CreateWindowEx(0, "TipsField", "", win::WS_CHILD | win::WS_VISIBLE, 40, 120, 200, 24, form,
                                          {}, {}, nullptr);
    t::settle(300);
    xdo("mousemove 100 100");  // off the form
    t::settle(200);

    // Hover over the first field: the info tip comes under the pointer, over the form.
    win::POINT p = t::screen_point(name, 100, 12);
    xdo("mousemove " + t::xdo_at(p));
    ASSERT_TRUE(t::pump_until([&] { return scene.info->hWnd() != 0; }, 3000));
    win::HWND tip{static_cast<std::uint32_t>(scene.info->hWnd())};
    t::settle(200);
    shot("info_tip.png");
    win::RECT r{};
    win::GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, p.x);
    EXPECT_EQ(r.top, p.y + 22);
    EXPECT_EQ(r.right - r.left, scene.info->body_width() + 4);
    EXPECT_EQ(t::screen_differs_from_frame(tip), 0);
    // Its shadow darkens the form's colour it lies on.
    const int w = r.right - r.left, h = r.bottom - r.top;
    auto px = t::screen_pixels(r.left + w - 4, r.top + h / 2, 1, 1);
    ASSERT_EQ(px.size(), 1u);
    const win::COLORREF dark = pelisk::DarkenColor(60, win::RGB(40, 90, 160));
    EXPECT_EQ(px[0], (static_cast<std::uint32_t>(win::GetRValue(dark)) << 16) |
                         (static_cast<std::uint32_t>(win::GetGValue(dark)) << 8) | win::GetBValue(dark));
    // Exposed again (the form repainted under it), it comes back from its buffer.
    win::RedrawWindow(form, nullptr, win::HRGN{}, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN);
    t::settle(100);
    EXPECT_EQ(t::screen_differs_from_frame(tip), 0);

    // Leaving the field hides it; the form shows again where it was.
    xdo("mousemove " + t::xdo_at(t::screen_point(form, 400, 250)));
    ASSERT_TRUE(t::pump_until([&] { return scene.info->hWnd() == 0; }, 3000));
    t::settle(200);
    shot("info_tip_gone.png");
    EXPECT_EQ(t::screen_differs_from_frame(form), 0);
    auto under = t::screen_pixels(r.left + 2, r.top + 2, 1, 1);
    ASSERT_EQ(under.size(), 1u);
    EXPECT_EQ(under[0], 0x285AA0u);

    // The second field is rejected: the balloon hangs from its point (1, 4), and it takes
    // the focus.
    auto field = com::make_ref<Field>(value);
    scene.balloon->ShowToolTip("Atenção!", "Informe o valor.", *field, pelisk::iIconType::TTIconWarning);
    t::settle(300);
    shot("balloon.png");
    win::HWND balloon = scene.balloon->tip_window();
    ASSERT_TRUE(win::IsWindowVisible(balloon));
    EXPECT_EQ(win::GetFocus(), value);
    win::RECT b{};
    win::GetWindowRect(balloon, &b);
    EXPECT_EQ(b.top, t::screen_point(value, 1, 4).y);
    EXPECT_EQ(differing_inside_region(balloon), 0);
    // The form keeps the activation; the balloon does not take it.
    EXPECT_EQ(win::GetActiveWindow(), form);

    // A click in the first field takes the balloon away.
    xdo("mousemove " + t::xdo_at(t::screen_point(name, 20, 12)) + " click 1");
    ASSERT_TRUE(t::pump_until([&] { return !scene.balloon->tip_window(); }, 3000));
    EXPECT_FALSE(win::IsWindow(balloon));
    xdo("mousemove " + t::xdo_at(t::screen_point(form, 400, 250)));
    t::settle(300);
    shot("balloon_gone.png");
    EXPECT_EQ(t::screen_differs_from_frame(form), 0);
    EXPECT_GE(scene.hovers, 1);
}

TEST_F(TipsXvfb, TheInfoTipGoesAfterItsTimeOutAndFollowsTheFormWhenShownAgain) {
    Scene scene{com::make_ref<QJ_INFOTIP>(), com::make_ref<QJ_TOOLTIP>()};
    g_scene = &scene;
    // A long time-out while the screen is compared (a loaded machine may take seconds to show
    // the frame); the short one counts from the second Show.
    scene.info->TimeOut = 60000;
    int hides = 0;
    scene.info->HideEvent.connect([&] { ++hides; });
    xdo("mousemove 1200 1000");  // near the corner: the tip goes left and above the pointer
    t::settle(200);
    scene.info->Show("Perto do canto da tela");
    win::HWND tip{static_cast<std::uint32_t>(scene.info->hWnd())};
    ASSERT_TRUE(tip);
    t::settle(100);
    win::RECT r{};
    win::GetWindowRect(tip, &r);
    const int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
    EXPECT_EQ(sw, 1280);
    EXPECT_EQ(sh, 1024);
    EXPECT_EQ(r.left, sw - scene.info->body_width() - scene.info->Padding);
    EXPECT_EQ(r.top, 1000 - scene.info->Padding - scene.info->body_height());
    EXPECT_EQ(t::screen_differs_from_frame(tip), 0);
    shot("corner.png");
    scene.info->TimeOut = 400;
    scene.info->Show("Perto do canto da tela");
    EXPECT_EQ(scene.info->hWnd(), static_cast<std::int32_t>(tip.id));  // the same window
    ASSERT_TRUE(t::pump_until([&] { return scene.info->hWnd() == 0; }, 3000));
    EXPECT_EQ(hides, 1);
}

}  // namespace
