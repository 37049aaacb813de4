/*
 * Loads a form with two option groups, drives it by mouse, keyboard and code, and checks three
 * things: the Value of the buttons, the events they raise and the pixels they paint. The form's
 * three buttons and the picture box's two must never affect each other, so the five values are
 * often compared as one vector. Painted glyphs are compared with cells drawn straight from the
 * sprite, which makes the sprite row the thing under test. Input is followed by a message pump,
 * since the effects are read only after the queue has been worked off.
 */
#include "pelisk2012/buttons/USOptionButton.h"

#include <gtest/gtest.h>

#include "pelisk2012/buttons/toggle_testing.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/error.h"
#include "platform/vb/form_file.h"

namespace {

using namespace toggle_test;
using pelisk::TogglePaintState;
using pelisk::USOptionButton;

// Three option buttons on the form and two in a picture box, 100 x 17 pixels each.
const char* groups = R"(PeliskForm 1
Begin Form FOpcoes
    Caption = "Opções"
    ClientWidth = 6000
    ClientHeight = 3600
    BackColor = &HF0F0F0
    BorderStyle = 0
    Begin USOptionButton Opcao(0)
        Left = 150
        Top = 150
        Width = 1500
        Height = 255
        TabIndex = 0
        Caption = "&Dia"
        BackStyle = 1
        Value = True
    End
    Begin USOptionButton Opcao(1)
        Left = 150
        Top = 600
        Width = 1500
        Height = 255
        TabIndex = 1
        Caption = "&Mês"
        BackStyle = 1
    End
    Begin USOptionButton Opcao(2)
        Left = 150
        Top = 1050
        Width = 1500
        Height = 255
        TabIndex = 2
        Caption = "&Ano"
        BackStyle = 1
    End
    Begin PictureBox Moldura
        Left = 3000
        Top = 150
        Width = 2400
        Height = 1500
        TabIndex = 3
        Begin USOptionButton Tipo(0)
            Left = 150
            Top = 150
            Width = 1500
            Height = 255
            TabIndex = 4
            Caption = "Receita"
            BackStyle = 1
            Value = True
        End
        Begin USOptionButton Tipo(1)
            Left = 150
            Top = 600
            Width = 1500
            Height = 255
            TabIndex = 5
            Caption = "Despesa"
            BackStyle = 1
        End
    End
End
)";

// Helpers shared by the option button tests; all are static and keep no state between tests.
class OptionForm : public ToggleForm {
protected:
    // The cast is unchecked, so the name and index must belong to an option button of the test
    // form.
    static USOptionButton& opt(vb::Form& f, const char* name, int i) {
        return static_cast<USOptionButton&>(f.controls().Item(name, i));
    }
    // Order matters to the expected vectors: the form's group first, then the picture box's.
    // {true, false, false, true, false} is the state as stored.
    static std::vector<bool> values(vb::Form& f) {
        return {opt(f, "Opcao", 0).Value(), opt(f, "Opcao", 1).Value(), opt(f, "Opcao", 2).Value(),
                opt(f, "Tipo", 0).Value(), opt(f, "Tipo", 1).Value()};
    }
    // x and y are client pixels; y = 8 is the middle row of a button 17 pixels high.
    static void click(USOptionButton& o, int x = 30) {
        win::POINT p = t::screen_point(o.hWnd(), x, 8);
        t::click(p.x, p.y);
        t::pump();
    }
    // The 12 x 12 cell of the option sprite, rendered over the buttons' back colour.
    static std::vector<win::COLORREF> sprite_cell(int row) {
        // The sprite is loaded afresh here rather than taken from a button, so the expected pixels
        // do not depend on the button's own drawing.
        auto sprite = vb::make_ref<pelisk::c32bppDIB>();
        LoadPicture_Resource(*sprite, vb::Variant(101), vb::Variant(std::string("OPTIONBUTTON")), 32, 32, 0, 0, 32);
        win::HDC dc = win::CreateCompatibleDC(win::HDC{});
        win::BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 12;
        info.bmiHeader.biHeight = 12;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        win::HBITMAP bmp = win::CreateDIBSection(dc, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
        win::HGDIOBJ old = win::SelectObject(dc, bmp);
        win::RECT all{0, 0, 12, 12};
        // Same colour as the form's BackColor. Transparent sprite pixels let it through, so
        // another colour here would break the comparison at the glyph's corners.
        win::HBRUSH back = win::CreateSolidBrush(0xF0F0F0);
        win::FillRect(dc, &all, back);
        win::DeleteObject(back);
        // The row is the source's top edge in sprite pixels, not a cell number. Cells are 12 high
        // and start 13 apart, so row 26 is the third cell.
        sprite->Render(dc, 0, 0, 12, 12, 0, row, 12, 12, 100, true, true);
        // Pixels are collected row by row from the top left, the order that the screen block is
        // compared in.
        std::vector<win::COLORREF> out;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) out.push_back(win::GetPixel(dc, x, y));
        // The bitmap has to leave the device context before it is deleted; GDI does not delete a
        // bitmap that is still selected.
        win::SelectObject(dc, old);
        win::DeleteObject(bmp);
        win::DeleteDC(dc);
        return out;
    }
    static std::vector<win::COLORREF> glyph_on_screen(USOptionButton& o) {
        // The glyph's place comes from the control, so the comparison holds wherever the layout
        // puts it in the button.
        win::RECT r = o.check_rect();
        return surface_block(o.hWnd(), r.left, r.top, 12, 12);
    }
};

TEST_F(OptionForm, ClickingSelectsAndClearsOnlyItsGroup) {
    auto form = show(groups);
    EXPECT_EQ(values(*form), (std::vector<bool>{true, false, false, true, false}));
    Log log;
    USOptionButton& mes = opt(*form, "Opcao", 1);
    record(mes, log);
    bool seen_cleared = false;
    // The handler samples both buttons while Click is being raised; checking after the click would
    // not show the order of the steps.
    mes.Click.connect([&] { seen_cleared = !opt(*form, "Opcao", 0).Value() && mes.Value(); });
    click(mes);
    EXPECT_EQ(values(*form), (std::vector<bool>{false, true, false, true, false}));
    EXPECT_TRUE(seen_cleared);  // Click comes once the group is cleared and the button selected
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 1);
    // The frame's group is its own.
    click(opt(*form, "Tipo", 1));
    EXPECT_EQ(values(*form), (std::vector<bool>{false, true, false, false, true}));
    // Clicking the selected one raises Click again and keeps it.
    click(mes, 60);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 2);
    EXPECT_TRUE(mes.Value());
}

TEST_F(OptionForm, ValueByCodeMovesTheSelectionWithoutClick) {
    auto form = show(groups);
    int clicks = 0;
    for (int i = 0; i < 3; ++i) opt(*form, "Opcao", i).Click.connect([&] { ++clicks; });
    opt(*form, "Opcao", 2).Value(true);
    EXPECT_EQ(values(*form), (std::vector<bool>{false, false, true, true, false}));
    // Selecting the selected button again must not let the clearing of the group switch it off.
    opt(*form, "Opcao", 2).Value(true);
    EXPECT_TRUE(opt(*form, "Opcao", 2).Value());
    // False on a button while another is selected, or on the selected one: none selected.
    opt(*form, "Opcao", 2).Value(false);
    EXPECT_EQ(values(*form), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(clicks, 0);
    // The glyph follows: selected at 52, not selected at 0.
    opt(*form, "Opcao", 1).Value(true);
    EXPECT_EQ(glyph_on_screen(opt(*form, "Opcao", 1)), sprite_cell(52));
    EXPECT_EQ(glyph_on_screen(opt(*form, "Opcao", 0)), sprite_cell(0));
}

TEST_F(OptionForm, ACleaningThatFailsOnOneButtonGoesOnWithTheOthers) {
    // Stored with the first two selected; loaded, not shown, so both stay selected.
    std::string text = groups;
    // A replace of length 0 inserts: the new line goes in front of Opcao(1)'s caption and nothing
    // is removed.
    text.replace(text.find("        Caption = \"&Mês\"\n"), 0, "        Value = True\n");
    auto form = load(text);
    ASSERT_TRUE(opt(*form, "Opcao", 0).Value() && opt(*form, "Opcao", 1).Value());
    // The first refuses its change (its notice fails); the second is still cleared.
    auto c = opt(*form, "Opcao", 0).PropertyChangedNotice.connect([](const std::string&) {
        throw vb::Error(5, "recusado");
    });
    opt(*form, "Opcao", 2).Value(true);
    EXPECT_TRUE(opt(*form, "Opcao", 2).Value());
    EXPECT_FALSE(opt(*form, "Opcao", 1).Value());
    // Disconnected before the unload, so that no later notice can throw from this handler.
    c.disconnect();
    form->Unload();
}

TEST_F(OptionForm, SpaceSelectsArrowsOnlyMoveTheFocus) {
    auto form = show(groups);
    USOptionButton& dia = opt(*form, "Opcao", 0);
    USOptionButton& mes = opt(*form, "Opcao", 1);
    dia.SetFocus();
    t::pump();
    // An arrow key moves the focus to the next button but leaves the selection behind, so focus
    // and Value are checked separately.
    key(win::VK_DOWN);
    EXPECT_EQ(focused_name(), "Opcao(1)");
    EXPECT_TRUE(dia.Value());
    EXPECT_FALSE(mes.Value());
    Log log;
    record(mes, log);
    t::key_down(win::VK_SPACE);
    t::pump();
    int paints = mes.paint_count();
    EXPECT_EQ(glyph_on_screen(mes), sprite_cell(26));
    // A second key down without a key up stands for the keyboard's repeat while the key is held.
    t::key_down(win::VK_SPACE);
    t::pump();
    EXPECT_EQ(mes.paint_count(), paints);  // held: the pressed cell once
    t::key_up(win::VK_SPACE);
    t::pump();
    EXPECT_TRUE(mes.Value());
    EXPECT_FALSE(dia.Value());
    // Click has to be the last event recorded, after whatever the key release raised before it.
    EXPECT_EQ(log.back(), "Click");
    key(win::VK_UP);
    EXPECT_EQ(focused_name(), "Opcao(0)");
}

TEST_F(OptionForm, HoverPressAndDisabledCells) {
    auto form = show(groups);
    USOptionButton& mes = opt(*form, "Opcao", 1);
    USOptionButton& dia = opt(*form, "Opcao", 0);
    win::POINT p = t::screen_point(mes.hWnd(), 40, 8);
    t::move_mouse(p.x, p.y);
    t::pump();
    // Rows follow from state and value: 0 normal, 13 hover, 26 pressed, 39 disabled, and 52 more
    // when selected. A selected button under the pointer is thus 52 + 13 = 65.
    EXPECT_EQ(mes.glyph_row(TogglePaintState::Normal, mes.hovering()), 13);
    EXPECT_EQ(glyph_on_screen(mes), sprite_cell(13));
    t::press(p.x, p.y);
    t::pump();
    EXPECT_EQ(glyph_on_screen(mes), sprite_cell(26));
    t::release(p.x, p.y);
    t::pump();
    EXPECT_EQ(glyph_on_screen(mes), sprite_cell(65));  // selected, hover
    // Disabled: 39 not selected, 91 selected; no hover or pressed look.
    mes.Enabled(false);
    dia.Enabled(false);
    EXPECT_EQ(glyph_on_screen(mes), sprite_cell(91));
    EXPECT_EQ(glyph_on_screen(dia), sprite_cell(39));
    // Disabled wins over both arguments: 52 + 39 = 91, whatever state and hover are passed.
    EXPECT_EQ(mes.glyph_row(TogglePaintState::Pressed, true), 91);
    // The corners of a cell are fully transparent: the back colour shows there.
    EXPECT_EQ(glyph_on_screen(dia)[0], 0xF0F0F0u);
}

TEST_F(OptionForm, AStoredGroupWithTwoSelectedKeepsTheFirstInTabOrder) {
    std::string text = groups;
    // Opcao(2) becomes selected next to Opcao(0), a state that clicks cannot produce but a stored
    // form can hold.
    text.replace(text.find("        Caption = \"&Ano\"\n"), 0, "        Value = True\n");
    // Load only: both come as stored.
    auto loaded = load(text, "Duas.form");
    EXPECT_TRUE(opt(*loaded, "Opcao", 0).Value());
    EXPECT_TRUE(opt(*loaded, "Opcao", 2).Value());
    // Shown, the group keeps its first selected button in tab order.
    loaded->Show();
    t::pump();
    EXPECT_EQ(values(*loaded), (std::vector<bool>{true, false, false, true, false}));
    loaded->Unload();
    // The tab order decides, not the order in the file.
    std::string swapped = text;
    // Opcao(0) moves behind Opcao(2) in tab order, 9 against 2, while staying first in the file.
    // The survivor is therefore Opcao(2).
    swapped.replace(swapped.find("        TabIndex = 0\n"), 22, "        TabIndex = 9\n");
    auto form = show(swapped);
    EXPECT_EQ(values(*form), (std::vector<bool>{false, false, true, true, false}));
}

TEST_F(OptionForm, PersistedKeysAndDispatch) {
    auto form = show(groups);
    USOptionButton& mes = opt(*form, "Opcao", 1);
    com::PropertyBag bag;
    mes.UserControl_WriteProperties(bag);
    std::vector<std::string> keys;
    for (const auto& e : bag.entries()) keys.push_back(e.first);
    // The order is checked as well as the names: the button's own Value comes after the properties
    // it shares with the other toggles.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alignment", "Caption", "Enabled", "Font", "ShowFocusRect", "BackStyle",
                                              "BackColor", "ForeColor", "MousePointer", "MouseIcon", "Value"}));
    EXPECT_FALSE(bag.ReadProperty("Value").to_bool());
    mes.Value(true);
    // The stored form must carry the new selection: Opcao(0) was True in the original text and has
    // to come back False.
    auto again = reload(*form);
    EXPECT_TRUE(opt(*again, "Opcao", 1).Value());
    EXPECT_FALSE(opt(*again, "Opcao", 0).Value());
    EXPECT_EQ(opt(*again, "Opcao", 1).Caption(), "&Mês");
    again->Unload();
    // This local shares its name with the namespace alias t. The t:: calls below still work,
    // because a name before :: is looked up only among namespaces, types and templates.
    auto* t = mes.dispatch_table();
    EXPECT_EQ(t->id_of("Refresh"), 0x60030018);
    EXPECT_EQ(t->id_of("DisableRefresh"), 0x6003002D);
    // Id 0 is COM's DISPID_VALUE, which makes Value the default member.
    EXPECT_EQ(t->id_of("Value"), 0);
    EXPECT_FALSE(t->id_of("Theme").has_value());
    // The access key selects and clicks.
    int clicks = 0;
    opt(*form, "Opcao", 2).Click.connect([&] { ++clicks; });
    t::key_down(win::VK_MENU);
    // A is the access key of "&Ano", Opcao(2), and it counts only while Alt is held.
    key('A');
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(opt(*form, "Opcao", 2).Value());
    EXPECT_FALSE(mes.Value());
}

}  // namespace
