// What a person pastes into an amount, types into a date and clears with Backspace, on the
// form of the text box tests.
#include <gtest/gtest.h>

#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/textinput/textbox_testing.h"
#include "platform/base/convert.h"
#include "platform/user/tooltip.h"

namespace {

using namespace textbox_testing;
using pelisk::ENUM_FORMAT_TYPE;

class TextBoxValues : public TextBoxForm {
protected:
    // The text of the balloon the box shows about a refused paste; empty when none shows.
    static std::string refusal(const pelisk::USTextBoxBase& b) {
        const pelisk::QJ_TOOLTIP* tip = b.refusal_tip();
        if (!tip || !tip->tip_window() || !win::tooltip_showing(tip->tip_window())) return {};
        return win::tooltip_text(tip->tip_window());
    }
    // The field given `value` while another has the focus, then focused (its editing form)
    // and pasted into over the selection; returns the text it showed before the paste.
    std::string paste_into(pelisk::USTextBoxBase& b, const std::string& value, const std::string& clip, int start = 0,
                           int length = -1) {
        focus(box("txtCPF"));
        b.Text(value);
        focus(b);
        const std::string before = b.Text();
        b.SelStart(start);
        b.SelLength(length < 0 ? static_cast<std::int32_t>(b.Text().size()) : length);
        set_clipboard(clip);
        with(win::VK_CONTROL, 'V');
        return before;
    }
};

TEST_F(TextBoxValues, AnAmountTakesTheOneNumberPastedOrRefusesThePasteAndSaysWhy) {
    auto& v = box("txtValor");
    v.AutoSelect(false);
    struct Row {
        bool allow_negative;
        const char* clip;
        const char* shown;  // nullptr: refused, the field as it was
        const char* message;
    } rows[] = {
        {true, "R$ -1.234,56 abc", "-R$ 1.234,56", ""},
        {true, "Total: 1.234,56", "R$ 1.234,56", ""},
        {true, "Fatura 2025 total 1.234,56", nullptr, "O texto colado não é um valor."},
        {true, "sem número", nullptr, "O texto colado não é um valor."},
        {false, "-50,00", nullptr, "Este campo não aceita valores negativos."},
        {false, "50,00", "R$ 50,00", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.clip);
        v.AllowNegativeNumber(r.allow_negative);
        // Part of the amount selected: the paste still gives the whole amount pasted.
        const std::string before = paste_into(v, "17", r.clip, 1, 1);
        EXPECT_EQ(v.Text(), r.shown ? r.shown : before);
        EXPECT_EQ(refusal(v), r.message);
        // The next key takes the balloon away.
        key(win::VK_END);
        EXPECT_EQ(refusal(v), "");
    }
    // An empty clipboard changes nothing and says nothing.
    const std::string before = paste_into(v, "7", "");
    EXPECT_EQ(v.Text(), before);
    EXPECT_EQ(refusal(v), "");
}

// A sign typed where none is taken is refused as a pasted one is: the field keeps the amount
// without it and a balloon says why while the rest is typed; leaving takes the balloon away.
// Where a sign is taken it goes in and nothing is said.
TEST_F(TextBoxValues, ATypedSignIsRefusedWithWhyWhereNoneIsTaken) {
    struct Row {
        ENUM_FORMAT_TYPE format;
        bool allow_negative;
        const char* typed;
        const char* editing;  // the text while still in the field
        const char* message;
    } rows[] = {
        {ENUM_FORMAT_TYPE::To_Currency, false, "-50,00", "50,00", "Este campo não aceita valores negativos."},
        {ENUM_FORMAT_TYPE::To_Currency, false, "50-", "50", "Este campo não aceita valores negativos."},
        {ENUM_FORMAT_TYPE::To_Number, false, "-50", "50", "Este campo não aceita valores negativos."},
        // The sign over the selected "0" makes "-0", and the digits go after it.
        {ENUM_FORMAT_TYPE::To_Currency, true, "-50,00", "-050,00", ""},
        {ENUM_FORMAT_TYPE::To_Number, true, "-50", "-050", ""},
    };
    auto& v = box("txtValor");
    v.CurrencyChar("");
    v.AutoSelect(true);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        v.FormatType(r.format);
        v.AllowNegativeNumber(r.allow_negative);
        focus(box("txtCPF"));
        v.Text("0");
        focus(v);
        type(r.typed);
        EXPECT_EQ(v.Text(), r.editing);
        EXPECT_EQ(refusal(v), r.message);
        key(win::VK_TAB);
        EXPECT_EQ(refusal(v), "");
        const pelisk::textinput::AmountReading a = v.Amount();
        ASSERT_TRUE(a.value.has_value());
        EXPECT_EQ(a.value->scaled < 0, r.allow_negative);
    }
}

// A figure the program gives a field that takes no sign (a limit or an entry stored before the
// field refused one) shows with its sign, given, edited and left, in every form the program
// hands it over: dropping the sign showed another amount, which a save then stored. Its reading
// refuses it, so the form's check holds the save; the person's own correction is taken.
TEST_F(TextBoxValues, AStoredNegativeKeepsItsSignWhereNoneIsTaken) {
    struct Row {
        const char* currency_char;
        const char* given;
        const char* shown;    // as given, and again after the field is entered and left
        const char* editing;  // while in the field
    } rows[] = {
        {"", "-50", "-50,00", "-50"},
        {"", "-50,00", "-50,00", "-50"},
        {"", "-1234,5", "-1.234,50", "-1234,5"},
        {"", "-0,01", "-0,01", "-0,01"},
        {"", "-999999999999,99", "-999.999.999.999,99", "-999999999999,99"},
        {"R$", "-50", "-R$ 50,00", "-50"},
        {"R$", "-1234.56", "-R$ 1.234,56", "-1234,56"},  // the older reading keeps the sign too
    };
    auto& v = box("txtValor");
    v.AllowNegativeNumber(false);
    v.AutoSelect(true);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.currency_char) + " " + r.given);
        v.CurrencyChar(r.currency_char);
        focus(box("txtCPF"));
        v.Text(r.given);
        EXPECT_EQ(v.Text(), r.shown);
        const pelisk::textinput::AmountReading a = v.Amount();
        EXPECT_FALSE(a.value.has_value());
        EXPECT_EQ(a.refusal, pelisk::textinput::AmountRefusal::Negative);
        EXPECT_EQ(a.message, "Este campo não aceita valores negativos.");
        focus(v);
        EXPECT_EQ(v.Text(), r.editing);
        key(win::VK_TAB);
        EXPECT_EQ(v.Text(), r.shown);
        EXPECT_EQ(refusal(v), "") << "nothing was typed";
    }
    // The person takes the sign away: the amount reads.
    v.CurrencyChar("");
    v.Text("-50,00");
    focus(v);
    key(win::VK_HOME);
    key(win::VK_DELETE);
    key(win::VK_TAB);
    EXPECT_EQ(v.Text(), "50,00");
    ASSERT_TRUE(v.Amount().value.has_value());
    EXPECT_EQ(v.Amount().value->scaled, 500000);
    // "-0" is no figure below zero: it shows and reads as zero.
    v.Text("-0");
    EXPECT_EQ(v.Text(), "0,00");
    EXPECT_TRUE(v.Amount().value.has_value());
}

// Amounts as people in Brazil write them, typed key by key into a box set up as the entry
// forms' amount (no currency character, no sign) and pasted into it: each keeps its value or
// is refused with why, never read as another amount.
TEST_F(TextBoxValues, AmountsTypedOrPastedKeepTheirValueOrAreRefused) {
    auto& v = box("txtValor");
    v.CurrencyChar("");
    v.AllowNegativeNumber(false);
    v.AutoSelect(true);
    const std::string written =
        "Valor inválido: use a vírgula para os centavos e o ponto só para separar os milhares (1.234,56).";
    const std::string decimals = "O valor tem mais de 2 casas decimais.";
    struct Row {
        const char* typed;  // "|" stands for the keypad's decimal key
        const char* shown;  // after leaving the box
        std::int64_t cents;  // -1: refused
        std::string message;
    } rows[] = {
        {"1.234,56", "1.234,56", 123456, ""},
        {"1234,56", "1.234,56", 123456, ""},
        {"1.234", "1.234,00", 123400, ""},
        {"1234", "1.234,00", 123400, ""},
        {"12.345.678", "12.345.678,00", 1234567800, ""},
        {"0,5", "0,50", 50, ""},
        {",05", "0,05", 5, ""},
        {"7,", "7,00", 700, ""},
        {"1234|56", "1.234,56", 123456, ""},  // the keypad's decimal key is the comma
        {"12|5", "12,50", 1250, ""},
        {"999.999.999.999,99", "999.999.999.999,99", 99999999999999, ""},  // the largest amount
        {"1.000.000.000.000,00", "1.000.000.000.000,00", 100000000000000, ""},  // the forms refuse it
        {"99999999999999", "99.999.999.999.999,00", 9999999999999900, ""},
        {"1,234.56", "1,234.56", -1, written},
        {"1234.56", "1234.56", -1, written},
        {"12.5", "12.5", -1, written},
        {"1.23.456", "1.23.456", -1, written},
        {"0.500", "0.500", -1, written},
        {"1,2,3", "1,2,3", -1, written},
        {"1,234", "1,234", -1, decimals},
        {"12,345.678", "12,345.678", -1, written},
        {"1,230", "1,23", 123, ""},  // a zero beyond the decimals changes nothing
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        // Key by key into the wholly selected box, then Tab out.
        focus(box("txtCPF"));
        focus(v);
        for (const char* c = r.typed; *c; ++c) {
            if (*c == '|') key(win::VK_DECIMAL, ".");
            else type(std::string(1, *c));
        }
        key(win::VK_TAB);
        EXPECT_EQ(v.Text(), r.shown);
        const pelisk::textinput::AmountReading a = v.Amount();
        EXPECT_EQ(a.value ? a.value->scaled / 100 : -1, r.cents);
        EXPECT_EQ(a.message, r.message);
        if (r.cents < 0) continue;
        // Back in the box the amount is edited plain, every digit as it was.
        focus(v);
        EXPECT_EQ(v.Text(), vb::currency_to_text(vb::Currency::from_scaled(r.cents * 100)));
    }
    // Pasted, the same texts: the amount, or the field as it was and a balloon saying why.
    for (const Row& r : rows) {
        if (std::string(r.typed).find('|') != std::string::npos) continue;
        SCOPED_TRACE(std::string("pasted ") + r.typed);
        const std::string before = paste_into(v, "17", std::string("R$ ") + r.typed);
        if (r.cents < 0) {
            EXPECT_EQ(v.Text(), before);
            EXPECT_EQ(refusal(v), r.message);
        } else {
            EXPECT_EQ(v.Text(), r.shown);
            EXPECT_EQ(refusal(v), "");
        }
        key(win::VK_END);
    }
    // Editing "99999999999999": the plain form has no digit nobody typed.
    v.Text("99999999999999");
    focus(box("txtCPF"));
    focus(v);
    EXPECT_EQ(v.Text(), "99999999999999");
}

TEST_F(TextBoxValues, AWholeNumberRefusesAPastedFractionAndLeavingTakesTheBalloonAway) {
    auto& n = box("txtNome");
    n.FormatType(ENUM_FORMAT_TYPE::To_Number);
    paste_into(n, "3", "12,5");
    EXPECT_EQ(n.Text(), "3");
    EXPECT_EQ(refusal(n), "O texto colado não é um valor.");
    key(win::VK_TAB);
    EXPECT_EQ(refusal(n), "");
    paste_into(n, "3", "nota 12");
    EXPECT_EQ(n.Text(), "12");
}

TEST_F(TextBoxValues, ADateIsPutInShapeButNeverRewrittenIntoAnotherDate) {
    auto& d = box("txtNome");
    d.Mask("##/##/####");
    d.MaskType(pelisk::ENUM_MASK_TYPE::Only_Number);
    d.FormatDate("dd/mm/yyyy");
    d.AutoFormatDate(true);
    struct Row {
        const char* typed;
        const char* shown;
        bool valid;
    } rows[] = {
        {"01022020", "01/02/2020", true},
        {"290220", "29/02/2020", true},  // a year of two digits is widened
        {"01132012", "01/13/2012", false},
        {"01010000", "01/01/0000", false},
        {"01010099", "01/01/0099", false},
        {"0101", "01/01/    ", false},
        // Typed as people write it, with the "/": day and month closed by it, the short year
        // widened on leaving.
        {"1/1/26", "01/01/2026", true},
        {"5/3/2026", "05/03/2026", true},
        {"12/1/26", "12/01/2026", true},
        {"31/2/26", "31/02/26  ", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        focus(box("txtCPF"));
        focus(d);  // the whole field selected
        type(r.typed);
        key(win::VK_TAB);  // leaving the field puts the date in shape
        EXPECT_EQ(d.Text(), r.shown);
        EXPECT_EQ(d.IsValidDate(), r.valid);
    }
    // Given by the program, the same rule.
    d.Text("01/13/2012");
    EXPECT_EQ(d.Text(), "01/13/2012");
    d.Text("01/01/0099");
    EXPECT_EQ(d.Text(), "01/01/0099");
    d.Text("29/02/2024");
    EXPECT_EQ(d.Text(), "29/02/2024");
    // Without a mask the short year is widened.
    auto& livre = box("txtValor");
    livre.FormatType(ENUM_FORMAT_TYPE::To_Text);
    livre.FormatDate("dd/mm/yyyy");
    livre.Text("5/3/24");
    EXPECT_EQ(livre.Text(), "05/03/2024");
    EXPECT_TRUE(livre.IsValidDate());
}

TEST_F(TextBoxValues, BackspaceClearsASelectedMaskedDate) {
    auto& d = box("txtNome");
    d.Mask("##/##/####");
    d.MaskType(pelisk::ENUM_MASK_TYPE::Only_Number);
    d.Text("14/12/2026");
    focus(box("txtCPF"));
    focus(d);  // AutoSelect: the whole date is selected
    ASSERT_EQ(d.SelLength(), 10);
    key(win::VK_BACK);
    EXPECT_EQ(d.Text(), "  /  /    ");
    EXPECT_EQ(d.SelStart(), 0);
    type("10032027");
    EXPECT_EQ(d.Text(), "10/03/2027");
    // Part of it selected: the selected digits are blanked, the literals stay.
    d.SelStart(3);
    d.SelLength(2);
    key(win::VK_BACK);
    EXPECT_EQ(d.Text(), "10/  /2027");
    EXPECT_EQ(d.SelStart(), 3);
    // Nothing selected: Backspace blanks the character before the caret, as before.
    d.SelStart(10);
    key(win::VK_BACK);
    EXPECT_EQ(d.Text(), "10/  /202 ");
}

}  // namespace
