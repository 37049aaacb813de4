#pragma once
// USCalendar: a month calendar made of constituent controls. A themed header (month and year,
// two month buttons) sits over a grid of six weeks of seven day labels under the weekday
// headings, optionally with week numbers in front, and a line with today's date. The control
// draws only its border; the days, headings, markers and lines are labels, shapes and lines
// that it places and colours. The mouse on those pieces moves the date and raises the events.
//
// Sizes are fixed: 2880 or 3250 twips wide (without or with week numbers), 2100 or 2320 high
// (without or with the today line).

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "pelisk2012/foundation/library_types.h"
#include "platform/base/datetime.h"
#include "platform/com/event.h"
#include "platform/com/property_table.h"
#include "platform/vb/user_control.h"

namespace vb {
class Frame;
class Label;
class LineControl;
class PictureBox;
class Shape;
}  // namespace vb

namespace pelisk {

class USButton;

struct CalendarEventEntry {
    const char* name;
    com::DispId dispid;
};

class USCalendar : public vb::UserControl {
public:
    USCalendar();
    ~USCalendar() override;

    std::string class_name() const override { return "USCalendar"; }
    const com::DispatchTable* dispatch_table() const override;
    // The stored and published properties, each declared once.
    static const com::PropertyTable<USCalendar>& properties();
    // Registers "USCalendar" (and the push button its month buttons are).
    static void register_class();

    // ---- events (dispatch ids 1 to 12, in this order) ------------------------------------
    com::Event<vb::Date> DateClicked, DateDblClicked, MonthChanged;
    com::Event<std::int32_t> WeekHeadingClicked, WeekHeadingDblClicked;
    com::Event<vb::Date> MonthHeadingClicked, MonthHeadingDblClicked, LastButtonClicked, NextButtonClicked,
        TodayClicked;
    com::Event<std::int32_t> WeekNumberClicked, WeekNumberDblClicked;
    static std::span<const CalendarEventEntry> event_table();
    // Binds a handler to an event by its dispatch id, as a late-bound container does; the
    // argument comes as a Variant. Error 438 for an id the class does not raise.
    com::Connection connect_event(com::DispId dispid, std::function<void(com::Args&)> handler);

    // ---- the date --------------------------------------------------------------------------
    // The stored date without its time of day. The let only stores: SetDate or Refresh shows it.
    vb::Date CurrentDate() const;
    void CurrentDate(vb::Date d) { current_ = d; }
    // Lays out the month of CurrentDate.
    void SetDate();
    // SetDate, then repaints.
    void Refresh();

    // ---- looks -----------------------------------------------------------------------------
    ENUM_THEME Theme() const { return static_cast<ENUM_THEME>(theme_); }
    void Theme(std::int32_t v);
    std::uint32_t BackgroundColor() const { return BackColor(); }
    void BackgroundColor(std::uint32_t v);
    std::uint32_t DayColumnColor() const;
    void DayColumnColor(std::uint32_t v);
    std::uint32_t ForegroundColor() const { return foreground_; }
    void ForegroundColor(std::uint32_t v);
    std::uint32_t HeaderForeColor() const;
    void HeaderForeColor(std::uint32_t v);
    std::uint32_t LastNextMonthDayColor() const { return neighbour_colour_; }
    void LastNextMonthDayColor(std::uint32_t v);
    std::uint32_t LineColor() const;
    void LineColor(std::uint32_t v);
    std::uint32_t SelectedBackColor() const;
    void SelectedBackColor(std::uint32_t v);
    std::uint32_t SelectedForeColor() const { return selected_fore_; }
    void SelectedForeColor(std::uint32_t v);
    std::uint32_t TodayColor() const;
    void TodayColor(std::uint32_t v);
    std::uint32_t WeekNumberColor() const { return week_number_colour_; }
    void WeekNumberColor(std::uint32_t v);
    ENUM_BORDER_STYLE BorderStyle() const { return static_cast<ENUM_BORDER_STYLE>(border_style_); }
    void BorderStyle(std::int32_t v) { properties().set(*this, border_style_, v); }
    std::uint32_t BorderColor() const { return border_colour_; }
    void BorderColor(std::uint32_t v) { properties().set(*this, border_colour_, v); }
    bool Enabled() const override { return vb::UserControl::Enabled(); }
    void Enabled(bool v) override { properties().set(*this, "Enabled", v); }
    com::Ref<com::Font> FontColumn() const { return column_font_; }
    void FontColumn(com::Ref<com::Font> f) { properties().set(*this, column_font_, std::move(f)); }
    com::Ref<com::Font> FontDay() const { return day_font_; }
    void FontDay(com::Ref<com::Font> f) { properties().set(*this, day_font_, std::move(f)); }
    com::Ref<com::Font> FontHeader() const { return header_font_; }
    void FontHeader(com::Ref<com::Font> f) { properties().set(*this, header_font_, std::move(f)); }
    com::Ref<com::Font> FontToday() const { return today_font_; }
    void FontToday(com::Ref<com::Font> f) { properties().set(*this, today_font_, std::move(f)); }

    // ---- show options ----------------------------------------------------------------------
    bool ShowLastMonthButton() const { return show_last_button_; }
    void ShowLastMonthButton(bool v);
    bool ShowNextMonthButton() const { return show_next_button_; }
    void ShowNextMonthButton(bool v);
    bool ShowLastMonthDays() const { return show_last_days_; }
    void ShowLastMonthDays(bool v);
    bool ShowNextMonthDays() const { return show_next_days_; }
    void ShowNextMonthDays(bool v);
    bool ShowSelected() const { return show_selected_; }
    void ShowSelected(bool v);
    bool ShowShortDays() const { return show_short_days_; }
    void ShowShortDays(bool v);
    bool ShowTodayLabel() const { return show_today_; }
    void ShowTodayLabel(bool v);
    bool ShowWeekNumbers() const { return show_week_numbers_; }
    void ShowWeekNumbers(bool v);
    // 0 the system's first day (Sunday), 1 Sunday … 7 Saturday. Other values are refused
    // (the let leaves the stored value): the layout has no grid for them.
    std::int32_t weekStartsWith() const { return week_starts_with_; }
    void weekStartsWith(std::int32_t v);

    // ---- what tests look at ----------------------------------------------------------------
    vb::Label& day_cell(int i) const { return *days_[static_cast<std::size_t>(i)]; }
    vb::Label& heading(int c) const { return *headings_[static_cast<std::size_t>(c)]; }
    vb::Label& week_label(int r) const { return *weeks_[static_cast<std::size_t>(r)]; }
    vb::Label& month_caption() const { return *month_caption_; }
    vb::Label& today_label() const { return *today_label_; }
    vb::Label& today_target() const { return *today_target_; }
    vb::Shape& selection_marker() const { return *selected_shape_; }
    // 0 the legend marker, 1 the cell marker.
    vb::Shape& today_marker(int i) const { return *today_shapes_[static_cast<std::size_t>(i)]; }
    vb::LineControl& week_line() const { return *week_line_; }
    vb::LineControl& heading_line() const { return *main_line_; }
    vb::Frame& days_frame() const { return *days_frame_; }
    vb::Frame& weeks_frame() const { return *weeks_frame_; }
    vb::PictureBox& header() const { return *header_; }
    USButton& back_button() const { return *back_; }
    USButton& forward_button() const { return *forward_; }
    std::int32_t selected_cell() const { return selected_cell_; }
    std::int32_t first_day_cell() const { return first_day_cell_; }
    // The marker text of a cell: "0" for a day of the shown month, "-1" for a neighbour's.
    const std::string& cell_marker(int i) const;

    // ---- life cycle ------------------------------------------------------------------------
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(com::PropertyBag& PropBag) override;
    void UserControl_WriteProperties(com::PropertyBag& PropBag) override;
    void UserControl_Resize() override;

private:
    void HighlightDay();
    static bool IsMonthFirstLocale();
    void ApplyTheme();
    void ApplyFonts();
    void fit_headings();
    void PaintBorder();
    void place_marker(vb::Shape& marker, const vb::Label& cell);
    vb::Date clicked_cell_date(int i) const;
    void connect_constituents();
    void day_pressed(int i, std::int16_t button);
    void day_double_clicked(int i);
    void today_pressed(std::int16_t button);
    void move_month(int months);

    vb::Date current_{};
    vb::Date laid_out_today_{};
    std::int32_t selected_cell_ = 0;
    std::int32_t first_day_cell_ = 0;
    std::int32_t selected_day_ = 0;
    std::int32_t week_starts_with_ = 0;
    std::int32_t theme_ = 0;
    std::int32_t border_style_ = 0;
    std::uint32_t border_colour_ = 0;
    std::uint32_t foreground_ = 0;
    std::uint32_t selected_fore_ = 0;
    std::uint32_t neighbour_colour_ = 0;
    std::uint32_t week_number_colour_ = 0;
    bool show_today_ = false, show_week_numbers_ = false, show_short_days_ = false, show_selected_ = false;
    bool show_last_days_ = false, show_next_days_ = false, show_last_button_ = false, show_next_button_ = false;
    bool in_resize_ = false;
    com::Ref<com::Font> header_font_, day_font_, today_font_, column_font_;
    std::array<com::Ref<com::Picture>, 3> theme_pictures_;

    vb::PictureBox* header_ = nullptr;
    vb::Label* month_caption_ = nullptr;
    USButton* back_ = nullptr;
    USButton* forward_ = nullptr;
    vb::Frame* days_frame_ = nullptr;
    vb::Frame* weeks_frame_ = nullptr;
    std::array<vb::Label*, 7> headings_{};
    std::array<vb::Label*, 42> days_{};
    std::array<vb::Label*, 6> weeks_{};
    vb::LineControl* main_line_ = nullptr;
    vb::LineControl* week_line_ = nullptr;
    vb::Shape* selected_shape_ = nullptr;
    std::array<vb::Shape*, 2> today_shapes_{};
    vb::Label* today_target_ = nullptr;
    vb::Label* today_label_ = nullptr;
};

}  // namespace pelisk
