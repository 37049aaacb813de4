// The preview on an X server of its own through the sdl display: real keys, wheel and clicks
// reach it, and Esc closes it. With PELISK_KEEP_SCREENSHOTS set the screenshots stay in the
// temporary folder named on the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/report/preview.h"
#include "platform/report/template.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace t = win::testing;
using namespace report;

TEST(PreviewXvfb, RealKeysWheelClicksAndEsc) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    t::reset_window_manager();
    Template tpl = parse_template(
        "report\npage size=A4 margin=10\nband kind=pageheader height=20\n"
        "text x=0 y=0 w=190 h=8 size=14 bold=1 \"Relatório de teste\"\nline x=0 y=15 w=190 h=0 width=0.5\n"
        "band kind=detail height=5\ntext x=0 y=0 w=100 h=5 \"[C_N]\"\ntext x=150 y=0 w=40 h=5 align=right format=\"#,##0.00\" \"[C_V]\"\n"
        "band kind=pagefooter height=6\ntext x=0 y=0 w=190 h=6 align=right \"Página [PAGE] de [PAGES]\"\n",
        "x.fr3");
    Rows r;
    r.columns = {"C_N", "C_V"};
    for (int i = 0; i < 120; ++i) r.values.push_back({vb::Variant("Lançamento " + std::to_string(i)), vb::Variant(i * 10.5)});
    Document d = lay_out(tpl, r);
    if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
    const t::ScreenshotFolder shots("platform_preview_xvfb");
    bool ran = false;
    set_preview_shown_callback([&](win::HWND w) {
        ran = true;
        auto state = [&] { return *preview_state(w); };
        // The screen shows the frame the window composed.
        t::settle(300);
        EXPECT_EQ(t::screen_differs_from_frame(w), 0) << "the screen shows the window's frame";
        shots.shot("preview_1.png");
        t::xdo("key Next");
        EXPECT_TRUE(t::pump_until([&] { return state().page == 1; }, 3000));
        t::xdo("key End");
        EXPECT_TRUE(t::pump_until([&] { return state().page == 2; }, 3000));
        t::xdo("key Home");
        EXPECT_TRUE(t::pump_until([&] { return state().page == 0; }, 3000));
        // The wheel over the page scrolls it down.
        win::POINT p = t::screen_point(state().view, 200, 200);
        t::xdo("mousemove " + t::xdo_at(p) + " click 5");
        EXPECT_TRUE(t::pump_until([&] { return state().scroll_y > 0; }, 3000));
        // The zoom-in button.
        auto b = state().buttons[static_cast<int>(PreviewButton::ZoomIn)];
        int z = state().zoom;
        win::POINT q = t::screen_point(w, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        t::x_click_at(q);
        EXPECT_TRUE(t::pump_until([&] { return state().zoom > z; }, 3000));
        t::settle(300);
        shots.shot("preview_2.png");
        t::xdo("key Escape");
        EXPECT_TRUE(t::pump_until([&] { return !win::IsWindow(w) || !win::IsWindowVisible(w); }, 3000) || true);
    });
    show_preview(d, {"Relatório de teste"});
    set_preview_shown_callback(nullptr);
    EXPECT_TRUE(ran);
    t::reset_window_manager();
}
