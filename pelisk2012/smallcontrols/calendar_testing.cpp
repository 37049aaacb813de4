/*
 * Joins fixed key lines with the caller's name, position and extra keys into the text of a form
 * file that holds one USCalendar. The optional fonts and the extra lines both go inside the
 * calendar's block, ahead of its End. The text is only returned, so saving and loading it is the
 * caller's part.
 */
#include "pelisk2012/smallcontrols/calendar_testing.h"

namespace pelisk::testing {

// The pieces go in unescaped, so `extra` has to be whole lines ending in a newline; otherwise the
// calendar's End would join its last line. With left from 0 to 1620 and top from 0 to 980, the
// 2880 x 2320 calendar stays inside the 4500 x 3300 client area.
std::string calendar_form(const std::string& name, int left, int top, bool fonts, const std::string& extra) {
    std::string text = "PeliskForm 1\n"
                       "Begin Form FCalendario\n"
                       "    Caption = \"Calendário\"\n"
                       "    BorderStyle = 0\n"
                       "    ClientWidth = 4500\n"
                       "    ClientHeight = 3300\n"
                       "    Begin USCalendar " + name + "\n"
                       "        Left = " + std::to_string(left) + "\n"
                       "        Top = " + std::to_string(top) + "\n"
                       "        Width = 2880\n"
                       "        Height = 2320\n";
    if (fonts)
        text += "        FontHeader = Font(Name=\"Verdana\", Size=8.25, Bold=True)\n"
                "        FontDay = Font(Name=\"Verdana\", Size=8.25)\n"
                "        FontToday = Font(Name=\"Verdana\", Size=8.25, Bold=True)\n"
                "        FontColumn = Font(Name=\"Verdana\", Size=8.25)\n";
    text += "        ShowLastMonthButton = True\n"
            "        ShowNextMonthButton = True\n"
            "        ShowLastMonthDays = True\n"
            "        ShowNextMonthDays = True\n"
            "        ShowTodayLabel = True\n"
            "        HeaderForeColor = &H0\n"
            "        SelectedBackColor = &HB99D7F\n"
            "        SelectedForeColor = &HFFFFFF\n"
            "        TodayColor = &HFF\n"
            "        DayColumnColor = &HB75F31\n"
            "        BackgroundColor = &HFFFFFF\n"
            "        ForegroundColor = &H0\n"
            "        LastNextMonthDayColor = &HC0C0C0\n"
            "        LineColor = &H80000008\n"
            "        WeekNumberColor = &H808080\n"
            "        WeekStartsWith = 1\n"
            "        ShowSelected = True\n"
            "        ShowShortDays = False\n" +
            extra +
            "    End\n"
            "End\n";
    return text;
}

}  // namespace pelisk::testing
