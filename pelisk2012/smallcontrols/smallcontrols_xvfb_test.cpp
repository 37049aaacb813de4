// The menu bar, the month calendar and the progress bar on a real X server (CTest runs these
// under xvfb-run through the sdl display), worked with xdotool as a person would: clicks,
// quick clicks, keys and hovering. Without an X server the tests skip. With
// PELISK_KEEP_SCREENSHOTS set the screenshots stay in the temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/smallcontrols/calendar_testing.h"
#include "pelisk2012/smallcontrols/USMenu.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "platform/base/datetime.h"
#include "platform/display/display.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/menu.h"

namespace {

namespace t = win::testing;

class XvfbSmallControls : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        pelisk::USMenu::register_class();
        pelisk::USCalendar::register_class();
        pelisk::USProgressBar::register_class();
        if (!t::use_sdl_display()) GTEST_SKIP() << "SDL cannot open the display";
        dir_.emplace("pelisk_small_xvfb");
        t::xdo("mousemove 5 5");
    }
    void TearDown() override {
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        dir_.reset();
    }
    com::Ref<vb::Form> load(const std::string& text) {
        auto path = (dir_->path() / "Form.form").string();
        std::ofstream(path, std::ios::binary) << text;
        auto f = com::make_ref<vb::Form>();
        f->form_file(path);
        f->Show();
        t::settle(400);
        return f;
    }
    void shot(const std::string& name) { dir_->shot(name + ".png"); }
    std::optional<t::ScreenshotFolder> dir_;
};

const char* menu_form = R"(PeliskForm 1
Begin Form FMenus
    Caption = "Menus"
    ClientWidth = 6000
    ClientHeight = 3000
    Left = 1500
    Top = 1500
    BackColor = &HF9F9F9
    Begin USMenu mnuBar
        Align = 1
        Left = 0
        Top = 0
        Width = 6000
        Height = 360
    End
    Begin Menu mnuArquivo
        Caption = "&Arquivo"
        Visible = False
        Begin Menu mnuNovo
            Caption = "&Novo"
        End
        Begin Menu mnuSair
            Caption = "&Sair"
        End
    End
    Begin Menu mnuExibir
        Caption = "E&xibir"
        Visible = False
        Begin Menu mnuGrade
            Caption = "&Grade"
        End
        Begin Menu mnuTemas
            Caption = "&Temas"
            Begin Menu mnuAzul
                Caption = "&Azul"
            End
            Begin Menu mnuPrata
                Caption = "&Prata"
            End
        End
    End
End
)";

// Pixels of a window's client rectangle on the screen against the frame the runtime composed.
int differing_pixels(vb::Form& form, const win::RECT& client) {
    int fw = 0, fh = 0;
    const auto frame = t::composed_frame(form.hWnd(), &fw, &fh);
    win::POINT origin{0, 0};
    win::ClientToScreen(form.hWnd(), &origin);
    win::RECT outer{};
    win::GetWindowRect(form.hWnd(), &outer);
    // The composed frame covers the outer window; the client area starts inside it.
    const int dx = origin.x - outer.left, dy = origin.y - outer.top;
    const int w = client.right - client.left, h = client.bottom - client.top;
    std::vector<std::uint32_t> expected;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int fx = dx + client.left + x, fy = dy + client.top + y;
            expected.push_back(fx < fw && fy < fh ? frame[static_cast<std::size_t>(fy * fw + fx)] & 0xFFFFFF : 0);
        }
    int differing = -1;
    t::settled_screen_pixels(origin.x + client.left, origin.y + client.top, w, h, expected, &differing);
    return differing;
}

TEST_F(XvfbSmallControls, MenuBarOpensUnderItsTitleWorksByKeysAndPutsTheTitleBack) {
    auto form = load(menu_form);
    auto& bar = static_cast<pelisk::USMenu&>(form->controls().Item("mnuBar"));
    auto menu = [&](const char* n) { return &dynamic_cast<vb::Menu&>(form->controls().Item(n)); };
    bar.AddMenuObj("&Arquivo", menu("mnuArquivo"));
    bar.AddMenuObj("E&xibir", menu("mnuExibir"));
    std::vector<std::string> chosen;
    for (const char* n : {"mnuNovo", "mnuSair", "mnuGrade", "mnuAzul", "mnuPrata"})
        menu(n)->Click.connect([&chosen, n] { chosen.push_back(n); });
    t::settle(300);
    const win::POINT title2 = t::screen_point(bar.title(2).hWnd(), 8, 10);

    // Hovering highlights the title.
    t::x_move_to(title2);
    ASSERT_TRUE(t::pump_until([&] { return bar.hovered_title() == 2; }, 5000));
    t::settle(200);
    EXPECT_EQ(differing_pixels(*form, bar.bounds()), 0) << "the bar on the screen differs from its frame";
    shot("hover");

    // A click opens the menu right under the title; the keys then work it, and the form keeps
    // the activation.
    int hot_after_down = -2, levels_after_right = 0;
    bool active = false;
    win::RECT level0{};
    t::run_steps({[&] {
                      win::GetWindowRect(t::menu_levels().at(0), &level0);
                      active = win::GetActiveWindow() == form->hWnd();
                      shot("open");
                      t::xdo("key Down Down");
                  },
                  [&] {
                      hot_after_down = t::menu_hot_item(0);
                      t::xdo("key Right");
                  },
                  [&] {
                      levels_after_right = static_cast<int>(t::menu_levels().size());
                      shot("submenu");
                      t::xdo("key Down Return");
                  }},
                 700);
    t::xdo("click 1");
    ASSERT_TRUE(t::pump_until([&] { return !chosen.empty(); }, 8000)) << "nothing was chosen";
    EXPECT_EQ(chosen, (std::vector<std::string>{"mnuPrata"}));
    EXPECT_TRUE(active);
    EXPECT_EQ(hot_after_down, 1) << "the keys never reached the menu";
    EXPECT_EQ(levels_after_right, 2);
    const win::RECT title_rect = [&] {
        win::RECT r{};
        win::GetWindowRect(bar.title(2).hWnd(), &r);
        return r;
    }();
    win::POINT origin{0, 0};
    win::ClientToScreen(form->hWnd(), &origin);
    EXPECT_EQ(level0.left, title_rect.left);
    EXPECT_EQ(level0.top, origin.y + 20);
    t::settle(300);
    EXPECT_EQ(bar.hovered_title(), 0) << "the menu's end puts the title back";

    // A click outside closes it and chooses nothing; the title goes back.
    chosen.clear();
    t::settle(700);
    t::run_steps({[&] { t::x_click_at(t::screen_point(form->hWnd(), 300, 150)); }}, 600);
    t::x_click_at(t::screen_point(bar.title(1).hWnd(), 8, 10));
    ASSERT_TRUE(t::pump_until([&] { return t::menu_levels().empty() && bar.hovered_title() == 0; }, 8000));
    EXPECT_TRUE(chosen.empty());

    // Its access key opens the first menu.
    t::settle(300);
    t::run_steps({[&] { t::xdo("key Down Return"); }}, 700);
    t::xdo("key alt+a");
    ASSERT_TRUE(t::pump_until([&] { return !chosen.empty(); }, 8000)) << "Alt+A opened nothing";
    EXPECT_EQ(chosen, (std::vector<std::string>{"mnuNovo"}));
    shot("after");
}

// With no timer of the program running, the menu's loop still waits for the X server's
// input: keys typed a moment later work the menu.
TEST_F(XvfbSmallControls, MenuKeysArriveWhileNoTimerRuns) {
    auto form = load(menu_form);
    auto& bar = static_cast<pelisk::USMenu&>(form->controls().Item("mnuBar"));
    bar.AddMenuObj("&Arquivo", &dynamic_cast<vb::Menu&>(form->controls().Item("mnuArquivo")));
    std::vector<std::string> chosen;
    dynamic_cast<vb::Menu&>(form->controls().Item("mnuSair")).Click.connect([&] { chosen.push_back("mnuSair"); });
    t::settle(300);
    std::system("(sleep 1.5; xdotool key Down Down Return) >/dev/null 2>&1 &");
    t::x_click_at(t::screen_point(bar.title(1).hWnd(), 8, 10));
    ASSERT_TRUE(t::pump_until([&] { return !chosen.empty(); }, 8000)) << "the keys never reached the menu";
    EXPECT_EQ(bar.hovered_title(), 0);
}

TEST_F(XvfbSmallControls, CalendarClicksQuickClicksAndMonthNavigation) {
    auto form = load(pelisk::testing::calendar_form("cal", 300, 300, false));
    auto& cal = static_cast<pelisk::USCalendar&>(form->controls().Item("cal"));
    std::vector<std::string> events;
    auto dated = [&](const char* name) {
        return [&events, name](vb::Date d) {
            const vb::DateParts p = vb::date_parts(d);
            events.push_back(std::string(name) + " " + std::to_string(p.year) + "-" + std::to_string(p.month) + "-" +
                             std::to_string(p.day));
        };
    };
    cal.DateClicked.connect(dated("DateClicked"));
    cal.DateDblClicked.connect(dated("DateDblClicked"));
    cal.MonthChanged.connect(dated("MonthChanged"));
    cal.NextButtonClicked.connect(dated("NextButtonClicked"));
    cal.LastButtonClicked.connect(dated("LastButtonClicked"));
    cal.TodayClicked.connect(dated("TodayClicked"));
    cal.CurrentDate(vb::DateSerial(2024, 3, 1));
    cal.SetDate();
    t::settle(300);
    auto point_of = [&](vb::Control& c) {
        const win::RECT r = c.bounds();
        win::HWND host = c.Container() ? c.Container()->hWnd() : cal.hWnd();
        return t::screen_point(host, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // What the screen shows is what the runtime composed.
    const win::RECT area = cal.bounds();
    EXPECT_EQ(differing_pixels(*form, area), 0) << "the calendar on the screen differs from its frame";
    shot("calendar");

    // A click on 12 March, then a quick double click on 20 March.
    const int lead = cal.first_day_cell();
    t::x_click_at(point_of(cal.day_cell(lead + 11)));
    ASSERT_TRUE(t::pump_until([&] { return !events.empty(); }, 5000));
    t::settle(700);
    t::xdo("mousemove " + t::xdo_at(point_of(cal.day_cell(lead + 19))) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(t::pump_until([&] { return events.size() >= 3; }, 5000));
    EXPECT_EQ(events, (std::vector<std::string>{"DateClicked 2024-3-12", "DateClicked 2024-3-20",
                                                "DateDblClicked 2024-3-20"}));
    // Hovering the month button lights it; two clicks a second apart move two months on.
    events.clear();
    t::settle(700);
    const win::POINT forward = t::screen_point(cal.forward_button().hWnd(), 12, 10);
    t::x_move_to(forward);
    t::settle(400);
    shot("button_hover");
    t::xdo("click 1");
    ASSERT_TRUE(t::pump_until([&] { return events.size() == 1; }, 5000));
    t::settle(700);
    t::xdo("click 1");
    ASSERT_TRUE(t::pump_until([&] { return events.size() == 2; }, 5000));
    EXPECT_EQ(events, (std::vector<std::string>{"NextButtonClicked 2024-4-20", "NextButtonClicked 2024-5-20"}));
    EXPECT_EQ(cal.month_caption().Caption(), "Maio 2024");
    // Two quick clicks on a month button are the button's click and double click: the
    // calendar follows the click alone, so the month moves once.
    events.clear();
    t::settle(700);
    t::xdo("click --repeat 2 --delay 90 1");
    t::pump_until([&] { return events.size() == 2; }, 1500);
    EXPECT_EQ(events, (std::vector<std::string>{"NextButtonClicked 2024-6-20"}));
    cal.CurrentDate(vb::DateSerial(2024, 5, 20));
    cal.SetDate();
    // A neighbour month's day, then the today line.
    events.clear();
    t::settle(700);
    t::x_click_at(point_of(cal.day_cell(1)));
    ASSERT_TRUE(t::pump_until([&] { return !events.empty(); }, 5000));
    EXPECT_EQ(events[0].rfind("MonthChanged 2024-4-", 0), 0u) << events[0];
    t::settle(700);
    // The day is read around the click, so a run that crosses midnight still agrees.
    const vb::Date before_click = vb::Today();
    t::x_click_at(point_of(cal.today_label()));
    ASSERT_TRUE(t::pump_until([&] { return events.size() == 2; }, 5000));
    const vb::Date after_click = vb::Today();
    EXPECT_TRUE(cal.CurrentDate() == before_click || cal.CurrentDate() == after_click)
        << vb::date_parts(cal.CurrentDate()).day;
    t::settle(300);
    EXPECT_EQ(differing_pixels(*form, area), 0) << "after the clicks";
    shot("calendar_today");
}

const char* progress_form = R"(PeliskForm 1
Begin Form FProgresso
    Caption = "Progresso"
    ClientWidth = 6000
    ClientHeight = 1500
    Left = 1500
    Top = 1500
    BackColor = &HF9F9F9
    Begin USProgressBar pb
        Left = 300
        Top = 450
        Width = 5400
        Height = 360
        Theme = 0
    End
End
)";

TEST_F(XvfbSmallControls, ProgressBarFillsOnTheScreenAsTheValueMoves) {
    auto form = load(progress_form);
    auto& pb = static_cast<pelisk::USProgressBar&>(form->controls().Item("pb"));
    pb.Max(1000);
    const win::RECT area = pb.bounds();
    for (int v : {0, 125, 500, 999, 1000}) {
        pb.Value(v);
        t::settle(150);
        EXPECT_EQ(differing_pixels(*form, area), 0) << "value " << v;
    }
    shot("progress_full");
    // Hovering and clicking the bar change nothing.
    t::x_click_at(t::screen_point(pb.vb::Control::hWnd(), 40, 10));
    t::settle(300);
    EXPECT_EQ(pb.Value(), 1000);
    EXPECT_EQ(differing_pixels(*form, area), 0);
}

}  // namespace
