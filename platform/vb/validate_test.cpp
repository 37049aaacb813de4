// Validate: raised by the control the focus leaves when the one taking it causes validation;
// Cancel keeps the focus where it was and no focus events fire.
#include "platform/vb/validate.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/textbox.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

const char* form_text = R"(PeliskForm 1
Begin Form FValida
    ClientWidth = 4000
    ClientHeight = 2000
    Begin TextBox txtA
        Left = 100
        Top = 100
        Width = 1500
        Height = 300
        TabIndex = 0
    End
    Begin TextBox txtB
        Left = 100
        Top = 500
        Width = 1500
        Height = 300
        TabIndex = 1
    End
    Begin CommandButton cmdAjuda
        Caption = "Ajuda"
        CausesValidation = False
        Left = 2000
        Top = 100
        Width = 1200
        Height = 400
        TabIndex = 2
    End
End
)";

class ValidateTest : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        form_ = com::make_ref<vb::Form>();
        form_->form_file(write("FValida.form", form_text));
        form_->Load();
        form_->Show();
        a_ = &dynamic_cast<vb::TextBox&>(form_->controls().Item("txtA"));
        b_ = &dynamic_cast<vb::TextBox&>(form_->controls().Item("txtB"));
        help_ = &dynamic_cast<vb::CommandButton&>(form_->controls().Item("cmdAjuda"));
        a_->Validate.connect([this](bool& cancel) {
            log_.push_back("A:Validate");
            cancel = refuse_;
        });
        a_->LostFocus.connect([this] { log_.push_back("A:LostFocus"); });
        a_->GotFocus.connect([this] { log_.push_back("A:GotFocus"); });
        b_->GotFocus.connect([this] { log_.push_back("B:GotFocus"); });
        b_->LostFocus.connect([this] { log_.push_back("B:LostFocus"); });
        help_->GotFocus.connect([this] { log_.push_back("Ajuda:GotFocus"); });
        a_->SetFocus();
        t::pump();
        log_.clear();
    }
    void TearDown() override {
        form_->Unload();
        form_ = nullptr;
        FormTest::TearDown();
    }
    com::Ref<vb::Form> form_;
    vb::TextBox* a_ = nullptr;
    vb::TextBox* b_ = nullptr;
    vb::CommandButton* help_ = nullptr;
    std::vector<std::string> log_;
    bool refuse_ = false;
};

TEST_F(ValidateTest, RaisedBeforeTheFocusMoves) {
    b_->SetFocus();
    EXPECT_EQ(log_, (std::vector<std::string>{"A:Validate", "A:LostFocus", "B:GotFocus"}));
    EXPECT_EQ(win::GetFocus(), b_->hWnd());
}

TEST_F(ValidateTest, CancelKeepsTheFocusQuietly) {
    refuse_ = true;
    b_->SetFocus();
    EXPECT_EQ(log_, std::vector<std::string>{"A:Validate"});
    EXPECT_EQ(win::GetFocus(), a_->hWnd());
    EXPECT_EQ(form_->ActiveControl(), a_);
    // Tab goes nowhere either; once valid, the focus moves on.
    t::key_down(win::VK_TAB);
    t::key_up(win::VK_TAB);
    t::pump();
    EXPECT_EQ(win::GetFocus(), a_->hWnd());
    refuse_ = false;
    log_.clear();
    t::key_down(win::VK_TAB);
    t::key_up(win::VK_TAB);
    t::pump();
    EXPECT_EQ(win::GetFocus(), b_->hWnd());
    EXPECT_EQ(log_, (std::vector<std::string>{"A:Validate", "A:LostFocus", "B:GotFocus"}));
}

TEST_F(ValidateTest, NotForAControlThatCausesNone) {
    refuse_ = true;
    help_->SetFocus();
    EXPECT_EQ(log_, (std::vector<std::string>{"A:LostFocus", "Ajuda:GotFocus"}));
    EXPECT_FALSE(help_->CausesValidation());
    EXPECT_TRUE(b_->CausesValidation());
    // Saved as read.
    const std::string saved = (dir_ / "saved.form").string();
    vb::save_form_file(*form_, saved);
    std::ifstream f(saved);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find("CausesValidation = False"), std::string::npos);
    EXPECT_EQ(text.str().find("CausesValidation = True"), std::string::npos);
}

// The user leaving the window and coming back to it (another program took the keyboard, another
// form of the program was shown and closed, the form minimised and restored): the control that
// had the focus has it again with no LostFocus or GotFocus, nor Validate, and its text, caret
// and selection as they were; the next move inside the form raises them as always.
TEST_F(ValidateTest, LeavingTheWindowAndComingBackRaisesNoFocusEvents) {
    a_->Text("123");
    a_->SelStart(1);
    a_->SelLength(1);
    auto other_program = [] {
        display::Event ev;
        ev.kind = display::EventKind::Deactivated;
        display::current().post_event(ev);
        t::pump();
    };
    auto back_by_desktop = [this] {
        display::Event ev;
        ev.kind = display::EventKind::Activated;
        ev.window = form_->hWnd().id;
        display::current().post_event(ev);
        t::pump();
    };
    auto other = com::make_ref<vb::Form>();
    other->form_text("FOutra", "PeliskForm 1\nBegin Form FOutra\n    ClientWidth = 2000\n    ClientHeight = 1000\n"
                               "    Begin TextBox txtC\n        Width = 1000\n        Height = 300\n    End\nEnd\n");
    struct Road {
        const char* what;
        std::function<void()> away, back;
    };
    for (const Road& r : {Road{"another program", other_program, back_by_desktop},
                          Road{"another form", [&] { other->Show(); }, [&] { other->Hide(); form_->Show(); }},
                          Road{"minimised", [&] { form_->WindowState(1); }, [&] { form_->WindowState(0); }}}) {
        SCOPED_TRACE(r.what);
        r.away();
        t::pump();
        EXPECT_NE(win::GetFocus(), a_->hWnd());
        r.back();
        t::pump();
        EXPECT_EQ(win::GetFocus(), a_->hWnd());
        EXPECT_EQ(log_, std::vector<std::string>{});
        EXPECT_EQ(a_->Text(), "123");
        EXPECT_EQ(a_->SelStart(), 1);
        EXPECT_EQ(a_->SelLength(), 1);
    }
    other->Unload();
    b_->SetFocus();
    EXPECT_EQ(log_, (std::vector<std::string>{"A:Validate", "A:LostFocus", "B:GotFocus"}));

    // Back by another control of the window (the user clicked it): the one left behind hears
    // its LostFocus before that one hears its GotFocus.
    log_.clear();
    other_program();
    a_->SetFocus();
    t::pump();
    EXPECT_EQ(win::GetFocus(), a_->hWnd());
    EXPECT_EQ(log_, (std::vector<std::string>{"B:LostFocus", "A:GotFocus"}));
}

}  // namespace
