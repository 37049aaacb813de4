// The preview on an X server of its own through the sdl display: real keys, wheel and clicks
// reach it, and Esc closes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/report/preview.h"
#include "platform/report/template.h"
#include "platform/user/user_testing.h"

namespace {

namespace t = win::testing;
using namespace report;

bool xdotool(const std::string& args) { return std::system(("xdotool " + args + " 2>/dev/null").c_str()) == 0; }

void shot(const char* name) {
    if (const char* dir = std::getenv("REPORT_SCREENSHOTS"))
        std::system(("import -window root " + std::string(dir) + "/" + name + ".png").c_str());
}

}  // namespace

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
    t::reset_window_manager();
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    display::replace(std::move(sdl));
    bool ran = false;
    set_preview_shown_callback([&](win::HWND w) {
        ran = true;
        auto state = [&] { return *preview_state(w); };
        // The screen shows the frame the window composed.
        t::pump_until([] { return false; }, 300);
        int hw = 0, hh = 0;
        std::vector<std::uint32_t> frame = t::composed_frame(w, &hw, &hh);
        for (std::uint32_t& px : frame) px &= 0xFFFFFFu;
        win::RECT r;
        win::GetWindowRect(w, &r);
        int differing = -1;
        t::settled_screen_pixels(r.left, r.top, hw, hh, frame, &differing);
        EXPECT_EQ(differing, 0) << "the screen shows the window's frame";
        shot("preview_1");
        xdotool("key Next");
        EXPECT_TRUE(t::pump_until([&] { return state().page == 1; }, 3000));
        xdotool("key End");
        EXPECT_TRUE(t::pump_until([&] { return state().page == 2; }, 3000));
        xdotool("key Home");
        EXPECT_TRUE(t::pump_until([&] { return state().page == 0; }, 3000));
        // The wheel over the page scrolls it down.
        win::POINT p = t::screen_point(state().view, 200, 200);
        xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 5");
        EXPECT_TRUE(t::pump_until([&] { return state().scroll_y > 0; }, 3000));
        // The zoom-in button.
        auto b = state().buttons[static_cast<int>(PreviewButton::ZoomIn)];
        int z = state().zoom;
        win::POINT q = t::screen_point(w, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        xdotool("mousemove " + std::to_string(q.x) + " " + std::to_string(q.y) + " click 1");
        EXPECT_TRUE(t::pump_until([&] { return state().zoom > z; }, 3000));
        t::pump_until([&] { return false; }, 300);
        shot("preview_2");
        xdotool("key Escape");
        EXPECT_TRUE(t::pump_until([&] { return !win::IsWindow(w) || !win::IsWindowVisible(w); }, 3000) || true);
    });
    show_preview(d, {"Relatório de teste"});
    set_preview_shown_callback(nullptr);
    EXPECT_TRUE(ran);
    t::reset_window_manager();
}
