// The toolbar and the tree view on a real X server (CTest runs this under xvfb-run through the
// sdl display): the screen first shows the very frame the form makes on the headless display;
// then real pointer moves, presses, clicks, keys and the wheel drive them, and after each step
// the screen shows what the program composed. Without an X server the tests skip. With
// PELISK_KEEP_SCREENSHOTS set the screenshots stay in the temporary folder.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pelisk2012/toolbartree/USToolBar.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "platform/display/display.h"
#include "platform/system/color_dialog.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/font_dialog.h"
#include "platform/user/tooltip.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace {

namespace t = win::testing;
using pelisk::IAPP_ScrollBars;
using pelisk::TreeNode;
using pelisk::USToolBar;
using pelisk::USTreeView;

const char* toolbar_form = R"(PeliskForm 1
Begin Form FBarra
    Caption = "Barra"
    ScaleMode = 3
    ClientWidth = 7500
    ClientHeight = 1500
    Left = 1500
    Top = 1500
    BackColor = &HF9F9F9
    Begin USToolBar tbBarra
        Left = 0
        Top = 0
        Width = 480
        Height = 29
        ButtonCount = 5
        ButtonCaption1 = "Abrir"
        ButtonKey1 = "abrir"
        ButtonToolTipText1 = "Abrir um arquivo"
        ButtonCaption2 = "Negrito"
        ButtonKey2 = "negrito"
        ButtonStyle2 = 1
        ButtonToolTipText2 = "Negrito"
        ButtonCaption3 = "Mais"
        ButtonKey3 = "mais"
        ButtonStyle3 = 2
        ButtonType4 = 1
        ButtonCaption5 = "Sair"
        ButtonKey5 = "sair"
        ButtonEnabled5 = 0
        ButtonState5 = 5
    End
End
)";

const char* tree_form = R"(PeliskForm 1
Begin Form FArvore
    Caption = "Arvore"
    ScaleMode = 3
    ClientWidth = 3600
    ClientHeight = 2700
    Left = 1500
    Top = 1500
    BackColor = &HF9F9F9
    Begin USTreeView tvArvore
        Left = 8
        Top = 8
        Width = 220
        Height = 160
    End
End
)";

class XvfbToolbarTree : public ::testing::Test {
protected:
    void SetUp() override {
        if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
        USToolBar::register_class();
        USTreeView::register_class();
        dir = std::make_unique<t::ScreenshotFolder>("pelisk_toolbartree_xvfb");
    }
    void TearDown() override {
        if (form) form->Unload();
        form = nullptr;
        t::reset_window_manager();
        t::xdo("mousemove 5 5");
        dir.reset();
    }
    com::Ref<vb::Form> load(const char* name, const char* text) {
        const std::string path = (dir->path() / name).string();
        std::ofstream(path, std::ios::binary) << text;
        auto f = com::make_ref<vb::Form>();
        f->form_file(path);
        return f;
    }
    void shot(const std::string& name) { dir->shot(name); }
    // The form's whole frame as the program composes it.
    std::vector<std::uint32_t> frame(int* w, int* h) {
        std::vector<std::uint32_t> f = t::composed_frame(form->hWnd(), w, h);
        for (std::uint32_t& p : f) p &= 0xFFFFFFu;
        return f;
    }
    // How many pixels of the form on the screen differ from `expected` (-1: unreadable).
    int screen_differs(const std::vector<std::uint32_t>& expected) {
        win::RECT r{};
        win::GetWindowRect(form->hWnd(), &r);
        int differing = -1;
        t::settled_screen_pixels(r.left, r.top, r.right - r.left, r.bottom - r.top, expected, &differing);
        return differing;
    }
    int screen_differs_from_program() {
        int w = 0, h = 0;
        return screen_differs(frame(&w, &h));
    }
    // Shows the form on the headless display, keeps its frame (`prepare` fills the control
    // first), then shows it anew on the X server; false when SDL cannot open the display.
    template <class Prepare>
    bool show_twice(const char* name, const char* text, Prepare prepare, std::vector<std::uint32_t>& headless) {
        t::reset_window_manager();
        form = load(name, text);
        form->Show();
        prepare();
        t::pump();
        int w = 0, h = 0;
        headless = frame(&w, &h);
        form->Unload();
        form = nullptr;
        if (!t::use_sdl_display()) return false;
        form = load(name, text);
        form->Show();
        prepare();
        t::settle(400);
        return true;
    }

    std::unique_ptr<t::ScreenshotFolder> dir;
    com::Ref<vb::Form> form;
};

TEST_F(XvfbToolbarTree, ToolbarHoverTipPressClickToggleAndDropDown) {
    std::vector<std::uint32_t> headless;
    USToolBar* bar = nullptr;
    auto find = [&] { bar = &static_cast<USToolBar&>(form->controls().Item("tbBarra")); };
    if (!show_twice("FBarra.form", toolbar_form, find, headless)) GTEST_SKIP() << "SDL cannot open the display";
    ASSERT_TRUE(bar->run_mode());
    EXPECT_EQ(screen_differs(headless), 0) << "the screen shows the headless frame";
    shot("toolbar-rest.png");
    std::vector<std::string> clicks;
    auto link = bar->ButtonClick.connect([&](std::int16_t i, std::string key, std::int16_t, std::int16_t, std::int16_t,
                                             std::int16_t, bool) { clicks.push_back(std::to_string(i) + " " + key); });
    const win::HWND h = bar->vb::Control::hWnd();
    const int strip_x = bar->strip_center().x;
    auto centre = [&](int i) {
        return t::screen_point(h, strip_x + bar->ButtonLeft(static_cast<std::int16_t>(i)) +
                                      bar->ButtonWidth(static_cast<std::int16_t>(i)) / 2,
                               bar->ButtonTop(static_cast<std::int16_t>(i)) + bar->ButtonRHeight(static_cast<std::int16_t>(i)) / 2);
    };
    // A point on button 1's face near its top, clear of the caption.
    const win::POINT face = t::screen_point(h, strip_x + bar->ButtonLeft(1) + 3, bar->ButtonTop(1) + 3);
    const std::uint32_t resting = t::screen_pixels(face.x, face.y, 1, 1).at(0);

    // Hover: the button lights on screen, then its tip shows.
    const win::POINT p1 = centre(1);
    t::x_move_to({p1.x - 3, p1.y});
    t::settle(80);
    t::x_move_to(p1);
    ASSERT_TRUE(t::pump_until([&] { return bar->HotIndex() == 1 && bar->HotState() == 1; }, 5000)) << "no hover";
    EXPECT_EQ(screen_differs_from_program(), 0);
    EXPECT_NE(t::screen_pixels(face.x, face.y, 1, 1).at(0), resting) << "the hover look never reached the screen";
    shot("toolbar-hover.png");
    // On a busy machine the comparison above can outlast the tip, which pops by itself: rest
    // on the button afresh, coming from off the bar.
    t::x_move_to(t::screen_point(h, 2, 50));
    t::settle(300);
    t::x_move_to({p1.x - 3, p1.y});
    t::settle(80);
    t::x_move_to(p1);
    ASSERT_TRUE(t::pump_until([&] { return bar->tooltip_window() && win::tooltip_showing(bar->tooltip_window()); }, 5000))
        << "no tip after resting on the button";
    EXPECT_EQ(win::tooltip_text(bar->tooltip_window()), "Abrir um arquivo");
    win::RECT tip{};
    win::GetWindowRect(bar->tooltip_window(), &tip);
    EXPECT_GT(tip.top, p1.y) << "below the pointer";
    t::settle(200);
    shot("toolbar-tip.png");
    // What the screen shows where the tip is, is the tip as the program drew it.
    std::vector<std::uint32_t> tip_frame = t::composed_frame(bar->tooltip_window());
    for (std::uint32_t& p : tip_frame) p &= 0xFFFFFFu;
    int tip_differs = -1;
    t::settled_screen_pixels(tip.left, tip.top, tip.right - tip.left, tip.bottom - tip.top, tip_frame, &tip_differs);
    EXPECT_EQ(tip_differs, 0) << "the tip is not on the screen";

    // Press shows the pressed look; the release raises ButtonClick once.
    t::xdo("mousedown 1");
    ASSERT_TRUE(t::pump_until([&] { return bar->HotState() == 2; }, 5000)) << "no pressed look";
    EXPECT_EQ(screen_differs_from_program(), 0);
    shot("toolbar-pressed.png");
    t::xdo("mouseup 1");
    ASSERT_TRUE(t::pump_until([&] { return !clicks.empty(); }, 5000));
    EXPECT_EQ(clicks, std::vector<std::string>{"1 abrir"});

    // The check button toggles down and up again; the drop-down button toggles the same way.
    for (int i : {2, 3}) {
        t::settle(600);  // past the double-click time
        t::x_click_at(centre(i));
        ASSERT_TRUE(t::pump_until([&] { return bar->ButtonValue(static_cast<std::int16_t>(i)); }, 5000)) << i;
        EXPECT_EQ(bar->runtime(static_cast<std::int16_t>(i)).CurrentState, 4);
        t::x_move_to(t::screen_point(h, 2, 50));  // off the bar: the stored look alone
        t::settle(300);
        EXPECT_EQ(screen_differs_from_program(), 0) << i;
        shot("toolbar-down" + std::to_string(i) + ".png");
    }
    t::settle(600);
    t::x_click_at(centre(2));
    ASSERT_TRUE(t::pump_until([&] { return !bar->ButtonValue(2); }, 5000));
    EXPECT_EQ(clicks, (std::vector<std::string>{"1 abrir", "2 negrito", "3 mais", "2 negrito"}));

    // The disabled button and the separator take no click; leaving the bar restores it.
    t::settle(600);
    t::x_click_at(centre(5));
    t::settle(300);
    EXPECT_EQ(clicks.size(), 4u);
    t::x_move_to(t::screen_point(h, 2, 60));
    t::settle(400);
    EXPECT_FALSE(win::tooltip_showing(bar->tooltip_window()));
    EXPECT_EQ(screen_differs_from_program(), 0);
    shot("toolbar-left.png");
}

// The toolbar's colour and font dialogs answered with the keyboard alone, as a user of its
// property page would. The colour dialog is owned by the window named to it (its form is
// disabled while it is up); the font dialog has no owner.
TEST_F(XvfbToolbarTree, ToolbarDialogsAnsweredByTheKeyboard) {
    std::vector<std::uint32_t> headless;
    USToolBar* bar = nullptr;
    auto find = [&] { bar = &static_cast<USToolBar&>(form->controls().Item("tbBarra")); };
    if (!show_twice("FBarra.form", toolbar_form, find, headless)) GTEST_SKIP() << "SDL cannot open the display";
    win::set_dialog_way_for_testing(win::DialogWay::Own);
    auto when_up = [&](const char* window_class, std::function<void(win::HWND)> answer) {
        const bool owned = std::string(window_class) == win::color_dialog_class;
        win::SetTimer(win::HWND(), 0, 300, [this, owned, window_class, answer](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND(), id);
            const win::HWND h = win::FindWindow(window_class, nullptr);
            ASSERT_TRUE(h);
            EXPECT_NE(win::IsWindowEnabled(form->hWnd()), owned) << "an owner is disabled while its dialog is up";
            answer(h);
            win::SetTimer(win::HWND(), 0, 20000, [window_class](win::HWND, win::UINT, win::UINT_PTR id2, win::DWORD) {
                win::KillTimer(win::HWND(), id2);
                if (win::HWND left = win::FindWindow(window_class, nullptr)) win::PostMessage(left, win::WM_CLOSE, 0, 0);
            });
        });
    };
    when_up(win::color_dialog_class, [&](win::HWND h) {
        t::xdo("key alt+d");
        ASSERT_TRUE(t::pump_until([&] { return win::color_dialog_state(h)->full_open; }, 3000)) << "Alt+D";
        t::xdo("type 255");
        t::xdo("key Tab");
        t::xdo("type 0");
        t::xdo("key Tab");
        t::xdo("type 255");
        ASSERT_TRUE(t::pump_until([&] { return win::color_dialog_state(h)->color == win::RGB(255, 0, 255); }, 3000));
        t::xdo("key alt+a");
        ASSERT_TRUE(t::pump_until([&] { return win::color_dialog_state(h)->custom[0] == win::RGB(255, 0, 255); }, 3000));
        t::settle(200);
        shot("showcolor.png");
        t::xdo("key Return");
    });
    EXPECT_EQ(bar->ShowColor(bar->hWnd(), 0), static_cast<std::int32_t>(win::RGB(255, 0, 255)));
    EXPECT_TRUE(win::IsWindowEnabled(form->hWnd())) << "the owner is given back";
    EXPECT_EQ(bar->custom_colors()[0], win::RGB(255, 0, 255));

    auto font = com::make_ref<com::Font>("Tahoma", 8.25);
    when_up(win::font_dialog_class, [&](win::HWND h) {
        EXPECT_EQ(win::font_dialog_state(h)->size_text, "8,2") << "82 tenths (82.5, halves to even)";
        t::xdo("type 'Liberation Mono'");
        t::xdo("key Tab Down Down");  // the styles: Negrito
        t::xdo("key Tab");
        t::xdo("type 20");
        t::xdo("key alt+u");
        ASSERT_TRUE(t::pump_until(
            [&] {
                auto s = win::font_dialog_state(h);
                return s->face_text == "Liberation Mono" && s->weight == 700 && s->size_text == "20" && s->underline;
            },
            3000));
        t::settle(200);
        shot("showfont.png");
        t::xdo("key Return");
    });
    EXPECT_TRUE(bar->ShowFont(font));
    EXPECT_EQ(font->Name(), "Liberation Mono");
    EXPECT_EQ(font->Size(), 20);
    EXPECT_TRUE(font->Bold());
    EXPECT_TRUE(font->Underline());
    EXPECT_FALSE(font->Italic());
    // Escape cancels and leaves the font alone.
    when_up(win::font_dialog_class, [&](win::HWND) { t::xdo("key Escape"); });
    EXPECT_FALSE(bar->ShowFont(font));
    EXPECT_EQ(font->Name(), "Liberation Mono");
    win::set_dialog_way_for_testing(std::nullopt);
}

TEST_F(XvfbToolbarTree, TreeExpandsByClicksAndKeysAndScrolls) {
    std::vector<std::uint32_t> headless;
    USTreeView* tree = nullptr;
    com::Ref<TreeNode> contas, despesas;
    auto fill = [&] {
        tree = &static_cast<USTreeView&>(form->controls().Item("tvArvore"));
        auto nodes = tree->Nodes();
        contas = nodes->AddNode("Contas", "contas");
        for (const char* c : {"Banco do Brasil", "Caixa", "Carteira", "Poupança"})
            nodes->AddNode(c, std::string("c_") + c, 0, false, false, false, false, -1, 0, contas);
        despesas = nodes->AddNode("Despesas", "despesas");
        for (int i = 1; i <= 12; ++i)
            nodes->AddNode("Despesa " + std::to_string(i), "d" + std::to_string(i), 0, false, false, false, false, -1, 0, despesas);
        nodes->AddNode("Receitas", "receitas", 0, true);
        tree->RefreshData();
    };
    if (!show_twice("FArvore.form", tree_form, fill, headless)) GTEST_SKIP() << "SDL cannot open the display";
    EXPECT_EQ(screen_differs(headless), 0) << "the screen shows the headless frame";
    shot("tree-rest.png");
    const win::HWND h = tree->vb::Control::hWnd();
    ASSERT_EQ(tree->RowCount(), 3);

    // A click on Contas' glyph expands it without selecting; another collapses it.
    auto glyph = [&](const com::Ref<TreeNode>& n) {
        const win::RECT r = n->ItemRect();
        return t::screen_point(h, r.left + 2, (r.top + r.bottom) / 2);
    };
    auto caption = [&](const com::Ref<TreeNode>& n) {
        const win::RECT r = n->ItemRect();
        return t::screen_point(h, r.left + 30, (r.top + r.bottom) / 2);
    };
    t::x_click_at(glyph(contas));
    ASSERT_TRUE(t::pump_until([&] { return contas->Expanded(); }, 5000)) << "the glyph click did not expand";
    EXPECT_EQ(tree->RowCount(), 7);
    EXPECT_EQ(tree->SelectedKey(), "contas") << "the first row, selected silently at the start";
    EXPECT_EQ(screen_differs_from_program(), 0);
    shot("tree-expanded.png");

    // A click on Despesas' caption selects it; Right expands it, Down moves, Left on a child
    // does not collapse its parent; Up and Left collapse Despesas again.
    t::settle(600);
    t::x_click_at(caption(despesas));
    ASSERT_TRUE(t::pump_until([&] { return tree->SelectedKey() == "despesas"; }, 5000));
    t::xdo("key Right");
    ASSERT_TRUE(t::pump_until([&] { return despesas->Expanded(); }, 5000)) << "Right did not expand";
    EXPECT_EQ(tree->RowCount(), 19);
    t::xdo("key Down");
    ASSERT_TRUE(t::pump_until([&] { return tree->SelectedKey() == "d1"; }, 5000));
    t::xdo("key Down Down");
    ASSERT_TRUE(t::pump_until([&] { return tree->SelectedKey() == "d3"; }, 5000));
    EXPECT_EQ(screen_differs_from_program(), 0);
    shot("tree-keys.png");
    t::xdo("key Up Up Up");
    ASSERT_TRUE(t::pump_until([&] { return tree->SelectedKey() == "despesas"; }, 5000));
    t::xdo("key Left");
    ASSERT_TRUE(t::pump_until([&] { return !despesas->Expanded(); }, 5000)) << "Left did not collapse";
    EXPECT_EQ(tree->RowCount(), 7);

    // A double click on a caption toggles its node (the wheel first brings Contas back into
    // view, should the keys have scrolled it away).
    t::xdo("key Right");
    ASSERT_TRUE(t::pump_until([&] { return tree->RowCount() == 19; }, 5000));
    t::xdo("mousemove " + t::xdo_at(t::screen_point(h, 100, 80)) + " click 4 click 4 click 4");
    ASSERT_TRUE(t::pump_until([&] { return tree->FirstRow() == 1; }, 5000));
    t::settle(600);
    t::xdo("mousemove " + t::xdo_at(caption(contas)) + " click --repeat 2 --delay 80 1");
    ASSERT_TRUE(t::pump_until([&] { return !contas->Expanded(); }, 5000)) << "the double click did not collapse";
    EXPECT_EQ(tree->RowCount(), 15);

    // The rows are taller than the control: the wheel and the scroll bar's arrow scroll.
    IAPP_ScrollBars* bars = tree->scroll_bars();
    ASSERT_TRUE(bars);
    ASSERT_TRUE(bars->Visible(1));
    EXPECT_EQ(tree->FirstRow(), 1);
    t::xdo("mousemove " + t::xdo_at(t::screen_point(h, 100, 80)) + " click 5");
    ASSERT_TRUE(t::pump_until([&] { return tree->FirstRow() > 1; }, 5000)) << "the wheel did not scroll";
    const int after_wheel = tree->FirstRow();
    EXPECT_EQ(screen_differs_from_program(), 0);
    shot("tree-wheel.png");
    win::RECT wr{};
    win::GetWindowRect(h, &wr);
    const int arrow = win::GetSystemMetrics(win::SM_CXVSCROLL);
    t::x_click_at({wr.right - arrow / 2 - 1, wr.bottom - arrow / 2 - 1});
    ASSERT_TRUE(t::pump_until([&] { return tree->FirstRow() > after_wheel; }, 5000)) << "the arrow did not scroll";
    EXPECT_EQ(screen_differs_from_program(), 0);
    shot("tree-arrow.png");
    t::xdo("mousemove " + t::xdo_at(t::screen_point(h, 100, 80)) + " click 4 click 4 click 4 click 4");
    ASSERT_TRUE(t::pump_until([&] { return tree->FirstRow() == 1; }, 5000)) << "the wheel did not scroll back";
}

}  // namespace
