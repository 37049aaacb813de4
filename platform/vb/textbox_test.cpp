// The TextBox as a form holds it and as a person types into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/com/dispatch.h"
#include "platform/user/edit.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/keyascii.h"
#include "platform/vb/textbox.h"
#include "platform/vb/user_control.h"

namespace {

namespace t = win::testing;

// The three boxes cover a plain limited box, a centred multi-line box with one scroll bar, and a
// password box with its own colours and no edge. Locked = False repeats the default on purpose of
// the save test: it is read here but must be absent from the saved file.
const char* text_form = R"(PeliskForm 1
Begin Form FTexto
    Caption = "Texto"
    ClientWidth = 6000
    ClientHeight = 4500
    Begin TextBox txtNome
        Left = 150
        Top = 150
        Width = 3000
        Height = 330
        TabIndex = 0
        Text = "Ana"
        MaxLength = 20
        ToolTipText = "O nome"
        DataField = "C_NOME"
    End
    Begin TextBox txtObs
        Left = 150
        Top = 600
        Width = 3000
        Height = 1500
        TabIndex = 1
        MultiLine = True
        ScrollBars = 2
        Alignment = 2
    End
    Begin TextBox txtSenha
        Left = 150
        Top = 2250
        Width = 1500
        Height = 330
        TabIndex = 2
        PasswordChar = "#"
        Locked = False
        BackColor = &HC0FFFF
        ForeColor = &H800000
        BorderStyle = 0
    End
End
)";

// Gives a test a freshly loaded and shown form. The three box pointers borrow controls that belong
// to the form, so they are good only while it is loaded. The links member is declared last and so
// destroyed first, which drops the connections before the form reference goes.
class TextBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        // The process id keeps test processes that run at the same time out of one another's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_textbox_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "FTexto.form").string();
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before the form reads it.
        std::ofstream(path_, std::ios::binary) << text_form;
        form = com::make_ref<vb::Form>();
        form->form_file(path_);
        form->Show();
        // Lets the messages queued by Show run, so that a test starts from a settled window.
        t::pump();
        nome = &box("txtNome");
        obs = &box("txtObs");
        senha = &box("txtSenha");
    }
    void TearDown() override {
        // Goes through Forms() rather than the fixture's own form, so that a form a test made for
        // itself and left loaded is unloaded too, before the window manager is reset.
        for (vb::Form* f : vb::Forms()) f->Unload();
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    // The cast is unchecked: the name must be that of a TextBox.
    vb::TextBox& box(const char* name) { return static_cast<vb::TextBox&>(form->controls().Item(name)); }

    // The key and the character are given separately, as they arrive separately: press_key('A',
    // "a") sends key code 65 and then character 97. With no text, as for Delete, no character is
    // typed by this helper. The final pump handles what is queued before the caller checks
    // anything.
    static void press_key(int vk, const std::string& typed = {}) {
        t::key_down(vk);
        if (!typed.empty()) t::type_text(typed);
        t::key_up(vk);
        t::pump();
    }
    // press_key pumps while Control is still down, so the letter is handled as a shortcut;
    // releasing Control first would make it an ordinary key.
    static void ctrl(int vk) {
        t::key_down(win::VK_CONTROL);
        press_key(vk);
        t::key_up(win::VK_CONTROL);
        t::pump();
    }

    std::filesystem::path dir_;
    std::string path_;
    com::Ref<vb::Form> form;
    vb::TextBox* nome = nullptr;
    vb::TextBox* obs = nullptr;
    vb::TextBox* senha = nullptr;
    std::vector<com::ScopedConnection> links;
};

// Follows the properties from the form file to the edit box's styles and pixels, then through late
// binding, and finally out to a saved file and back into a second form.
TEST_F(TextBoxTest, LoadsItsKeysAndSavesThemBack) {
    EXPECT_EQ(nome->Text(), "Ana");
    EXPECT_EQ(nome->MaxLength(), 20);
    EXPECT_EQ(nome->ToolTipText, "O nome");
    EXPECT_EQ(nome->DataField, "C_NOME");
    EXPECT_EQ(win::GetClassName(nome->hWnd()), "EDIT");
    EXPECT_EQ(win::SendMessage(nome->hWnd(), win::EM_GETLIMITTEXT, 0, 0), 20);
    EXPECT_TRUE(win::GetWindowLong(nome->hWnd(), win::GWL_EXSTYLE) & win::WS_EX_CLIENTEDGE);
    auto style = static_cast<win::DWORD>(win::GetWindowLong(obs->hWnd(), win::GWL_STYLE));
    EXPECT_TRUE(style & win::ES_MULTILINE);
    EXPECT_TRUE(style & win::WS_VSCROLL);
    EXPECT_FALSE(style & win::WS_HSCROLL);
    EXPECT_TRUE(style & win::ES_CENTER);
    EXPECT_EQ(senha->PasswordChar(), "#");
    EXPECT_EQ(win::SendMessage(senha->hWnd(), win::EM_GETPASSWORDCHAR, 0, 0), '#');
    EXPECT_FALSE(win::GetWindowLong(senha->hWnd(), win::GWL_EXSTYLE) & win::WS_EX_CLIENTEDGE);
    // The colours reach the edit box's pixels.
    t::pump();
    win::RECT r{};
    win::GetClientRect(senha->hWnd(), &r);
    // Colour values hold blue in the high byte and red in the low one, so &HC0FFFF is red FF,
    // green FF, blue C0. The pixel is taken near the right end at half height, over bare
    // background.
    EXPECT_EQ(t::surface_pixel(senha->hWnd(), r.right - 3, r.bottom / 2), win::RGB(0xFF, 0xFF, 0xC0));
    // Late-bound members by name.
    EXPECT_EQ(com::call(*senha, "BackColor").to_int32(), 0xC0FFFF);
    com::let_property(*nome, "Text", vb::Variant(std::string("Bia")));
    EXPECT_EQ(com::call(*nome, "Text").to_string(), "Bia");
    obs->Text("linha 1\r\nlinha 2");
    std::string saved = (dir_ / "Saved.form").string();
    vb::save_form_file(*form, saved);
    std::ifstream in(saved);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("MultiLine = True"), std::string::npos) << text;
    EXPECT_NE(text.find("ScrollBars = 2"), std::string::npos) << text;
    EXPECT_NE(text.find("PasswordChar = \"#\""), std::string::npos) << text;
    // The line break is written as the escapes \r\n inside the quotes, which keeps a two-line text
    // on one line of the file.
    EXPECT_NE(text.find("Text = \"linha 1\\r\\nlinha 2\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Locked"), std::string::npos) << "defaults are not written";
    auto again = com::make_ref<vb::Form>();
    again->form_file(saved);
    again->Load();
    EXPECT_EQ(static_cast<vb::TextBox&>(again->controls().Item("txtObs")).Text(), "linha 1\r\nlinha 2");
    again->Unload();
}

// Each handler but KeyUp's logs the text as it stands at that moment, so the log shows on which
// side of the insertion the event falls: [Ana] for KeyDown and KeyPress, [Anaa] for Change.
TEST_F(TextBoxTest, KeyDownKeyPressInsertionChangeInOrder) {
    std::vector<std::string> log;
    links.emplace_back(nome->KeyDown.connect([&](std::int16_t& k, std::int16_t& s) {
        log.push_back("KeyDown " + std::to_string(k) + " " + std::to_string(s) + " [" + nome->Text() + "]");
    }));
    links.emplace_back(nome->KeyPress.connect([&](std::int16_t& k) { log.push_back("KeyPress " + std::to_string(k) + " [" + nome->Text() + "]"); }));
    links.emplace_back(nome->Change.connect([&] { log.push_back("Change [" + nome->Text() + "]"); }));
    links.emplace_back(nome->KeyUp.connect([&](std::int16_t& k, std::int16_t&) { log.push_back("KeyUp " + std::to_string(k)); }));
    nome->SetFocus();
    nome->SelStart(3);
    press_key('A', "a");
    EXPECT_EQ(log, (std::vector<std::string>{"KeyDown 65 0 [Ana]", "KeyPress 97 [Ana]", "Change [Anaa]", "KeyUp 65"}));
}

// Handlers change their by-reference argument, and the resulting text shows what the box made of
// it.
TEST_F(TextBoxTest, KeyCodeAndKeyAsciiDecideWhatHappens) {
    nome->SetFocus();
    links.emplace_back(nome->KeyDown.connect([](std::int16_t& k, std::int16_t&) {
        if (k == win::VK_DELETE) k = 0;
    }));
    int presses = 0;
    links.emplace_back(nome->KeyPress.connect([&](std::int16_t& k) {
        ++presses;
        if (k == 'x') k = 0;               // refused
        else if (k == 'b') k = 'B';        // changed
        else if (k == '1') k = 128;        // Windows-1252 128 is the euro sign
        else if (k == '2') k = 0x100;      // beyond Windows-1252: the code point
    }));
    // With the caret at the front, accepted characters collect before "Ana": c, then B, the euro
    // sign and Ā, giving "cB€ĀAna", while the refused x leaves no trace.
    nome->SelStart(0);
    // KeyCode 0 on Delete: nothing deleted, while the letter's KeyPress still comes.
    press_key(win::VK_DELETE);
    EXPECT_EQ(nome->Text(), "Ana");
    press_key('C', "c");
    EXPECT_EQ(nome->Text(), "cAna");
    // The count is 1 because Delete brought no KeyPress and the letter c brought one.
    EXPECT_EQ(presses, 1);
    press_key('X', "x");
    EXPECT_EQ(nome->Text(), "cAna");
    press_key('B', "b");
    press_key('1', "1");
    press_key('2', "2");
    EXPECT_EQ(nome->Text(), "cB€ĀAna");
    // A character beyond 16 bits has no KeyAscii: it goes in without a KeyPress.
    int before = presses;
    t::type_text("😀");
    t::pump();
    EXPECT_EQ(presses, before);
    EXPECT_EQ(nome->Text(), "cB€Ā😀Ana");
}

// Checks both directions of the mapping, character to KeyAscii and back, and the characters that
// have none.
TEST_F(TextBoxTest, KeyAsciiIsWindows1252) {
    struct Case {
        char32_t c;
        int ascii;  // -1: none
    };
    // U+0080 has no KeyAscii because 128 already stands for the euro sign, whereas 0x81 has no
    // character of its own in Windows-1252 and stands for itself. The question mark is there
    // because 63 must mean a real one, not a failed conversion.
    for (Case c : {Case{U'a', 97}, Case{U'ç', 231}, Case{U'€', 128}, Case{U'—', 151}, Case{U'Ā', 256},
                   Case{U'?', 63}, Case{0x81, 0x81}, Case{0x80, -1}, Case{0x1F600, -1}}) {
        auto k = vb::key_ascii_of(c.c);
        if (c.ascii < 0) {
            EXPECT_FALSE(k.has_value()) << static_cast<std::uint32_t>(c.c);
            continue;
        }
        ASSERT_TRUE(k.has_value()) << static_cast<std::uint32_t>(c.c);
        EXPECT_EQ(*k, static_cast<std::int16_t>(c.ascii));
        EXPECT_EQ(vb::char_of_key_ascii(*k), c.c);
    }
    // 0xFFFD is negative as a 16-bit signed number (-3), so the way back has to read it as
    // unsigned.
    EXPECT_EQ(vb::char_of_key_ascii(static_cast<std::int16_t>(0xFFFD)), U'\uFFFD');
}

// Counts the events to show that nesting ends by itself once the text no longer changes.
TEST_F(TextBoxTest, ChangeIsSynchronousNestedAndOnlyForRealChanges) {
    int changes = 0;
    links.emplace_back(nome->Change.connect([&] {
        ++changes;
        // A handler that writes the text upper-cased: the nested Change sees it done, and
        // writing back the same text ends the chain.
        std::string up = vb::UCase(nome->Text());
        nome->Text(up);
    }));
    // Setting "ana" raises the first Change; its handler sets "ANA", which raises the second; that
    // one sets "ANA" again, which raises nothing. Hence 2.
    nome->Text("ana");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(nome->Text(), "ANA");
    nome->Text("ANA");
    EXPECT_EQ(changes, 2);
    changes = 0;
    nome->SetFocus();
    nome->SelStart(3);
    press_key('B', "b");
    // Typing follows the same path: "ANAb" raises one Change and the handler's "ANAB" the other.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(nome->Text(), "ANAB");
}

// The limit acts differently by route: typing at the limit is refused, while a paste or an
// assignment keeps the part that fits.
TEST_F(TextBoxTest, MaxLengthRefusesTypingAndCutsPastesAndText) {
    nome->MaxLength(5);
    nome->Text("abcd");
    nome->SetFocus();
    nome->SelStart(4);
    // Four of the five places are taken, so e fits and f does not.
    press_key('E', "e");
    press_key('F', "f");
    EXPECT_EQ(nome->Text(), "abcde");
    nome->SelStart(1);
    // Selects "bc". Replacing it leaves "a" and "de", three characters, so two of the five pasted
    // ones fit and the result is "a12de".
    nome->SelLength(2);
    win::SetClipboardText("12345");
    ctrl('V');
    EXPECT_EQ(nome->Text(), "a12de");
    nome->Text("0123456789");
    EXPECT_EQ(nome->Text(), "01234");
    nome->MaxLength(0);
    nome->Text("0123456789");
    EXPECT_EQ(nome->Text(), "0123456789");
    EXPECT_THROW(nome->MaxLength(-1), vb::Error);
    // A box made in code has no limit either: typing goes on past the edit box's own.
    auto& added = static_cast<vb::TextBox&>(form->controls().Add("VB.TextBox", "txtNovo"));
    added.Visible(true);
    // 40000 is more than the 32767 characters a standard edit control takes from typing by
    // default, so the typed b gets in only if that limit was lifted.
    added.Text(std::string(40000, 'a'));
    added.SetFocus();
    added.SelStart(40000);
    press_key('B', "b");
    EXPECT_EQ(added.Text().size(), 40001u);
}

// Positions and lengths count characters, not bytes: the é of "José" takes two bytes in UTF-8 but
// one position.
TEST_F(TextBoxTest, SelectionProperties) {
    nome->Text("Maria José");
    nome->SelStart(6);
    EXPECT_EQ(nome->SelStart(), 6);
    EXPECT_EQ(nome->SelLength(), 0);
    // From position 6 of a ten-character text only four characters remain, so 100 is cut to 4.
    nome->SelLength(100);
    EXPECT_EQ(nome->SelLength(), 4);
    EXPECT_EQ(nome->SelText(), "José");
    nome->SelText("Ana");
    EXPECT_EQ(nome->Text(), "Maria Ana");
    // Replacing the selection leaves the caret after the new text: 6 + 3 = 9, which is also the
    // end, where the later SelStart(50) stops.
    EXPECT_EQ(nome->SelStart(), 9);
    nome->SelStart(50);
    EXPECT_EQ(nome->SelStart(), 9);
    EXPECT_THROW(nome->SelStart(-1), vb::Error);
    EXPECT_THROW(nome->SelLength(-1), vb::Error);
    // Selecting the whole text the way the application does.
    nome->SelStart(0);
    // Len counts characters as SelLength does; the string's size() would count bytes.
    nome->SelLength(static_cast<std::int32_t>(vb::Len(nome->Text())));
    EXPECT_EQ(nome->SelText(), "Maria Ana");
}

// The whole text is selected first, so an accepted key would visibly replace or delete it.
TEST_F(TextBoxTest, LockedKeepsItsTextButCopies) {
    nome->Locked(true);
    nome->SetFocus();
    nome->SelStart(0);
    nome->SelLength(3);
    press_key('Z', "z");
    press_key(win::VK_DELETE);
    EXPECT_EQ(nome->Text(), "Ana");
    ctrl('C');
    EXPECT_EQ(win::GetClipboardText(), "Ana");
    // Code still sets the text.
    nome->Text("Bia");
    EXPECT_EQ(nome->Text(), "Bia");
}

// The marker "antes" must survive both shortcuts, and the text must survive the cut.
TEST_F(TextBoxTest, PasswordBoxKeepsTheClipboard) {
    senha->Text("segredo");
    senha->SetFocus();
    senha->SelStart(0);
    senha->SelLength(7);
    win::SetClipboardText("antes");
    ctrl('C');
    ctrl('X');
    EXPECT_EQ(win::GetClipboardText(), "antes");
    EXPECT_EQ(senha->Text(), "segredo");
    // Without a password character the box is an ordinary one; the selection made earlier is still
    // there, so the same shortcut now copies.
    senha->PasswordChar("");
    ctrl('C');
    EXPECT_EQ(win::GetClipboardText(), "segredo");
}

// The log must show focus arriving before the mouse press, and the second click at the same point
// turning into a DblClick.
TEST_F(TextBoxTest, FocusAndMouseEvents) {
    std::vector<std::string> log;
    links.emplace_back(obs->GotFocus.connect([&] { log.push_back("GotFocus"); }));
    links.emplace_back(obs->LostFocus.connect([&] { log.push_back("LostFocus"); }));
    links.emplace_back(obs->MouseDown.connect([&](std::int16_t& b, std::int16_t&, float& x, float& y) {
        log.push_back("MouseDown " + std::to_string(b) + " " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    }));
    links.emplace_back(obs->MouseUp.connect([&](std::int16_t&, std::int16_t&, float&, float&) { log.push_back("MouseUp"); }));
    links.emplace_back(obs->Click.connect([&] { log.push_back("Click"); }));
    links.emplace_back(obs->DblClick.connect([&] { log.push_back("DblClick"); }));
    // Puts the focus elsewhere first, so that the click itself is what brings GotFocus to the
    // other box.
    nome->SetFocus();
    t::pump();
    win::POINT p = t::screen_point(obs->hWnd(), 10, 10);
    t::click(p.x, p.y);
    t::pump();
    t::click(p.x, p.y);
    t::pump();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "GotFocus");
    // Twips of the form: the client point (10, 10) inside the edge.
    EXPECT_EQ(log[1].substr(0, 12), "MouseDown 1 ");
    EXPECT_EQ(log[2], "MouseUp");
    EXPECT_EQ(log[3], "Click");
    // The second press raises DblClick in the place where the first raised MouseDown.
    EXPECT_EQ(log[4], "DblClick");
    nome->SetFocus();
    // There is no pump before this check: LostFocus has to be raised within SetFocus.
    EXPECT_EQ(log.back(), "LostFocus");
}

// Reads the scroll bar as the caret moves down and again after the wheel turns.
TEST_F(TextBoxTest, MultiLineScrollBarFollowsTypingAndTheWheel) {
    obs->SetFocus();
    for (int i = 0; i < 25; ++i) press_key(win::VK_RETURN);
    win::SCROLLINFO si;
    si.fMask = win::SIF_ALL;
    ASSERT_TRUE(win::GetScrollInfo(obs->hWnd(), win::SB_VERT, &si));
    // 25 returns make 26 lines, numbered 0 to 25.
    EXPECT_EQ(si.nMax, 25);
    EXPECT_GT(si.nPos, 0);
    // Position plus page equals the line count, so the view is at the very bottom with the caret's
    // line in sight.
    EXPECT_EQ(si.nPos + static_cast<int>(si.nPage), 26);
    win::RECT wr{};
    win::GetWindowRect(obs->hWnd(), &wr);
    t::wheel(wr.left + 20, wr.top + 20, 2 * win::WHEEL_DELTA);
    t::pump();
    // Two notches at three lines each move the view up 6 lines.
    EXPECT_EQ(win::GetScrollPos(obs->hWnd(), win::SB_VERT), si.nPos - 6);
}

// A user control that hosts a text box, as the library's text boxes do: the box's events
// reach the user control's handlers through its own window.
class HostOfABox : public vb::UserControl {
public:
    std::string class_name() const override { return "HostOfABox"; }
    // Borrowed from controls(), which holds the box; set in UserControl_Initialize.
    vb::TextBox* inner = nullptr;
    int changes = 0;
    std::vector<std::int16_t> presses;
    std::vector<com::ScopedConnection> links;
    void UserControl_Initialize() override {
        inner = static_cast<vb::TextBox*>(&controls().Add("VB.TextBox", "TextN"));
        inner->BorderStyle(0);
        inner->Move(0, 0, 1500, 300);
        inner->Visible(true);
        // The handlers capture this, so their connections are kept in a member of the same object.
        links.emplace_back(inner->Change.connect([this] { ++changes; }));
        links.emplace_back(inner->KeyPress.connect([this](std::int16_t& k) { presses.push_back(k); }));
    }
};

TEST_F(TextBoxTest, ABoxInsideAUserControlRaisesItsEvents) {
    // Registration has to come before Add, which finds the class by this name.
    vb::register_control("HostOfABox", [] { return com::Ref<vb::Control>(com::make_ref<HostOfABox>()); });
    auto& host = static_cast<HostOfABox&>(form->controls().Add("HostOfABox", "usHost"));
    host.Move(3300, 150, 1500, 300);
    host.Visible(true);
    t::pump();
    // Focus goes straight to the inner edit window, since that is where typing must land.
    win::SetFocus(host.inner->hWnd());
    press_key('C', "ç");
    EXPECT_EQ(host.inner->Text(), "ç");
    EXPECT_EQ(host.changes, 1);
    // 231 is ç in Windows-1252, so the character reaches the handler as a KeyAscii and not as its
    // two UTF-8 bytes.
    EXPECT_EQ(host.presses, (std::vector<std::int16_t>{231}));
    host.inner->Text("ç");
    EXPECT_EQ(host.changes, 1);
}

}  // namespace
