// The text boxes on a form, as a person types into them and as the program sets them.
#include <gtest/gtest.h>

#include "pelisk2012/textinput/textbox_testing.h"
#include "platform/base/error.h"
#include "platform/display/display.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/vb/textbox.h"

namespace {

using namespace textbox_testing;
using pelisk::ENUM_FORMAT_TYPE;
using pelisk::USTextBox;
using pelisk::USTextBoxEx;

// Drives the text boxes of a loaded form with keys, clicks, clipboard and property sets, then
// reads back text, caret, selection and events. A test fetches a box by name with box(), sets it
// up, gives it the focus and sends input; txtNome is the plain box that tests turn into other
// kinds, txtValor holds an amount and txtCPF a masked number. Order matters: entering or leaving a
// field can rewrite its text and selection, so the caret is placed after the focus. Text has two
// forms for an amount, a plain one while editing and a formatted one otherwise, and many
// expectations turn on which is showing.
class TextBoxes : public TextBoxForm {};

// Nothing is set here, so the values are those the form brings. The mask has 11 digit places and 3
// literals, which gives the length limit of 14, and an empty mask shows a blank for each digit
// place.
TEST_F(TextBoxes, LoadFromTheFormFile) {
    auto& cpf = box("txtCPF");
    EXPECT_EQ(cpf.Mask(), "###.###.###-##");
    EXPECT_EQ(cpf.Text(), "   .   .   -  ");
    EXPECT_EQ(cpf.MaxLength(), 14);
    auto& valor = box("txtValor");
    EXPECT_EQ(valor.Text(), "R$ 0,00");
    EXPECT_EQ(valor.Alignment(), 1);
    EXPECT_TRUE(box<USTextBox>("txtArquivo").ButtonVisible());
    // ButtonVisible reads the box's property; this asks the button's window itself, so a property
    // that is set without the window being shown fails here.
    EXPECT_TRUE(win::IsWindowVisible(box<USTextBox>("txtArquivo").side_button()->vb::Control::hWnd()));
    EXPECT_EQ(win::GetClassName(cpf.hWnd()), "EDIT");
}

// The focus is held by the inner edit box's window, and look() follows it: 2 while the box has the
// focus, 1 once Tab has moved on to txtValor.
TEST_F(TextBoxes, TheFormGivesTheFocusToTheFirstBoxsEditBox) {
    auto& nome = box("txtNome");
    EXPECT_EQ(win::GetFocus(), nome.hWnd());
    EXPECT_EQ(nome.look(), 2);
    key(win::VK_TAB);
    EXPECT_EQ(win::GetFocus(), box("txtValor").hWnd());
    EXPECT_EQ(nome.look(), 1);
}

TEST_F(TextBoxes, TypingIntoAMask) {
    auto& cpf = box("txtCPF");
    focus(cpf);
    // AutoSelect: the whole null mask is selected; the first digit starts from the null mask.
    type("98765432100");
    EXPECT_EQ(cpf.Text(), "987.654.321-00");
    EXPECT_EQ(cpf.SelStart(), 14);
    // All the places are filled, so a twelfth digit changes nothing.
    type("5");
    EXPECT_EQ(cpf.Text(), "987.654.321-00");
    key(win::VK_BACK);
    key(win::VK_BACK);
    EXPECT_EQ(cpf.Text(), "987.654.321-  ");
    // The two Backspaces blank places 13 and 12, and the caret then also steps back over the "-"
    // at place 11. It rests before that literal, not after it.
    EXPECT_EQ(cpf.SelStart(), 11);
    EXPECT_EQ(cpf.TextNoMask(), "987654321");
}

// A key that the mask can't take must not wipe the selected text on its way to being refused. The
// selection has to survive too: the "1" that follows replaces all the old digits instead of being
// added to them.
TEST_F(TextBoxes, ARefusedKeyKeepsAWhollySelectedMask) {
    auto& cpf = box("txtCPF");
    cpf.Text("98765432100");
    focus(cpf);
    ASSERT_EQ(cpf.SelLength(), 14);
    for (int vk : {win::VK_F1, int{win::VK_SUBTRACT}, int{'A'}}) {
        // F1 prints nothing, so it is sent with an empty text; the other two keys come with the
        // character they would print.
        std::string typed = vk == 'A' ? "a" : vk == win::VK_SUBTRACT ? "-" : "";
        key(vk, typed);
        EXPECT_EQ(cpf.Text(), "987.654.321-00") << vk;
    }
    type("1");
    EXPECT_EQ(cpf.Text(), "1  .   .   -  ");
}

TEST_F(TextBoxes, MaskDeleteBlanksWithoutMoving) {
    auto& cep = box("txtNome");
    cep.Mask("##.###-###");
    cep.Text("12.345-678");
    focus(cep);
    // Place 3 holds the "3" of "12.345-678". Delete leaves a blank there, so the digits after it
    // keep their places and the caret stays.
    cep.SelStart(3);
    key(win::VK_DELETE);
    EXPECT_EQ(cep.Text(), "12. 45-678");
    EXPECT_EQ(cep.SelStart(), 3);
    // Place 2 is the literal ".", which Delete leaves alone.
    cep.SelStart(2);
    key(win::VK_DELETE);
    EXPECT_EQ(cep.Text(), "12. 45-678");
    cep.SelStart(0);
    cep.SelLength(10);
    key(win::VK_DELETE);
    EXPECT_EQ(cep.Text(), "  .   -   ");
}

// Unlike Delete, cutting closes the gap: with "345" gone, the digits left are 12678 and they fill
// the mask again from the left, giving "12.678-" and three blanks. The caret goes to place 7, the
// first blank.
TEST_F(TextBoxes, CutRelaysTheMask) {
    auto& cep = box("txtNome");
    cep.Mask("##.###-###");
    cep.Text("12.345-678");
    focus(cep);
    cep.SelStart(3);
    cep.SelLength(3);
    with(win::VK_CONTROL, 'X');
    EXPECT_EQ(win::GetClipboardText(), "345");
    EXPECT_EQ(cep.Text(), "12.678-   ");
    EXPECT_EQ(cep.SelStart(), 7);
}

// A dot is read by what follows it. In "1234.56" it marks the decimals, in "1.000" three digits
// follow and it groups thousands, and in "1.2345" four digits follow, so it marks decimals again
// and the amount shows as 1,23. Text without a number becomes zero.
TEST_F(TextBoxes, CurrencyTextLet) {
    auto& v = box("txtValor");
    v.AutoSelect(false);
    struct Row {
        const char* given;
        const char* shown;
    } rows[] = {
        {"1234,5", "R$ 1.234,50"},       {"1234.56", "R$ 1.234,56"},   {"1.234,56", "R$ 1.234,56"},
        {"R$ 1.234,56", "R$ 1.234,56"},  {"abc", "R$ 0,00"},           {"-50", "-R$ 50,00"},
        // Dots that group thousands stay grouping (a pasted thousand stays a thousand).
        {"1.000", "R$ 1.000,00"},        {"R$ 1.234", "R$ 1.234,00"}, {"12.345.678", "R$ 12.345.678,00"},
        {"1.2345", "R$ 1,23"},           {"-123", "-R$ 123,00"},
    };
    for (const Row& r : rows) {
        v.Text(r.given);
        EXPECT_EQ(v.Text(), r.shown) << r.given;
        // last_text() has to hold the formatted text, not the text that was given.
        EXPECT_EQ(v.last_text(), r.shown) << r.given;
    }
    // A field that takes no sign still shows the figure it is given, sign and all: its reading
    // refuses it (the values tests follow it through editing).
    v.AllowNegativeNumber(false);
    v.Text("-50");
    EXPECT_EQ(v.Text(), "-R$ 50,00");
    EXPECT_DOUBLE_EQ(v.Value(), -50.0);
}

// Setting the text of a whole number filters it instead of refusing it. Letters drop out ("98a7"
// gives 987), a sign inside moves to the front ("1-2" gives -12), and a comma ends the number, so
// "12,5" gives 12 and not 125. A lone "-" stays, as the start of a negative number, while empty
// text becomes "0".
TEST_F(TextBoxes, NumberTextLet) {
    auto& n = box("txtNome");
    n.FormatType(ENUM_FORMAT_TYPE::To_Number);
    EXPECT_EQ(n.Text(), "0");
    EXPECT_EQ(n.MaxLength(), 9);
    struct Row {
        const char* given;
        const char* shown;
    } rows[] = {{"98a7", "987"}, {"-12", "-12"}, {"1-2", "-12"}, {"12,5", "12"}, {"abc", "0"}, {"-", "-"}, {"", "0"}};
    for (const Row& r : rows) {
        n.Text(r.given);
        EXPECT_EQ(n.Text(), r.shown) << r.given;
    }
    // Here the sign is dropped from a text set by the program, whereas a currency field keeps it.
    n.AllowNegativeNumber(false);
    n.Text("-12");
    EXPECT_EQ(n.Text(), "12");
}

// Changing the format resets other properties: currency clears the mask, aligns to the right, sets
// its own length limit and holds NumberOnly on, so that turning it off has no effect.
TEST_F(TextBoxes, FormatTypeSetUps) {
    auto& f = box("txtNome");
    f.Mask("##");
    f.FormatType(ENUM_FORMAT_TYPE::To_Currency);
    EXPECT_EQ(f.Text(), "R$ 0,00");
    EXPECT_EQ(f.MaxLength(), 29);
    EXPECT_EQ(f.Alignment(), 1);
    EXPECT_TRUE(f.NumberOnly());
    EXPECT_EQ(f.Mask(), "");
    f.NumberOnly(false);
    EXPECT_TRUE(f.NumberOnly());
    f.Decimals("3");
    EXPECT_EQ(f.Text(), "0,000");
    // Bad counts of decimals end in different ways: "0" is ignored without an error, "x" raises
    // one, and "-1" and "11" raise error 380. The stored 3 outlives them all.
    f.Decimals("0");
    EXPECT_EQ(f.Decimals(), "3");
    EXPECT_THROW(f.Decimals("x"), vb::Error);
    for (const char* bad : {"-1", "11"}) {
        try {
            f.Decimals(bad);
            ADD_FAILURE() << bad;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 380);
        }
    }
    EXPECT_EQ(f.Decimals(), "3");
    // The symbol is trimmed before it is stored. A ";" is not accepted and leaves the "." in
    // place, with no error.
    f.DecimalSimbol(" . ");
    EXPECT_EQ(f.DecimalSimbol(), ".");
    EXPECT_EQ(f.Text(), "0.00");
    f.DecimalSimbol(";");
    EXPECT_EQ(f.DecimalSimbol(), ".");
    // Going back to text empties the field, so the zero of the amount doesn't stay behind as
    // ordinary text.
    f.FormatType(ENUM_FORMAT_TYPE::To_Text);
    EXPECT_EQ(f.Text(), "");
    EXPECT_EQ(f.MaxLength(), 255);
}

// The new currency characters are trimmed and the amount already in the box is shown again with
// them; its figure doesn't change.
TEST_F(TextBoxes, CurrencyCharLet) {
    auto& v = box("txtValor");
    v.Text("1234,56");
    v.CurrencyChar(" US$ ");
    EXPECT_EQ(v.CurrencyChar(), "US$");
    EXPECT_EQ(v.Text(), "US$ 1.234,56");
}

TEST_F(TextBoxes, AmountsTypedFromTheRight) {
    auto& v = box("txtValor");
    v.AutoFormatCurrency(true);
    v.Text("0");
    focus(v);
    // Digits enter at the caret, so it has to stand at the end for the amount to grow from the
    // right.
    v.SelStart(static_cast<std::int32_t>(v.Text().size()));
    std::vector<std::string> seen;
    for (char c : std::string("987654")) {
        type(std::string(1, c));
        seen.push_back(v.Text());
    }
    // Each digit pushes the others one place to the left across the comma: 0,09 then 0,98 then
    // 9,87. Backspace undoes one such step, from 9.876,54 to 987,65, and the currency characters
    // come back on leaving.
    EXPECT_EQ(seen, (std::vector<std::string>{"0,09", "0,98", "9,87", "98,76", "987,65", "9.876,54"}));
    key(win::VK_BACK);
    EXPECT_EQ(v.Text(), "987,65");
    key(win::VK_TAB);
    EXPECT_EQ(v.Text(), "R$ 987,65");
}

TEST_F(TextBoxes, FocusCycleOfACurrencyField) {
    auto& v = box("txtValor");
    v.Text("1234,5");
    ASSERT_EQ(v.Text(), "R$ 1.234,50");
    focus(v);
    // The editing form drops the currency characters, the thousands' dot and the trailing zero,
    // leaving six characters, all of them selected.
    EXPECT_EQ(v.Text(), "1234,5");
    EXPECT_EQ(v.SelLength(), 6);
    key(win::VK_TAB);
    EXPECT_EQ(v.Text(), "R$ 1.234,50");
    focus(v);
    // The caret goes to the start so that the sign lands in front of the figure instead of
    // replacing the selected text.
    v.SelStart(0);
    key(0xBD, "-");
    EXPECT_EQ(v.Text(), "-1234,5");
    key(win::VK_TAB);
    EXPECT_EQ(v.Text(), "-R$ 1.234,50");
}

// Every key of an amount goes in as typed: a key dropped for what came before it turned a
// typed "1.234,56" into 1,23. The whole text is read when it is used.
TEST_F(TextBoxes, AnAmountTakesItsKeysAsTyped) {
    auto& v = box("txtValor");
    v.AutoSelect(false);
    focus(v);
    v.text_n().Text("12,34");  // as typed: the field is in its editing form
    v.SelStart(5);
    type(",5");
    EXPECT_EQ(v.Text(), "12,34,5");
    // Two commas can't be read as one amount. The keys still go in, and the reading reports the
    // problem; below, "12,345" is well written but has one decimal too many, which gives a
    // different refusal.
    EXPECT_EQ(v.Amount().refusal, pelisk::textinput::AmountRefusal::Written);
    key(win::VK_BACK);
    key(win::VK_BACK);
    type("5");
    EXPECT_EQ(v.Text(), "12,345");
    EXPECT_EQ(v.Amount().refusal, pelisk::textinput::AmountRefusal::Decimals);
    key(win::VK_BACK);
    v.SelStart(0);
    type("1.");  // the keyboard's "." is the thousands' dot
    key(win::VK_DECIMAL, ".");  // the keypad's decimal key is the comma, whatever it prints
    key(win::VK_DECIMAL, ",");
    type("a ");
    // Three separators were taken in front of "12,34", both keypad keys arriving as commas; the
    // letter and the space were not.
    EXPECT_EQ(v.Text(), "1.,,12,34");
    v.text_n().Text("1.");
    v.SelStart(2);
    type("234");
    key(win::VK_DECIMAL, ".");
    type("56");
    EXPECT_EQ(v.Text(), "1.234,56");
    // A Currency is scaled by 10,000, so 1234.56 is 12345600.
    EXPECT_EQ(v.Amount().value, vb::Currency::from_scaled(12345600));
}

// "123" typed in an amount, the user away (another program took the keyboard) and back (the
// desktop gave the form the keyboard again): the field goes on as left, not wholly selected
// and not formatted, so the next key goes after "123".
TEST_F(TextBoxes, AnAmountLeftForAnotherProgramGoesOnWhereItWasLeft) {
    auto& v = box("txtValor");
    focus(v);
    // Entering the box selected its "0", which the first digit replaces, so the text is "123" and
    // not "0123".
    type("123");
    auto desktop = [this](display::EventKind kind) {
        display::Event ev;
        ev.kind = kind;
        // Activation names the form's window; deactivation names none. The pump after posting lets
        // the event be handled before the next check.
        ev.window = kind == display::EventKind::Activated ? form->hWnd().id : 0;
        t::headless_display().post_event(ev);
        t::pump();
    };
    desktop(display::EventKind::Deactivated);
    EXPECT_EQ(win::GetFocus(), win::HWND{});
    desktop(display::EventKind::Activated);
    EXPECT_EQ(win::GetFocus(), v.text_n().hWnd());
    EXPECT_EQ(v.Text(), "123");
    EXPECT_EQ(v.SelLength(), 0);
    type("4");
    EXPECT_EQ(v.Text(), "1234");
}

TEST_F(TextBoxes, DateReformattedOnLeaving) {
    auto& d = box("txtNome");
    d.FormatDate("dd/mm/yyyy");
    d.Text("1/2/2020");
    EXPECT_EQ(d.Text(), "01/02/2020");
    // With the switch off, a date set by the program stays as written. With it on again, entering
    // and leaving the box pads day and month, which keep their order: 3/4 becomes 03/04.
    d.AutoFormatDate(false);
    d.Text("3/4/2021");
    EXPECT_EQ(d.Text(), "3/4/2021");
    d.AutoFormatDate(true);
    focus(d);
    key(win::VK_TAB);
    EXPECT_EQ(d.Text(), "03/04/2021");
}

TEST_F(TextBoxes, SignKeyOfANumberField) {
    auto& n = box("txtNome");
    n.FormatType(ENUM_FORMAT_TYPE::To_Number);
    n.Text("15");
    focus(n);
    // The caret is after the 5, yet the sign goes to the front; the caret moves from 2 to 3 to
    // stay after the same digit. A second "-" neither adds a sign nor takes the first away.
    n.SelStart(2);
    key(0xBD, "-");
    EXPECT_EQ(n.Text(), "-15");
    EXPECT_EQ(n.SelStart(), 3);
    key(0xBD, "-");
    EXPECT_EQ(n.Text(), "-15");
    n.SelStart(0);
    n.SelLength(3);
    key(0xBD, "-");
    // With the whole number selected the sign replaces it, and a "0" stands in for the digits.
    EXPECT_EQ(n.Text(), "-0");
    n.AllowNegativeNumber(false);
    n.Text("15");
    key(0xBD, "-");
    EXPECT_EQ(n.Text(), "15");
}

TEST_F(TextBoxes, EmptiedNumberFieldShowsZeroSelected) {
    auto& n = box("txtNome");
    n.FormatType(ENUM_FORMAT_TYPE::To_Number);
    n.AutoSelect(false);
    n.Text("7");
    focus(n);
    int changes = 0;
    links.emplace_back(n.Change.connect([&] { ++changes; }));
    key(win::VK_BACK);
    EXPECT_EQ(n.Text(), "0");
    // The "0" is left selected so that the next digit typed replaces it. The host sees two Change
    // events for the one key.
    EXPECT_EQ(n.SelLength(), 1);
    EXPECT_EQ(changes, 2);
}

// The case applies to typed characters, accented ones included, and also to text set by the
// program.
TEST_F(TextBoxes, TextCaseWhileTyping) {
    auto& n = box("txtNome");
    n.TextCase(pelisk::ENUM_TEXT_CASE::Case_Upper);
    focus(n);
    type("a");
    key(0xBA, "ç");
    EXPECT_EQ(n.Text(), "AÇ");
    n.TextCase(pelisk::ENUM_TEXT_CASE::Case_Lower);
    n.Text("ABC");
    EXPECT_EQ(n.Text(), "abc");
}

TEST_F(TextBoxes, PasteFillsTheSelection) {
    auto& n = box("txtNome");
    n.AutoSelect(false);
    focus(n);
    struct Row {
        const char* text;
        int start, length;
        const char* clip;
        const char* result;
    } rows[] = {
        {"abcdef", 0, 6, "XY", "XY"},        {"abcdef", 0, 0, "XY", "XYabcdef"}, {"abcdef", 6, 0, "XY", "abcdefXY"},
        {"abcdef", 2, 2, "XY", "abXYef"},    {"abcdef", 0, 6, "", ""},
    };
    for (const Row& r : rows) {
        n.Text(r.text);
        n.SelStart(r.start);
        n.SelLength(r.length);
        set_clipboard(r.clip);
        with(win::VK_CONTROL, 'V');
        EXPECT_EQ(n.Text(), r.result) << r.text << " " << r.start << "+" << r.length;
    }
    n.Text("ab");
    n.SelStart(2);
    set_clipboard("Z");
    with(win::VK_SHIFT, win::VK_INSERT);
    EXPECT_EQ(n.Text(), "abZ");
}

TEST_F(TextBoxes, CtrlASelectsTheWholeTextOfEveryKindOfField) {
    for (const char* name : {"txtNome", "txtValor", "txtCPF"}) {
        SCOPED_TRACE(name);
        auto& b = box(name);
        // AutoSelect is off and the caret is at 1, so a full selection starting at 0 can come only
        // from Ctrl+A.
        b.AutoSelect(false);
        if (std::string(name) == "txtNome") b.Text("olá mundo");
        if (std::string(name) == "txtCPF") b.Text("12345678901");
        focus(b);
        b.SelStart(1);
        // Read after the focus has arrived, because entering an amount changes its text to the
        // editing form.
        const std::string before = b.Text();
        with(win::VK_CONTROL, 'A');
        EXPECT_EQ(b.Text(), before);
        EXPECT_EQ(b.SelStart(), 0);
        // SelLength counts characters. In UTF-8 "olá mundo" has more bytes than its 9 characters,
        // so size() would not match.
        EXPECT_EQ(b.SelLength(), static_cast<std::int32_t>(vb::Len(before)));
    }
}

// The same clipboard passes through three setups of a digits-only text box. With a sign allowed,
// sign, dot and comma survive; without one, just the digits do; and the six-place mask takes the
// six digits alone. The old text is selected before each paste so that nothing of it remains.
TEST_F(TextBoxes, PasteFilters) {
    auto& n = box("txtNome");
    n.NumberOnly(true);
    focus(n);
    struct Row {
        bool allow_negative;
        const char* mask;
        int mask_type;
        const char* shown;
    } rows[] = {
        {true, "", 2, "-1.234,56"},
        {false, "", 2, "123456"},
        {true, "@@@@@@", 1, "123456"},
    };
    for (const Row& r : rows) {
        n.AllowNegativeNumber(r.allow_negative);
        n.Mask(r.mask);
        n.MaskType(static_cast<pelisk::ENUM_MASK_TYPE>(r.mask_type));
        n.SelStart(0);
        n.SelLength(static_cast<std::int32_t>(n.Text().size()));
        set_clipboard("R$ -1.234,56 abc");
        with(win::VK_CONTROL, 'V');
        EXPECT_EQ(n.Text(), r.shown);
    }
}

TEST_F(TextBoxes, AKeyDownThatZeroesCtrlVStopsThePaste) {
    auto& n = box("txtNome");
    focus(n);
    n.Text("abc");
    set_clipboard("XYZ");
    std::vector<int> presses;
    // The handlers take the key by reference, so writing 0 tells the box to drop it.
    links.emplace_back(n.KeyDown.connect([](std::int16_t& k, std::int16_t& s) {
        if (k == 'V' && s == 2) k = 0;
    }));
    links.emplace_back(n.KeyPress.connect([&](std::int16_t& k) {
        presses.push_back(k);
        k = 0;
    }));
    with(win::VK_CONTROL, 'V');
    EXPECT_EQ(n.Text(), "abc");
    // The key press still reaches the host once, as 22, the control character of Ctrl+V, even
    // though KeyDown set the key to 0.
    EXPECT_EQ(presses, std::vector<int>{22});
}

TEST_F(TextBoxes, CopyLeavesTheClipboardWhenNothingIsSelectedOrInAPasswordBox) {
    auto& n = box("txtNome");
    focus(n);
    n.Text("segredo");
    set_clipboard("antes");
    n.SelStart(2);
    with(win::VK_CONTROL, 'C');
    EXPECT_EQ(win::GetClipboardText(), "antes");
    // With a password character set, both copy and cut leave the clipboard alone, and cut doesn't
    // remove the text either. Clearing the character makes copying work again on the same text.
    n.PasswordChar("*");
    n.SelStart(0);
    n.SelLength(7);
    with(win::VK_CONTROL, 'C');
    with(win::VK_CONTROL, 'X');
    EXPECT_EQ(win::GetClipboardText(), "antes");
    EXPECT_EQ(n.Text(), "segredo");
    n.PasswordChar("");
    n.SelStart(0);
    n.SelLength(3);
    with(win::VK_CONTROL, 'C');
    EXPECT_EQ(win::GetClipboardText(), "seg");
}

TEST_F(TextBoxes, EventsAHostSees) {
    auto& n = box("txtNome");
    focus(n);
    std::vector<std::string> order;
    links.emplace_back(n.KeyDown.connect([&](std::int16_t& k, std::int16_t&) { order.push_back("KeyDown " + std::to_string(k)); }));
    links.emplace_back(n.KeyPress.connect([&](std::int16_t& k) { order.push_back("KeyPress " + std::to_string(k)); }));
    links.emplace_back(n.Change.connect([&] { order.push_back("Change " + n.Text()); }));
    links.emplace_back(n.KeyUp.connect([&](std::int16_t& k, std::int16_t&) { order.push_back("KeyUp " + std::to_string(k)); }));
    type("a");
    // KeyDown and KeyUp carry the key's code, 65, while KeyPress carries the character, 97 for
    // "a". Change comes after KeyPress, when the new text can already be read.
    EXPECT_EQ(order, (std::vector<std::string>{"KeyDown 65", "KeyPress 97", "Change a", "KeyUp 65"}));
    order.clear();
    // Setting the text it already has raises no event, and a new text raises Change without any
    // key events.
    n.Text("a");
    EXPECT_TRUE(order.empty());
    n.Text("b");
    EXPECT_EQ(order, std::vector<std::string>{"Change b"});
}

TEST_F(TextBoxes, MouseEventsOfTheEditBoxReachTheHost) {
    auto& n = box("txtNome");
    std::vector<std::string> seen;
    links.emplace_back(n.MouseDown.connect([&](std::int16_t& b, std::int16_t&, float& x, float&) {
        seen.push_back("MouseDown " + std::to_string(b) + " " + std::to_string(static_cast<int>(x)));
    }));
    links.emplace_back(n.MouseUp.connect([&](std::int16_t& b, std::int16_t&, float&, float&) { seen.push_back("MouseUp " + std::to_string(b)); }));
    links.emplace_back(n.Click.connect([&] { seen.push_back("Click"); }));
    // The click is sent in screen coordinates, so the place inside the edit box is converted
    // first.
    win::POINT p = t::screen_point(n.hWnd(), 10, 3);
    t::click(p.x, p.y);
    t::pump();
    // X in the scale of the edit box's container: the control's surface, in pixels.
    EXPECT_EQ(seen, (std::vector<std::string>{"MouseDown 1 10", "MouseUp 1", "Click"}));
}

// A click that brings the focus into a field keeps what the field's focus handling chose
// (the whole text selected, or the caret at the end), so the digits typed replace the "0"
// of an empty amount instead of going in front of it.
TEST_F(TextBoxes, AClickThatBringsTheFocusKeepsTheFieldsSelection) {
    auto& v = box("txtValor");
    // Each click lands elsewhere, so that none of them makes a double click.
    auto click_left_edge = [&](int x) {
        win::POINT p = t::screen_point(v.hWnd(), x, 5);
        t::click(p.x, p.y);
        t::pump();
    };
    click_left_edge(6);
    ASSERT_EQ(win::GetFocus(), v.text_n().hWnd());
    EXPECT_EQ(v.Text(), "0");
    EXPECT_EQ(v.SelStart(), 0);
    EXPECT_EQ(v.SelLength(), 1);
    type("150075");
    EXPECT_EQ(v.Text(), "150075");
    focus(box("txtNome"));
    EXPECT_EQ(v.Text(), "R$ 150.075,00");

    v.AutoSelect(false);
    click_left_edge(14);
    // The caret is at the end of "150075", although the click landed near the left edge.
    EXPECT_EQ(v.SelStart(), 6);
    EXPECT_EQ(v.SelLength(), 0);
    // A click in a field that has the focus already puts the caret where it points.
    click_left_edge(30);
    EXPECT_EQ(v.SelLength(), 0);
    EXPECT_LT(v.SelStart(), 6);
}

TEST_F(TextBoxes, NestedChangesOfTheTextLetInACurrencyField) {
    auto& v = box("txtValor");
    v.AutoFormatCurrency(true);
    std::vector<std::string> changes;
    links.emplace_back(v.Change.connect([&] { changes.push_back(v.text_n().Text()); }));
    v.Text("1234,56");
    EXPECT_EQ(v.Text(), "1.234,56");
    EXPECT_EQ(v.last_text(), "1.234,56");
    // One set raises Change twice, and both times the handler already finds the finished text in
    // the edit box, not the "1234,56" that was given.
    EXPECT_EQ(changes, (std::vector<std::string>{"1.234,56", "1.234,56"}));
}

// Clearing goes back to the format's own empty state: no text in a plain box, a formatted zero in
// a currency one.
TEST_F(TextBoxes, ClearControl) {
    auto& n = box("txtNome");
    n.AutoSelect(false);
    n.Text("abc");
    n.ClearControl();
    EXPECT_EQ(n.Text(), "");
    auto& v = box("txtValor");
    v.Text("12");
    v.ClearControl();
    EXPECT_EQ(v.Text(), "R$ 0,00");
}

TEST_F(TextBoxes, ForwardedPropertiesReachBothEditBoxes) {
    auto& n = box("txtNome");
    n.Alignment(2);
    n.Locked(true);
    n.PasswordChar("*");
    n.DataField("C_NOME");
    n.Multiline(true);
    EXPECT_EQ(n.Alignment(), 2);
    EXPECT_TRUE(n.Locked());
    EXPECT_EQ(n.PasswordChar(), "*");
    EXPECT_EQ(n.DataField(), "C_NOME");
    // hWnd() follows the edit box in use, here the multi-line one; after Multiline(false) the text
    // is found in text_n() again.
    EXPECT_EQ(n.hWnd(), n.text_m().hWnd());
    EXPECT_TRUE(n.changed_properties().count("Datafield"));
    EXPECT_THROW(n.Alignment(40000), vb::Error);
    n.Multiline(false);
    n.Text("abcdef");
    // Nothing is selected, so SelText inserts at the caret: "ab", then "XY", then "cdef".
    n.SelStart(2);
    n.SelText("XY");
    EXPECT_EQ(n.text_n().Text(), "abXYcdef");
}

// A number field ignores a mask and keeps its text. Turning a masked box into a multi-line one
// also clears the mask it had, and later masks are ignored.
TEST_F(TextBoxes, MaskLetIsIgnoredOnNumberAndMultiLineFields) {
    auto& n = box("txtNome");
    n.FormatType(ENUM_FORMAT_TYPE::To_Number);
    n.Mask("##");
    EXPECT_EQ(n.Mask(), "");
    EXPECT_EQ(n.Text(), "0");
    n.FormatType(ENUM_FORMAT_TYPE::To_Text);
    n.Mask("##/##/####");
    EXPECT_EQ(n.Text(), "  /  /    ");
    EXPECT_EQ(n.MaxLength(), 10);
    n.Multiline(true);
    EXPECT_EQ(n.Mask(), "");
    n.Mask("##");
    EXPECT_EQ(n.Mask(), "");
}

TEST_F(TextBoxes, ValueAndHelpers) {
    auto& v = box("txtValor");
    v.Text("1234,56");
    EXPECT_DOUBLE_EQ(v.Value(), 1234.56);
    EXPECT_DOUBLE_EQ(v.TextCdbl(), 1234.56);
    EXPECT_EQ(v.NumberUncoded(), "Um mil duzentos e trinta e quatro reais e cinquenta e seis centavos");
    auto& n = box("txtNome");
    // In a plain text box Value() raises an error, while NumberUncoded() just returns empty text.
    EXPECT_THROW(n.Value(), vb::Error);
    EXPECT_EQ(n.NumberUncoded(), "");
    n.Text("  ab ");
    // The spaces count in TextLen, giving 5 for "  ab ", but not in TextLenEx, which gives 2.
    EXPECT_EQ(n.TextLen(), 5);
    EXPECT_EQ(n.TextLenEx(), 2);
    EXPECT_EQ(n.TextTrim(), "ab");
    ASSERT_EQ(n.Mask(), "");
    EXPECT_EQ(n.TextNoMask(), "ab");  // a box without a mask reads back its trimmed text
    n.Text("45.678-9");
    EXPECT_EQ(n.ReturnNumbersOnly(), "456789");
    EXPECT_EQ(n.NumbersOf(), 6);
    n.Text("a;;c");
    // Fields are counted from 1 and an empty one counts, so "c" is the third field of "a;;c".
    EXPECT_EQ(n.TextField(3, ";"), "c");
    EXPECT_EQ(n.TextSplit(";").size(), 3u);
    n.Text("01/02/2020");
    // The day is read first: 01/02/2020 is the first of February. April has 30 days, so 31/04 is
    // not a valid date.
    EXPECT_EQ(n.TextDate(), "2020-02-01");
    EXPECT_TRUE(n.IsValidDate());
    n.Text("31/04/2024");
    EXPECT_FALSE(n.IsValidDate());
    n.Multiline(true);
    EXPECT_EQ(n.TextNoMask(), "");
}

}  // namespace
