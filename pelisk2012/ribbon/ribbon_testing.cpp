/*
 * Gives the ribbon's tests a headless form, a ribbon loaded onto it, text sizes that do not depend
 * on installed fonts, and mouse input in the ribbon's own twips. SetUp has to run before place,
 * which needs the form, and place hands back the ribbon that the filling and mouse helpers work
 * on.
 */
#include "pelisk2012/ribbon/ribbon_testing.h"

#include "platform/user/user_testing.h"
#include "platform/vb/control.h"

namespace pelisk::testing {

namespace t = win::testing;

// Width follows the longest line and height the number of lines: "Duas\r\nlinhas" gives 6
// characters and 2 lines, 360 by 390. Empty text is 0 wide but still one line high.
void fixed_measurer(const std::string& text, float& width, float& height) {
    int lines = 1, longest = 0, current = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++lines;
            current = 0;
            ++i;
            continue;
        }
        // Counts characters, not bytes: "Lançar" has seven bytes and measures as six.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // UTF-8 continuation
        longest = std::max(longest, ++current);
    }
    width = 60.0f * static_cast<float>(longest);
    height = 195.0f * static_cast<float>(lines);
}

void RibbonTest::SetUp() {
    // Window state left by an earlier test is dropped before the form is created.
    t::reset_window_manager();
    USRibbon::register_class();
    form = com::make_ref<vb::Form>();
    form->user_mode(true);
    form->BorderStyle(0);
    form->BackColor(0xFFFFFF);
    form->client_size(900, 200);
    form->Show();
    t::pump();
}

void RibbonTest::TearDown() {
    for (vb::Form* f : vb::Forms()) f->Unload();
    // The test's own reference goes before the window manager is reset, after the forms have been
    // unloaded.
    form = nullptr;
    t::reset_window_manager();
}

USRibbon& RibbonTest::place(float width, com::PropertyBag* bag, bool measured) {
    com::PropertyBag own;
    // A caller's bag is filled in place: its position and size keys are overwritten, its other
    // keys reach the ribbon as they are.
    com::PropertyBag& placed = bag ? *bag : own;
    placed.put("Left", vb::Variant(0.0f));
    placed.put("Top", vb::Variant(0.0f));
    placed.put("Width", vb::Variant(width));
    placed.put("Height", vb::Variant(1740.0f));
    auto& r = static_cast<USRibbon&>(form->controls().load("USRibbon", "Ribbon1", -1, nullptr, placed));
    // Set before the ribbon is shown, so that captions measured from then on get the plain sizes.
    if (measured) r.set_text_measurer(fixed_measurer);
    r.shown();
    r.Visible(true);
    t::pump();
    return r;
}

void fill_main_window(USRibbon& r) {
    std::string tab = "Principal";
    r.AddTab(0, tab);
    const char* cats[] = {"Cadastros", "Lançamentos", "Relatórios", "Ferramentas", "Sistema"};
    for (int i = 0; i < 5; ++i) {
        std::string c = cats[i];
        r.AddCat(static_cast<std::int16_t>(i), 0, c, false);
    }
    struct B {
        int cat;
        const char* caption;
        bool drop;
    };
    const B buttons[] = {{0, "Clientes\r\ne Fornec.", false}, {0, "Contas\r\nBancárias", false},
                         {0, "Categorias\r\ne Tipos", true},  {1, "Lançar\r\nReceitas", false},
                         {1, "Lançar\r\nDespesas", false},    {1, "Transfe-\r\nrências", false},
                         {2, "Extratos\r\nFinanceiros", true}, {2, "Relatórios\r\nGerais", true},
                         {2, "Gráfico\r\nAnual", false},      {3, "Cópia de\r\nSegurança", true},
                         {3, "Calcu-\r\nladora", false},      {3, "Configu-\r\nrações", false},
                         {4, "Trocar\r\nUsuário", true},      {4, "Sair do\r\nSistema", false}};
    // A button's id is its row in the table, 0 to 13, so its elements carry the id plus one.
    for (int i = 0; i < 14; ++i) {
        std::string c = buttons[i].caption;
        r.AddButton(static_cast<std::int16_t>(i), static_cast<std::int16_t>(buttons[i].cat), c, nullptr, 0,
                    buttons[i].drop);
    }
    r.AddTabButton(0, nullptr, 1);
    r.AddTabButton(1, nullptr, 2);
}

win::COLORREF RibbonTest::at(int x, int y) const { return t::frame_pixel(form->hWnd(), x, y); }

void RibbonTest::click_twips(USRibbon& r, float x, float y) {
    // Twips become whole pixels by cutting off the fraction, 15 to a pixel, and then a point on
    // the screen.
    win::POINT p = t::screen_point(r.hWnd(), static_cast<int>(x / 15), static_cast<int>(y / 15));
    t::click(p.x, p.y);
    t::pump();
}

void RibbonTest::move_twips(USRibbon& r, float x, float y) {
    win::POINT p = t::screen_point(r.hWnd(), static_cast<int>(x / 15), static_cast<int>(y / 15));
    t::move_mouse(p.x, p.y);
    t::pump();
}

}  // namespace pelisk::testing
