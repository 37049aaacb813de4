/*
 * Checks the published enumeration data against the C++ enumerations made from the same list. Some
 * tests walk the tables for empty enumerations or repeated names. Others pin values as plain
 * numbers, because a wrong value in the list would change the data and the C++ type alike, and
 * comparing the two would not show it.
 */
#include "pelisk2012/foundation/library_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelisk {
namespace {

TEST(LibraryTypes, PublishesEveryEnumerationOnceWithDistinctMemberNames) {
    const auto all = library_enumerations();
    // Adding or removing an enumeration in the list means changing this count. The first and last
    // names checked below pin both ends of the declaration order.
    EXPECT_EQ(all.size(), 104u);
    std::set<std::string_view> names;
    for (const EnumInfo& e : all) {
        // insert gives false in `second` when the name is already in the set, so a repeated
        // enumeration fails here under its own name.
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_FALSE(e.members.empty()) << e.name;
        std::set<std::string_view> members;
        for (const EnumMemberInfo& m : e.members) EXPECT_TRUE(members.insert(m.name).second) << e.name << "." << m.name;
    }
    EXPECT_EQ(all.front().name, "PrinterConstants");
    EXPECT_EQ(all.back().name, "GRID_EDIT_MOVE");
}

TEST(LibraryTypes, PublishedNamesAndCppSpellingsAgree) {
    struct Case {
        std::string_view enumeration;
        std::string_view member;
        std::int32_t cpp_value;
    };
    // Each row pairs a published name with the C++ spelling of the same member. The rows cover
    // blanks, odd capitals, names that need no change, and date formats whose separator ends the
    // spelling.
    const Case cases[] = {
        {"ENUM_THEME", "Office Blue", to_value(ENUM_THEME::Office_Blue)},
        {"ENUM_THEME", "Windows 8", to_value(ENUM_THEME::Windows_8)},
        {"ENUM_TOOLTIP_ICON", "IcOn Error", to_value(ENUM_TOOLTIP_ICON::IcOn_Error)},
        {"PrinterConstants", "cdlPDNoSELECTion", to_value(PrinterConstants::cdlPDNoSELECTion)},
        {"ENUM_IMAGE_FORMAT", "Image Checker Board", to_value(ENUM_IMAGE_FORMAT::Image_Checker_Board)},
        {"ENUM_IMAGE_FORMAT", "Image TGA", to_value(ENUM_IMAGE_FORMAT::Image_TGA)},
        {"ENUM_ALPHA_TYPE", "Alpha Complex", to_value(ENUM_ALPHA_TYPE::Alpha_Complex)},
        {"ENUM_DATE_FORMAT", "dd/mm/yyyy", to_value(ENUM_DATE_FORMAT::dd_mm_yyyy_slash)},
        {"ENUM_DATE_FORMAT", "dd-mm-yyyy", to_value(ENUM_DATE_FORMAT::dd_mm_yyyy_dash)},
        {"ENUM_DATE_FORMAT", "yy.m", to_value(ENUM_DATE_FORMAT::yy_m_dot)},
        {"ButtonStyle", "Dropdown button", to_value(ButtonStyle::Dropdown_button)},
        {"ENUM_PICTURE_SIZES", "Picture 48x48", to_value(ENUM_PICTURE_SIZES::Picture_48x48)},
        {"GRID_EDIT_TRIGGER", "OnF2OrDblClick", to_value(GRID_EDIT_TRIGGER::OnF2OrDblClick)},
        {"eMsg", "WM_LBUTTONDOWN", to_value(eMsg::WM_LBUTTONDOWN)},
    };
    for (const Case& c : cases) {
        const auto v = enum_value(c.enumeration, c.member);
        // ASSERT ends the test at a missing member, so the empty optional is never dereferenced on
        // the next line.
        ASSERT_TRUE(v.has_value()) << c.enumeration << "." << c.member;
        EXPECT_EQ(*v, c.cpp_value) << c.enumeration << "." << c.member;
    }
    EXPECT_EQ(to_value(ENUM_DATE_FORMAT::dd_mm_yyyy_slash), 1);
    EXPECT_EQ(to_value(ENUM_DATE_FORMAT::yy_m_dot), 77);
    EXPECT_FALSE(enum_value("ENUM_THEME", "office blue").has_value());  // names keep their case
    EXPECT_FALSE(enum_value("NO_SUCH_ENUM", "x").has_value());
}

TEST(LibraryTypes, DeclarationOrderIsNotValueOrder) {
    const EnumInfo* formats = find_enumeration("ENUM_IMAGE_FORMAT");
    ASSERT_NE(formats, nullptr);
    ASSERT_GE(formats->members.size(), 5u);
    // Positions 3 and 4 hold the values 3 and 2, so a member's index must not be used as its
    // value, nor the list sorted by value.
    EXPECT_EQ(formats->members[3].name, "Image Icon");
    EXPECT_EQ(formats->members[3].value, 3);
    EXPECT_EQ(formats->members[4].name, "Image WMF");
    EXPECT_EQ(formats->members[4].value, 2);

    const EnumInfo* align = find_enumeration("ENUM_TEXT_ALIGNMENT");
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->members[0].name, "Text Center");
    EXPECT_EQ(align->members[0].value, 6);
}

TEST(LibraryTypes, GreyScaleFormulasAndControlGreyScalesAreDistinct) {
    // The two sets are one apart: "none" is -1 in the formulas but 0 in the control's scales, and
    // the NTSC/PAL entry is 0 against 1. A value of one must not be cast to the other.
    EXPECT_EQ(to_value(ENUM_GRAY_SCALE_FORMULAS::GrayScale_None), -1);
    EXPECT_EQ(to_value(ENUM_GRAY_SCALE_FORMULAS::GrayScale_NTSCPAL), 0);
    EXPECT_EQ(to_value(ENUM_GRAY_SCALES::No_GrayScale), 0);
    EXPECT_EQ(to_value(ENUM_GRAY_SCALES::NTSC_PAL), 1);
    EXPECT_EQ(to_value(ENUM_GRAY_SCALES::BlueGreen_Mask), 8);
}

TEST(LibraryTypes, NegativeThirtyTwoBitValues) {
    EXPECT_EQ(to_value(RegistryMainKey::HKEY_CLASSES_ROOT), INT32_MIN);
    // As a signed 32-bit number 0x80000006 is -2147483648 + 6 = -2147483642. Values with the top
    // bit set have to be written in this negative form to fit the enumerations' type.
    EXPECT_EQ(to_value(RegistryMainKey::HKEY_DYN_DATA), -2147483642);
    EXPECT_EQ(to_value(ENUM_AUTOCOMPLETEFLAGS::SHACF_AUTOAPPEND_FORCE_OFF), INT32_MIN);
    // The bits are 0xFF000000: 4278190080 - 4294967296 = -16777216.
    EXPECT_EQ(to_value(ENUM_COLOR_FORMAT::TRUE_COLOR), -16777216);
    EXPECT_EQ(to_value(ENUM_COLOR_FORMAT::TRUE_COLOR_ALPHA), -1);
    EXPECT_EQ(enum_value("ENUM_COLOR_FORMAT", "TRUE COLOR"), -16777216);
    EXPECT_EQ(to_value(ENUM_PNG_PROPERTIES::Png_ClearProps), -1);
}

TEST(LibraryTypes, SharedValuesAndWindowMessages) {
    const EnumInfo* msgs = find_enumeration("eMsg");
    ASSERT_NE(msgs, nullptr);
    EXPECT_EQ(msgs->members.size(), 201u);  // ALL_MESSAGES and 200 messages
    EXPECT_EQ(msgs->members[0].value, -1);
    EXPECT_EQ(to_value(eMsg::WM_KEYFIRST), to_value(eMsg::WM_KEYDOWN));
    EXPECT_EQ(to_value(eMsg::WM_MOUSEFIRST), to_value(eMsg::WM_MOUSEMOVE));
    EXPECT_EQ(to_value(eMsg::WM_MOUSELEAVE), 0x2A3);
    EXPECT_EQ(to_value(eMsg::WM_USER), 0x400);
    EXPECT_EQ(to_value(eMsg::WM_APP), 0x8000);
    EXPECT_EQ(to_value(HTMLhelpFLAGS::HH_DISPLAY_TOPIC), to_value(HTMLhelpFLAGS::HH_HELP_FINDER));
    // The first member declared with a shared value names it.
    EXPECT_EQ(enum_member_name("eMsg", 0x100), "WM_KEYFIRST");
    EXPECT_EQ(enum_member_name("RegistryType", 4), "REG_DWORD");
    EXPECT_EQ(enum_member_name("RegistryType", 99), "");
}

TEST(LibraryTypes, Records) {
    const RECT r{1, 2, 3, 4};
    EXPECT_EQ(r.Left, 1);
    EXPECT_EQ(r.Bottom, 4);
    const POINTAPI p{-5, 7};
    EXPECT_EQ(p.X, -5);
    EXPECT_EQ(p.Y, 7);
    // Four and two 32-bit fields without padding, the same layout as the platform's own records.
    static_assert(sizeof(RECT) == 16 && sizeof(POINTAPI) == 8);
}

}  // namespace
}  // namespace pelisk
