// The form's menus: Menu blocks of a form file (nested items, separators, Enabled, Visible,
// Checked, arrays) and Form.PopupMenu, which shows them and runs the chosen item's Click.
#include "platform/vb/menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/user/menu.h"
#include "platform/user/menu_internal.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

const char* menu_form = R"(PeliskForm 1
Begin Form FMenus
    ScaleMode = 3
    ClientWidth = 6000
    ClientHeight = 4500
    BorderStyle = 0
    Begin Menu mnuArquivo
        Caption = "&Arquivo"
        Visible = False
        Begin Menu mnuNovo
            Caption = "&Novo"
        End
        Begin Menu mnuRecente(2)
            Caption = "Dois"
        End
        Begin Menu mnuRecente(0)
            Caption = "Zero"
            Checked = True
        End
        Begin Menu mnuTraco
            Caption = "-"
        End
        Begin Menu mnuOculto
            Caption = "Oculto"
            Visible = False
        End
        Begin Menu mnuFechar
            Caption = "&Fechar"
            Enabled = False
        End
        Begin Menu mnuExportar
            Caption = "&Exportar"
            Begin Menu mnuPdf
                Caption = "&PDF"
            End
        End
    End
End
)";

// A step that presses and releases the keys in turn.
std::function<void()> press(std::vector<int> keys) {
    return [keys] {
        for (int vk : keys) {
            t::key_down(vk);
            t::key_up(vk);
        }
    };
}

class MenuFormTest : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        form = com::make_ref<vb::Form>();
        form->form_file(write("FMenus.form", menu_form));
        form->Load();
        form->Move(1500, 1500);
        form->Show();
        t::pump();
        for (const char* n : {"mnuNovo", "mnuPdf", "mnuFechar"})
            menu(n).Click.connect([this, n] { clicks.push_back(n); });
        form->controls().Array("mnuRecente").on(&vb::Menu::Click, [this](int index) {
            clicks.push_back("mnuRecente(" + std::to_string(index) + ")");
        });
    }
    vb::Menu& menu(const char* name, int index = -1) {
        return dynamic_cast<vb::Menu&>(form->controls().Item(name, index));
    }
    com::Ref<vb::Form> form;
    std::vector<std::string> clicks;
};

TEST_F(MenuFormTest, MenuBlocksBuildNestedItemsInMenuOrder) {
    vb::Menu& file = menu("mnuArquivo");
    EXPECT_FALSE(file.Visible());
    std::vector<std::string> names;
    for (vb::Menu* m : file.items()) names.push_back(m->display_name());
    EXPECT_EQ(names, (std::vector<std::string>{"mnuNovo", "mnuRecente(0)", "mnuRecente(2)", "mnuTraco", "mnuOculto",
                                               "mnuFechar", "mnuExportar"}));
    EXPECT_TRUE(menu("mnuTraco").is_separator());
    EXPECT_TRUE(menu("mnuRecente", 0).Checked());
    EXPECT_FALSE(menu("mnuFechar").Enabled());
    EXPECT_EQ(menu("mnuExportar").items().size(), 1u);
    // A loaded element joins its array, and takes its model's values.
    vb::Menu& one = dynamic_cast<vb::Menu&>(form->controls().Array("mnuRecente").Load(1));
    one.Caption("Um");
    names.clear();
    for (vb::Menu* m : file.items()) names.push_back(m->display_name());
    EXPECT_EQ(names[1], "mnuRecente(0)");
    EXPECT_EQ(names[2], "mnuRecente(1)");
    EXPECT_EQ(names[3], "mnuRecente(2)");
    EXPECT_TRUE(one.Checked());
    // Late-bound members.
    com::let_property(one, "Checked", false);
    EXPECT_FALSE(one.Checked());
    EXPECT_EQ(com::call(one, "Caption").to_string(), "Um");
}

TEST_F(MenuFormTest, PopupMenuShowsTheVisibleItemsAndRunsTheChosenClickBeforeItReturns) {
    std::vector<std::string> items, sub;
    win::RECT at{};
    t::run_steps({[&] {
                      items = t::menu_level_items(0);
                      win::GetWindowRect(t::menu_levels().at(0), &at);
                  },
                  press({win::VK_END, win::VK_RIGHT}),
                  [&] { sub = t::menu_level_items(1); },
                  press({win::VK_RETURN})});
    form->PopupMenu(menu("mnuArquivo"), 0, 40.0f, 30.0f);
    // Its Click ran inside the call.
    EXPECT_EQ(clicks, (std::vector<std::string>{"mnuPdf"}));
    EXPECT_EQ(items, (std::vector<std::string>{"&Novo", "Zero[check]", "Dois", "[-]", "&Fechar[grey]", "&Exportar[>]"}));
    EXPECT_EQ(sub, (std::vector<std::string>{"&PDF"}));
    // (40, 30) in the form's pixels, from its client area's corner.
    win::POINT origin{0, 0};
    win::ClientToScreen(form->hWnd(), &origin);
    EXPECT_EQ(at.left, origin.x + 40);
    EXPECT_EQ(at.top, origin.y + 30);
    EXPECT_TRUE(t::menu_levels().empty());
}

TEST_F(MenuFormTest, ArraysDisabledItemsDismissalAndTheFormsScale) {
    clicks.clear();
    // An array element's Click carries its Index.
    t::run_steps({press({win::VK_DOWN, win::VK_DOWN, win::VK_DOWN, win::VK_RETURN})});
    form->PopupMenu(menu("mnuArquivo"));
    EXPECT_EQ(clicks, (std::vector<std::string>{"mnuRecente(2)"}));
    // A disabled item is never chosen; a dismissed menu runs nothing.
    clicks.clear();
    t::run_steps({[] { t::type_text("f"); },
                  press({win::VK_RETURN, win::VK_ESCAPE})});
    form->PopupMenu(menu("mnuArquivo"));
    EXPECT_TRUE(clicks.empty());
    // Items made invisible or unchecked at run time show so at the next popup.
    menu("mnuNovo").Visible(false);
    menu("mnuRecente", 0).Checked(false);
    std::vector<std::string> items;
    win::RECT at{};
    t::run_steps({[&] {
                      items = t::menu_level_items(0);
                      win::GetWindowRect(t::menu_levels().at(0), &at);
                  },
                  press({win::VK_ESCAPE})});
    form->ScaleMode(vb::ScaleMode::Twips);
    form->PopupMenu(menu("mnuArquivo"), 8, 1500.0f, 300.0f);
    EXPECT_EQ(items.front(), "Zero");
    // In twips, right-aligned: the menu ends at 100 pixels in.
    win::POINT origin{0, 0};
    win::ClientToScreen(form->hWnd(), &origin);
    EXPECT_EQ(at.right, origin.x + 100);
    EXPECT_EQ(at.top, origin.y + 20);
}

TEST_F(MenuFormTest, MenusHoldOnlyMenusAndBelongToTheirForm) {
    // A menu in a picture box, and a picture box in a menu, are refused.
    const char* in_box = R"(PeliskForm 1
Begin Form FBad
    Begin PictureBox pic
        Begin Menu mnuX
            Caption = "X"
        End
    End
End
)";
    const char* box_in = R"(PeliskForm 1
Begin Form FBad
    Begin Menu mnuX
        Caption = "X"
        Begin PictureBox pic
        End
    End
End
)";
    for (const char* text : {in_box, box_in}) {
        auto bad = com::make_ref<vb::Form>();
        bad->form_file(write("FBad.form", text));
        try {
            bad->Load();
            ADD_FAILURE() << "loaded";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 380);
        }
        EXPECT_FALSE(bad->loaded());
    }
    // Another form's menu is not this form's to show.
    auto other = com::make_ref<vb::Form>();
    other->Load();
    try {
        other->PopupMenu(menu("mnuArquivo"));
        ADD_FAILURE() << "shown";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 5);
    }
    other->Unload();
}

}  // namespace
