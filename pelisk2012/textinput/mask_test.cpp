// Masks as a person types into them, and values laid into them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelisk2012/textinput/mask.h"

namespace {

using namespace pelisk::textinput;

// An edit box in memory: its text and caret, and every text it was given.
class FakeBox : public EditTarget {
public:
    explicit FakeBox(std::string t, std::int32_t caret = 0, std::int32_t sel = 0) : text_(std::move(t)), start_(caret), len_(sel) {}
    std::string text() const override { return text_; }
    // Text equal to the current one is ignored, leaving caret, selection and count alone. A real
    // change sends the caret to 0 and drops the selection, so MaskTypeChar has to set the caret
    // after it writes the text, not before.
    void set_text(const std::string& t) override {
        if (t == text_) return;
        text_ = t;
        start_ = len_ = 0;
        ++changes;
    }
    std::int32_t sel_start() const override { return start_; }
    void set_sel_start(std::int32_t v) override {
        // The limit is the size in bytes, which equals the count of characters only while the
        // texts in these tests are ASCII.
        start_ = std::min<std::int32_t>(v, static_cast<std::int32_t>(text_.size()));
        len_ = 0;
    }
    std::int32_t sel_length() const override { return len_; }
    void set_sel_length(std::int32_t v) override { len_ = v; }
    // Counts only texts that differ from the one before, so 0 shows that a refused key left the
    // box untouched.
    int changes = 0;

private:
    std::string text_;
    std::int32_t start_, len_;
};

// Fourteen positions, with literals at 4, 8 and 12 counted from 1; the carets expected below
// follow from these places.
const char* cpf = "###.###.###-##";

// Types one key the way the key-press handler does: the caret becomes the mask's caret.
void type(FakeBox& box, std::string_view mask, int mask_type, int key) {
    // Backspace blanks a character only when the mask's caret equals the box's own, so the two
    // must agree before each key.
    std::int16_t caret = static_cast<std::int16_t>(box.sel_start());
    std::int16_t k = static_cast<std::int16_t>(key);
    MaskTypeChar(box, mask, mask_type, caret, k);
    // The key is cleared on every path, refused keys and Enter included; otherwise the box would
    // insert the character itself.
    EXPECT_EQ(k, 0);
}

TEST(Mask, NullMaskAndFilters) {
    EXPECT_EQ(NullMask(cpf), "   .   .   -  ");
    EXPECT_EQ(NullMask("@@/##"), "  /  ");
    EXPECT_EQ(KeepNumberChars(" R$ -1.234,56 abc ", true), "-1.234,56");
    EXPECT_EQ(KeepNumberChars(" R$ -1.234,56 abc ", false), "123456");
    // The blank inside the text stays because its code, 32, lies below 44; only the ends are
    // trimmed.
    EXPECT_EQ(KeepOtherChars("ab-1,2/c d"), "abc d");
    EXPECT_EQ(KeepOtherChars("12"), "");
}

TEST(Mask, AdmittedKeysByMaskType) {
    struct Row {
        int type, key;
        bool admitted;
    } rows[] = {
        {0, 'A', true}, {0, '`', true}, {0, '@', false}, {0, '5', false}, {1, '5', true}, {1, 'a', false},
        {2, 'A', true}, {2, '0', true}, {2, 231 /* ç */, false}, {2, '/', false}, {7, '/', true},
    };
    for (const Row& r : rows) EXPECT_EQ(mask_admits(r.type, r.key), r.admitted) << r.type << " " << r.key;
}

TEST(Mask, TypingElevenDigitsMovesTheCaretOverTheLiterals) {
    FakeBox box(NullMask(cpf));
    const std::string digits = "98765432100";
    // The third digit goes to position 3, and the literal at 4 adds a skip of one, so the caret
    // lands on 4 instead of 3. The same happens after the sixth and ninth digits, giving 8 and 12.
    const std::int32_t carets[] = {1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (std::size_t i = 0; i < digits.size(); ++i) {
        type(box, cpf, 1, digits[i]);
        EXPECT_EQ(box.sel_start(), carets[i]) << i;
        if (i == 0) EXPECT_EQ(box.text(), "9  .   .   -  ");
    }
    EXPECT_EQ(box.text(), "987.654.321-00");
}

// A literal typed as people write it ("1/1/2026") closes the section it ends: the section's
// digits are padded with zeros on the left and the caret goes past the literal. Where it closes
// nothing (an empty or full section, another literal, letters) it stays refused as before.
TEST(Mask, ATypedLiteralClosesAPartlyTypedSection) {
    const char* date = "##/##/####";
    struct Row {
        const char* mask;
        int type;
        const char* keys;
        const char* text;
        std::int32_t caret;
    } rows[] = {
        {date, 1, "1/1/2026", "01/01/2026", 10},
        {date, 1, "01/01/2026", "01/01/2026", 10},
        {date, 1, "1/12/2026", "01/12/2026", 10},
        {date, 1, "12/1/26", "12/01/26  ", 8},
        {date, 1, "31/12/2026", "31/12/2026", 10},
        {date, 1, "1/1/", "01/01/    ", 6},
        {date, 1, "/", "  /  /    ", 0},
        {date, 1, "1//", "01/  /    ", 3},
        {date, 1, "12/", "12/  /    ", 3},
        {date, 1, "123/", "12/03/    ", 6},
        {date, 1, "1/1/2026/", "01/01/2026", 10},
        {date, 1, "1-", "1 /  /    ", 1},
        {date, 2, "1/1/2026", "01/01/2026", 10},
        {cpf, 1, "987.654.321-00", "987.654.321-00", 14},
        {cpf, 1, "1.", "001.   .   -  ", 4},
        {cpf, 1, "1-", "1  .   .   -  ", 1},
        {cpf, 1, "123.456.7-00", "123.456.007-00", 14},
        {"##.###-###", 1, "1.2-", "01.002-   ", 7},
        {"@@-@@", 0, "a-", "a -  ", 1},
        // Where the mask takes every key, "/" is a character of its own, as before.
        {"##/##", 3, "1/", "1//  ", 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.mask) + " typed " + r.keys);
        FakeBox box(NullMask(r.mask));
        // For "123/" the 3 has already gone past the first literal, to place 3 counted from 0,
        // with the caret at 4. The "/" closes places 3 to 4: the 3 moves to place 4, a 0 fills
        // place 3, and the caret goes to 6, past the second literal.
        for (const char* k = r.keys; *k; ++k) type(box, r.mask, r.type, *k);
        EXPECT_EQ(box.text(), r.text);
        EXPECT_EQ(box.sel_start(), r.caret);
    }
}

TEST(Mask, ATypedLiteralOverASelectionOrAnOverwrittenLiteralIsRefused) {
    // One selected character is enough to stop the section from closing, and a digit mask then
    // refuses "/" as an ordinary key.
    FakeBox selected("1 /  /    ", 1, 1);
    type(selected, "##/##/####", 1, '/');
    EXPECT_EQ(selected.text(), "1 /  /    ");
    EXPECT_EQ(selected.changes, 0);
    std::int16_t caret = 1, key = '/';
    EXPECT_FALSE(closes_mask_section(selected, "##/##/####", 1, key));
    FakeBox caret_only("1 /  /    ", 1);
    EXPECT_TRUE(closes_mask_section(caret_only, "##/##/####", 1, key));
    // The text no longer has the mask's "/" where the section ends: nothing to close.
    FakeBox overwritten("1 5  /    ", 1);
    // The key is still "/" here because closes_mask_section takes it by value. The section at the
    // caret ends at place 2, where the text holds 5 instead of the literal, so nothing closes.
    MaskTypeChar(overwritten, "##/##/####", 1, caret, key);
    EXPECT_EQ(overwritten.text(), "1 5  /    ");
}

TEST(Mask, RefusedKeysAndEnterChangeNothing) {
    // With the caret at 2 the section's blank place is already behind it, and "-" is not the
    // literal that follows, so it closes nothing.
    for (int key : {int{'a'}, int{'-'}, 13}) {
        FakeBox box("98 .   .   -  ", 2);
        type(box, cpf, 1, key);
        EXPECT_EQ(box.text(), "98 .   .   -  ");
        EXPECT_EQ(box.changes, 0);
    }
}

TEST(Mask, TypingBeforeALiteralWritesBehindIt) {
    // The next position, 4, is a literal, so the digit goes to the free position 5 and overwrites
    // the 6 there.
    FakeBox box("987.654.321-00", 3);
    type(box, cpf, 1, '0');
    EXPECT_EQ(box.text(), "987.054.321-00");
    EXPECT_EQ(box.sel_start(), 5);
}

TEST(Mask, BackspaceWalksBackOverTheLiterals) {
    FakeBox box("987.654.321-00", 14);
    const char* texts[] = {"987.654.321-0 ", "987.654.321-  ", "987.654.32 -  "};
    // The second step drops from 13 to 11: position 13 is blanked, and since position 12 is a
    // literal the caret passes it as well.
    const std::int32_t carets[] = {13, 11, 10};
    for (int i = 0; i < 3; ++i) {
        type(box, cpf, 1, 8);
        EXPECT_EQ(box.text(), texts[i]);
        EXPECT_EQ(box.sel_start(), carets[i]);
    }
}

TEST(Mask, BackspaceAfterALiteralOnlyMovesTheCaret) {
    // The character before the caret is the literal itself, so the first Backspace takes only the
    // step back; the second blanks the 7.
    FakeBox box("987.6  .   -  ", 4);
    type(box, cpf, 1, 8);
    EXPECT_EQ(box.text(), "987.6  .   -  ");
    EXPECT_EQ(box.sel_start(), 3);
    type(box, cpf, 1, 8);
    EXPECT_EQ(box.text(), "98 .6  .   -  ");
    EXPECT_EQ(box.sel_start(), 2);
}

TEST(Mask, BackspaceWithASelection) {
    // The selection starts at 0, and Backspace returns at caret 0 before it looks at the
    // selection's length. Clearing a wholly selected text from there is the work of
    // RestoreNullMask.
    FakeBox whole("987.654.321-00", 0, 14);
    type(whole, cpf, 1, 8);
    EXPECT_EQ(whole.text(), "987.654.321-00");
    FakeBox part("987.654.321-00", 5, 3);  // "54." selected, "6" before it
    type(part, cpf, 1, 8);
    EXPECT_EQ(part.text(), "987.654.321-00");
    EXPECT_EQ(part.sel_length(), 3);
    // A literal before the caret is handled ahead of the selection check, so the caret steps back
    // and the selection is lost, unlike in the case above.
    FakeBox after_literal("987.654.321-00", 4, 2);  // "." before the selection
    type(after_literal, cpf, 1, 8);
    EXPECT_EQ(after_literal.text(), "987.654.321-00");
    EXPECT_EQ(after_literal.sel_start(), 3);
}

TEST(Mask, ABlankFieldStartsFromTheNullMask) {
    // The empty text is first replaced by "(  )". The first digit then skips the bracket to
    // position 2; after the second no free position is left, so the caret goes to the mask's end,
    // 4.
    FakeBox box("", 0);
    type(box, "(##)", 2, '1');
    type(box, "(##)", 2, '2');
    EXPECT_EQ(box.text(), "(12)");
    EXPECT_EQ(box.sel_start(), 4);
}

TEST(Mask, RestoreNullMaskOnlyForAWholeSelection) {
    FakeBox part("987.654.321-00", 0, 3);
    // The values are neither 0 nor a result of the call, so a partial selection that wrongly
    // changed them would show.
    std::int16_t caret = 9, key = '5';
    RestoreNullMask(part, cpf, caret, key);
    EXPECT_EQ(part.text(), "987.654.321-00");
    EXPECT_EQ(key, '5');
    FakeBox whole("987.654.321-00", 0, 14);
    RestoreNullMask(whole, cpf, caret, key);
    EXPECT_EQ(whole.text(), NullMask(cpf));
    EXPECT_EQ(caret, 0);
    EXPECT_EQ(key, 0);
}

TEST(Mask, StripMaskLiterals) {
    struct Row {
        const char* text;
        const char* stripped;
    } rows[] = {
        {"987.654.321-00", "98765432100"}, {"987.6  .   -  ", "9876"}, {"98 .6  .   -  ", "98 6"}, {"   .   .   -  ", ""},
    };
    // A blank left among the digits differs from the "#" in the mask and is kept, hence "98 6";
    // only outer blanks are trimmed. That trimming also empties an untouched null mask when
    // show_null_mask is true.
    for (const Row& r : rows) {
        EXPECT_EQ(StripMaskLiterals(r.text, cpf, false), r.stripped) << r.text;
        EXPECT_EQ(StripMaskLiterals(r.text, cpf, true), r.stripped) << r.text;
    }
    // Without a mask nothing is a literal: the trimmed text comes back whole.
    EXPECT_EQ(StripMaskLiterals(" (31) 3333-4444 ", "", false), "(31) 3333-4444");
    EXPECT_EQ(StripMaskLiterals("abc", "", true), "abc");
    EXPECT_EQ(StripMaskLiterals("   ", "", false), "");
}

TEST(Mask, ValuesAreLaidInFromTheRight) {
    struct Row {
        const char* mask;
        int type;
        bool number_only;
        const char* value;
        const char* shown;
    } rows[] = {
        {cpf, 1, false, "98765432100", "987.654.321-00"},
        {cpf, 1, false, "987.654.321-00", "987.654.321-00"},
        {cpf, 1, false, "9876", "   .   . 98-76"},
        {cpf, 1, false, "", "   .   .   -  "},
        {cpf, 1, false, "abc", "   .   .   -  "},
        {"##.###-###", 2, false, "12.345-678", "12.345-678"},
        {"##/##/####", 2, false, "01022020", "01/02/2020"},
        {"@@-@@", 0, false, "ab-12cd", "  -ab"},
        {"@@-@@", 0, true, "ab12", "  -  "},
    };
    // The value is cut to the mask's length before it is filtered: "ab-12cd" becomes "ab-12", then
    // "ab", which fills the right end. With number_only and type 0 both filters run, digits first
    // and then everything but digits, so nothing remains and the null mask comes back.
    for (const Row& r : rows)
        EXPECT_EQ(lay_into_mask(r.value, r.mask, r.number_only, r.type), r.shown) << r.mask << " " << r.value;
}

TEST(Mask, RelayAfterCut) {
    // The old places do not count: the literals are dropped and 12678 is laid in again from the
    // left, so the gap left by the cut moves to the end.
    EXPECT_EQ(relay_after_cut("12.-678", "##.###-###"), "12.678-   ");
    EXPECT_EQ(relay_after_cut("", "##/##"), "  /  ");
}

}  // namespace
