// The one amount a pasted text holds, and typed dates put into their pattern without
// becoming another date.
#include <gtest/gtest.h>

#include "pelisk2012/textinput/typed_values.h"
#include "platform/base/datetime.h"
#include "platform/base/locale.h"

namespace {

using namespace pelisk::textinput;

TEST(TypedValues, APasteHoldsOneAmountNoneOrSeveral) {
    struct Row {
        const char* pasted;
        PastedAmount kind;
        const char* amount;
        bool separators;
    } rows[] = {
        {"1.234,56", PastedAmount::One, "1.234,56", true},
        {"R$ -1.234,56 abc", PastedAmount::One, "-1.234,56", true},
        {"-R$ 50,00", PastedAmount::One, "-50,00", true},
        {"- 50", PastedAmount::One, "-50", false},
        {"\u2212 50,5", PastedAmount::One, "-50,5", true},  // the typographic minus
        {"Total: 300", PastedAmount::One, "300", false},
        {"12,", PastedAmount::One, "12", false},  // a separator with no digit after it ends the number
        {"Fatura-vencida 50", PastedAmount::One, "50", false},  // a "-" with words between signs nothing
        {"Fatura 2025 total 1.234,56", PastedAmount::Several, "", false},
        {"12/05/2024", PastedAmount::Several, "", false},
        {"1 234,56", PastedAmount::Several, "", false},
        {"abc", PastedAmount::None, "", false},
        {"", PastedAmount::None, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.pasted);
        AmountInPaste a = amount_in_paste(r.pasted, "R$");
        EXPECT_EQ(a.kind, r.kind);
        if (r.kind != PastedAmount::One) continue;
        EXPECT_EQ(a.amount, r.amount);
        EXPECT_EQ(a.negative, r.amount[0] == '-');
        EXPECT_EQ(a.separators, r.separators);
    }
    // The field's own currency character counts as filler too.
    EXPECT_TRUE(amount_in_paste("-US$ 7", "US$").negative);
}

TEST(TypedValues, ATypedDateTakesItsPatternsShapeAndNeverBecomesAnotherDate) {
    vb::LocaleScope brasil(vb::Locale::brazil());
    struct Row {
        const char* typed;
        const char* pattern;
        const char* shown;
        bool plain;
    } rows[] = {
        {"1/2/2020", "dd/mm/yyyy", "01/02/2020", true},
        {"5/3/24", "dd/mm/yyyy", "05/03/2024", true},
        {"01/02/20  ", "dd/mm/yyyy", "01/02/2020", true},  // a mask's blanks after a short year
        {"29/02/2024", "dd/mm/yyyy", "29/02/2024", true},
        {"0100-1-5", "yyyy-mm-dd", "0100-01-05", true},
        {"01/05/2024", "dd-mm-yy", "01-05-2024", true},
        // Refused as typed: no reordering, no year made up.
        {"01/13/2012", "dd/mm/yyyy", "01/13/2012", false},
        {"01/01/0000", "dd/mm/yyyy", "01/01/0000", false},
        {"01/01/0099", "dd/mm/yyyy", "01/01/0099", false},
        {"31/04/2024", "dd/mm/yyyy", "31/04/2024", false},
        {"29/02/2023", "dd/mm/yyyy", "29/02/2023", false},
        {"01/02/    ", "dd/mm/yyyy", "01/02/    ", false},
        {"01022020", "dd/mm/yyyy", "01022020", false},
        {"01/02/2020/7", "dd/mm/yyyy", "01/02/2020/7", false},
        {"-5/3/2024", "dd/mm/yyyy", "-5/3/2024", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.typed) + " " + r.pattern);
        EXPECT_EQ(rewrite_typed_date(r.typed, r.pattern), r.shown);
        EXPECT_EQ(date_written_plainly(r.typed, r.pattern), r.plain);
    }
    // A month in words is read as before.
    EXPECT_EQ(rewrite_typed_date("5 mar 2024", "dd/mm/yyyy"), "05/03/2024");
}

}  // namespace
