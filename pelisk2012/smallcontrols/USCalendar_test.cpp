#include "pelisk2012/smallcontrols/USCalendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/smallcontrols/calendar_testing.h"
#include "platform/base/convert.h"
#include "platform/base/datetime.h"
#include "platform/base/locale.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/frame.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/lightweight_controls.h"

namespace {

using pelisk::USCalendar;
namespace t = win::testing;
namespace chr = std::chrono;

vb::Date ymd(int y, int m, int d) { return vb::DateSerial(y, m, d); }

// An independent calendar: std::chrono's civil dates.
chr::sys_days civil(int y, int m, int d) {
    return chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(m)} / chr::day{static_cast<unsigned>(d)}};
}
int weekday_sunday1(chr::sys_days d) { return static_cast<int>(chr::weekday{d}.c_encoding()) + 1; }
// The week number of a date when weeks start on `first` (1 Sunday … 7 Saturday) and week 1 is
// the week holding 4 January; dates before it count on from the year before.
int week_number(chr::sys_days d, int first) {
    auto week1 = [first](int year) {
        chr::sys_days jan4 = civil(year, 1, 4);
        return jan4 - chr::days{(weekday_sunday1(jan4) - first + 7) % 7};
    };
    const int y = static_cast<int>(chr::year_month_day{d}.year());
    chr::sys_days start = week1(y);
    if (d < start) start = week1(y - 1);
    return static_cast<int>((d - start).count() / 7) + 1;
}

class CalendarTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USCalendar::register_class(); }
    void SetUp() override {
        FormFileTest::SetUp();
        now_ = vb::Date{ymd(2024, 3, 15).serial + 0.4375};  // 15 March 2024, 10:30
        vb::set_clock_for_testing(&now_);
        form = show(pelisk::testing::calendar_form("USCalendar1", 150, 150, true, "        ShowWeekNumbers = False\n"));
        cal = &static_cast<USCalendar&>(form->controls().Item("USCalendar1"));
        cal->DateClicked.connect([this](vb::Date d) { log("DateClicked", d); });
        cal->DateDblClicked.connect([this](vb::Date d) { log("DateDblClicked", d); });
        cal->MonthChanged.connect([this](vb::Date d) { log("MonthChanged", d); });
        cal->MonthHeadingClicked.connect([this](vb::Date d) { log("MonthHeadingClicked", d); });
        cal->MonthHeadingDblClicked.connect([this](vb::Date d) { log("MonthHeadingDblClicked", d); });
        cal->LastButtonClicked.connect([this](vb::Date d) { log("LastButtonClicked", d); });
        cal->NextButtonClicked.connect([this](vb::Date d) { log("NextButtonClicked", d); });
        cal->TodayClicked.connect([this](vb::Date d) { log("TodayClicked", d); });
        cal->WeekHeadingClicked.connect([this](std::int32_t w) { events.push_back("WeekHeadingClicked " + std::to_string(w)); });
        cal->WeekHeadingDblClicked.connect([this](std::int32_t w) { events.push_back("WeekHeadingDblClicked " + std::to_string(w)); });
        cal->WeekNumberClicked.connect([this](std::int32_t n) { events.push_back("WeekNumberClicked " + std::to_string(n)); });
        cal->WeekNumberDblClicked.connect([this](std::int32_t n) { events.push_back("WeekNumberDblClicked " + std::to_string(n)); });
    }
    void TearDown() override {
        vb::set_clock_for_testing(nullptr);
        FormFileTest::TearDown();
    }
    void log(const char* name, vb::Date d) {
        const vb::DateParts p = vb::date_parts(d);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %04d-%02d-%02d", name, p.year, p.month, p.day);
        events.emplace_back(buf);
    }
    void show_month(int y, int m, int d) {
        cal->CurrentDate(ymd(y, m, d));
        cal->SetDate();
    }
    // The screen point at the middle of a windowless control, through its container's window.
    win::POINT centre_of(const vb::Control& c) {
        const win::RECT r = c.bounds();
        win::HWND host = c.Container() ? c.Container()->hWnd() : cal->hWnd();
        return t::screen_point(host, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void click(vb::Control& c, display::Button b = display::Button::Left) {
        t::headless_display().advance(2000);  // no double click with what went before
        const win::POINT p = centre_of(c);
        t::click(p.x, p.y, b);
        t::pump();
    }
    void double_click(vb::Control& c) {
        t::headless_display().advance(2000);
        const win::POINT p = centre_of(c);
        t::click(p.x, p.y);
        t::click(p.x, p.y);
        t::pump();
    }
    win::COLORREF pixel(int x, int y) {
        win::POINT p = t::screen_point(cal->hWnd(), x, y);
        win::POINT origin{0, 0};
        win::ClientToScreen(form->hWnd(), &origin);
        return t::frame_pixel(form->hWnd(), p.x - origin.x, p.y - origin.y);
    }

    vb::Date now_{};
    com::Ref<vb::Form> form;
    USCalendar* cal = nullptr;
    std::vector<std::string> events;
};

TEST_F(CalendarTest, MonthsStartingOnEachWeekdayUnderEachFirstWeekday) {
    cal->ShowWeekNumbers(true);
    // 2023's months start on every weekday; February 2024 is leap, February 2015 fills four
    // whole weeks, March 2024 holds the frozen today.
    std::vector<std::pair<int, int>> months;
    for (int m = 1; m <= 12; ++m) months.emplace_back(2023, m);
    months.insert(months.end(), {{2024, 2}, {2015, 2}, {2024, 3}, {2021, 1}});
    for (int first = 1; first <= 7; ++first) {
        cal->weekStartsWith(first);
        for (auto [y, m] : months) {
            SCOPED_TRACE(std::to_string(y) + "-" + std::to_string(m) + " weeks from " + std::to_string(first));
            show_month(y, m, 10);
            const chr::sys_days day1 = civil(y, m, 1);
            int lead = (weekday_sunday1(day1) - first + 7) % 7;
            if (lead == 0) lead = 7;
            EXPECT_EQ(cal->first_day_cell(), lead);
            const unsigned length = static_cast<unsigned>(
                chr::year_month_day_last{chr::year{y} / chr::month{static_cast<unsigned>(m)} / chr::last}.day());
            for (int i = 0; i < 42; ++i) {
                const chr::sys_days d = day1 + chr::days{i - lead};
                const chr::year_month_day ymd_i{d};
                const bool own = i >= lead && i < lead + static_cast<int>(length);
                ASSERT_EQ(cal->day_cell(i).Caption(), std::to_string(static_cast<unsigned>(ymd_i.day()))) << "cell " << i;
                ASSERT_EQ(cal->cell_marker(i), own ? "0" : "-1") << "cell " << i;
                ASSERT_TRUE(cal->day_cell(i).Visible()) << "cell " << i;
            }
            for (int r = 0; r < 6; ++r)
                EXPECT_EQ(cal->week_label(r).Caption(), std::to_string(week_number(day1 + chr::days{7 * r - lead}, first)))
                    << "row " << r;
            const char* abbrevs[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
            for (int c = 0; c < 7; ++c) EXPECT_EQ(cal->heading(c).Caption(), abbrevs[(c + first - 1) % 7]);
            // Day 10 is selected; the today marker shows in March 2024 only, around day 15.
            EXPECT_EQ(cal->selected_cell(), lead + 9);
            EXPECT_EQ(cal->day_cell(lead + 9).ForeColor(), 0xFFFFFFu);
            EXPECT_EQ(cal->today_marker(1).Visible(), y == 2024 && m == 3);
            EXPECT_TRUE(cal->today_marker(0).Visible());
            const vb::Label& today_cell = cal->day_cell(lead + 14);
            // The centring rule, to the pixel the runtime rounds positions to.
            EXPECT_NEAR(cal->today_marker(1).Left(), today_cell.Left() + 12, 7.5);
            EXPECT_NEAR(cal->today_marker(1).Top(), today_cell.Top() - 10, 7.5);
        }
    }
    EXPECT_EQ(cal->month_caption().Caption(), "Janeiro 2021");
}

TEST_F(CalendarTest, NeighbourDaysShowOnlyWhereAsked) {
    cal->ShowLastMonthDays(false);
    cal->ShowNextMonthDays(false);
    show_month(2015, 2, 1);  // a Sunday: seven days of January, then February in cells 7-34
    for (int i = 0; i < 42; ++i) EXPECT_EQ(cal->day_cell(i).Visible(), i >= 7 && i <= 34) << i;
    cal->ShowNextMonthDays(true);
    EXPECT_EQ(cal->day_cell(35).Caption(), "1");
    EXPECT_TRUE(cal->day_cell(41).Visible());
    EXPECT_EQ(cal->day_cell(41).ForeColor(), 0xC0C0C0u);
    // 0 lays out as Sunday and reads back as 1; values past Saturday are refused.
    cal->weekStartsWith(0);
    EXPECT_EQ(cal->weekStartsWith(), 1);
    cal->weekStartsWith(9);
    cal->weekStartsWith(-3);
    EXPECT_EQ(cal->weekStartsWith(), 1);
    cal->ShowShortDays(true);
    EXPECT_EQ(cal->heading(6).Caption(), "s");
}

TEST_F(CalendarTest, DayPressesMoveTheDateAndRaiseTheirEvents) {
    for (const bool month_first : {false, true}) {
        SCOPED_TRACE(month_first ? "month first" : "day first");
        vb::LocaleScope locale(month_first ? vb::Locale::united_states() : vb::Locale::brazil());
        events.clear();
        show_month(2024, 3, 31);
        const int lead = cal->first_day_cell();  // 1 March 2024 is a Friday: lead 5
        ASSERT_EQ(lead, 5);
        click(cal->day_cell(lead + 14));
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 3, 15));
        EXPECT_EQ(cal->selected_cell(), lead + 14);
        // A right press selects without an event.
        click(cal->day_cell(lead + 19), display::Button::Right);
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 3, 20));
        // Back to 31 March; a press on 26 February in row 0 moves to February.
        show_month(2024, 3, 31);
        click(cal->day_cell(1));
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 2, 26));
        EXPECT_EQ(cal->month_caption().Caption(), month_first ? "February 2024" : "Fevereiro 2024");
        // A next-month cell: the grid moves forward and the pressed day is selected.
        click(cal->day_cell(40));  // 8 March in February 2024's grid
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 3, 8));
        EXPECT_EQ(cal->selected_cell(), cal->first_day_cell() + 7);
        // A year past 2029 keeps its year.
        show_month(2031, 7, 1);
        click(cal->day_cell(cal->first_day_cell() + 3));
        EXPECT_EQ(cal->CurrentDate(), ymd(2031, 7, 4));
        EXPECT_EQ(events, (std::vector<std::string>{"DateClicked 2024-03-15", "MonthChanged 2024-02-26",
                                                    "MonthChanged 2024-03-08", "DateClicked 2031-07-04"}));
        // The stored day on both orders of numeric dates.
        cal->CurrentDate(vb::Date{ymd(2024, 1, 2).serial + 0.75});
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 1, 2));
        EXPECT_EQ(com::call(*cal, "CurrentDate").to_date(), ymd(2024, 1, 2));
    }
}

// The week's headings stand apart: each ends a clear gap before the next begins, whatever
// the first weekday and the column font (a wide one takes a smaller size of itself, never
// below 6 points); a font that fits keeps its size.
TEST_F(CalendarTest, WeekHeadingsNeverRunIntoEachOther) {
    struct Row {
        const char* face;
        double size;
    } rows[] = {{"Verdana", 8.25}, {"Tahoma", 12}, {"Arial", 7}};
    for (const Row& r : rows) {
        for (int first = 1; first <= 7; ++first) {
            SCOPED_TRACE(std::string(r.face) + " " + std::to_string(r.size) + " first " + std::to_string(first));
            cal->FontColumn(com::make_ref<com::Font>(r.face, r.size));
            cal->weekStartsWith(first);
            show_month(2024, 3, 1);
            for (int c = 0; c < 7; ++c) {
                const vb::Label& h = cal->heading(c);
                EXPECT_FALSE(h.Caption().empty());
                EXPECT_GE(h.Font()->Size(), 6.0);
                if (r.size <= 7) {
                    EXPECT_EQ(h.Font()->Size(), r.size);
                }
                const win::RECT a = h.bounds();
                if (c < 6) {
                    EXPECT_LE(a.right + 3, cal->heading(c + 1).bounds().left) << h.Caption();
                }
            }
        }
    }
}

TEST_F(CalendarTest, DoubleClicksHeadingsWeekNumbersAndTheMonthCaption) {
    show_month(2024, 3, 1);
    double_click(cal->day_cell(cal->first_day_cell() + 6));
    EXPECT_EQ(events, (std::vector<std::string>{"DateClicked 2024-03-07", "DateDblClicked 2024-03-07"}));
    // On a next-month day the press moves to April; the double click then finds 8 May in
    // that cell of April's grid and moves on again.
    events.clear();
    double_click(cal->day_cell(38));  // 3 April in March 2024's grid
    EXPECT_EQ(events, (std::vector<std::string>{"MonthChanged 2024-04-03", "MonthChanged 2024-05-08"}));
    events.clear();
    click(cal->month_caption());
    EXPECT_EQ(events, (std::vector<std::string>{"MonthHeadingClicked 2024-05-08", "MonthHeadingClicked 2024-05-08"}));
    events.clear();
    double_click(cal->month_caption());
    EXPECT_EQ(events.back(), "MonthHeadingDblClicked 2024-05-08");
    events.clear();
    cal->weekStartsWith(2);
    click(cal->heading(0));
    click(cal->heading(6));
    double_click(cal->heading(3));
    EXPECT_EQ(events, (std::vector<std::string>{"WeekHeadingClicked 2", "WeekHeadingClicked 1",
                                                "WeekHeadingClicked 5", "WeekHeadingDblClicked 5"}));
    events.clear();
    cal->ShowWeekNumbers(true);
    show_month(2024, 1, 1);  // Monday weeks: row 0 starts on 25 December 2023, week 52
    click(cal->week_label(0));
    double_click(cal->week_label(1));
    EXPECT_EQ(events, (std::vector<std::string>{"WeekNumberClicked 52", "WeekNumberClicked 1", "WeekNumberDblClicked 1"}));
}

TEST_F(CalendarTest, MonthButtonsClampAndTheTodayLineComesBack) {
    for (const bool month_first : {false, true}) {
        SCOPED_TRACE(month_first ? "month first" : "day first");
        vb::LocaleScope locale(month_first ? vb::Locale::united_states() : vb::Locale::brazil());
        events.clear();
        cal->Enabled(true);
        show_month(2024, 1, 31);
        click(cal->forward_button());
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 2, 29));
        show_month(2023, 1, 31);
        click(cal->forward_button());
        EXPECT_EQ(cal->CurrentDate(), ymd(2023, 2, 28));
        show_month(2024, 3, 31);
        click(cal->back_button());
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 2, 29));
        EXPECT_EQ(cal->month_caption().Caption(), month_first ? "February 2024" : "Fevereiro 2024");
        EXPECT_FALSE(cal->today_marker(1).Visible());
        // The today line, then its marker, bring today back with the selection on.
        cal->ShowSelected(false);
        click(cal->today_label());
        EXPECT_TRUE(cal->ShowSelected());
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 3, 15));
        EXPECT_TRUE(cal->today_marker(1).Visible());
        show_month(2024, 5, 5);
        click(cal->today_target(), display::Button::Right);  // other buttons do nothing
        EXPECT_EQ(cal->CurrentDate(), ymd(2024, 5, 5));
        click(cal->today_target());
        EXPECT_EQ(cal->today_label().Caption(), "Hoje: 15/03/2024");
        EXPECT_EQ(events, (std::vector<std::string>{"NextButtonClicked 2024-02-29", "NextButtonClicked 2023-02-28",
                                                    "LastButtonClicked 2024-02-29", "TodayClicked 2024-03-15",
                                                    "TodayClicked 2024-03-15"}));
        // A disabled calendar takes no mouse.
        events.clear();
        cal->Enabled(false);
        click(cal->forward_button());
        click(cal->day_cell(20));
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(CalendarTest, SelectionRulesAndTheTodayMarkersColour) {
    show_month(2024, 3, 10);
    // Without the selection marker a layout selects nothing; a day press turns it on.
    cal->ShowSelected(false);
    EXPECT_FALSE(cal->selection_marker().Visible());
    EXPECT_EQ(cal->selected_cell(), -1);
    EXPECT_EQ(cal->day_cell(cal->first_day_cell() + 9).ForeColor(), 0u);
    click(cal->day_cell(cal->first_day_cell() + 11));
    EXPECT_TRUE(cal->ShowSelected());
    EXPECT_TRUE(cal->selection_marker().Visible());
    // A let of CurrentDate alone changes nothing on screen.
    cal->CurrentDate(ymd(2024, 8, 1));
    EXPECT_EQ(cal->month_caption().Caption(), "Março 2024");
    // The back colour equal to the today colour hides both today markers and moves the line.
    cal->SetDate();
    cal->BackgroundColor(0x0000FF);
    cal->SetDate();
    EXPECT_FALSE(cal->today_marker(0).Visible());
    EXPECT_EQ(cal->today_label().bounds().left, 5);  // 80 twips, to the pixel
    cal->BackgroundColor(0xFFFFFF);
    cal->SetDate();
    EXPECT_EQ(cal->today_label().bounds().left, 29);  // 440 twips
}

TEST_F(CalendarTest, FixedSizesThemesAndBorderPixels) {
    // Sizes and places in twips, as the runtime rounds them to whole pixels.
    auto px = [](float twips) { return static_cast<int>(twips / 15 + 0.5f); };
    auto width_px = [](vb::Control& c) { return c.bounds().right - c.bounds().left; };
    EXPECT_EQ(width_px(*cal), px(2880));
    EXPECT_EQ(cal->bounds().bottom - cal->bounds().top, px(2320));
    cal->Move(150, 150, 5000, 5000);
    EXPECT_EQ(width_px(*cal), px(2880));
    EXPECT_EQ(cal->bounds().bottom - cal->bounds().top, px(2320));
    EXPECT_EQ(cal->forward_button().bounds().left, px(2240));
    cal->ShowWeekNumbers(true);
    EXPECT_EQ(width_px(*cal), px(3250));
    EXPECT_EQ(cal->days_frame().bounds().left, px(418));
    EXPECT_EQ(cal->week_line().bounds().left, px(398) - 1);
    EXPECT_EQ(cal->forward_button().bounds().left, px(2610));
    EXPECT_EQ(width_px(cal->header()), px(px(3250) * 15.0f - 20));  // the control's own width less 20
    cal->ShowTodayLabel(false);
    EXPECT_EQ(cal->bounds().bottom - cal->bounds().top, px(2100));
    EXPECT_FALSE(cal->today_label().Visible());
    // Off again: the day frame goes back over the week frame, which stays.
    cal->ShowWeekNumbers(false);
    cal->ShowTodayLabel(true);
    EXPECT_EQ(cal->days_frame().bounds().left, px(80));
    EXPECT_TRUE(cal->weeks_frame().Visible());
    EXPECT_FALSE(cal->week_label(0).Visible());
    t::pump();
    // Windows 8 is the stored default: its border colour on the outline's corners and edges.
    EXPECT_EQ(cal->Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(cal->BorderColor(), 0xDBC9BAu);
    const int right = static_cast<int>((2880 - 10) / 15), bottom = static_cast<int>(2320 / 15.0f - 10 / 15.0f);
    EXPECT_EQ(pixel(0, 0), 0xDBC9BAu);
    EXPECT_EQ(pixel(right, 40), 0xDBC9BAu);
    EXPECT_EQ(pixel(100, bottom), 0xDBC9BAu);
    // The header shows the theme's picture from its corner: a pale blue almost white.
    const win::COLORREF head = pixel(3, 3);
    EXPECT_GE(win::GetRValue(head), 240);
    EXPECT_GE(win::GetBValue(head), 250);
    // Office Blue: a blue border and a bluer header; a later BorderColor wins until the next
    // theme, and shows at the next border paint.
    struct Case {
        int theme;
        std::uint32_t border;
    };
    // The header's top row is its picture's first row: pale blue, light blue, light grey.
    const std::uint32_t header_top[3] = {0xFFEFE3, 0xF7F6F6, 0xFFFCFA};
    for (Case c : {Case{0, 0xF2CEB3}, Case{1, 0xBEBEBE}, Case{2, 0xDBC9BA}}) {
        cal->Theme(c.theme);
        t::pump();
        EXPECT_EQ(cal->BorderColor(), c.border);
        EXPECT_EQ(pixel(0, 20), c.border) << c.theme;
        EXPECT_EQ(t::surface_pixel(cal->header().hWnd(), 5, 0), header_top[c.theme]) << c.theme;
    }
    cal->BorderColor(0x00FF00);
    t::pump();
    EXPECT_EQ(pixel(0, 20), 0xDBC9BAu);
    cal->BorderStyle(1);
    t::pump();
    EXPECT_EQ(pixel(0, 20), 0x00FF00u);
    cal->BorderStyle(0);
    t::pump();
    EXPECT_EQ(pixel(0, 20), 0xFFFFFFu);
    cal->Theme(7);  // outside the themes: picture and border colour stay
    EXPECT_EQ(cal->BorderColor(), 0x00FF00u);
}

TEST_F(CalendarTest, TheSelectedDayAndTodayShowInTheirColours) {
    show_month(2024, 3, 8);
    t::pump();
    // The selected cell's oval is filled with SelectedBackColor around its white number.
    const vb::Label& sel = cal->day_cell(cal->selected_cell());
    win::POINT p = centre_of(sel);
    win::POINT origin{0, 0};
    win::ClientToScreen(form->hWnd(), &origin);
    const win::RECT r = sel.bounds();
    int filled = 0, white = 0;
    for (int x = r.left; x < r.right; ++x) {
        const win::COLORREF c = t::frame_pixel(form->hWnd(), p.x - origin.x + (x - (r.left + r.right) / 2), p.y - origin.y);
        filled += c == 0xB99D7F;
        white += c == 0xFFFFFF;
    }
    EXPECT_GT(filled, 5);
    EXPECT_GT(white, 0);  // the digit, drawn in SelectedForeColor
    // Today's cell (15) carries the red outline.
    const vb::Label& today = cal->day_cell(cal->first_day_cell() + 14);
    const win::RECT tr = today.bounds();
    bool red = false;
    for (int y = tr.top - 2; y < tr.bottom + 2 && !red; ++y)
        for (int x = tr.left; x < tr.right && !red; ++x) {
            win::POINT sp = t::screen_point(cal->days_frame().hWnd(), x, y);
            red = t::frame_pixel(form->hWnd(), sp.x - origin.x, sp.y - origin.y) == 0x0000FF;
        }
    EXPECT_TRUE(red);
}

TEST_F(CalendarTest, StoredKeysRoundTripAndNewInstancesGetTheirDefaults) {
    cal->ShowWeekNumbers(true);
    cal->ShowShortDays(true);
    cal->weekStartsWith(3);
    cal->SelectedForeColor(0x123456);
    cal->LineColor(0x654321);
    cal->BorderColor(0x0F0F0F);
    cal->Theme(1);
    cal->BorderColor(0x0F0F0F);
    auto big = com::make_ref<com::Font>("Tahoma", 12, true);
    cal->FontDay(big);
    EXPECT_EQ(cal->FontDay().get(), big.get());  // the object itself
    EXPECT_TRUE(cal->week_label(0).Font()->Bold());
    EXPECT_FALSE(cal->day_cell(10).Font()->Bold());  // days are never bold
    auto again = reload(*form);
    auto& back = static_cast<USCalendar&>(again->controls().Item("USCalendar1"));
    EXPECT_TRUE(back.ShowWeekNumbers());
    EXPECT_TRUE(back.ShowShortDays());
    EXPECT_EQ(back.weekStartsWith(), 3);
    EXPECT_EQ(back.SelectedForeColor(), 0x123456u);
    EXPECT_EQ(back.LineColor(), 0x654321u);
    EXPECT_EQ(back.Theme(), pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(back.BorderColor(), 0x0F0F0Fu);
    EXPECT_EQ(back.FontDay()->Name(), "Tahoma");
    EXPECT_EQ(back.day_cell(0).Font()->Name(), "Tahoma");
    EXPECT_EQ(back.heading(0).Caption(), "t");
    // A bag without the Show keys reads False for them, without Theme Windows 8, without
    // BorderColor the Windows 8 colour whatever the theme.
    com::PropertyBag bare;
    bare.WriteProperty("Theme", vb::Variant(std::int32_t{0}));
    auto plain = com::make_ref<USCalendar>();
    auto& made = static_cast<USCalendar&>(form->controls().load("USCalendar", "calBare", -1, nullptr, bare));
    (void)plain;
    EXPECT_FALSE(made.ShowTodayLabel());
    EXPECT_FALSE(made.ShowLastMonthButton());
    EXPECT_FALSE(made.back_button().Visible());
    EXPECT_EQ(made.Theme(), pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(made.BorderColor(), 14404026u);
    EXPECT_EQ(made.weekStartsWith(), 1);  // 0 read, laid out as Sunday
    // A new instance: the InitProperties defaults.
    auto& fresh = static_cast<USCalendar&>(form->controls().Add("Pelisk2012.USCalendar", "calNovo"));
    EXPECT_EQ(fresh.Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(fresh.BackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(fresh.SelectedBackColor(), 0xB99D7Fu);
    EXPECT_EQ(fresh.LastNextMonthDayColor(), 0xC0C0C0u);
    EXPECT_EQ(fresh.WeekNumberColor(), 0x808080u);
    EXPECT_EQ(fresh.weekStartsWith(), 1);
    EXPECT_TRUE(fresh.ShowSelected() && fresh.ShowTodayLabel() && fresh.ShowNextMonthDays());
    EXPECT_FALSE(fresh.ShowWeekNumbers() || fresh.ShowShortDays());
    EXPECT_EQ(fresh.BorderStyle(), pelisk::ENUM_BORDER_STYLE::Fixed_Single);
    EXPECT_EQ(fresh.BorderColor(), 14404026u);
    EXPECT_EQ(fresh.bounds().bottom - fresh.bounds().top, 155);
    EXPECT_EQ(fresh.CurrentDate(), ymd(2024, 3, 15));
    // What it writes: 27 keys at most, the four defaulted ones left out.
    com::PropertyBag out;
    fresh.write_properties(out);
    EXPECT_TRUE(out.ReadProperty("ShowSelected").to_bool());
    EXPECT_TRUE(out.ReadProperty("Theme").is_empty());
    EXPECT_TRUE(out.ReadProperty("BorderColor").is_empty());
    EXPECT_EQ(out.ReadProperty("LastNextMonthDayColor").to_int32(), 0xC0C0C0);
}

TEST_F(CalendarTest, MembersByNameAndDispatchIdAndEventsById) {
    EXPECT_EQ(com::call(*cal, "weekStartsWith").to_int32(), 1);
    com::Args a{vb::Variant(std::int32_t{2})};
    com::invoke(*cal, 0x68030000, com::InvokeKind::PropertyLet, a);
    EXPECT_EQ(cal->weekStartsWith(), 2);
    com::Args d{vb::Variant(ymd(2025, 6, 30))};
    com::invoke(*cal, 0, com::InvokeKind::PropertyLet, d);
    com::Args none;
    com::invoke(*cal, 0x6003002D, com::InvokeKind::Method, none);
    EXPECT_EQ(cal->month_caption().Caption(), "Junho 2025");
    com::let_property(*cal, "ShowWeekNumbers", true);
    EXPECT_TRUE(cal->week_label(3).Visible());
    EXPECT_EQ(com::call(*cal, "TodayColor").to_int32(), 0xFF);
    std::vector<std::string> seen;
    cal->connect_event(1, [&](com::Args& args) { seen.push_back(vb::CStr(args.at(0))); });
    click(cal->day_cell(cal->first_day_cell() + 1));
    EXPECT_EQ(seen, (std::vector<std::string>{"02/06/2025"}));
    EXPECT_THROW(cal->connect_event(13, [](com::Args&) {}), vb::Error);
}

// A form saved before (a calendar away from every default, one at them) loads and saves byte for byte.
TEST_F(CalendarTest, AKeptFormSavesByteForByte) {
    const std::string kept = "pelisk2012/smallcontrols/testdata/USCalendar_saved.form";
    expect_saved_as(*show(form_testing::kept_file(kept), "Guardado.form"), kept);
}

TEST_F(CalendarTest, EveryStoredKeyRoundTrips) {
    auto& other = static_cast<USCalendar&>(form->controls().Add("USCalendar", "calVolta"));
    com::testing::expect_round_trip<USCalendar>(
        USCalendar::properties(), *cal, other,
        [](USCalendar& c, com::PropertyBag& bag) { c.UserControl_WriteProperties(bag); },
        [](USCalendar& c, com::PropertyBag& bag) { c.UserControl_ReadProperties(bag); },
        {{"FontHeader", vb::Variant(com::make_ref<com::Font>("Arial", 12.0))},
         {"FontToday", vb::Variant(com::make_ref<com::Font>("Arial", 9.0))}});
}

// The C++ setters that are their rows' store and report as the late-bound lets do.
TEST_F(CalendarTest, SettersFollowTheirRows) {
    using com::testing::setter;
    using T = USCalendar;
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), *cal,
        {setter<T>("Enabled", &T::Enabled), setter<T>("FontColumn", &T::FontColumn),
         setter<T>("FontDay", &T::FontDay), setter<T>("FontHeader", &T::FontHeader),
         setter<T>("FontToday", &T::FontToday), setter<T>("BorderStyle", &T::BorderStyle),
         setter<T>("BorderColor", &T::BorderColor)},
        {{"FontColumn", vb::Variant(com::make_ref<com::Font>("Arial", 8.0))},
         {"FontDay", vb::Variant(com::make_ref<com::Font>("Arial", 10.0))},
         {"FontHeader", vb::Variant(com::make_ref<com::Font>("Arial", 12.0))},
         {"FontToday", vb::Variant(com::make_ref<com::Font>("Arial", 9.0))},
         {"BorderStyle", 0}});
}

}  // namespace
