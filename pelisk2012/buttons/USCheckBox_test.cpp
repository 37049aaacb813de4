#include "pelisk2012/buttons/USCheckBox.h"

#include <gtest/gtest.h>

#include "pelisk2012/buttons/toggle_testing.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_table_testing.h"
#include "platform/gdi/gdi_testing.h"
#include "platform/vb/form_file.h"

namespace {

using namespace toggle_test;
using pelisk::TogglePaintState;
using pelisk::USCheckBox;

// Three boxes 100 x 17 pixels on an orange form: an opaque one, a transparent Office Blue
// one that is checked, and one with its glyph at the right.
const char* boxes = R"(PeliskForm 1
Begin Form FCaixas
    Caption = "Caixas"
    ClientWidth = 4500
    ClientHeight = 3000
    BackColor = &H0080FF
    BorderStyle = 0
    Begin USCheckBox chkA
        Left = 150
        Top = 150
        Width = 1500
        Height = 255
        TabIndex = 0
        Caption = "&Ativo"
        BackStyle = 1
        BackColor = &HF0F0F0
    End
    Begin USCheckBox chkB
        Left = 150
        Top = 600
        Width = 1500
        Height = 255
        TabIndex = 1
        Caption = "Caixa B"
        Theme = 0
        Value = 1
    End
    Begin USCheckBox chkC
        Left = 150
        Top = 1050
        Width = 1500
        Height = 255
        TabIndex = 2
        Caption = "Direita"
        Alignment = 1
        BackStyle = 1
    End
End
)";

class CheckBoxForm : public ToggleForm {
protected:
    static USCheckBox& box(vb::Form& f, const char* name) { return static_cast<USCheckBox&>(f.controls().Item(name)); }
    // The 13 x 13 cell of the library's glyph strip.
    static std::vector<win::COLORREF> strip_cell(int x, int y) {
        win::HBITMAP b = pelisk::resources::load_bitmap(pelisk::check_strip_bitmap_id);
        win::HDC dc = win::CreateCompatibleDC(win::HDC{});
        win::HGDIOBJ old = win::SelectObject(dc, b);
        std::vector<win::COLORREF> out;
        for (int j = 0; j < 13; ++j)
            for (int i = 0; i < 13; ++i) out.push_back(win::GetPixel(dc, x + i, y + j));
        win::SelectObject(dc, old);
        win::DeleteDC(dc);
        win::DeleteObject(b);
        return out;
    }
    static std::vector<win::COLORREF> glyph_on_screen(USCheckBox& c) {
        win::RECT r = c.check_rect();
        return surface_block(c.hWnd(), r.left, r.top, 13, 13);
    }
};

TEST_F(CheckBoxForm, CellsForEveryValueStateAndTheme) {
    auto form = show(boxes);
    USCheckBox& c = box(*form, "chkA");
    struct Row {
        std::int16_t value;
        int normal, hover, pressed, disabled;
    } rows[] = {
        {0, 0, 13, 26, 156}, {1, 52, 39, 78, 169}, {-1, 52, 39, 78, 169}, {2, 117, 130, 143, 182}, {7, 0, 13, 26, 0},
    };
    for (int theme : {0, 1, 2, 5}) {
        c.Theme(static_cast<pelisk::ENUM_THEME>(theme));
        const int x = theme == 2 ? 0 : 13;
        for (const Row& r : rows) {
            c.Value(r.value);
            c.Enabled(true);
            SCOPED_TRACE("theme " + std::to_string(theme) + " value " + std::to_string(r.value));
            auto cell = c.glyph_cell(TogglePaintState::Normal, false);
            EXPECT_EQ(cell.x, x);
            EXPECT_EQ(cell.y, r.normal);
            EXPECT_EQ(c.glyph_cell(TogglePaintState::Normal, true).y, r.hover);
            EXPECT_EQ(c.glyph_cell(TogglePaintState::Pressed, true).y, r.pressed);
            EXPECT_EQ(c.glyph_cell(TogglePaintState::Pressed, false).y, r.pressed);
            // What is drawn is that cell of the strip.
            EXPECT_EQ(glyph_on_screen(c), strip_cell(x, r.normal));
            c.Enabled(false);
            EXPECT_EQ(c.glyph_cell(TogglePaintState::Normal, true).y, r.disabled);
            EXPECT_EQ(c.glyph_cell(TogglePaintState::Pressed, false).y, r.disabled);
            EXPECT_EQ(glyph_on_screen(c), strip_cell(x, r.disabled));
        }
    }
}

TEST_F(CheckBoxForm, LayoutCaptionFocusAndDisabledColours) {
    auto form = show(boxes);
    USCheckBox& a = box(*form, "chkA");
    USCheckBox& c = box(*form, "chkC");
    const int W = 100, H = 17;
    EXPECT_EQ(a.check_rect().left, 0);
    EXPECT_EQ(a.check_rect().top, (H - 13) / 2);
    win::RECT f = a.focus_rect();
    EXPECT_EQ((std::vector<int>{f.left, f.top, f.right, f.bottom}), (std::vector<int>{16, 1, W - 2, H - 1}));
    // Right Justify: the glyph at W - 14, the caption where Left Justify puts it.
    EXPECT_EQ(c.check_rect().left, 86);
    f = c.focus_rect();
    EXPECT_EQ((std::vector<int>{f.left, f.top, f.right, f.bottom}), (std::vector<int>{1, 1, W - 15, H - 1}));
    EXPECT_EQ(c.caption_rect().left, 17);
    EXPECT_EQ(c.caption_rect().right, W);
    // The caption is centred down: its rectangle is as high as the text and inside the box.
    win::RECT cr = a.caption_rect();
    EXPECT_EQ(cr.left, 17);
    EXPECT_GT(cr.bottom - cr.top, 1);
    EXPECT_LE(std::abs(cr.top + cr.bottom - H), 1);  // centred about the middle row
    auto dark = [&](USCheckBox& b, win::COLORREF& seen) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 17; x < W; ++x) {
                win::COLORREF p = t::surface_pixel(b.hWnd(), x, y);
                if (p != 0xF0F0F0 && p != 0x0080FF && (p & 0xFF) < 0xB0) {
                    ++n;
                    seen = p;
                }
            }
        return n;
    };
    win::COLORREF seen = 0;
    EXPECT_GT(dark(a, seen), 10);
    // Disabled: the caption turns #ACA899 (the text's own pixels carry that colour).
    a.Enabled(false);
    bool grey = false;
    for (int y = 0; y < H; ++y)
        for (int x = 17; x < W; ++x) grey = grey || t::surface_pixel(a.hWnd(), x, y) == 0x99A8ACu;
    EXPECT_TRUE(grey);
    a.Enabled(true);
    // The focus rectangle: dotted, over the caption's area, only with the focus.
    auto focus_dots = [&] {
        int n = 0;
        for (int x = 16; x < W - 2; ++x) n += t::surface_pixel(a.hWnd(), x, 1) != 0xF0F0F0u;
        return n;
    };
    EXPECT_EQ(focus_dots(), 0);
    a.SetFocus();
    t::pump();
    EXPECT_TRUE(a.has_focus_look());
    EXPECT_GT(focus_dots(), 20);
    a.ShowFocusRect(false);
    EXPECT_EQ(focus_dots(), 0);
}

// A caption with descenders ("g", "j", "p", "q", "y") keeps their bottom rows at every box height
// the forms use and every face they use: the rows of ink the caption has in the box are the rows
// the same text has drawn unclipped, its lowest row included. The caption's rectangle, centred
// with its two edges each rounded half to even, came out a row shorter than the text when the
// box and the text differ by an odd number of rows, and the descenders lost their last row.
TEST_F(ToggleForm, CaptionsWithDescendersKeepTheirBottomRowsAtEveryHeight) {
    const char* faces[] = {"Verdana", "Tahoma", "MS Sans Serif", "Arial"};
    const char* kinds[] = {"USCheckBox", "USOptionButton"};
    const std::string caption = "Repetir quinzenalmente: pagamento gjpqy";
    for (const char* face : faces)
        for (const char* kind : kinds)
            for (int H = 15; H <= 26; ++H) {
                SCOPED_TRACE(std::string(face) + " " + kind + " " + std::to_string(H) + " px high");
                const std::string text = std::string("PeliskForm 1\nBegin Form FDescendentes\n    ClientWidth = 6000\n") +
                                         "    ClientHeight = 1500\n    BorderStyle = 0\n    Font = Font(Name=\"" + face +
                                         "\", Size=8.25)\n    Begin " + kind + " chk\n        Left = 150\n        Top = 150\n"
                                         "        Width = 5400\n        Height = " + std::to_string(H * 15) +
                                         "\n        Caption = \"" + caption + "\"\n        BackStyle = 1\n"
                                         "        BackColor = &HFFFFFF\n        ShowFocusRect = False\n    End\nEnd\n";
                auto form = show(text);
                auto& c = static_cast<pelisk::ToggleControl&>(form->controls().Item("chk"));
                // The same text in the same font, drawn with nothing to clip it.
                win::testing::Canvas free(400, 60);
                win::RECT all{0, 0, 400, 60};
                win::HBRUSH white = win::CreateSolidBrush(0xFFFFFF);
                win::FillRect(free.dc, &all, white);
                win::DeleteObject(white);
                win::HGDIOBJ old = win::SelectObject(free.dc, c.Font()->handle());
                win::SetBkMode(free.dc, win::TRANSPARENT);
                win::RECT at{0, 10, 400, 60};
                win::DrawText(free.dc, caption.c_str(), -1, &at, win::DT_NOCLIP);
                win::SelectObject(free.dc, old);
                auto ink_rows = [](auto&& pixel, int width, int height) {
                    std::vector<int> rows;
                    for (int y = 0; y < height; ++y) {
                        bool ink = false;
                        for (int x = 0; x < width && !ink; ++x) ink = (pixel(x, y) & 0xFFu) < 0x80;
                        if (ink) rows.push_back(y);
                    }
                    return rows;
                };
                const std::vector<int> whole = ink_rows(
                    [&](int x, int y) { return static_cast<const std::uint32_t*>(free.bits)[y * 400 + x] & 0xFFFFFFu; },
                    400, 60);
                ASSERT_GE(whole.size(), 8u);
                const int W = 360;
                if (H < whole.back() - whole.front() + 1) continue;  // a box lower than the ink itself
                const std::vector<int> shown =
                    ink_rows([&](int x, int y) { return t::surface_pixel(c.hWnd(), 17 + x, y); }, W - 17, H);
                ASSERT_FALSE(shown.empty());
                EXPECT_EQ(shown.size(), whole.size()) << "rows of ink cut off";
                EXPECT_EQ(shown.back() - shown.front(), whole.back() - whole.front()) << "the descenders' bottom rows";
                const win::RECT cr = c.caption_rect();
                EXPECT_LT(shown.back(), cr.bottom);
                form->Unload();
            }
}

TEST_F(CheckBoxForm, TransparentBoxesLetTheFormThrough) {
    auto form = show(boxes);
    USCheckBox& b = box(*form, "chkB");  // transparent
    t::pump();
    win::POINT origin = t::screen_point(form->hWnd(), 0, 0);
    auto shown = [&](int x, int y) {
        win::POINT p = t::screen_point(b.hWnd(), x, y);
        return t::frame_pixel(form->hWnd(), p.x - origin.x, p.y - origin.y);
    };
    // The form's orange beside and below the text; the glyph's own pixels over it.
    EXPECT_EQ(shown(15, 0), 0x0080FFu);
    EXPECT_EQ(shown(99, 16), 0x0080FFu);
    win::RECT r = b.check_rect();
    EXPECT_EQ(shown(r.left, r.top), strip_cell(13, 52)[0]);
    // Opaque: the back colour everywhere the box does not draw.
    b.BackStyle(1);
    t::pump();
    EXPECT_EQ(shown(99, 16), t::surface_pixel(b.hWnd(), 99, 16));
    EXPECT_EQ(shown(99, 16), 0xF0F0F0u);
}

TEST_F(CheckBoxForm, ClicksToggleAndRaiseClickAfterTheValueChanged) {
    auto form = show(boxes);
    USCheckBox& a = box(*form, "chkA");
    Log log;
    record(a, log);
    std::vector<int> seen;
    a.Click.connect([&] { seen.push_back(a.Value()); });
    win::POINT p = t::screen_point(a.hWnd(), 6, 8);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(a.Value(), 1);
    a.Value(2);  // by code: no event
    EXPECT_EQ(seen, (std::vector<int>{1}));
    // Grayed and Checked both become Unchecked; the next click Checked again.
    p = t::screen_point(a.hWnd(), 40, 8);
    t::click(p.x, p.y);
    t::pump();
    p = t::screen_point(a.hWnd(), 70, 8);
    t::click(p.x, p.y);
    t::pump();
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 3);
    // The press shows the pressed cell; the release the normal (hover) one. (Away from the
    // last click, or the press would be a double click's second.)
    p = t::screen_point(a.hWnd(), 90, 8);
    t::press(p.x, p.y);
    t::pump();
    EXPECT_EQ(a.painted_state(), TogglePaintState::Pressed);
    EXPECT_EQ(glyph_on_screen(a), strip_cell(0, 78));
    t::release(p.x, p.y);
    t::pump();
    EXPECT_EQ(a.painted_state(), TogglePaintState::Normal);
    EXPECT_EQ(a.Value(), 0);
    // A right click only reports itself.
    int before = static_cast<int>(seen.size());
    t::click(p.x + 5, p.y, display::Button::Right);
    t::pump();
    EXPECT_EQ(static_cast<int>(seen.size()), before);
}

TEST_F(CheckBoxForm, HoverEntersMovesAndExits) {
    auto form = show(boxes);
    USCheckBox& a = box(*form, "chkA");
    Log log;
    record(a, log);
    win::POINT p = t::screen_point(a.hWnd(), 30, 8);
    t::move_mouse(p.x, p.y);
    t::pump();
    EXPECT_TRUE(a.hovering());
    EXPECT_EQ(glyph_on_screen(a), strip_cell(0, 13));  // the hover cell
    t::move_mouse(p.x + 3, p.y);
    t::pump();
    t::move_mouse(p.x + 300, p.y + 200);
    t::pump();
    EXPECT_FALSE(a.hovering());
    EXPECT_EQ(glyph_on_screen(a), strip_cell(0, 0));
    EXPECT_EQ(log, (Log{"MouseEnter", "MouseMove", "MouseExit"}));
    // Back again: MouseEnter again; checked, the hover cell is the one at 39.
    a.Value(1);
    log.clear();
    t::move_mouse(p.x, p.y);
    t::pump();
    EXPECT_EQ(log, (Log{"MouseEnter"}));
    EXPECT_EQ(glyph_on_screen(a), strip_cell(0, 39));
    // Pressed, dragged off (the mouse is captured): MouseExit, no repaint; back: MouseMove.
    log.clear();
    t::press(p.x, p.y);
    t::move_mouse(p.x + 300, p.y);
    t::pump();
    EXPECT_FALSE(a.hovering());
    t::move_mouse(p.x + 1, p.y);
    t::pump();
    EXPECT_TRUE(a.hovering());
    t::release(p.x + 1, p.y);
    t::pump();
    EXPECT_EQ(std::count(log.begin(), log.end(), "MouseExit"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "MouseMove"), 1);
}

TEST_F(CheckBoxForm, SpaceHeldAndReleasedArrowsAndTheHostsKeyCode) {
    auto form = show(boxes);
    USCheckBox& a = box(*form, "chkA");
    Log log;
    record(a, log);
    a.SetFocus();
    t::pump();
    // Held: the pressed cell once, however often the key repeats.
    t::key_down(win::VK_SPACE);
    t::pump();
    EXPECT_EQ(glyph_on_screen(a), strip_cell(0, 26));
    int paints = a.paint_count();
    t::key_down(win::VK_SPACE);
    t::key_down(win::VK_SPACE);
    t::pump();
    EXPECT_EQ(a.paint_count(), paints);
    EXPECT_EQ(a.Value(), 0);
    t::key_up(win::VK_SPACE);
    t::pump();
    EXPECT_EQ(a.Value(), 1);
    EXPECT_EQ(glyph_on_screen(a), strip_cell(0, 52));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 1);
    EXPECT_EQ(log.back(), "Click");  // after KeyUp, once the value changed
    // Another key in between: no toggle.
    t::key_down(win::VK_SPACE);
    key('X');
    t::key_up(win::VK_SPACE);
    t::pump();
    EXPECT_EQ(a.Value(), 1);
    // A host that sets KeyCode to 0: no pressed look, no toggle, no focus move.
    auto zero = a.KeyDown.connect([](std::int16_t& k, std::int16_t&) { k = 0; });
    paints = a.paint_count();
    t::key_down(win::VK_SPACE);
    t::pump();
    EXPECT_EQ(a.paint_count(), paints);
    t::key_up(win::VK_SPACE);
    key(win::VK_DOWN);
    EXPECT_EQ(a.Value(), 1);
    EXPECT_EQ(focused_name(), "chkA");
    zero.disconnect();
    // Right and Down move on, Left and Up back.
    key(win::VK_RIGHT);
    EXPECT_EQ(focused_name(), "chkB");
    key(win::VK_DOWN);
    EXPECT_EQ(focused_name(), "chkC");
    key(win::VK_UP);
    EXPECT_EQ(focused_name(), "chkB");
    key(win::VK_LEFT);
    EXPECT_EQ(focused_name(), "chkA");
}

TEST_F(CheckBoxForm, DoubleClickPressesAgainWithoutToggling) {
    auto form = show(boxes);
    USCheckBox& a = box(*form, "chkA");
    Log log;
    record(a, log);
    win::POINT p = t::screen_point(a.hWnd(), 30, 8);
    t::click(p.x, p.y);
    t::press(p.x, p.y);
    t::pump();
    EXPECT_EQ(a.painted_state(), TogglePaintState::Pressed);
    EXPECT_EQ(glyph_on_screen(a), strip_cell(0, 78));
    t::release(p.x, p.y);
    t::pump();
    EXPECT_EQ(a.Value(), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Click"), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "MouseDown 1 0,0"), log.end());
}

TEST_F(CheckBoxForm, AccessKeysFollowTheFirstAmpersand) {
    auto form = show(boxes);
    USCheckBox& a = box(*form, "chkA");
    EXPECT_EQ(a.AccessKeys(), "a");
    struct Case {
        const char* caption;
        const char* key;
    } cases[] = {
        {"&Nome", "n"}, {"Con&ta", "t"}, {"A&&B", ""}, {"&&&x", "x"}, {"R&&D &Ops", "o"}, {"ab&", ""},
        {"&", ""},      {"&Ção", "ç"},   {"&&", ""},   {"a&&b&", ""},
    };
    for (const auto& c : cases) {
        a.Caption(c.caption);
        EXPECT_EQ(a.AccessKeys(), c.key) << c.caption;
    }
    // The access key clicks.
    a.Caption("&Ativo");
    int clicks = 0;
    a.Click.connect([&] { ++clicks; });
    box(*form, "chkC").SetFocus();
    t::pump();
    t::key_down(win::VK_MENU);
    key('A');
    t::key_up(win::VK_MENU);
    t::pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(a.Value(), 1);
}

TEST_F(CheckBoxForm, RefreshFlagZeroHeightAndValueRange) {
    auto form = show(boxes);
    USCheckBox& a = box(*form, "chkA");
    a.DisableRefresh();
    int paints = a.paint_count();
    a.Caption("Outro");
    a.Value(1);
    EXPECT_EQ(a.paint_count(), paints);
    a.Theme(pelisk::ENUM_THEME::Office_Blue);  // refreshes
    EXPECT_EQ(a.paint_count(), paints + 1);
    a.DisableRefresh();
    a.Alignment(pelisk::ENUM_ALIGN_OPTION::Left_Justify);
    EXPECT_EQ(a.paint_count(), paints + 2);
    // 0 pixels high: nothing drawn.
    a.Height(0);
    t::pump();
    paints = a.paint_count();
    a.Value(0);
    EXPECT_EQ(a.paint_count(), paints);
    // Late bound, a Value beyond 16 bits fails with overflow and changes nothing.
    a.Value(2);
    try {
        com::let_property(a, "Value", 40000);
        ADD_FAILURE() << "no error";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 6);
    }
    EXPECT_EQ(a.Value(), 2);
    com::let_property(a, "Value", -1);
    EXPECT_EQ(com::call(a, "Value").to_int32(), -1);
}

TEST_F(CheckBoxForm, PersistedKeysRoundTrip) {
    auto form = show(boxes);
    USCheckBox& b = box(*form, "chkB");
    com::PropertyBag bag;
    b.UserControl_WriteProperties(bag);
    std::vector<std::string> keys;
    for (const auto& e : bag.entries()) keys.push_back(e.first);
    // Every key is written (Theme only when not 2), in the order of writing.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alignment", "Caption", "Enabled", "Font", "ShowFocusRect", "BackStyle",
                                              "BackColor", "ForeColor", "MousePointer", "MouseIcon", "Value", "Theme"}));
    EXPECT_EQ(bag.ReadProperty("Value").to_int32(), 1);
    EXPECT_EQ(bag.ReadProperty("Theme").to_int32(), 0);
    EXPECT_EQ(bag.ReadProperty("BackStyle").to_int32(), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(bag.ReadProperty("BackColor").to_int32()), 0xF0F0F0u);
    com::PropertyBag bag_a;
    box(*form, "chkA").UserControl_WriteProperties(bag_a);
    EXPECT_FALSE(bag_a.contains("Theme"));
    // Saved and loaded again the values come back.
    b.Value(2);
    b.Alignment(pelisk::ENUM_ALIGN_OPTION::Right_Justify);
    b.ForeColor(0x123456);
    b.ShowFocusRect(false);
    auto again = reload(*form);
    USCheckBox& b2 = box(*again, "chkB");
    EXPECT_EQ(b2.Value(), 2);
    EXPECT_EQ(b2.Alignment(), pelisk::ENUM_ALIGN_OPTION::Right_Justify);
    EXPECT_EQ(b2.ForeColor(), 0x123456u);
    EXPECT_FALSE(b2.ShowFocusRect());
    EXPECT_EQ(b2.Theme(), pelisk::ENUM_THEME::Office_Blue);
    EXPECT_EQ(b2.Caption(), "Caixa B");
    again->Unload();
    // Defaults of a stored box without keys, and a box placed new.
    com::PropertyBag empty;
    auto& fresh = static_cast<USCheckBox&>(form->controls().Add("Pelisk2012.USCheckBox", "chkNova"));
    EXPECT_EQ(fresh.Caption(), "chkNova");
    EXPECT_EQ(fresh.Theme(), pelisk::ENUM_THEME::Windows_8);
    EXPECT_EQ(fresh.ForeColor(), 0u);
    EXPECT_TRUE(fresh.ShowFocusRect());
    EXPECT_FALSE(fresh.user_mode());
    fresh.UserControl_ReadProperties(empty);
    EXPECT_EQ(fresh.Caption(), "");
    EXPECT_EQ(fresh.BackColor(), 0xF0F0F0u);
    EXPECT_EQ(fresh.BackStyle(), 0);
    EXPECT_EQ(fresh.Theme(), pelisk::ENUM_THEME::Windows_8);
}

TEST_F(CheckBoxForm, PropertyChangesNotifyUnderTheirNames) {
    auto form = show(boxes);
    USCheckBox& a = box(*form, "chkA");
    Log names;
    a.PropertyChangedNotice.connect([&](const std::string& n) { names.push_back(n); });
    a.FontStrikeThru(true);
    a.FontSize(10);
    a.MousePointer(2);
    a.Theme(pelisk::ENUM_THEME::Office_Silver);
    EXPECT_EQ(names, (Log{"FontStrikethru", "FontSize", "MousePointer", "Theme"}));
    EXPECT_EQ(a.FontSize(), 10);
    // The late-bound face by DISPID.
    auto* t = a.dispatch_table();
    EXPECT_EQ(t->id_of("Alignment"), 0x6803000F);
    EXPECT_EQ(t->id_of("ShowFocusRect"), 0x68030000);
    EXPECT_EQ(t->id_of("Refresh"), 0x60030016);
    EXPECT_EQ(t->id_of("DisableRefresh"), 0x6003002A);
    EXPECT_EQ(t->id_of("Theme"), 0x6803002B);
    EXPECT_EQ(t->id_of("Value"), 0);
}

// A check box and an option button as new ones store them, and one of each with every stored
// property set late-bound: the form (and its side file) byte for byte as kept.
TEST_F(ToggleForm, ASavedFormKeepsItsBytes) {
    auto form = load(R"(PeliskForm 1
Begin Form FGuardado
    ClientWidth = 4500
    ClientHeight = 3000
    BorderStyle = 0
    Begin USCheckBox chkPadrao
        Left = 150
        Top = 150
        Width = 1500
        Height = 255
    End
    Begin USCheckBox chkValores
        Left = 150
        Top = 600
        Width = 1500
        Height = 255
    End
    Begin USOptionButton optPadrao
        Left = 2400
        Top = 150
        Width = 1500
        Height = 255
    End
    Begin USOptionButton optValores
        Left = 2400
        Top = 600
        Width = 1500
        Height = 255
    End
End
)");
    const std::pair<const char*, vb::Variant> common[] = {
        {"Alignment", 1}, {"BackColor", 0x102030}, {"BackStyle", std::int16_t{1}}, {"Caption", "Opção"},
        {"Enabled", false}, {"ForeColor", 0x203040}, {"MousePointer", std::int16_t{2}}, {"ShowFocusRect", false},
    };
    for (const char* name : {"chkValores", "optValores"}) {
        vb::Control& c = form->controls().Item(name);
        for (const auto& [key, value] : common) com::let_property(c, key, value);
        com::set_property(c, "Font", vb::Variant(com::make_ref<com::Font>("Arial", 11.25)));
        com::set_property(c, "MouseIcon",
                          vb::Variant(com::Picture::from_pixels(2, 2, std::vector<std::uint32_t>(4, 0x00FF00).data())));
    }
    com::let_property(form->controls().Item("chkValores"), "Value", std::int16_t{2});
    com::let_property(form->controls().Item("chkValores"), "Theme", 1);
    com::let_property(form->controls().Item("optValores"), "Value", true);
    expect_saved_as(*form, "pelisk2012/buttons/testdata/toggles_saved.form");
}

TEST_F(ToggleForm, EveryStoredKeyRoundTrips) {
    auto form = load(R"(PeliskForm 1
Begin Form FVolta
    Begin USCheckBox chkDe
    End
    Begin USCheckBox chkPara
    End
    Begin USOptionButton optDe
    End
    Begin USOptionButton optPara
    End
End
)");
    using pelisk::ToggleControl;
    using pelisk::USOptionButton;
    auto& from = static_cast<USCheckBox&>(form->controls().Item("chkDe"));
    auto& to = static_cast<USCheckBox&>(form->controls().Item("chkPara"));
    auto& opt_from = static_cast<USOptionButton&>(form->controls().Item("optDe"));
    auto& opt_to = static_cast<USOptionButton&>(form->controls().Item("optPara"));
    auto write = [](auto& c, com::PropertyBag& bag) { c.UserControl_WriteProperties(bag); };
    auto read = [](auto& c, com::PropertyBag& bag) { c.UserControl_ReadProperties(bag); };
    com::testing::expect_round_trip<ToggleControl>(ToggleControl::properties(), from, to, write, read);
    com::testing::expect_round_trip<USCheckBox>(USCheckBox::own_properties(), from, to, write, read);
    com::testing::expect_round_trip<USOptionButton>(USOptionButton::own_properties(), opt_from, opt_to, write, read);
    // Theme is the one key a new check box leaves out.
    auto& fresh = static_cast<USCheckBox&>(form->controls().Add("USCheckBox", "chkNova"));
    com::testing::expect_defaults_not_written<ToggleControl>(ToggleControl::properties(), fresh, write);
    com::testing::expect_defaults_not_written<USCheckBox>(USCheckBox::own_properties(), fresh, write);
}

}  // namespace
