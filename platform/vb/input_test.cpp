// Keys previewed by a user control around its constituents, and files dropped from the
// desktop on controls that take drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"
#include "platform/vb/user_control.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;
// Shared by both user controls and the picture box inside Panel, so one vector shows the order in
// which they saw the events. SetUp empties it for each test.
std::vector<std::string> g_log;

// A user control holding one picture box, seeing its keys first; F5 is eaten.
class Panel : public vb::UserControl {
public:
    // Preview is on from construction; a test that wants it off turns it off itself.
    Panel() { KeyPreview(true); }
    std::string class_name() const override { return "Panel"; }
    vb::PictureBox* inner = nullptr;
    void UserControl_Initialize() override {
        // The tests use inner straight after adding the panel, so it has to be made here and not
        // later. It is a plain pointer into the panel's own control collection.
        inner = &static_cast<vb::PictureBox&>(controls().Add("VB.PictureBox", "picInner"));
        inner->Move(0, 0, 600, 600);
        inner->Visible(true);
        // The handlers log the code as it reaches the picture box, so a key the panel changed or
        // swallowed shows up as a different or absent entry.
        inner->KeyDown.connect([](std::int16_t& k, std::int16_t&) { g_log.push_back("inner:KeyDown " + std::to_string(k)); });
        inner->KeyPress.connect([](std::int16_t& k) { g_log.push_back("inner:KeyPress " + std::to_string(k)); });
        inner->KeyUp.connect([](std::int16_t& k, std::int16_t&) { g_log.push_back("inner:KeyUp " + std::to_string(k)); });
    }
    void UserControl_KeyDown(std::int16_t& k, std::int16_t&) override {
        g_log.push_back("panel:KeyDown " + std::to_string(k));
        // A code set to 0 ends the key here: the picture box gets no KeyDown for F5, though its
        // KeyUp still comes.
        if (k == win::VK_F5) k = 0;
    }
    void UserControl_KeyPress(std::int16_t& k) override {
        g_log.push_back("panel:KeyPress " + std::to_string(k));
        // The replaced code is what travels on: the panel logs 97 and the picture box 98.
        if (k == 'a') k = 'b';
    }
    void UserControl_KeyUp(std::int16_t& k, std::int16_t&) override { g_log.push_back("panel:KeyUp " + std::to_string(k)); }
};

// A windowless user control that takes drops.
class Tray : public vb::UserControl {
public:
    Tray() { Windowless(true); }
    std::string class_name() const override { return "Tray"; }
    void UserControl_OLEDragOver(win::DataObject& d, std::int32_t& e, std::int16_t&, std::int16_t&, float& x, float& y,
                                 std::int16_t& state) override {
        // Logs the file count, the effect, the position and the state, in that order.
        g_log.push_back("tray:OLEDragOver " + std::to_string(d.Files().size()) + " " + std::to_string(e) + " " +
                        std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + " " +
                        std::to_string(state));
    }
    void UserControl_OLEDragDrop(win::DataObject& d, std::int32_t&, std::int16_t&, std::int16_t&, float&,
                                 float&) override {
        g_log.push_back("tray:OLEDragDrop " + d.Files().at(0));
    }
};

// Shows an empty borderless form of 300 by 200 pixels for each test, with Panel and Tray
// registered so they can be added by name.
class Input : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        g_log.clear();
        vb::register_control("Panel", [] { return com::Ref<vb::Control>(com::make_ref<Panel>()); });
        vb::register_control("Tray", [] { return com::Ref<vb::Control>(com::make_ref<Tray>()); });
        form = com::make_ref<vb::Form>();
        form->BorderStyle(0);
        // With the form measuring in pixels, the numbers given to Move below can be compared
        // directly with the click and drop points.
        form->ScaleMode(vb::ScaleMode::Pixels);
        form->client_size(300, 200);
        form->Show();
    }
    // Pumps after the release, so the handlers have run by the time the caller looks at the log.
    static void key(int vk) {
        t::key_down(vk);
        t::key_up(vk);
        t::pump();
    }
    // Takes a point in the form's client pixels and turns it into the screen point the drop needs.
    // Several file names come in one string, separated by zero characters.
    void drop(int x, int y, const std::string& names) {
        win::POINT p = t::screen_point(form->hWnd(), x, y);
        t::drop_files(p.x, p.y, names);
        t::pump();
    }
    com::Ref<vb::Form> form;
};

TEST_F(Input, AUserControlWithKeyPreviewSeesItsConstituentsKeysFirst) {
    auto& panel = static_cast<Panel&>(form->controls().Add("Panel", "panel"));
    panel.Move(0, 0, 100, 100);
    panel.Visible(true);
    panel.inner->SetFocus();
    t::pump();
    // Drops whatever the set-up and the focus change logged, so the comparison starts with the
    // first key.
    g_log.clear();
    key('A');
    // The key helper brings only KeyDown and KeyUp, and typed text only KeyPress, so the two are
    // sent separately to cover all three events.
    t::type_text("a");
    t::pump();
    key(win::VK_F5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"panel:KeyDown 65", "inner:KeyDown 65", "panel:KeyUp 65", "inner:KeyUp 65",
                                               "panel:KeyPress 97", "inner:KeyPress 98", "panel:KeyDown 116",
                                               "panel:KeyUp 116", "inner:KeyUp 116"}));
    g_log.clear();
    // With preview off the same key reaches the picture box alone, and the panel logs nothing.
    panel.KeyPreview(false);
    key('A');
    EXPECT_EQ(g_log, (std::vector<std::string>{"inner:KeyDown 65", "inner:KeyUp 65"}));
}

// A click on the picture box inside a user control that never takes the focus (a frame's
// caption bar) leaves the focus in the text box the user was typing in.
TEST_F(Input, AClickInsideAUserControlThatTakesNoFocusLeavesTheFocusWhereItWas) {
    auto& texto = static_cast<vb::TextBox&>(form->controls().Add("VB.TextBox", "texto"));
    texto.Move(150, 10, 100, 24);
    texto.Visible(true);
    auto& panel = static_cast<Panel&>(form->controls().Add("Panel", "panel"));
    panel.Move(0, 0, 100, 100);
    panel.Visible(true);
    texto.SetFocus();
    t::pump();
    // The first round refuses the focus and the second accepts it, which shows that the flag
    // decides and not the place of the click. Both points lie inside the picture box, whose 600
    // twips are 40 pixels.
    for (bool focusable : {false, true}) {
        panel.CanGetFocus(focusable);
        // Puts the focus back in the text box, so each round starts from the same state.
        win::SetFocus(texto.hWnd());
        win::POINT p = t::screen_point(form->hWnd(), focusable ? 30 : 8, focusable ? 30 : 8);  // no double click
        t::click(p.x, p.y);
        t::pump();
        if (focusable) EXPECT_EQ(win::GetFocus(), panel.inner->hWnd());
        else EXPECT_EQ(win::GetFocus(), texto.hWnd()) << "the click took the focus from the text box";
    }
}

// While Alt is held, keys arrive as ordinary KeyDown and KeyUp events with 4 in the shift
// argument, and the panel still sees them before the picture box.
TEST_F(Input, AnAltCombinationIsAKeyWithShiftFour) {
    auto& panel = static_cast<Panel&>(form->controls().Add("Panel", "panel"));
    panel.Move(0, 0, 100, 100);
    panel.Visible(true);
    std::vector<std::int16_t> shifts;
    panel.inner->KeyDown.connect([&](std::int16_t&, std::int16_t& s) { shifts.push_back(s); });
    panel.inner->SetFocus();
    t::pump();
    g_log.clear();
    // Alt stays down around the whole arrow key, so its own release comes last in the log.
    t::key_down(win::VK_MENU);
    key(win::VK_DOWN);
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_EQ(g_log, (std::vector<std::string>{"panel:KeyDown 18", "inner:KeyDown 18", "panel:KeyDown 40",
                                               "inner:KeyDown 40", "panel:KeyUp 40", "inner:KeyUp 40", "panel:KeyUp 18",
                                               "inner:KeyUp 18"}));
    // Both KeyDown events carry 4, the one of Alt itself included.
    EXPECT_EQ(shifts, (std::vector<std::int16_t>{4, 4}));
}

TEST_F(Input, FilesDroppedReachTheControlsThatTakeThem) {
    auto& pic = static_cast<vb::PictureBox&>(form->controls().Add("PictureBox", "picDrop"));
    pic.Move(10, 10, 80, 80);
    pic.Visible(true);
    std::vector<std::string> seen;
    // Both handlers write to a local vector and not to g_log, which leaves g_log to the tray
    // further down.
    pic.OLEDragOver.connect([&](win::DataObject& d, std::int32_t& e, std::int16_t& b, std::int16_t&, float&, float&,
                                std::int16_t& state) {
        seen.push_back("over " + std::to_string(d.Files().size()) + " " + std::to_string(e) + " " + std::to_string(b) +
                       " " + std::to_string(state));
    });
    pic.OLEDragDrop.connect([&](win::DataObject& d, std::int32_t&, std::int16_t&, std::int16_t&, float& x, float& y) {
        seen.push_back("drop " + d.Files().at(0) + " " + d.Files().at(1) + " at " + std::to_string(static_cast<int>(x)) +
                       "," + std::to_string(static_cast<int>(y)));
        EXPECT_TRUE(d.GetFormat(win::CF_HDROP));
    });
    // The explicit length keeps the zero character between the names: 11 + 1 + 13 = 25. Without it
    // the string would end after the first name.
    drop(30, 30, std::string("/tmp/um.png\0/tmp/dois.jpg", 25));
    EXPECT_TRUE(seen.empty()) << "OLEDropMode 0 takes no drops";
    pic.OLEDropMode(1);
    drop(30, 30, std::string("/tmp/um.png\0/tmp/dois.jpg", 25));
    // The picture box measures in twips: (30 - 10 - 1) pixels inside its border.
    EXPECT_EQ(seen, (std::vector<std::string>{"over 2 1 0 0", "drop /tmp/um.png /tmp/dois.jpg at 285,285"}));
    // Mode 2 is refused with an error and not quietly stored.
    EXPECT_THROW(pic.OLEDropMode(2), vb::Error);

    auto& tray = static_cast<Tray&>(form->controls().Add("Tray", "tray"));
    tray.Move(150, 20, 50, 50);
    tray.Visible(true);
    tray.OLEDropMode(1);
    drop(160, 30, std::string("/home/foto.gif", 14));
    // The tray measures in twips from its own corner: (160 - 150) and (30 - 20) are 10 pixels
    // each, so 150,150. The one file has effect 1 and state 0.
    EXPECT_EQ(g_log, (std::vector<std::string>{"tray:OLEDragOver 1 1 150,150 0", "tray:OLEDragDrop /home/foto.gif"}));
    g_log.clear();
    // This point is right of and below the tray, which ends at 200,70, and outside the picture box
    // too.
    drop(250, 150, std::string("/home/foto.gif", 14));
    EXPECT_TRUE(g_log.empty()) << "a drop beside it is nobody's";
}

}  // namespace

// The form's own KeyPress, with the keys its own (no control to take them) and as KeyPreview,
// carries the same Windows-1252 KeyAscii as a control's.
class KeyForm : public vb::Form {
public:
    std::vector<int> presses;
    // 0 leaves the typed code as it is; another value replaces it after it was recorded.
    std::int16_t replace_with = 0;
    void Form_KeyPress(std::int16_t& k) override {
        presses.push_back(k);
        if (replace_with) k = replace_with;
    }
};

TEST_F(Input, AFormsKeyPressCarriesTheWindows1252Code) {
    auto kf = com::make_ref<KeyForm>();
    kf->BorderStyle(0);
    kf->ScaleMode(vb::ScaleMode::Pixels);
    kf->client_size(200, 100);
    kf->Show();
    t::pump();
    // Typed straight at the form: € is 128, — is 151, ç is 231, Ā (no Windows-1252 slot) its
    // code point; a character beyond 16 bits has no KeyPress.
    t::type_text("a€—çĀ😀");
    t::pump();
    // Six characters give five codes, as the emoji is left out; Ā keeps its code point, 256.
    EXPECT_EQ(kf->presses, (std::vector<int>{97, 128, 151, 231, 256}));

    // KeyPreview: the form sees the converted code first, and what it leaves is what the
    // focused control gets.
    kf->presses.clear();
    kf->KeyPreview(true);
    auto& pic = static_cast<vb::PictureBox&>(kf->controls().Add("PictureBox", "picKeys"));
    pic.Move(0, 0, 50, 50);
    pic.Visible(true);
    std::vector<int> seen;
    pic.KeyPress.connect([&](std::int16_t& k) { seen.push_back(k); });
    pic.SetFocus();
    t::pump();
    t::type_text("€😀");
    t::pump();
    // Set only after the first text was pumped, so € passes unchanged as 128. The dash is then
    // recorded by the form as 151 but reaches the picture box as 231.
    kf->replace_with = 231;
    t::type_text("—");
    t::pump();
    EXPECT_EQ(kf->presses, (std::vector<int>{128, 151}));
    EXPECT_EQ(seen, (std::vector<int>{128, 231}));
    kf->Unload();
}
