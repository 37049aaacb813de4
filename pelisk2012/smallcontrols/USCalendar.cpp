/*
 * A month calendar built from labels, shapes, frames and two buttons. Initialize creates and
 * connects the parts, then the stored or initial properties are applied, and SetDate fills 42 day
 * cells from the current date. Clicks, the month buttons and most property setters change a field
 * and come back to SetDate, which ends in HighlightDay to put the selection marker on the current
 * day. A cell's Tag tells the mouse code whether it shows the current month ("0") or a neighbour
 * ("-1"). Resize fixes the outer size from two switches, week numbers and the today label.
 */
#include "pelisk2012/smallcontrols/USCalendar.h"

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/locale.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/property_table.h"
#include "platform/vb/frame.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/lightweight_controls.h"

namespace pelisk {

namespace {

// Colours are held with blue in the high byte and red in the low one, so 0xB75F31 is red 0x31,
// green 0x5F, blue 0xB7.
constexpr std::uint32_t blue_text = 0xB75F31;  // RGB(49, 95, 183)
constexpr std::uint32_t red = 0x0000FF;
constexpr std::uint32_t white = 0xFFFFFF;
// The high bit marks a system colour, which has to go through ole_to_rgb before it can be drawn
// with.
constexpr std::uint32_t window_colour = 0x80000005u;
constexpr std::uint32_t window_text_colour = 0x80000008u;
constexpr std::uint32_t default_border = 14404026;  // RGB(186, 201, 219)

// Places are in twips inside their frames. The week frame starts at 720 and the day frame at 490,
// so the first rows meet at 720 + 0 and 490 + 225 = 715.
constexpr float heading_left[7] = {0, 390, 800, 1170, 1600, 2055, 2415};
constexpr float day_top[6] = {225, 450, 660, 885, 1110, 1320};
constexpr float week_top[6] = {0, 225, 435, 660, 885, 1100};

// Header pictures by theme picture index (0 Windows 8, 1 Office Blue, 2 Office Silver) and
// the month buttons' arrows.
constexpr const char* header_pictures[3] = {"CALHEAD0", "CALHEAD1", "CALHEAD2"};
constexpr std::string_view arrow_type = "CALENDAR";
constexpr int left_arrow_id = 101, right_arrow_id = 102;

// The numbers are the ids that connect_event switches on; the two lists have to change together.
constexpr CalendarEventEntry calendar_events[] = {
    {"DateClicked", 1},           {"DateDblClicked", 2},         {"MonthChanged", 3},
    {"WeekHeadingClicked", 4},    {"WeekHeadingDblClicked", 5},  {"MonthHeadingClicked", 6},
    {"MonthHeadingDblClicked", 7}, {"LastButtonClicked", 8},     {"NextButtonClicked", 9},
    {"TodayClicked", 10},         {"WeekNumberClicked", 11},     {"WeekNumberDblClicked", 12},
};

// Every word with its first letter in upper case and the rest in lower case.
std::string proper_case(std::string_view text) {
    // Walks the UTF-8 text a whole character at a time, taking the length from the lead byte, so
    // an accented letter is not cut in two. Only a blank starts a new word: "março 2024" becomes
    // "Março 2024".
    std::string out;
    bool word_start = true;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = 1;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        const std::string_view ch = text.substr(i, n);
        if (ch == " ") {
            out += ' ';
            word_start = true;
        } else {
            out += word_start ? vb::UCase(ch) : vb::LCase(ch);
            word_start = false;
        }
        i += n;
    }
    return out;
}

bool same_month(vb::Date a, vb::Date b) {
    // As "mm/yy" texts compare: the month and the last two digits of the year.
    return vb::Month(a) == vb::Month(b) && vb::Year(a) % 100 == vb::Year(b) % 100;
}

vb::Date plus_days(vb::Date d, double days) { return vb::Date{d.serial + days}; }

void CopyFont(const com::Font& source, vb::Label& target) {
    com::Ref<com::Font> f = target.Font();
    // Changes the label's own font object value by value, so label and source do not end up
    // sharing one.
    if (!f) return;
    f->Bold(source.Bold());
    f->Charset(source.Charset());
    f->Italic(source.Italic());
    f->Name(source.Name());
    f->Size(source.Size());
    f->Strikethrough(source.Strikethrough());
    f->Underline(source.Underline());
    f->Weight(source.Weight());
}

com::Ref<com::Font> copy_or_default(const com::Ref<com::Font>& f) {
    // A clone, so that a later change to one label's font does not reach the container's or
    // another label's.
    return f ? f->clone() : com::Font::default_font()->clone();
}

}  // namespace

USCalendar::USCalendar() = default;
USCalendar::~USCalendar() = default;

void USCalendar::register_class() {
    // Initialize creates two USButton controls by class name, so that class must be known first.
    // The check keeps it from being registered twice.
    if (!vb::is_registered_control("USButton")) USButton::register_class();
    vb::register_control("USCalendar", [] { return com::Ref<vb::Control>(com::make_ref<USCalendar>()); });
}

std::span<const CalendarEventEntry> USCalendar::event_table() { return calendar_events; }

com::Connection USCalendar::connect_event(com::DispId dispid, std::function<void(com::Args&)> handler) {
    // Adapters that pack an event's single value into an argument list for late-bound handlers.
    // Events that carry a date use by_date; those that carry a weekday or week number use
    // by_number.
    auto by_date = [handler](vb::Date d) {
        com::Args a{vb::Variant(d)};
        handler(a);
    };
    auto by_number = [handler](std::int32_t n) {
        com::Args a{vb::Variant(n)};
        handler(a);
    };
    switch (dispid) {
    case 1: return DateClicked.connect(by_date);
    case 2: return DateDblClicked.connect(by_date);
    case 3: return MonthChanged.connect(by_date);
    case 4: return WeekHeadingClicked.connect(by_number);
    case 5: return WeekHeadingDblClicked.connect(by_number);
    case 6: return MonthHeadingClicked.connect(by_date);
    case 7: return MonthHeadingDblClicked.connect(by_date);
    case 8: return LastButtonClicked.connect(by_date);
    case 9: return NextButtonClicked.connect(by_date);
    case 10: return TodayClicked.connect(by_date);
    case 11: return WeekNumberClicked.connect(by_number);
    case 12: return WeekNumberDblClicked.connect(by_number);
    // Ids outside 1 to 12 raise an error instead of giving back an empty connection.
    default: vb::raise(vb::ErrorNumber::ObjectDoesntSupport, "USCalendar");
    }
}

// ---- life cycle ---------------------------------------------------------------------------

void USCalendar::UserControl_Initialize() {
    // The date is not a stored property, so a loaded calendar also opens on today.
    current_ = vb::Today();
    selected_cell_ = 0;
    step([&] { BackColor(window_colour); });
    for (int t = 0; t < 3; ++t)
        step([&] { theme_pictures_[t] = com::Picture::from_bitmap(resources::load_bitmap(header_pictures[t])); });

    com::PropertyBag none;
    auto make_label = [&](const char* name, int index, vb::Control* container, float left, float top, float width,
                          float height, bool centred) {
        auto* l = static_cast<vb::Label*>(&controls().load("Label", name, index, container, none));
        // Transparent, so that the markers lying under the day labels show through.
        l->BackStyle(0);
        l->Font(com::make_ref<com::Font>("Verdana", 8.25));
        if (centred) l->Alignment(2);
        l->Move(left, top, width, height);
        l->Visible(true);
        return l;
    };
    auto make_frame = [&](const char* name, float left, float top, float width, float height) {
        auto* f = static_cast<vb::Frame*>(&controls().Add("Frame", name));
        f->BorderStyle(0);
        f->Caption("");
        f->BackColor(window_colour);
        f->Move(left, top, width, height);
        f->Visible(true);
        return f;
    };
    auto make_oval = [&](const char* name, vb::Control* container, float w, float h) {
        auto* s = static_cast<vb::Shape*>(&controls().Add("Shape", name, container));
        s->Kind(2);
        s->Move(0, 0, w, h);
        return s;
    };

    // The week frame first: the day frame lies over it where the two meet.
    weeks_frame_ = make_frame("fraWeek", 20, 720, 358, 1280);
    for (int r = 0; r < 6; ++r) {
        weeks_[r] = make_label("lblWeeks", r, weeks_frame_, 0, week_top[r], 300, 195, true);
        weeks_[r]->Caption("");
        // Hidden until ShowWeekNumbers turns them on.
        weeks_[r]->Visible(false);
    }
    days_frame_ = make_frame("fraDays", 418, 490, 2785, 1530);
    // The markers lie under the day labels.
    selected_shape_ = make_oval("shpSelected", days_frame_, 330, 225);
    selected_shape_->FillStyle(0);
    selected_shape_->FillColor(blue_text);
    selected_shape_->BorderColor(0);
    today_shapes_[1] = make_oval("shpToday1", days_frame_, 330, 225);
    today_shapes_[1]->BorderWidth(2);
    today_shapes_[1]->BorderColor(red);
    for (int c = 0; c < 7; ++c) {
        headings_[c] = make_label("lblHeader", c, days_frame_, heading_left[c], 0, 340, 195, true);
        headings_[c]->ForeColor(blue_text);
        // The width has to follow the text, as fit_headings compares it with the room in the
        // column.
        headings_[c]->AutoSize(true);
    }
    main_line_ = static_cast<vb::LineControl*>(&controls().Add("Line", "lineMain", days_frame_));
    main_line_->X1(30);
    main_line_->Y1(195);
    main_line_->X2(2720);
    main_line_->Y2(195);
    main_line_->BorderColor(window_text_colour);
    main_line_->Visible(true);
    for (int i = 0; i < 42; ++i) {
        // Six rows of seven: cell 15 is row 2, column 1, placed at 400, 660. Column 0 stands at 20
        // instead of 0.
        const int row = i / 7, column = i % 7;
        days_[i] = make_label("lblDays", i, days_frame_, column == 0 ? 20.0f : 400.0f * column, day_top[row], 340,
                              195, true);
        days_[i]->ForeColor(0);
        days_[i]->Tag = "0";
    }

    week_line_ = static_cast<vb::LineControl*>(&controls().Add("Line", "lineWeekNums"));
    week_line_->X1(378);
    week_line_->Y1(720);
    week_line_->X2(378);
    week_line_->Y2(2020);
    week_line_->BorderColor(window_text_colour);

    // Shape 0 is the sample ring beside the today label; shape 1 is the ring that SetDate moves
    // onto today's cell.
    today_shapes_[0] = make_oval("shpToday0", nullptr, 320, 215);
    today_shapes_[0]->Move(60, 2060);
    today_shapes_[0]->BorderWidth(2);
    today_shapes_[0]->BorderColor(red);
    today_shapes_[0]->Visible(true);
    // An empty label over the sample ring, so that a click on the ring works like one on the today
    // text.
    today_target_ = make_label("lblTodayShape", -1, nullptr, 0, 2040, 495, 255, false);
    today_target_->Caption("");
    today_label_ = make_label("lblToday", -1, nullptr, 440, 2055, 1200, 195, false);
    today_label_->Font(com::make_ref<com::Font>("Verdana", 8.25, true));
    today_label_->AutoSize(true);
    today_label_->ForeColor(0);

    header_ = static_cast<vb::PictureBox*>(&controls().Add("PictureBox", "picHeader"));
    header_->BorderStyle(0);
    header_->Move(10, 10, 3255, 420);
    step([&] { header_->Picture(theme_pictures_[1]); });
    header_->Visible(true);
    month_caption_ = make_label("lblBackground", -1, header_, 0, 100, 2880, 195, true);
    month_caption_->ForeColor(0);
    auto make_button = [&](const char* name, float left, float height, int arrow) {
        auto* b = static_cast<USButton*>(&controls().Add("USButton", name, header_));
        step([&] { b->Caption(""); });
        step([&] { b->GradientColors(ENUM_GRADIENT_COLORS::Two_Colors); });
        step([&] {
            auto bytes = resources::find(arrow_type, arrow);
            b->Picture32Dib(vb::ByteArray(bytes.begin(), bytes.end()));
        });
        b->TabStop(false);
        b->Move(left, 40, 375, height);
        b->Visible(true);
        return b;
    };
    // Only the back button's place is final; Resize moves the forward button to follow the width.
    back_ = make_button("btnBack", 240, 320, left_arrow_id);
    forward_ = make_button("btnFwd", 2640, 315, right_arrow_id);

    // The built-in state, which a stored instance's missing keys keep.
    selected_fore_ = 0;
    foreground_ = 0;
    neighbour_colour_ = 0;
    week_number_colour_ = 0;
    // Last, because it subscribes to parts that must all exist by now.
    connect_constituents();
}

void USCalendar::connect_constituents() {
    for (int i = 0; i < 42; ++i) {
        // Selection happens on the press. A double click therefore finds the cell already chosen,
        // and perhaps another month laid out.
        days_[i]->MouseDown.connect([this, i](std::int16_t& b, std::int16_t&, float&, float&) { day_pressed(i, b); });
        days_[i]->DblClick.connect([this, i] { day_double_clicked(i); });
    }
    auto weekday_of = [this](int c) {
        // Turns a column into a weekday number, 1 for Sunday to 7 for Saturday. With weeks
        // starting on 2, column 6 gives 8 % 7 = 1; a remainder of 0 stands for 7.
        const std::int32_t w = (week_starts_with_ + c) % 7;
        return w == 0 ? 7 : w;
    };
    for (int c = 0; c < 7; ++c) {
        headings_[c]->Click.connect([this, c, weekday_of] { WeekHeadingClicked.raise(weekday_of(c)); });
        headings_[c]->DblClick.connect([this, c, weekday_of] { WeekHeadingDblClicked.raise(weekday_of(c)); });
    }
    // The number is read back from the label's text; a label not filled yet gives 0.
    auto shown_number = [this](int r) { return static_cast<std::int32_t>(vb::Val(weeks_[r]->Caption())); };
    for (int r = 0; r < 6; ++r) {
        weeks_[r]->MouseDown.connect([this, r, shown_number](std::int16_t& b, std::int16_t&, float&, float&) {
            if (b == 1) WeekNumberClicked.raise(shown_number(r));
        });
        weeks_[r]->DblClick.connect([this, r, shown_number] { WeekNumberDblClicked.raise(shown_number(r)); });
    }
    month_caption_->MouseDown.connect([this](std::int16_t& b, std::int16_t&, float&, float&) {
        if (b == 1) {
            show_selected_ = true;
            // The marker must be visible first, since HighlightDay returns at once when it is
            // hidden.
            step([&] { selected_shape_->Visible(true); });
            step([&] { HighlightDay(); });
        }
        MonthHeadingClicked.raise(current_);
    });
    month_caption_->Click.connect([this] { MonthHeadingClicked.raise(current_); });
    month_caption_->DblClick.connect([this] { MonthHeadingDblClicked.raise(current_); });
    for (vb::Label* l : {today_label_, today_target_})
        l->MouseDown.connect([this](std::int16_t& b, std::int16_t&, float&, float&) { today_pressed(b); });
    back_->Click.connect([this] {
        // The month moves before the event is raised, so handlers receive the new date.
        move_month(-1);
        LastButtonClicked.raise(current_);
    });
    forward_->Click.connect([this] {
        move_month(1);
        NextButtonClicked.raise(current_);
    });
}

const com::PropertyTable<USCalendar>& USCalendar::properties() {
    static const com::PropertyTable<USCalendar> table = [] {
        using P = USCalendar;
        using com::after::nothing;
        using com::stored::always;
        using com::stored::keep_current;
        // The interface lists the rows in two runs, around Refresh and SetDate.
        constexpr int first = 0, second = 1;
        // Follow-up actions, one bit each, so that a property can ask for several at once.
        constexpr std::uint32_t border = com::after::own, told = com::after::own << 1, fonts = com::after::own << 2;
        com::PropertyTable<P> t;
        t.on(border, [](P& p, const auto&) { step([&] { p.PaintBorder(); }); })
            .on(com::after::changed, [](P& p, const auto& r) { p.PropertyChanged(r.name); })
            // Most of the calendar's changes are reported without a name.
            .on(told, [](P& p, const auto&) { p.PropertyChanged(""); })
            .on(fonts, [](P& p, const auto&) { p.ApplyFonts(); });
        // Most values go through the calendar's own setters, also when they are read; a
        // missing key keeps what the calendar has, and every one is written.
        auto look = [&t]<class V>(const char* name, com::DispId id, V (P::*get)() const, void (P::*set)(V),
                                  V fallback) -> auto& {
            // Wraps a getter and setter pair. Reading a stored form then has the same effects on
            // the labels and shapes as setting the property in code.
            return t
                .accessor<V>(
                    name, id, [get](const P& p) { return (p.*get)(); }, [set](P& p, V v) { (p.*set)(v); }, fallback,
                    nothing)
                .with(keep_current | always);
        };
        // Each font its own copy of the container's; written against the container's.
        auto font = [&t](const char* name, com::DispId id, com::Ref<com::Font> P::*field) {
            t.member(field, name, id, 0, told | fonts)
                .default_from([](const P& p) {
                    // The default is the container's font at the time of asking, not a fixed one,
                    // with the library's default when the container has none.
                    const com::Ref<com::Font> a = p.Ambient().Font;
                    return vb::Variant(a ? a : com::Font::default_font());
                })
                .starts_from([](const P& p) { return vb::Variant(copy_or_default(p.Ambient().Font)); })
                .read_by([field](P& p, const com::PropertyBag& bag, std::string_view key, const vb::Variant& d) {
                    // The default is cloned before use, so a calendar without this key still owns
                    // its font. The field is set directly, and the labels get the font only when
                    // ApplyFonts runs.
                    p.*field = bag.read_font(key, com::PropertyValue<com::Ref<com::Font>>::from(d)->clone());
                });
        };
        t.accessor<std::int32_t>(
             "Theme", 0x6803001A, [](const P& p) { return p.theme_; }, [](P& p, std::int32_t v) { p.Theme(v); }, 2,
             nothing)
            .in_group(first);
        look("BackgroundColor", 0x68030019, &P::BackgroundColor, &P::BackgroundColor, white);
        look("DayColumnColor", 0x68030018, &P::DayColumnColor, &P::DayColumnColor, blue_text);
        look("ForegroundColor", 0x68030017, &P::ForegroundColor, &P::ForegroundColor, std::uint32_t{0});
        look("HeaderForeColor", 0x68030016, &P::HeaderForeColor, &P::HeaderForeColor, std::uint32_t{0});
        // A new calendar takes its colour as it is; a stored one goes through the setter.
        t.member(&P::neighbour_colour_, "LastNextMonthDayColor", 0x68030015, 0xC0C0C0u, nothing)
            .with(keep_current | always)
            .read_by([](P& p, const com::PropertyBag& bag, std::string_view key, const vb::Variant& d) {
                // Reading uses the setter so that the cells are coloured again.
                p.LastNextMonthDayColor(com::PropertyValue<std::uint32_t>::read(bag, key, d));
            })
            .let_by(&P::LastNextMonthDayColor);
        look("LineColor", 0x68030014, &P::LineColor, &P::LineColor, window_text_colour);
        look("SelectedBackColor", 0x68030013, &P::SelectedBackColor, &P::SelectedBackColor, 0xB99D7Fu);  // RGB(127, 157, 185)
        look("SelectedForeColor", 0x68030012, &P::SelectedForeColor, &P::SelectedForeColor, white);
        look("TodayColor", 0x68030011, &P::TodayColor, &P::TodayColor, red);
        look("WeekNumberColor", 0x68030010, &P::WeekNumberColor, &P::WeekNumberColor, 0x808080u);
        t.published("CurrentDate", 0, [](const P& p) { return vb::Variant(p.CurrentDate()); },
                    [](P& p, const vb::Variant& v) { p.CurrentDate(vb::CDate(v)); })
            .not_stored();
        // Stored as set on the window.
        t.accessor<bool>(
             "Enabled", 0x6803000F, [](const P& p) { return p.vb::UserControl::Enabled(); },
             [](P& p, bool v) { p.vb::UserControl::Enabled(v); }, true, told);
        font("FontColumn", 0x6803000E, &P::column_font_);
        font("FontDay", 0x6803000D, &P::day_font_);
        font("FontHeader", 0x6803000C, &P::header_font_);
        font("FontToday", 0x6803000B, &P::today_font_);
        look("ShowLastMonthButton", 0x6803000A, &P::ShowLastMonthButton, &P::ShowLastMonthButton, true).in_group(second);
        look("ShowNextMonthButton", 0x68030009, &P::ShowNextMonthButton, &P::ShowNextMonthButton, true).in_group(second);
        look("ShowLastMonthDays", 0x68030008, &P::ShowLastMonthDays, &P::ShowLastMonthDays, true).in_group(second);
        look("ShowNextMonthDays", 0x68030007, &P::ShowNextMonthDays, &P::ShowNextMonthDays, true).in_group(second);
        look("ShowSelected", 0x68030006, &P::ShowSelected, &P::ShowSelected, true).in_group(second);
        look("ShowShortDays", 0x68030005, &P::ShowShortDays, &P::ShowShortDays, false).in_group(second);
        look("ShowTodayLabel", 0x68030004, &P::ShowTodayLabel, &P::ShowTodayLabel, true).in_group(second);
        look("ShowWeekNumbers", 0x68030003, &P::ShowWeekNumbers, &P::ShowWeekNumbers, false).in_group(second);
        // Read and written as they are; a new calendar's border colour comes with its theme.
        t.member(&P::border_style_, "BorderStyle", 0x68030002, 1, border | com::after::changed).in_group(second);
        // Read after Theme, whose setter overwrites this field; that order lets a saved border
        // colour win.
        t.member(&P::border_colour_, "BorderColor", 0x68030001, default_border).in_group(second);
        // Published with a small first letter but stored with a capital one; the read and write
        // orders use the stored spelling.
        look("weekStartsWith", 0x68030000, &P::weekStartsWith, &P::weekStartsWith, std::int32_t{1})
            .stored_as("WeekStartsWith")
            .in_group(second);
        // Theme must stay ahead of BorderColor, because applying a theme sets the border colour as
        // a side effect.
        t.read_order({"FontHeader", "FontDay", "FontToday", "FontColumn", "Theme", "ShowTodayLabel", "HeaderForeColor",
                      "SelectedBackColor", "SelectedForeColor", "TodayColor", "DayColumnColor", "BackgroundColor",
                      "ForegroundColor", "LineColor", "WeekNumberColor", "LastNextMonthDayColor", "WeekStartsWith",
                      "ShowSelected", "ShowWeekNumbers", "ShowShortDays", "ShowLastMonthButton",
                      "ShowNextMonthButton", "ShowLastMonthDays", "ShowNextMonthDays", "Enabled", "BorderStyle",
                      "BorderColor"});
        // This order decides how the keys follow one another in the bag, apart from the order in
        // which they are read.
        t.write_order({"Theme", "FontHeader", "FontDay", "FontToday", "FontColumn", "ShowLastMonthButton",
                       "ShowNextMonthButton", "ShowLastMonthDays", "ShowNextMonthDays", "ShowTodayLabel",
                       "HeaderForeColor", "SelectedBackColor", "SelectedForeColor", "TodayColor", "DayColumnColor",
                       "BackgroundColor", "ForegroundColor", "LastNextMonthDayColor", "LineColor", "WeekNumberColor",
                       "WeekStartsWith", "ShowSelected", "ShowWeekNumbers", "ShowShortDays", "Enabled", "BorderStyle",
                       "BorderColor"});
        return t;
    }();
    return table;
}

void USCalendar::UserControl_InitProperties() {
    // The labels start with fonts of their own, each a separate copy, before the font properties
    // are set.
    const com::Ref<com::Font> ambient = Ambient().Font;
    for (vb::Label* l : days_) step([&] { l->Font(copy_or_default(ambient)); });
    for (vb::Label* l : headings_) step([&] { l->Font(copy_or_default(ambient)); });
    step([&] { today_label_->Font(copy_or_default(ambient)); });
    step([&] { month_caption_->Font(copy_or_default(ambient)); });
    properties().init_keys(*this,
                           {"FontHeader", "FontDay", "FontToday", "FontColumn", "ShowLastMonthButton",
                            "ShowNextMonthButton", "ShowLastMonthDays", "ShowNextMonthDays", "ShowTodayLabel",
                            "ShowWeekNumbers", "ShowShortDays", "HeaderForeColor", "SelectedBackColor",
                            "SelectedForeColor", "TodayColor", "DayColumnColor", "BackgroundColor", "ForegroundColor",
                            "LineColor", "LastNextMonthDayColor", "WeekNumberColor", "WeekStartsWith", "ShowSelected"},
                           com::each_step);
    // The size of a calendar with the today label and without week numbers, the same figures
    // Resize uses.
    step([&] { UserWidth(2880); });
    step([&] { UserHeight(2320); });
    // The theme, last, sets the border colour.
    properties().init_keys(*this, {"BorderStyle", "Theme"}, com::each_step);
    // After the properties, so that the first layout already has the colours, fonts and start of
    // the week.
    step([&] { SetDate(); });
    PropertyChanged("");
    step([&] { PaintBorder(); });
}

void USCalendar::UserControl_ReadProperties(com::PropertyBag& bag) {
    properties().read(*this, bag, com::each_step);
    // Reading only filled the font fields; this carries them over to the labels.
    step([&] { ApplyFonts(); });
    step([&] { SetDate(); });
    step([&] { PaintBorder(); });
}

void USCalendar::UserControl_WriteProperties(com::PropertyBag& bag) {
    properties().write(*this, bag, com::each_step);
    step([&] { SetDate(); });
}

void USCalendar::UserControl_Resize() {
    // Setting the width or height below can bring the call back in here, and the flag stops that
    // from nesting.
    if (in_resize_) return;
    in_resize_ = true;
    step([&] {
        if (show_week_numbers_) {
            // The width is fixed by the mode, 3250 with week numbers and 2880 without, whatever
            // the container asked for. The week frame ends at 20 + 358 = 378, the line stands at
            // 398 and the days begin at 418.
            UserWidth(3250);
            weeks_frame_->Left(20);
            days_frame_->Left(weeks_frame_->Left() + weeks_frame_->Width() + 40);
            const float x = weeks_frame_->Left() + weeks_frame_->Width() + 20;
            week_line_->X1(x);
            week_line_->X2(x);
            weeks_frame_->Visible(true);
        } else {
            UserWidth(2880);
            days_frame_->Left(80);
        }
    });
    // Read back after it was set, as everything in the header is placed from the final width.
    const float width = UserWidth();
    step([&] { month_caption_->Move(0, 100, width); });
    // The button is 375 wide, so at a width of 2880 it runs from 2240 to 2615 and leaves 265 at
    // the right.
    step([&] { forward_->Left(width - 640); });
    step([&] { UserHeight(show_today_ ? 2320.0f : 2100.0f); });
    step([&] { header_->Width(width - 20); });
    for (const auto& c : controls().items())
        if (auto* l = dynamic_cast<vb::Label*>(c.get())) step([&] { l->BackStyle(0); });
    // The border is drawn to the outer size, so a new size needs a new border.
    step([&] { PaintBorder(); });
    in_resize_ = false;
}

// ---- the month ----------------------------------------------------------------------------

vb::Date USCalendar::CurrentDate() const {
    // The stored day, whatever order the regional settings read numeric dates in.
    return vb::DateValueOf(current_);
}

bool USCalendar::IsMonthFirstLocale() {
    // In a month-first region the second text is 1 February, exactly one month after the first; in
    // a day-first region it is 2 January. Texts that cannot be read count as not month-first.
    const auto first = vb::parse_date("1/1/2000");
    const auto second = vb::parse_date("2/1/2000");
    if (!first || !second) return false;
    return vb::DateAdd("m", 1, *first) == *second;
}

void USCalendar::place_marker(vb::Shape& marker, const vb::Label& cell) {
    // Centres the marker on the cell with a small shift right and down. A 340 by 195 cell at 400,
    // 225 and a 330 by 225 marker give 412, 215.
    marker.Move(cell.Left() + cell.Width() / 2 - marker.Width() / 2 + 7,
                cell.Top() + cell.Height() / 2 - marker.Height() / 2 + 5);
}

void USCalendar::SetDate() {
    require_live("SetDate");
    // The cells are about to be coloured afresh, so HighlightDay must not reset the cell that was
    // selected in the old layout.
    selected_cell_ = -1;
    step([&] { month_caption_->Caption(proper_case(SafeFormat(vb::Variant(current_), vb::Variant("mmmm yyyy")))); });
    // The setter accepts 0, which becomes 1, Sunday, here before the column arithmetic uses it.
    if (week_starts_with_ == 0) week_starts_with_ = 1;
    const vb::Locale& locale = vb::current_locale();
    for (int c = 0; c < 7; ++c) {
        // The same mapping as the heading events use. The abbreviations start with Sunday, hence
        // the index w - 1.
        const int w = ((c + week_starts_with_ - 1) % 7) + 1;
        const std::string& name = locale.day_abbrevs[static_cast<std::size_t>(w - 1)];
        step([&] { headings_[c]->Caption(show_short_days_ ? vb::Left(name, 1) : name); });
    }
    // After the captions are set, because the fit depends on their widths.
    step([&] { fit_headings(); });
    vb::Date first{};
    // Without the first of the month no grid can be worked out, so the old one is left standing.
    if (!step([&] { first = vb::DateSerial(vb::Year(current_), vb::Month(current_), 1); })) return;
    const int first_weekday = vb::Weekday(first, 1);
    // How many days of the last month come first. 1 March 2024 is a Friday, 6: with Sunday first,
    // (6 + 7 - 1) % 7 = 5 and the grid starts on 25 February. A month that begins on the first
    // column gets a whole row before it, 7 instead of 0.
    int lead = (first_weekday + 7 - week_starts_with_) % 7;
    if (lead == 0) lead = 7;
    const vb::Date grid_start = plus_days(first, -lead);
    const vb::Date today = vb::Today();
    laid_out_today_ = today;
    const int today_day = vb::Day(today);
    first_day_cell_ = 0;
    vb::Date cell_date = grid_start;
    for (int i = 0; i < 42; ++i) {
        vb::Label& cell = *days_[i];
        const int day = vb::Day(cell_date);
        step([&] {
            cell.Caption(std::to_string(day));
            com::Ref<com::Font> f = cell.Font();
            // Day cells are kept out of bold, even when ApplyFonts has just copied a bold day font
            // into them.
            if (f && f->Bold()) f->Bold(false);
            if (!same_month(cell_date, current_)) {
                cell.Tag = "-1";
                // The lead is 1 to 7, so last month's days end at cell 6 and next month's begin at
                // cell 29 or later. The limits 10 and 28 fall between the two groups.
                const bool shown = (i < 10 && show_last_days_) || (i > 28 && show_next_days_);
                if (shown) cell.ForeColor(neighbour_colour_);
                cell.Visible(shown);
            } else {
                // Zero can stand for "not found yet" because cell 0 belongs to the last month
                // whatever the lead.
                if (first_day_cell_ == 0) first_day_cell_ = i;
                cell.ForeColor(foreground_);
                cell.Tag = "0";
                // The ring goes to today's day number in whichever month is shown; further down it
                // is made visible only if that is today's month.
                if (today_day == day) place_marker(*today_shapes_[1], cell);
                cell.Visible(true);
            }
        });
        cell_date = plus_days(cell_date, 1);
    }
    if (show_week_numbers_) {
        // Each row is numbered by the date in its first cell. The 2 asks for the rule that week
        // one is the first with at least four days in the year.
        vb::Date row_date = grid_start;
        for (int r = 0; r < 6; ++r) {
            step([&] {
                weeks_[r]->Caption(SafeFormat(vb::Variant(row_date), vb::Variant("ww"), week_starts_with_, 2));
                weeks_[r]->ForeColor(week_number_colour_);
            });
            row_date = plus_days(row_date, 7);
        }
    }
    step([&] {
        // A ring in the background's own colour could not be seen, so it is hidden as well, and
        // the today text moves left into its place.
        if (BackColor() == TodayColor() || !show_today_) {
            today_shapes_[0]->Visible(false);
            today_shapes_[1]->Visible(false);
            today_label_->Left(80);
        } else {
            today_shapes_[0]->Visible(true);
            today_shapes_[1]->Visible(same_month(today, current_));
            today_label_->Left(440);
        }
    });
    step([&] { today_target_->Visible(show_today_); });
    step([&] { today_label_->Visible(show_today_); });
    step([&] { today_label_->Caption("Hoje: " + ReformatDate(vb::date_to_text(vb::Now()), "DD/MM/YYYY")); });
    // Last, as it needs first_day_cell_ and colours over what the loop has set.
    step([&] { HighlightDay(); });
}

void USCalendar::HighlightDay() {
    // The marker's visibility is the switch: callers who want a selection show the marker before
    // they call.
    if (!selected_shape_->Visible()) return;
    selected_shape_->Visible(false);
    // Gives the previously selected cell its normal colour back before the new one is chosen.
    if (selected_cell_ >= 0 && selected_cell_ < 42) days_[selected_cell_]->ForeColor(foreground_);
    // 15 March 2024 with Sunday first: the month begins at cell 5, so the day is in cell 5 + 15 -
    // 1 = 19.
    selected_cell_ = first_day_cell_ + vb::Day(current_) - 1;
    if (selected_cell_ < 0 || selected_cell_ >= 42) return;
    place_marker(*selected_shape_, *days_[selected_cell_]);
    days_[selected_cell_]->ForeColor(selected_fore_);
    show_selected_ = true;
    selected_shape_->Visible(true);
}

void USCalendar::Refresh() {
    require_live("Refresh");
    SetDate();
    vb::UserControl::Refresh();
}

const std::string& USCalendar::cell_marker(int i) const { return days_[static_cast<std::size_t>(i)]->Tag; }

// ---- the mouse ----------------------------------------------------------------------------

vb::Date USCalendar::clicked_cell_date(int i) const {
    vb::Date base = current_;
    // Neighbour cells up to 6 belong to the last month and those from 29 on to the next, so the
    // limit of 7 tells them apart.
    if (days_[i]->Tag == "-1") base = vb::DateAdd("m", i > 7 ? 1 : -1, current_);
    const std::string month = SafeFormat(vb::Variant(base), vb::Variant("m"));
    const std::string year = SafeFormat(vb::Variant(base), vb::Variant("yyyy"));
    const std::string& day = days_[i]->Caption();
    // CDate reads numeric dates in the region's order, so the text has to be put together in that
    // order: 5 March is "3/5/2024" where the month comes first and "5/3/2024" elsewhere.
    const std::string text = IsMonthFirstLocale() ? month + "/" + day + "/" + year : day + "/" + month + "/" + year;
    return vb::CDate(vb::Variant(text));
}

void USCalendar::day_pressed(int i, std::int16_t button) {
    step([&] {
        show_selected_ = true;
        step([&] { selected_shape_->Visible(true); });
        // Noted before SetDate runs, which gives the cells new tags for the new month.
        const bool neighbour = days_[i]->Tag == "-1";
        step([&] { current_ = clicked_cell_date(i); });
        if (neighbour) step([&] { SetDate(); });
        // Kept for day_double_clicked, which compares it with the day it finds in the cell.
        selected_day_ = vb::Day(current_);
        step([&] { HighlightDay(); });
        // Any button moves the selection, but only the left one raises an event. A neighbour's day
        // reports a changed month instead of a clicked date.
        if (button == 1) {
            if (neighbour) MonthChanged.raise(current_);
            else DateClicked.raise(current_);
        }
    });
}

void USCalendar::day_double_clicked(int i) {
    show_selected_ = true;
    selected_shape_->Visible(true);
    const bool neighbour = days_[i]->Tag == "-1";
    current_ = clicked_cell_date(i);
    if (neighbour) SetDate();
    HighlightDay();
    if (neighbour) MonthChanged.raise(current_);
    else if (selected_day_ == vb::Day(current_)) DateDblClicked.raise(current_);
}

void USCalendar::today_pressed(std::int16_t button) {
    if (button != 1) return;
    current_ = vb::Today();
    // Turns the marker on, even if the selection was hidden, so that the layout can place it on
    // today.
    ShowSelected(true);
    SetDate();
    TodayClicked.raise(current_);
}

void USCalendar::move_month(int months) {
    // DateAdd stays inside the target month: one month on from 31 January 2024 is 29 February.
    current_ = vb::DateAdd("m", months, current_);
    SetDate();
}

// ---- looks --------------------------------------------------------------------------------

void USCalendar::ApplyTheme() {
    // Stays at -1 for an unknown theme, which leaves the header picture and border colour as they
    // are.
    int picture = -1;
    std::uint32_t border = 0;
    switch (theme_) {
    case 0: picture = 1, border = 0xF2CEB3; break;  // RGB(179, 206, 242)
    case 1: picture = 2, border = 0xBEBEBE; break;
    case 2: picture = 0, border = 0xDBC9BA; break;  // RGB(186, 201, 219)
    default: break;
    }
    if (picture >= 0) {
        step([&] { header_->Picture(theme_pictures_[static_cast<std::size_t>(picture)]); });
        // Replaces whatever border colour was set before, so a colour of one's own has to be set
        // after the theme.
        step([&] { BorderColor(border); });
    }
    step([&] { header_->Width(UserWidth() - 20); });
    for (USButton* b : {back_, forward_}) step([&] { b->Theme(static_cast<ENUM_THEME>(theme_)); });
    step([&] { PaintBorder(); });
}

void USCalendar::PaintBorder() {
    step([&] { Cls(); });
    step([&] {
        // With a style other than 1 the box is still drawn, but in the background colour, so that
        // it does not show.
        const std::uint32_t colour = border_style_ == 1 ? border_colour_ : BackColor();
        Line(0, 0, ScaleWidth() - 10, ScaleHeight() - 10, static_cast<std::int64_t>(vb::ole_to_rgb(colour)),
             vb::LineBox::Box);
    });
    for (USButton* b : {back_, forward_}) step([&] { b->Refresh(); });
}

// The headings stand at fixed places a day's column apart. In a wide font (the faces that
// stand in for Verdana are wider than it) three letters fill the column and the names ran into
// each other ("domseg"): the headings then take a smaller size of their own font, just enough
// for a clear gap before the next one, and never below 6 points.
void USCalendar::fit_headings() {
    // There is no column font until the properties have been set up, and SetDate can run before
    // that.
    if (!column_font_) return;
    constexpr float gap = 3 * vb::twips_per_pixel;
    constexpr double smallest = 6;
    // The room runs to the next heading, or to the frame's edge for the last: column 5 has 2415 -
    // 2055 = 360, and less the gap of 45 a name may be 315 wide there.
    auto room = [&](int c) { return (c < 6 ? heading_left[c + 1] : days_frame_->Width()) - heading_left[c]; };
    auto fits = [&] {
        for (int c = 0; c < 7; ++c)
            if (headings_[c]->Width() + gap > room(c)) return false;
        return true;
    };
    auto take = [&](double size) {
        for (vb::Label* h : headings_)
            if (com::Ref<com::Font> f = h->Font(); f && f->Size() != size) f->Size(size);  // the label refits
    };
    // Starts from the full size each time, so names that become shorter get their larger letters
    // back. From 8.25 points it takes at most nine steps of 0.25 to reach 6.
    double size = column_font_->Size();
    take(size);
    while (!fits() && size > smallest) take(size = std::max(smallest, size - 0.25));
}

void USCalendar::ApplyFonts() {
    for (const auto& c : controls().items()) {
        auto* l = dynamic_cast<vb::Label*>(c.get());
        if (!l) continue;
        // Labels are matched by control name, so a renamed label would no longer get its font. One
        // whose font is not set yet is left alone.
        const std::string& name = l->Name();
        com::Font* source = nullptr;
        if (name == "lblBackground") source = header_font_.get();
        else if (name == "lblToday") source = today_font_.get();
        else if (name == "lblDays" || name == "lblWeeks") source = day_font_.get();
        else if (name == "lblHeader") source = column_font_.get();
        if (source) step([&] { CopyFont(*source, *l); });
    }
    // The copied fonts may be bold or too wide; the new layout takes the bold off the days and
    // fits the headings again.
    step([&] { SetDate(); });
}

void USCalendar::Theme(std::int32_t v) {
    theme_ = v;
    PropertyChanged("Theme");
    ApplyTheme();
}

void USCalendar::BackgroundColor(std::uint32_t v) {
    // The two frames paint their own backgrounds, so all three surfaces need the colour. The
    // border follows, as it may be drawn in the background colour.
    step([&] { BackColor(v); });
    step([&] { days_frame_->BackColor(v); });
    step([&] { weeks_frame_->BackColor(v); });
    step([&] { PaintBorder(); });
    PropertyChanged("");
}

// The colour has no field of its own; the first heading is read because the setter colours all
// seven alike.
std::uint32_t USCalendar::DayColumnColor() const { return headings_[0]->ForeColor(); }
void USCalendar::DayColumnColor(std::uint32_t v) {
    for (vb::Label* l : headings_) step([&] { l->ForeColor(v); });
    PropertyChanged("");
}

void USCalendar::ForegroundColor(std::uint32_t v) {
    foreground_ = v;
    step([&] { today_label_->ForeColor(v); });
    step([&] { SetDate(); });
    PropertyChanged("");
}

std::uint32_t USCalendar::HeaderForeColor() const { return month_caption_->ForeColor(); }
void USCalendar::HeaderForeColor(std::uint32_t v) {
    step([&] { month_caption_->ForeColor(v); });
    PropertyChanged("");
}

void USCalendar::LastNextMonthDayColor(std::uint32_t v) {
    neighbour_colour_ = v;
    step([&] { SetDate(); });
    PropertyChanged("");
}

std::uint32_t USCalendar::LineColor() const { return main_line_->BorderColor(); }
void USCalendar::LineColor(std::uint32_t v) {
    step([&] { main_line_->BorderColor(v); });
    step([&] { week_line_->BorderColor(v); });
    PropertyChanged("");
}

std::uint32_t USCalendar::SelectedBackColor() const { return selected_shape_->FillColor(); }
void USCalendar::SelectedBackColor(std::uint32_t v) {
    step([&] { selected_shape_->FillColor(v); });
    PropertyChanged("");
}

void USCalendar::SelectedForeColor(std::uint32_t v) {
    selected_fore_ = v;
    // With the marker hidden this does nothing, and the new colour is used when a day is next
    // highlighted.
    step([&] { HighlightDay(); });
    PropertyChanged("");
}

std::uint32_t USCalendar::TodayColor() const { return today_shapes_[0]->BorderColor(); }
void USCalendar::TodayColor(std::uint32_t v) {
    for (vb::Shape* s : today_shapes_) step([&] { s->BorderColor(v); });
    PropertyChanged("");
}

void USCalendar::WeekNumberColor(std::uint32_t v) {
    week_number_colour_ = v;
    step([&] { SetDate(); });
    PropertyChanged("");
}


void USCalendar::ShowLastMonthButton(bool v) {
    show_last_button_ = v;
    step([&] { back_->Visible(v); });
    PropertyChanged("");
}

void USCalendar::ShowNextMonthButton(bool v) {
    show_next_button_ = v;
    step([&] { forward_->Visible(v); });
    PropertyChanged("");
}

void USCalendar::ShowLastMonthDays(bool v) {
    show_last_days_ = v;
    step([&] { SetDate(); });
    PropertyChanged("");
}

void USCalendar::ShowNextMonthDays(bool v) {
    show_next_days_ = v;
    step([&] { SetDate(); });
    PropertyChanged("");
}

void USCalendar::ShowSelected(bool v) {
    show_selected_ = v;
    step([&] { selected_shape_->Visible(v); });
    // HighlightDay does nothing once the marker is hidden, so the cell gets its normal colour back
    // here.
    if (!v && selected_cell_ >= 0 && selected_cell_ < 42) step([&] { days_[selected_cell_]->ForeColor(foreground_); });
    step([&] { SetDate(); });
    PropertyChanged("");
}

void USCalendar::ShowShortDays(bool v) {
    show_short_days_ = v;
    step([&] { SetDate(); });
    PropertyChanged("");
}

void USCalendar::ShowTodayLabel(bool v) {
    show_today_ = v;
    // The resize switches the height between 2320 and 2100; the layout after it shows or hides the
    // label and its ring.
    step([&] { UserControl_Resize(); });
    step([&] { SetDate(); });
    PropertyChanged("");
}

void USCalendar::ShowWeekNumbers(bool v) {
    show_week_numbers_ = v;
    step([&] { week_line_->Visible(v); });
    for (vb::Label* l : weeks_) step([&] { l->Visible(v); });
    // Picks the width for the new mode and moves the day frame. The numbers themselves are filled
    // in by SetDate, which skips them while they are off.
    step([&] { UserControl_Resize(); });
    step([&] { SetDate(); });
}

void USCalendar::weekStartsWith(std::int32_t v) {
    // Values outside 0 to 7 are dropped without an error or a notification.
    if (v < 0 || v > 7) return;
    week_starts_with_ = v;
    PropertyChanged("");
    step([&] { SetDate(); });
}

// ---- dispatch -----------------------------------------------------------------------------

const com::DispatchTable* USCalendar::dispatch_table() const {
    // Built on the first call and shared by all calendars, so the pointer handed out stays valid.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using P = USCalendar;
        T t("USCalendar", com::Guid::of("{CDD8B850-31DA-49DD-908C-5A08774C2F0C}"),
            com::Guid::of("{84D685A5-5F11-4EE7-8D83-9975A08D57A7}"),
            com::Guid::of("{92C612B0-DB3A-44DE-BD42-4CB91C9AE769}"));
        auto pb = [](auto f) { return T::bind<P>(f); };
        properties().publish_group(t, 0);
        t.method("Refresh", 0x6003002C, pb([](P& p, com::Args&) -> vb::Variant {
            p.Refresh();
            return {};
        }));
        t.method("SetDate", 0x6003002D, pb([](P& p, com::Args&) -> vb::Variant {
            p.SetDate();
            return {};
        }));
        properties().publish_group(t, 1);
        vb::add_extender_members(t);
        return t;
    }();
    return &table;
}

}  // namespace pelisk
