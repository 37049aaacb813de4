// The designer end to end on the headless display: clicks select (Ctrl adds), F4 opens the
// pages, Apply/OK write to the controls, the file saves and reloads with the values, Cancel
// leaves the file's bytes as they were, quitting unsaved asks.
#include "tools/designer/designer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/com/dispatch.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"

namespace {

namespace t = win::testing;

const char* every_paged_control = R"(PeliskForm 1
Begin Form FDesenho
    Caption = "Desenho"
    ClientWidth = 7500
    ClientHeight = 4500
    Begin USLabel lblTitulo
        Left = 150
        Top = 150
        Width = 3000
        Height = 450
        Caption = "Titulo"
    End
    Begin USButton cmdGravar
        Left = 150
        Top = 900
        Width = 1800
        Height = 600
        Caption = "Gravar"
    End
    Begin USGroupBox grpDados
        Left = 3600
        Top = 150
        Width = 3000
        Height = 1500
        Caption = "Dados"
    End
    Begin USPictureLCD lcdPainel
        Left = 150
        Top = 2100
        Width = 4500
        Height = 900
    End
End
)";

std::string read_all(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        designer::register_library();
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_designer_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "FDesenho.form").string();
        std::ofstream(path_, std::ios::binary) << every_paged_control;
    }
    void TearDown() override {
        vb::set_msgbox_hook({});
        win::set_dialog_hook({});
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    static vb::Control* ctl(designer::Designer& d, const char* n) { return &d.form().controls().Item(n); }
    static void click_on(vb::Control& c, bool ctrl = false) {
        // Windowless controls (a label) are found on the form by their place.
        win::POINT p = t::screen_point(c.Parent()->hWnd(), c.bounds().left + 5, c.bounds().top + 5);
        if (ctrl) t::key_down(win::VK_CONTROL);
        t::click(p.x, p.y);
        if (ctrl) t::key_up(win::VK_CONTROL);
        t::pump();
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(DesignerTest, ClicksSelectAndCtrlAdds) {
    designer::Designer d(path_);
    d.open();
    t::pump();
    EXPECT_FALSE(d.form().user_mode());
    click_on(*ctl(d, "cmdGravar"));
    // The form keeps the keys (F4, Ctrl+S) whatever was clicked.
    EXPECT_EQ(win::GetFocus(), d.form().hWnd());
    EXPECT_EQ(win::GetActiveWindow(), d.form().hWnd());
    ASSERT_EQ(d.selection().size(), 1u);
    EXPECT_EQ(d.selection()[0].get(), ctl(d, "cmdGravar"));
    click_on(*ctl(d, "lblTitulo"), true);
    EXPECT_EQ(d.selection().size(), 2u);
    click_on(*ctl(d, "grpDados"));
    ASSERT_EQ(d.selection().size(), 1u);
    EXPECT_EQ(d.selection()[0].get(), ctl(d, "grpDados"));
    // F4 opens the group box's page.
    t::key_down(win::VK_F4);
    t::key_up(win::VK_F4);
    t::pump();
    ASSERT_NE(d.dialog(), nullptr);
    EXPECT_EQ(d.dialog()->site().page(0).Caption(), "Picture");
}

TEST_F(DesignerTest, EditApplySaveReload) {
    {
        designer::Designer d(path_);
        d.open();
        d.select(ctl(d, "lblTitulo"));
        ASSERT_TRUE(d.open_pages());
        auto& page = d.dialog()->site().page(0);
        // Loading a caption into the empty box already counts as an edit.
        EXPECT_TRUE(d.dialog()->apply_enabled());
        dynamic_cast<vb::TextBox&>(page.controls().Item("txtCaption")).Text("Novo <b>titulo</b>");
        d.dialog()->Apply();
        EXPECT_FALSE(d.dialog()->apply_enabled());
        EXPECT_TRUE(d.changed());
        EXPECT_EQ(com::call(*ctl(d, "lblTitulo"), "Caption").to_string(), "Novo <b>titulo</b>");

        // Picking a control with other pages opens those; the LCD has two. OK applies and closes.
        d.select(ctl(d, "lcdPainel"));
        ASSERT_NE(d.dialog(), nullptr);
        EXPECT_EQ(d.dialog()->site().page_count(), 2);
        EXPECT_EQ(d.dialog()->site().page(1).Caption(), "Second Picture");
        d.dialog()->OK();
        EXPECT_TRUE(d.dialog()->closed());
        d.save();
        EXPECT_FALSE(d.changed());
    }
    designer::Designer again(path_);
    again.open();
    EXPECT_EQ(com::call(*ctl(again, "lblTitulo"), "Caption").to_string(), "Novo <b>titulo</b>");
}

TEST_F(DesignerTest, CancelLeavesTheSameBytes) {
    designer::Designer d(path_);
    d.open();
    d.save();
    const std::string before = read_all(path_);
    d.select(ctl(d, "lblTitulo"));
    ASSERT_TRUE(d.open_pages());
    dynamic_cast<vb::TextBox&>(d.dialog()->site().page(0).controls().Item("txtCaption")).Text("Descartado");
    d.dialog()->Cancel();
    d.save();
    EXPECT_EQ(read_all(path_), before);
}

TEST_F(DesignerTest, QuittingUnsavedAsks) {
    designer::Designer d(path_);
    d.open();
    EXPECT_TRUE(d.query_close());  // nothing changed: no question
    d.mark_changed();
    int asked = 0;
    int answer = vb::vbCancel;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        ++asked;
        EXPECT_NE(r.prompt.find("FDesenho.form"), std::string::npos);
        return answer;
    });
    EXPECT_FALSE(d.query_close());
    answer = vb::vbNo;
    EXPECT_TRUE(d.query_close());
    EXPECT_TRUE(d.changed());
    answer = vb::vbYes;
    EXPECT_TRUE(d.query_close());
    EXPECT_FALSE(d.changed());
    EXPECT_EQ(asked, 3);
}

}  // namespace
