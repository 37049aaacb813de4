#include "pelisk2012/smallcontrols/USMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "pelisk2012/buttons/form_testing.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/user/menu.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/menu.h"
#include "platform/vb/msgbox.h"

namespace {

using pelisk::USMenu;
namespace t = win::testing;

// A twips form with three menus; the bar is laid on it by the test (as a program does).
std::string menu_form(int scale_mode) {
    return R"(PeliskForm 1
Begin Form FMenuBar
    BorderStyle = 0
    ScaleMode = )" + std::to_string(scale_mode) + R"(
    ClientWidth = 9000
    ClientHeight = 4500
    Font = Font(Name="Tahoma", Size=8.25)
    Begin USMenu mnuBar
        Left = 0
        Top = 0
        Width = )" + std::string(scale_mode == 3 ? "600" : "9000") + R"(
        Height = )" + std::string(scale_mode == 3 ? "24" : "360") + R"(
    End
    Begin Menu mnuArquivo
        Caption = "&Arquivo"
        Visible = False
        Begin Menu mnuAbrir
            Caption = "&Abrir"
        End
        Begin Menu mnuSair
            Caption = "&Sair"
        End
    End
    Begin Menu mnuEditar
        Caption = "&Editar"
        Visible = False
        Begin Menu mnuCopiar
            Caption = "&Copiar"
        End
    End
    Begin Menu mnuAjuda
        Caption = "A&juda"
        Visible = False
        Begin Menu mnuSobre
            Caption = "&Sobre"
        End
    End
End
)";
}

std::function<void()> keys(std::vector<int> vks) {
    return [vks] {
        for (int vk : vks) {
            t::key_down(vk);
            t::key_up(vk);
        }
    };
}

class MenuBarTest : public form_testing::FormFileTest {
protected:
    void register_classes() override { USMenu::register_class(); }
    void open(int scale_mode = 1) {
        form = show(menu_form(scale_mode));
        bar = &static_cast<USMenu&>(form->controls().Item("mnuBar"));
        bar->AcessKeyPressed.connect([this](const std::string& l) { log.push_back("key " + l); });
        for (const char* n : {"mnuAbrir", "mnuSair", "mnuCopiar", "mnuSobre"})
            menu(n).Click.connect([this, n] {
                log.push_back(n);
                // When the chosen item runs, the menu's end has put the title back.
                log.push_back("hovered " + std::to_string(bar->hovered_title()));
            });
    }
    void add_three() {
        bar->AddMenuObj("&Arquivo", &menu("mnuArquivo"));
        bar->AddMenuObj("&Editar", &menu("mnuEditar"));
        bar->AddMenuObj("A&juda", &menu("mnuAjuda"));
        t::pump();
    }
    vb::Menu& menu(const char* name) { return dynamic_cast<vb::Menu&>(form->controls().Item(name)); }
    win::POINT title_point(int index, int x = 6, int y = 8) {
        return t::screen_point(bar->title(index).hWnd(), x, y);
    }
    // Lets the double-click time pass, so that the next click is a click of its own.
    void settle() { t::headless_display().advance(2000); }
    void click_title(int index) {
        const win::POINT p = title_point(index);
        t::move_mouse(p.x, p.y);
        t::pump();
        t::click(p.x, p.y);
        t::pump();
    }
    // Where the open menu's first level lies, from the form's client corner (pixels).
    win::POINT menu_offset() {
        win::RECT r{};
        win::GetWindowRect(t::menu_levels().at(0), &r);
        win::POINT origin{0, 0};
        win::ClientToScreen(form->hWnd(), &origin);
        return {r.left - origin.x, r.top - origin.y};
    }
    win::COLORREF title_pixel(int index, int x, int y) { return t::surface_pixel(bar->title(index).hWnd(), x, y); }

    com::Ref<vb::Form> form;
    USMenu* bar = nullptr;
    std::vector<std::string> log;
};

TEST(MenuBarAccessKey, CaptionsTable) {
    struct Case {
        const char* caption;
        const char* key;
    };
    for (Case c : {Case{"&File", "f"}, Case{"Save && &Exit", "e"}, Case{"A&&B", ""}, Case{"Abc&", ""},
                   Case{"&x", "x"}, Case{"x", ""}, Case{"&&", ""}, Case{"a&b&c", "c"}, Case{"&Ação", "a"},
                   Case{"Op&ção", "ç"}, Case{"&&Q&&", ""}})
        EXPECT_EQ(USMenu::GetAccessKey(c.caption), c.key) << c.caption;
}

TEST_F(MenuBarTest, TitlesArePlacedFromTheirMeasuredCaptions) {
    open();
    add_three();
    ASSERT_EQ(bar->title_count(), 3);
    EXPECT_EQ(bar->AccessKeys(), "a e j");
    vb::PictureBox &t1 = bar->title(1), &t2 = bar->title(2), &t3 = bar->title(3);
    EXPECT_FLOAT_EQ(t1.Left(), 195);  // 200 twips, to the pixel
    EXPECT_FLOAT_EQ(t1.Top(), 15);    // 20 twips
    // Each as wide as its caption in the form's font and 80 twips more; 90 twips apart.
    for (auto [box, text] : {std::pair{&t1, "Arquivo"}, std::pair{&t2, "Editar"}, std::pair{&t3, "Ajuda"}}) {
        const float measured = form->TextWidth(text);
        EXPECT_NEAR(box->Width(), measured + 80, 15) << text;
    }
    EXPECT_NEAR(t2.Left(), t1.Left() + t1.Width() + 90, 15);
    EXPECT_NEAR(t3.Left(), t2.Left() + t2.Width() + 90, 15);
    EXPECT_EQ(t1.ForeColor(), 0x00B75F31u);
    EXPECT_FLOAT_EQ(t1.Height(), 360);
    // The template never shows.
    EXPECT_FALSE(bar->title(0).Visible());
}

TEST_F(MenuBarTest, AClickOpensTheBoundMenuUnderItsTitleInTwipsAndPixelForms) {
    for (int scale : {1, 3}) {
        SCOPED_TRACE(scale == 1 ? "twips" : "pixels");
        open(scale);
        add_three();
        win::POINT at{};
        std::vector<std::string> items;
        settle();
        t::run_steps({[&] {
                          at = menu_offset();
                          items = t::menu_level_items(0);
                      },
                      keys({win::VK_DOWN, win::VK_RETURN})});
        click_title(2);
        EXPECT_EQ(items, (std::vector<std::string>{"&Copiar"}));
        const int title_left = bar->title(2).bounds().left;
        EXPECT_EQ(at.x, title_left);
        EXPECT_EQ(at.y, 20);  // the bar's top and 300 twips, or 20 pixels
        EXPECT_EQ(log, (std::vector<std::string>{"mnuCopiar", "hovered 0"}));
        EXPECT_EQ(bar->hovered_title(), 0);
        EXPECT_FALSE(bar->menu_open());
        log.clear();
        form->Unload();
    }
}

TEST_F(MenuBarTest, EveryMenuEndPutsItsTitleBack) {
    open();
    add_three();
    for (int round = 0; round < 3; ++round) {
        settle();
        t::run_steps({[&] { log.push_back("open, hovered " + std::to_string(bar->hovered_title())); },
                      keys({win::VK_DOWN, win::VK_RETURN})});
        click_title(1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"open, hovered 1", "mnuAbrir", "hovered 0", "open, hovered 1", "mnuAbrir",
                                             "hovered 0", "open, hovered 1", "mnuAbrir", "hovered 0"}));
    // Closing by Esc too.
    log.clear();
    settle();
    t::run_steps({keys({win::VK_ESCAPE})});
    click_title(3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(bar->hovered_title(), 0);
}

TEST_F(MenuBarTest, TitlesWithoutAMenuOrDisabled) {
    open();
    bar->AddMenuObj("&Nada", nullptr);
    bar->AddMenuObj("&Texto", &bar->bar());  // not a menu
    bar->AddMenuObj("&Ajuda", &menu("mnuAjuda"), false);
    t::pump();
    // Drawn and highlighted, but the click does nothing (no menu, no reset).
    click_title(1);
    EXPECT_EQ(bar->hovered_title(), 1);
    EXPECT_TRUE(t::menu_levels().empty());
    settle();
    click_title(2);
    EXPECT_EQ(bar->hovered_title(), 2);
    // The disabled title: grey, deaf to the mouse, opened by MenuClick and by its key.
    EXPECT_EQ(bar->title(3).ForeColor(), 0x0099A8ACu);
    settle();
    click_title(3);
    EXPECT_EQ(bar->hovered_title(), 0);  // leaving title 2 put it back; title 3 takes no mouse
    EXPECT_TRUE(t::menu_levels().empty());
    t::run_steps({keys({win::VK_DOWN, win::VK_RETURN})});
    bar->MenuClick(3);
    settle();
    t::run_steps({keys({win::VK_DOWN, win::VK_RETURN})});
    t::key_down(win::VK_MENU);
    t::key_down('A');
    t::key_up('A');
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_EQ(log, (std::vector<std::string>{"mnuSobre", "hovered 0", "key a", "mnuSobre", "hovered 0"}));
}

TEST_F(MenuBarTest, AccessKeysGoThroughTheTitlesOwnKey) {
    open();
    // "A&&B" shows "A&B" and has no key: Alt+B belongs to the second title.
    bar->AddMenuObj("A&&B", &menu("mnuArquivo"));
    bar->AddMenuObj("&Bar", &menu("mnuEditar"));
    t::pump();
    EXPECT_EQ(bar->AccessKeys(), "b");
    settle();
    t::run_steps({keys({win::VK_DOWN, win::VK_RETURN})});
    t::key_down(win::VK_MENU);
    t::key_down('B');
    t::key_up('B');
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_EQ(log, (std::vector<std::string>{"key b", "mnuCopiar", "hovered 0"}));
    // A key of no title raises the event alone; late-bound containers bind it by its id.
    log.clear();
    std::string by_id;
    bar->connect_event(1, [&by_id](com::Args& a) { by_id = a.at(0).to_string(); });
    EXPECT_THROW(bar->connect_event(2, [](com::Args&) {}), vb::Error);
    std::int16_t z = 'z';
    bar->UserControl_AccessKeyPress(z);
    EXPECT_EQ(log, (std::vector<std::string>{"key z"}));
    EXPECT_EQ(by_id, "z");
}

TEST_F(MenuBarTest, FormsInOtherScalesGetTheMessageAndNoMenu) {
    for (auto scale : {vb::ScaleMode::User, vb::ScaleMode::Points}) {
        open(1);
        form->ScaleMode(scale);
        add_three();
        std::vector<vb::MsgBoxRequest> boxes;
        vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
            boxes.push_back(r);
            return vb::vbOK;
        });
        click_title(1);
        vb::set_msgbox_hook({});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, "Erro ao carregar o menu");
        EXPECT_EQ(boxes[0].buttons, vb::vbCritical);
        EXPECT_EQ(boxes[0].prompt,
                  "Por favor altere a propriedade \"ScaleMode\" do formulário para 1 - Twip ou 3 - Pixel.");
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(bar->hovered_title(), 0);
        form->Unload();
    }
}

TEST_F(MenuBarTest, HoverHighlightsOneTitleAndLeavingPutsItBack) {
    open();
    add_three();
    const win::POINT p1 = title_point(1), p2 = title_point(2);
    t::move_mouse(p1.x, p1.y);
    t::pump();
    EXPECT_EQ(bar->hovered_title(), 1);
    t::move_mouse(p2.x, p2.y);
    t::pump();
    EXPECT_EQ(bar->hovered_title(), 2);
    // Title 1 is back to its strip: no frame outline at its corner.
    EXPECT_NE(title_pixel(1, 0, 0), 0xE7A665u);
    EXPECT_EQ(title_pixel(2, 0, 0), 0xE7A665u);
    const win::POINT off = t::screen_point(bar->bar().hWnd(), 4, 4);
    t::move_mouse(off.x, off.y);
    t::pump();
    EXPECT_EQ(bar->hovered_title(), 0);
    EXPECT_NE(title_pixel(2, 0, 0), 0xE7A665u);
}

TEST_F(MenuBarTest, LooksPerTheme) {
    open();
    add_three();
    vb::PictureBox& t1 = bar->title(1);
    const int h = static_cast<int>(std::lround(t1.ScaleHeight() / 15));
    const int w = static_cast<int>(std::lround(t1.ScaleWidth() / 15));
    ASSERT_EQ(h, 24);
    auto bar_pixel = [&](int x, int y) { return t::surface_pixel(bar->bar().hWnd(), x, y); };
    auto grip_pixel = [&](int x, int y) { return t::surface_pixel(bar->gripper().hWnd(), x, y); };
    auto hover = [&](int index) {
        const win::POINT p = title_point(index);
        t::move_mouse(p.x, p.y);
        t::pump();
    };
    auto leave = [&] {
        const win::POINT p = t::screen_point(bar->bar().hWnd(), 2, 2);
        t::move_mouse(p.x, p.y);
        t::pump();
    };
    // Windows 8: the flat strip, the dark gripper dots, a flat light-blue box with a blue
    // outline under the mouse.
    EXPECT_EQ(bar->bar().BackColor(), 0x00DDCCBEu);
    EXPECT_EQ(bar_pixel(300, 12), 0xFEF5ECu);
    EXPECT_EQ(grip_pixel(0, 0), 0x917069u);
    EXPECT_EQ(grip_pixel(2, 1), 0xFBEEE3u);
    EXPECT_EQ(title_pixel(1, w - 2, 2), 0xFEF5ECu);
    hover(1);
    EXPECT_EQ(title_pixel(1, 0, 0), 0xE7A665u);
    EXPECT_EQ(title_pixel(1, w - 1, h - 2), 0xE7A665u);
    EXPECT_EQ(title_pixel(1, w - 3, 1), 0xFED8B2u);
    EXPECT_EQ(title_pixel(1, w - 3, 20), 0xFED8B2u);
    leave();
    // Office Blue at once on the bar and the gripper; the titles keep their strip until the
    // pointer passes over them.
    bar->Theme(0);
    t::pump();
    EXPECT_EQ(bar->bar().BackColor(), 0x00B07D56u);
    const win::COLORREF row = bar_pixel(300, 12);
    EXPECT_TRUE(row == 0xF8E0CD || row == 0xF8E1CF) << std::hex << row;  // strip rows 11 and 12
    EXPECT_EQ(grip_pixel(0, 0), 0xD5AC8Cu);
    EXPECT_EQ(title_pixel(1, w - 2, 2), 0xFEF5ECu);
    // Highlighted: a pale-yellow box with a tan outline, an orange gradient over rows 9 to 20.
    hover(1);
    EXPECT_EQ(title_pixel(1, 0, 0), 0x78A8C1u);
    EXPECT_EQ(title_pixel(1, w - 3, 1), 0xC8F7FEu);
    EXPECT_EQ(title_pixel(1, w - 3, 8), 0xC8F7FEu);
    EXPECT_EQ(title_pixel(1, w - 3, 9), 0x4FD4FFu);
    EXPECT_EQ(title_pixel(1, w - 3, 20), 0x8CE5FFu);
    EXPECT_EQ(title_pixel(1, w - 3, 21), 0xC8F7FEu);
    leave();
    EXPECT_NE(title_pixel(1, w - 2, 2), 0xFEF5ECu);  // repainted under the new theme
    // Office Silver: its own strip and gripper colour.
    bar->Theme(1);
    t::pump();
    const win::COLORREF silver = bar_pixel(300, 12);
    EXPECT_TRUE(silver == 0xCCC4BC || silver == 0xCEC6BF) << std::hex << silver;
    EXPECT_EQ(grip_pixel(0, 0), 0x917069u);
    // Outside the themes: no strip (the bar's last back colour), and a highlight with the
    // pale-yellow frame but no inner gradient.
    bar->Theme(3);
    t::pump();
    EXPECT_EQ(bar_pixel(300, 12), 0xCCC4BCu);
    hover(2);
    const int w2 = static_cast<int>(std::lround(bar->title(2).ScaleWidth() / 15));
    EXPECT_EQ(title_pixel(2, w2 - 3, 15), 0xC8F7FEu);
}

TEST_F(MenuBarTest, ButtonLineStoredKeysAndTheEnd) {
    open();
    add_three();
    const win::HWND own = bar->vb::Control::hWnd();
    EXPECT_EQ(bar->bounds().bottom - bar->bounds().top, 24);
    bar->ShowButtonLine(true);
    t::pump();
    EXPECT_EQ(bar->bounds().bottom - bar->bounds().top, 25);  // 380 twips
    EXPECT_EQ(bar->gripper().bounds().top, 7);                 // 110 twips
    EXPECT_EQ(t::surface_pixel(own, 300, 24), 0xDDCCBEu);     // the line in the bar's colour
    bar->Theme(0);
    auto again = reload(*form);
    auto& back = static_cast<USMenu&>(again->controls().Item("mnuBar"));
    EXPECT_TRUE(back.ShowButtonLine());
    EXPECT_EQ(back.Theme(), pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(back.title_count(), 0);  // titles are the program's, not stored
    again->Unload();
    // A new bar: top-aligned, Windows 8, no line.
    auto& fresh = static_cast<USMenu&>(form->controls().Add("Pelisk2012.USMenu", "mnuNovo"));
    EXPECT_EQ(fresh.Align(), 1);
    EXPECT_EQ(fresh.Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_FALSE(fresh.ShowButtonLine());
    // Members by name and dispatch id.
    com::Args args{vb::Variant("&Outro"), vb::Variant(com::Ref<com::Object>(&menu("mnuEditar")))};
    com::invoke(*bar, 0x60030016, com::InvokeKind::Method, args);
    EXPECT_EQ(bar->title_count(), 4);
    EXPECT_EQ(bar->AccessKeys(), "a e j o");
    settle();
    t::run_steps({keys({win::VK_DOWN, win::VK_RETURN})});
    com::call(*bar, "MenuClick", {vb::Variant(std::int16_t{4})});
    EXPECT_EQ(log, (std::vector<std::string>{"mnuCopiar", "hovered 0"}));
    EXPECT_EQ(com::call(*bar, "Theme").to_int32(), 0);
    // Unloading the form ends the titles and the subclassing.
    EXPECT_TRUE(form->Unload());
    t::pump();
}

// A form saved before (a bar away from every default, one at them) loads and saves byte for byte.
TEST_F(MenuBarTest, AKeptFormSavesByteForByte) {
    const std::string kept = "pelisk2012/smallcontrols/testdata/USMenu_saved.form";
    expect_saved_as(*show(form_testing::kept_file(kept), "Guardado.form"), kept);
}

TEST_F(MenuBarTest, EveryStoredKeyRoundTrips) {
    open();
    auto& other = static_cast<USMenu&>(form->controls().Add("USMenu", "mnuVolta"));
    com::testing::expect_round_trip<USMenu>(
        USMenu::properties(), *bar, other, [](USMenu& b, com::PropertyBag& bag) { b.UserControl_WriteProperties(bag); },
        [](USMenu& b, com::PropertyBag& bag) { b.UserControl_ReadProperties(bag); });
}

}  // namespace
