/*
 * Checks that FontMembers, a base class that takes the control as its template argument, edits the
 * control's font object in place and reports a change under a name. The probes supply member_font
 * and font_member_changed and log the reported names in order. The second test covers rounding to
 * whole points and a control whose font is null.
 */
#include "pelisk2012/foundation/font_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pelisk::FontMembers;

// A control as the members see it: a font that may be missing, and a log of the changes
// reported.
template <class Size>
struct Probe : FontMembers<Probe<Size>, Size> {
    com::Ref<com::Font> font = com::make_ref<com::Font>();
    std::vector<std::string> changes;
    com::Font* member_font() const { return font.get(); }
    void font_member_changed(const char* name) { changes.emplace_back(name); }
};

struct NamedProbe : FontMembers<NamedProbe> {
    com::Ref<com::Font> font = com::make_ref<com::Font>();
    std::vector<std::string> changes;
    com::Font* member_font() const { return font.get(); }
    void font_member_changed(const char* name) { changes.emplace_back(name); }
    // Replaces the name reported for a strike-through change. Probe has no such member and so
    // reports "FontStrikethru", as the first test shows.
    static constexpr const char* font_strike_thru_notice = "FontStrikeThru";
};

TEST(FontMembers, ChangeTheFontInPlaceAndReportUnderTheirNames) {
    Probe<float> p;
    // A second reference to the same font object: the checks made through it hold only if the
    // setters change that object and do not put a new one in its place.
    com::Ref<com::Font> shared = p.font;
    p.FontBold(true);
    p.FontItalic(true);
    p.FontUnderline(true);
    p.FontStrikeThru(true);
    p.FontSize(12.5f);
    EXPECT_TRUE(shared->Bold() && shared->Italic() && shared->Underline() && shared->Strikethrough());
    EXPECT_TRUE(p.FontBold() && p.FontItalic() && p.FontUnderline() && p.FontStrikeThru());
    EXPECT_FLOAT_EQ(p.FontSize(), 12.5f);
    EXPECT_EQ(p.changes, (std::vector<std::string>{"FontBold", "FontItalic", "FontUnderline", "FontStrikethru", "FontSize"}));

    NamedProbe n;
    n.FontStrikeThru(true);
    EXPECT_EQ(n.changes, std::vector<std::string>{"FontStrikeThru"});
}

TEST(FontMembers, WholePointSizesAreRoundedAndAMissingFontReadsAsNothing) {
    Probe<std::int16_t> p;
    // Two halves are needed to pin the rounding: 10.5 goes down to 10 and 11.5 up to 12, while
    // plain half-up would give 11 and 12.
    p.font->Size(10.5);
    EXPECT_EQ(p.FontSize(), 10);  // half to even
    p.font->Size(11.5);
    EXPECT_EQ(p.FontSize(), 12);
    p.font = nullptr;
    EXPECT_FALSE(p.FontBold());
    EXPECT_EQ(p.FontSize(), 0);
    p.FontBold(true);  // nothing to change, but still reported (the control redraws)
    EXPECT_EQ(p.changes, std::vector<std::string>{"FontBold"});
}

}  // namespace
