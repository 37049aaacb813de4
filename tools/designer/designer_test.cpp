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
#include "platform/display/display.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"

namespace {

namespace t = win::testing;

// The form every test here writes to disk and opens. Each of its eight controls lists at least one
// property page, which CancelOfEveryPageSavesTheSameBytes relies on. The controls don't overlap,
// so a click 5 pixels inside a top left corner hits just that one. The grid ends at 4800 + 2550 =
// 7350 of 7500 across and 2100 + 2250 = 4350 of 4500 down, which leaves a strip of bare form at
// the right and bottom.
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
    Begin USToolBar tbAcoes
        Left = 150
        Top = 3150
        Width = 4500
        Height = 435
    End
    Begin USFlexGrid grdLancamentos
        Left = 4800
        Top = 2100
        Width = 2550
        Height = 2250
    End
    Begin USTab tabAbas
        Left = 150
        Top = 3750
        Width = 3000
        Height = 600
    End
    Begin USImageList imgIcones
        Left = 3300
        Top = 3750
        Width = 570
        Height = 585
    End
End
)";

// A 4 x 4 24-bit bitmap of one colour.
std::string bmp_file(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // 14 + 40 bytes of headers, then 4 * 4 * 3 = 48 bytes of pixels, 102 in all. A row takes 4 * 3
    // = 12 bytes, already a multiple of four, so the rows need no padding; another width may.
    // Header fields that aren't written below stay zero, which for the compression field means
    // plain pixels.
    std::string s(54 + 4 * 4 * 3, '\0');
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    s[0] = 'B', s[1] = 'M';
    put32(2, static_cast<std::uint32_t>(s.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, 4);
    put32(22, 4);
    s[26] = 1, s[28] = 24;
    // 24-bit pixels are stored blue, green, red, hence the arguments in reverse.
    for (int i = 0; i < 16; ++i) {
        s[static_cast<std::size_t>(54 + i * 3)] = static_cast<char>(b);
        s[static_cast<std::size_t>(55 + i * 3)] = static_cast<char>(g);
        s[static_cast<std::size_t>(56 + i * 3)] = static_cast<char>(r);
    }
    return s;
}

vb::Control* ctl_of(designer::Designer& d, const char* n) { return &d.form().controls().Item(n); }

// Opened in binary so that the comparisons of saved files see the exact bytes. A file that can't
// be opened gives an empty string.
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
        // Comes before any designer opens the file, because the form text names library classes
        // that must be known when it is loaded.
        designer::register_library();
        dir_ = std::filesystem::temp_directory_path() / ("pelisk_designer_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "FDesenho.form").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a designer reads the file.
        std::ofstream(path_, std::ios::binary) << every_paged_control;
    }
    // Hooks go first: the message box hook set in QuittingUnsavedAsks refers to locals of that
    // test, which no longer exist by now.
    void TearDown() override {
        vb::set_msgbox_hook({});
        win::set_dialog_hook({});
        t::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    static vb::Control* ctl(designer::Designer& d, const char* n) { return &d.form().controls().Item(n); }
    // Clicks through the window manager rather than calling select(), so that hit testing and the
    // Ctrl key take part. The point is 5 pixels in from the control's corner, in its parent's
    // coordinates, turned into screen ones. The final pump handles the posted messages before the
    // caller checks anything.
    static void click_on(vb::Control& c, bool ctrl = false) {
        // Windowless controls (a label) are found on the form by their place.
        win::POINT p = t::screen_point(c.Parent()->hWnd(), c.bounds().left + 5, c.bounds().top + 5);
        // Ctrl has to be down before the click and up again after it, or later clicks would add to
        // the selection too.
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

// Follows one caption from the page's box to the control on Apply and from the control to the file
// on save. The inner scope ends the first designer, so the second one can have the values from
// disk alone.
TEST_F(DesignerTest, EditApplySaveReload) {
    {
        designer::Designer d(path_);
        d.open();
        d.select(ctl(d, "lblTitulo"));
        ASSERT_TRUE(d.open_pages());
        auto& page = d.dialog()->site().page(0);
        // Loading a caption into the empty box already counts as an edit.
        EXPECT_TRUE(d.dialog()->apply_enabled());
        // The cast to a reference throws if the control isn't a TextBox, so a changed page fails
        // the test here instead of going on with a null pointer.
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
        // OK closes the window but keeps the PagesDialog object, so dialog() still returns it and
        // closed() tells the state.
        EXPECT_TRUE(d.dialog()->closed());
        d.save();
        EXPECT_FALSE(d.changed());
    }
    designer::Designer again(path_);
    again.open();
    EXPECT_EQ(com::call(*ctl(again, "lblTitulo"), "Caption").to_string(), "Novo <b>titulo</b>");
}

// The first save comes before the bytes are read because the hand-written text may differ in form
// from what save() writes. With that baseline, a difference at the end points to the discarded
// caption.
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

// Goes through the answers in the order Cancel, No, Yes, because Yes saves and clears the unsaved
// state that the other two need.
TEST_F(DesignerTest, QuittingUnsavedAsks) {
    designer::Designer d(path_);
    d.open();
    EXPECT_TRUE(d.query_close());  // nothing changed: no question
    d.mark_changed();
    int asked = 0;
    int answer = vb::vbCancel;
    // The hook answers in place of a real message box. It holds `answer` by reference, so
    // assigning the variable steers the next question.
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

TEST_F(DesignerTest, SelectionMarks) {
    designer::Designer d(path_);
    d.open();
    t::pump();
    EXPECT_TRUE(d.selection_marks().empty());
    vb::Control& button = *ctl(d, "cmdGravar");
    click_on(button);
    ASSERT_EQ(d.selection_marks().size(), 8u);
    const win::RECT b = button.bounds();
    std::vector<std::pair<int, int>> centres;
    for (win::HWND m : d.selection_marks()) {
        EXPECT_EQ(win::GetParent(m), d.form().hWnd());
        win::RECT r{};
        win::GetWindowRect(m, &r);
        // A mark is centred on its point, with the centre pixel at offset 3, 3. The centres are
        // brought into form coordinates, the ones bounds() uses for a control placed directly on
        // the form.
        win::POINT p{r.left + 3, r.top + 3};
        win::ScreenToClient(d.form().hWnd(), &p);
        centres.emplace_back(p.x, p.y);
        EXPECT_EQ(t::surface_pixel(m, 3, 3), win::RGB(0, 0, 128));  // solid: the first selected
    }
    EXPECT_NE(std::find(centres.begin(), centres.end(), std::pair<int, int>(b.left, b.top)), centres.end());
    // right and bottom lie one past the last pixel, so the corner mark sits at right - 1, bottom -
    // 1.
    EXPECT_NE(std::find(centres.begin(), centres.end(), std::pair<int, int>(b.right - 1, b.bottom - 1)), centres.end());
    EXPECT_NE(std::find(centres.begin(), centres.end(), std::pair<int, int>((b.left + b.right) / 2, b.top)),
              centres.end());
    // Marks let the mouse through: a click on one selects what lies below it.
    click_on(*ctl(d, "lblTitulo"), true);
    // Marks come in selection order, eight per control: 0 to 7 belong to the button, 8 to 15 to
    // the label.
    ASSERT_EQ(d.selection_marks().size(), 16u);
    EXPECT_EQ(t::surface_pixel(d.selection_marks()[8], 2, 2), win::RGB(255, 255, 255));  // hollow
    win::RECT r{};
    win::GetWindowRect(d.selection_marks()[0], &r);
    // The mark's centre, at +3, is the button's corner pixel, so +4 is one pixel inside the
    // button. Without Ctrl the click also cuts the selection from two controls back to the button.
    t::click(r.left + 4, r.top + 4);  // inside the button, under its mark
    t::pump();
    ASSERT_EQ(d.selection().size(), 1u);
    EXPECT_EQ(d.selection()[0].get(), &button);
    // Nothing selected: no marks.
    d.select(nullptr);
    EXPECT_TRUE(d.selection_marks().empty());
}

TEST_F(DesignerTest, FilesDroppedOnAPage) {
    const std::string picture = (dir_ / "verde.bmp").string();
    std::ofstream(picture, std::ios::binary) << bmp_file(0, 200, 0);
    designer::Designer d(path_);
    d.open();
    d.select(ctl(d, "cmdGravar"));
    ASSERT_TRUE(d.open_pages());
    t::pump();
    // Has to be off at first, or the check after the drop would prove nothing; the label's page,
    // by contrast, opens with Apply on.
    EXPECT_FALSE(d.dialog()->apply_enabled());
    // Onto the page's surface, beside its controls.
    vb::PropertyPage& page = d.dialog()->site().page(0);
    win::POINT p = t::screen_point(page.hWnd(), 5, 5);
    t::drop_files(p.x, p.y, picture);
    t::pump();
    EXPECT_TRUE(d.dialog()->apply_enabled());
    d.dialog()->Apply();
    EXPECT_FALSE(com::call(*ctl(d, "cmdGravar"), "Picture32Dib").to_bytes().empty());
    EXPECT_TRUE(d.changed());
}

TEST_F(DesignerTest, ToolbarAndGridPagesEndToEnd) {
    {
        designer::Designer d(path_);
        d.open();
        // The toolbar: two buttons inserted at once, the first one's caption applied.
        d.select(ctl(d, "tbAcoes"));
        ASSERT_TRUE(d.open_pages());
        auto& tb_page = d.dialog()->site().page(0);
        EXPECT_EQ(tb_page.Caption(), "Toolbar buttons");
        EXPECT_FALSE(d.dialog()->apply_enabled());
        // Setting Value to true counts as pressing the button, so the click handler runs without a
        // mouse. `i` is the index in the control array.
        auto press = [](vb::PropertyPage& p, const char* n, int i) {
            dynamic_cast<vb::CommandButton&>(p.controls().Item(n, i)).Value(true);
        };
        press(tb_page, "ButtonAction", 0);
        EXPECT_TRUE(d.dialog()->apply_enabled());
        press(tb_page, "ButtonAction", 0);
        EXPECT_TRUE(d.changed());  // inserting changes the form at once
        // Index 2 is the caption and index 1 the key, as the later checks of ButtonCaption and
        // ButtonKey show. The boxes edit button 1 although two were inserted.
        dynamic_cast<vb::TextBox&>(tb_page.controls().Item("txtField", 2)).Text("Gravar");
        dynamic_cast<vb::TextBox&>(tb_page.controls().Item("txtField", 1)).Text("gravar");
        EXPECT_TRUE(d.dialog()->apply_enabled());
        d.dialog()->Apply();
        auto& bar = dynamic_cast<pelisk::USToolBar&>(*ctl(d, "tbAcoes"));
        EXPECT_EQ(bar.ButtonCount(), 2);
        EXPECT_EQ(bar.ButtonCaption(1), "Gravar");
        // The grid: a column appended, its width edited, OK.
        d.select(ctl(d, "grdLancamentos"));
        ASSERT_NE(d.dialog(), nullptr);
        auto& grid_page = d.dialog()->site().page(0);
        EXPECT_EQ(grid_page.Caption(), "General");
        // Loading checked boxes counts as edits, and the dialog hears of it although the
        // page's Initialize had already preset its lists.
        EXPECT_TRUE(d.dialog()->apply_enabled());
        // The caption is typed before the press that appends the column and the width after it;
        // both are found again at the start of the saved header string, "Valor;1800".
        dynamic_cast<vb::TextBox&>(grid_page.controls().Item("txtItemCaption")).Text("Valor");
        press(grid_page, "ButtonAction", 0);
        dynamic_cast<vb::TextBox&>(grid_page.controls().Item("txtItemWidth")).Text("1800");
        dynamic_cast<vb::CheckBox&>(grid_page.controls().Item("chkShowRowNumbers")).Value(1);
        d.dialog()->OK();
        // The tab strip: its first tab's caption.
        d.select(ctl(d, "tabAbas"));
        ASSERT_TRUE(d.open_pages());
        dynamic_cast<vb::TextBox&>(d.dialog()->site().page(0).controls().Item("txtTabCaption")).Text("Resumo");
        d.dialog()->OK();
        d.save();
    }
    designer::Designer again(path_);
    again.open();
    auto& bar = dynamic_cast<pelisk::USToolBar&>(*ctl(again, "tbAcoes"));
    ASSERT_EQ(bar.ButtonCount(), 2);
    EXPECT_EQ(bar.ButtonCaption(1), "Gravar");
    EXPECT_EQ(bar.ButtonKey(1), "gravar");
    EXPECT_EQ(com::call(*ctl(again, "grdLancamentos"), "HeaderFormatString").to_string(),
              "Valor;1800;4;0;;;4;0;0;-1;0");
    EXPECT_TRUE(dynamic_cast<pelisk::USFlexGrid&>(*ctl(again, "grdLancamentos")).ShowRowNumbers());
    // Tabs count from 0, while the toolbar's buttons above count from 1.
    EXPECT_EQ(com::call(*ctl(again, "tabAbas"), "TabCaption", {vb::Variant(0)}).to_string(), "Resumo");
    // The pages load what was saved.
    again.select(ctl(again, "tbAcoes"));
    ASSERT_TRUE(again.open_pages());
    EXPECT_EQ(dynamic_cast<vb::TextBox&>(again.dialog()->site().page(0).controls().Item("txtField", 2)).Text(), "Gravar");
}

// Changes every enabled text box and check box on the pages of all eight controls and cancels each
// time; the saved file must not differ by a byte.
TEST_F(DesignerTest, CancelOfEveryPageSavesTheSameBytes) {
    designer::Designer d(path_);
    d.open();
    d.select(ctl(d, "tbAcoes"));
    ASSERT_TRUE(d.open_pages());
    // Inserting a button changes the form at once, so it is done and saved before the baseline is
    // read. It also gives the toolbar's page a button to edit.
    dynamic_cast<vb::CommandButton&>(d.dialog()->site().page(0).controls().Item("ButtonAction", 0)).Value(true);
    d.dialog()->OK();
    d.save();
    const std::string before = read_all(path_);
    // Apply-time edits on every page, then Cancel.
    for (const char* name :
         {"lblTitulo", "cmdGravar", "grpDados", "lcdPainel", "tbAcoes", "grdLancamentos", "tabAbas", "imgIcones"}) {
        d.select(ctl(d, name));
        ASSERT_TRUE(d.open_pages()) << name;
        for (int i = 0; i < d.dialog()->site().page_count(); ++i) {
            vb::PropertyPage& page = d.dialog()->site().page(i);
            // Other kinds of control give null in both casts and are passed over, and disabled
            // boxes are left alone since a user couldn't change them either.
            for (auto& c : page.controls().items()) {
                if (auto* text = dynamic_cast<vb::TextBox*>(c.get()); text && text->Enabled()) text->Text("x");
                if (auto* box = dynamic_cast<vb::CheckBox*>(c.get()); box && box->Enabled())
                    box->Value(box->Value() ? 0 : 1);
            }
        }
        d.dialog()->Cancel();
    }
    d.save();
    EXPECT_EQ(read_all(path_), before);
}

// On an X server with the sdl display, as a person uses it: a click selects the toolbar, F4
// opens its page, Insert and typing make a button, Apply writes it, Ctrl+S saves; the marks
// and the page reach the screen.
TEST(DesignerXvfb, ToolbarPageByMouseAndKeys) {
    if (!t::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    t::reset_window_manager();
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    // The display is replaced before any form is opened, so that the designer's windows are
    // created on the X server.
    display::replace(std::move(sdl));
    designer::register_library();
    const auto dir = std::filesystem::temp_directory_path() / ("pelisk_designer_xvfb_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "FDesenho.form").string();
    std::ofstream(path, std::ios::binary) << every_paged_control;
    auto xdotool = [](const std::string& args) { return std::system(("xdotool " + args).c_str()) == 0; };
    auto click = [&](int x, int y) {
        return xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    };
    // The condition is never met, so this pumps messages for the whole time limit. It gives
    // painting and focus time to finish where there is no state to wait for.
    auto settle = [] { t::pump_until([] { return false; }, 300); };
    {
        designer::Designer d(path);
        d.open();
        settle();
        auto& bar = dynamic_cast<pelisk::USToolBar&>(*ctl_of(d, "tbAcoes"));
        win::RECT r{};
        // The qualified name calls Control's own hWnd, whatever USToolBar declares under that
        // name.
        win::GetWindowRect(bar.vb::Control::hWnd(), &r);
        ASSERT_TRUE(click(r.left + 20, (r.top + r.bottom) / 2));
        // Input arrives through the X server some time after xdotool returns, so the result is
        // waited for, not checked at once.
        ASSERT_TRUE(t::pump_until([&] { return d.selection().size() == 1 && d.selection()[0].get() == &bar; }, 3000));
        ASSERT_TRUE(xdotool("key F4"));
        ASSERT_TRUE(t::pump_until([&] { return d.dialog() != nullptr; }, 3000));
        settle();
        vb::PropertyPage& page = d.dialog()->site().page(0);
        auto screen_of = [](vb::Control& c) {
            win::RECT w{};
            win::GetWindowRect(c.hWnd(), &w);
            return w;
        };
        const win::RECT insert = screen_of(page.controls().Item("ButtonAction", 0));
        ASSERT_TRUE(click((insert.left + insert.right) / 2, (insert.top + insert.bottom) / 2));
        ASSERT_TRUE(t::pump_until([&] { return bar.ButtonCount() == 1; }, 3000));
        const win::RECT caption = screen_of(page.controls().Item("txtField", 2));
        ASSERT_TRUE(click(caption.left + 10, (caption.top + caption.bottom) / 2));
        settle();
        ASSERT_TRUE(xdotool("type Gravar"));
        ASSERT_TRUE(t::pump_until(
            [&] { return dynamic_cast<vb::TextBox&>(page.controls().Item("txtField", 2)).Text() == "Gravar"; }, 3000));
        ASSERT_TRUE(d.dialog()->apply_enabled());
        settle();
        if (const char* shot = std::getenv("PELISK_SCREENSHOT"))
            (void)std::system(("import -window root " + std::string(shot)).c_str());
        const win::RECT apply = screen_of(d.dialog()->window().controls().Item("cmdApply"));
        ASSERT_TRUE(click((apply.left + apply.right) / 2, (apply.top + apply.bottom) / 2));
        ASSERT_TRUE(t::pump_until([&] { return bar.ButtonCaption(1) == "Gravar"; }, 3000));
        // A selection mark on the screen: navy.
        settle();
        win::RECT m{};
        win::GetWindowRect(d.selection_marks().at(0), &m);
        // Screen pixels are written 0xRRGGBB here, so navy is 0x000080; four entries for the 2 x 2
        // block at the mark's middle.
        std::vector<std::uint32_t> navy(4, 0x000080);
        int differing = -1;
        t::settled_screen_pixels(m.left + 2, m.top + 2, 2, 2, navy, &differing);
        EXPECT_EQ(differing, 0);
        // Ctrl+S on the form.
        win::RECT f{};
        win::GetWindowRect(d.form().hWnd(), &f);
        // The keys went to the dialog last; a click on the bare form near its bottom right corner
        // gives them back to the form, which handles Ctrl+S.
        ASSERT_TRUE(click(f.right - 10, f.bottom - 10));
        settle();
        ASSERT_TRUE(xdotool("key ctrl+s"));
        ASSERT_TRUE(t::pump_until([&] { return !d.changed(); }, 3000));
    }
    t::reset_window_manager();
    designer::Designer again(path);
    again.open();
    auto& bar = dynamic_cast<pelisk::USToolBar&>(*ctl_of(again, "tbAcoes"));
    ASSERT_EQ(bar.ButtonCount(), 1);
    EXPECT_EQ(bar.ButtonCaption(1), "Gravar");
    std::filesystem::remove_all(dir);
}

}  // namespace
