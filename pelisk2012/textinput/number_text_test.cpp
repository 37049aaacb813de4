// Number and currency texts: patterns, grouping, amounts typed from the right, the keys a
// number admits, and the editing and display forms of an amount.
#include <gtest/gtest.h>

#include "pelisk2012/textinput/number_text.h"
#include "platform/base/error.h"
#include "platform/base/locale.h"

namespace {

using namespace pelisk::textinput;

class Box : public EditTarget {
public:
    Box(std::string t, std::int32_t caret) : text_(std::move(t)), caret_(caret) {}
    std::string text() const override { return text_; }
    void set_text(const std::string& t) override {
        if (t == text_) return;
        text_ = t;
        caret_ = 0;
        ++changes;
        // The box's change handling runs the re-format again, nested, as the text box's does.
        if (reformat) FormatNumberAsTyped(*this, 2);
    }
    std::int32_t sel_start() const override { return caret_; }
    void set_sel_start(std::int32_t v) override { caret_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size())); }
    std::int32_t sel_length() const override { return 0; }
    void set_sel_length(std::int32_t) override {}
    bool reformat = true;
    int changes = 0;

private:
    std::string text_;
    std::int32_t caret_;
};

class NumberText : public ::testing::Test {
    vb::LocaleScope brazil_{vb::Locale::brazil()};
};

TEST_F(NumberText, PatternsAndGrouping) {
    EXPECT_EQ(NumberFormatMask(2), "#,##0.00");
    EXPECT_EQ(NumberFormatMask(0), "#,0.");
    EXPECT_THROW(NumberFormatMask(-1), vb::Error);
    EXPECT_EQ(GroupDigits("9876543"), "9.876.543");
    EXPECT_EQ(GroupDigits("987"), "987");
    EXPECT_EQ(GroupDigits(""), "");
    EXPECT_EQ(GroupDigits("98 76"), "98.76");  // the blank takes a place, then drops out
    EXPECT_EQ(GroupDigits("-123"), "-123");
    EXPECT_EQ(GroupDigits("-1234"), "-1.234");
}

TEST_F(NumberText, AmountsTypedFromTheRight) {
    struct Row {
        const char* text;
        int caret;
        const char* result;
        int result_caret;
    } rows[] = {
        {"0,009", 5, "0,09", 4},          // a "9" typed at the end of "0,00"
        {"9.876,5", 7, "987,65", 6},      // Backspace at the end of '9.876,54'
        {"-0,00", 5, "-0,00", 5},
        {"-1.234,567", 10, "-12.345,67", 10},
        {"0,0012", 6, "0,12", 4},
    };
    for (const Row& r : rows) {
        Box b(r.text, r.caret);
        FormatNumberAsTyped(b, 2);
        EXPECT_EQ(b.text(), r.result) << r.text;
        EXPECT_EQ(b.sel_start(), r.result_caret) << r.text;
    }
}

TEST_F(NumberText, NumericKeys) {
    struct Row {
        int key;
        bool allow_decimal;
        int format_type;
        const char* field;
        int result;
    } rows[] = {
        {'5', false, 1, "", '5'},       {8, false, 1, "", 8},           {'.', true, 2, "12", ','},
        {'.', false, 2, "12", 0},       {',', false, 2, "12", 0},       {',', true, 2, "12", ','},
        {'a', true, 2, "12", 0},        {' ', true, 2, "12", 0},        {'-', true, 1, "12", 0},
        {'-', true, 0, "12", 0},        {'-', true, 2, "12", '-'},      {'-', true, 2, "-12", 0},
        {'-', true, 2, "0,00", 0},      {'-', true, 2, "0.00", 0},
    };
    for (const Row& r : rows) {
        std::int16_t k = static_cast<std::int16_t>(r.key);
        FilterNumericKey(k, r.allow_decimal, r.format_type, r.field, 2);
        EXPECT_EQ(k, r.result) << r.key << " " << r.field;
    }
}

TEST_F(NumberText, EditingAndDisplayForms) {
    EXPECT_EQ(amount_editing_form("R$ 1.234,50", "R$", false), "1234,5");
    EXPECT_EQ(amount_editing_form("-R$ 1.234,00", "R$", false), "-1234");
    EXPECT_EQ(amount_editing_form("R$ 1.234,50", "R$", true), "1.234,50");
    EXPECT_EQ(amount_editing_form("abc", "R$", false), "");
    // Every digit as it was: no double on the way adds digits nobody typed.
    EXPECT_EQ(amount_editing_form("R$ 99.999.999.999.999,00", "R$", false), "99999999999999");
    EXPECT_EQ(amount_editing_form("R$ 922.337.203.685.477,58", "R$", false), "922337203685477,58");
    AmountOptions o;
    EXPECT_EQ(amount_display_form("1234,5", o, false), "R$ 1.234,50");
    EXPECT_EQ(amount_display_form("-1234,5", o, false), "-R$ 1.234,50");
    EXPECT_EQ(amount_display_form("-1.234,50", o, true), "-R$ 1.234,50");
    EXPECT_EQ(amount_display_form("1.234,50", o, true), "R$ 1.234,50");
    o.currency_char.clear();
    EXPECT_EQ(amount_display_form("1234,5", o, false), "1.234,50");
    EXPECT_EQ(amount_display_form("99999999999999", o, false), "99.999.999.999.999,00");
    // A text that says no amount stays as typed, never shown as another amount.
    EXPECT_EQ(amount_display_form("1,234.56", o, false), "1,234.56");
    EXPECT_EQ(zero_amount(o), "0,00");
}

TEST_F(NumberText, LongAmountsAndNumbers) {
    AmountOptions o;
    EXPECT_EQ(currency_text("123456789012,34", o), "R$ 123.456.789.012,34");
    EXPECT_EQ(number_text("1.234", true), "1234");
    EXPECT_EQ(number_text("12.5", true), "12");
}

}  // namespace
