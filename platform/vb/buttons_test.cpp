// CommandButton and CheckBox: Click by mouse, space bar and code; CheckBox raises Click only
// when its Value really changes; the page site's Changed / Apply / Terminate cycle.
#include "platform/vb/buttons.h"

#include <gtest/gtest.h>

#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/property_page.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

// The layout stores what the tests start from: chkA is saved checked (Value = 1), and cmdPic has a
// BackColor whose pixel is read back later.
const char* buttons_form = R"(PeliskForm 1
Begin Form FBotoes
    ScaleMode = 3
    ClientWidth = 4500
    ClientHeight = 3000
    Begin CommandButton cmdOk
        Left = 10
        Top = 10
        Width = 100
        Height = 30
        Caption = "&Ok"
        TabIndex = 0
    End
    Begin CommandButton cmdPic
        Left = 10
        Top = 50
        Width = 100
        Height = 60
        Caption = "Imagem"
        Style = 1
        BackColor = &H00FFFF
        TabIndex = 1
    End
    Begin CheckBox chkA
        Left = 150
        Top = 10
        Width = 120
        Height = 20
        Caption = "Marcar"
        Value = 1
        TabIndex = 2
    End
End
)";

// Each test gets its own form, loaded from a written file and shown, so that mouse and key input
// passes through real windows.
class Buttons : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        form = com::make_ref<vb::Form>();
        form->form_file(write("FBotoes.form", buttons_form));
        form->Load();
        form->Show();
        // Lets the messages queued by Show run before a test sends its own input.
        t::pump();
    }
    // The cast is to a reference, so a control of another type throws std::bad_cast instead of
    // yielding a null pointer.
    template <class T>
    T& item(const char* n) {
        return dynamic_cast<T&>(form->controls().Item(n));
    }
    // The mouse helpers take screen coordinates, while tests think in points relative to a
    // control.
    win::POINT at(vb::Control& c, int x, int y) { return t::screen_point(c.hWnd(), x, y); }
    com::Ref<vb::Form> form;
};

TEST_F(Buttons, CommandButtonClicksByMouseSpaceAccessKeyAndValue) {
    auto& ok = item<vb::CommandButton>("cmdOk");
    int clicks = 0;
    ok.Click.connect([&] { ++clicks; });
    win::POINT p = at(ok, 20, 10);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(clicks, 1);
    // Pressed inside, released outside: no click.
    t::press(p.x, p.y);
    // The release lands 20 + 300 = 320 pixels from the button's left edge, well past its width of
    // 100.
    t::release(p.x + 300, p.y);
    t::pump();
    EXPECT_EQ(clicks, 1);
    // Key input goes to the focused window, so the button needs the focus before the space bar is
    // sent.
    ok.SetFocus();
    t::key_down(win::VK_SPACE);
    t::key_up(win::VK_SPACE);
    t::pump();
    EXPECT_EQ(clicks, 2);
    // Value(true) calls press() directly, so Click has already fired when it returns and no pump
    // is needed.
    ok.Value(true);
    EXPECT_EQ(clicks, 3);
    ok.Enabled(false);
    // The Value setter does not look at Enabled itself; the unchanged count shows that the path
    // through press() does.
    ok.Value(true);
    EXPECT_EQ(clicks, 3);
}

TEST_F(Buttons, GraphicalButtonShowsItsBackColor) {
    auto& pic = item<vb::CommandButton>("cmdPic");
    EXPECT_EQ(pic.Style(), 1);
    t::pump();
    EXPECT_EQ(t::surface_pixel(pic.hWnd(), 6, 6), 0x00FFFFu);
    EXPECT_THROW(pic.Style(2), vb::Error);
}

TEST_F(Buttons, CheckBoxClickOnlyOnARealChange) {
    auto& chk = item<vb::CheckBox>("chkA");
    EXPECT_EQ(chk.Value(), 1);  // a stored value raises nothing
    int clicks = 0;
    chk.Click.connect([&] { ++clicks; });
    chk.Value(1);
    EXPECT_EQ(clicks, 0);
    chk.Value(0);
    EXPECT_EQ(clicks, 1);
    chk.Value(2);
    EXPECT_EQ(clicks, 2);
    EXPECT_THROW(chk.Value(3), vb::Error);
    // A click on the greyed state (2) leads to 1, and the next click leads from 1 to 0.
    win::POINT p = at(chk, 5, 10);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(chk.Value(), 1);
    EXPECT_EQ(clicks, 3);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(chk.Value(), 0);
}

// ---- the page site ----------------------------------------------------------------------

const char* page_form = R"(PeliskForm 1
Begin Form pgTeste
    Caption = "Teste"
    ClientWidth = 3000
    ClientHeight = 1500
    Begin CheckBox chkOpt
        Left = 100
        Top = 100
        Width = 2000
        Height = 300
        Caption = "Opção"
    End
End
)";

// A page with one check box that mirrors Visible of the first selected control: selection loads
// the box, a user change marks the page changed, and apply writes it back.
struct TestPage : vb::PropertyPage {
    TestPage() { form_text("pgTeste", page_form); }
    void Form_Load() override {
        // The handler captures this, so its connection is held by a member that ends with the
        // page.
        conn = dynamic_cast<vb::CheckBox&>(controls().Item("chkOpt")).Click.connect([this] {
            if (!loading) Changed(true);
        });
    }
    void PropertyPage_SelectionChanged() override {
        // Setting Value raises Click synchronously. For a visible control the box goes from 0 to 1
        // here, and without the flag that load would mark the page changed.
        loading = true;
        dynamic_cast<vb::CheckBox&>(controls().Item("chkOpt")).Value(SelectedControls(0).Visible() ? 1 : 0);
        loading = false;
        ++selections;
    }
    void PropertyPage_ApplyChanges() override {
        // Only 1 counts as visible; 0 and the greyed 2 both hide the control.
        SelectedControls(0).Visible(dynamic_cast<vb::CheckBox&>(controls().Item("chkOpt")).Value() == 1);
        ++applies;
    }
    void PropertyPage_Terminate() override { ++terminates; }
    // Counted past the page's life: OK releases the page.
    static inline int terminates = 0, applies = 0;
    bool loading = false;
    int selections = 0;
    com::ScopedConnection conn;
};

TEST_F(Buttons, PageSiteRunsTheCycle) {
    vb::register_property_page("pgTeste", [] { return com::Ref<vb::PropertyPage>(com::make_ref<TestPage>()); });
    // The counters are static and outlive a page, so they start from zero explicitly.
    TestPage::terminates = TestPage::applies = 0;
    vb::PropertyPageSite site({"pgTeste"});
    // This reference is good only until ok() releases the page; the checks after that use the
    // static counters.
    auto& page = dynamic_cast<TestPage&>(site.page(0));
    int notices = 0, form_changes = 0;
    site.on_changed_state = [&] { ++notices; };
    site.on_form_changed = [&] { ++form_changes; };
    com::Ref<vb::Control> ok(&form->controls().Item("cmdOk"));
    site.select({ok});
    EXPECT_EQ(page.selections, 1);
    EXPECT_FALSE(site.changed());  // the guard kept the load from counting
    EXPECT_THROW(page.SelectedControls(1), vb::Error);
    // Nothing changed: Apply runs nothing.
    site.apply();
    EXPECT_EQ(TestPage::applies, 0);
    // Going from 1 to 0 outside a load raises Click, which calls Changed(true) and so notifies the
    // site once.
    dynamic_cast<vb::CheckBox&>(page.controls().Item("chkOpt")).Value(0);
    EXPECT_TRUE(site.changed());
    EXPECT_EQ(notices, 1);
    // OK applies the pending change, which hides cmdOk and reports one form change, and then
    // terminates the page.
    site.ok();
    EXPECT_EQ(TestPage::applies, 1);
    EXPECT_FALSE(ok->Visible());
    EXPECT_EQ(form_changes, 1);
    EXPECT_EQ(TestPage::terminates, 1);
    site.close();  // once only
    EXPECT_EQ(TestPage::terminates, 1);
}

}  // namespace
