/*
 * Tests the hint panel and the focus, key and form-closing helpers on real forms built from form
 * text. The fixture registers the control classes, writes a form file, shows it and lets pending
 * events run before a test looks at it. The panel tests check painted pixels and child positions,
 * then growth under changing text and width. The last test drives keys through a table of cases
 * and finally closes forms by name.
 */
#include "fintaro/startup/PanelX.h"

#include <gtest/gtest.h>

#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"
#include "platform/vb/vb_testing.h"

namespace {

class Painel : public vb::testing::FormTest {
protected:
    // The form files name these classes, so they must be registered before a form is loaded.
    void SetUp() override {
        FormTest::SetUp();
        fintaro::PanelX::register_class();
        pelisk::USTextBox::register_class();
        pelisk::USTextBoxEx::register_class();
        pelisk::USComboBox::register_class();
        pelisk::USCheckBox::register_class();
        pelisk::USButton::register_class();
    }
    // Form files measure in twips, 15 to a pixel here: a width of 400 becomes 6000, and the height
    // of 900 is 60 pixels. The text goes between the quotes unescaped, so it must hold no quote or
    // line break. The returned panel is one of the form's controls, so the caller keeps the form
    // alive while using it.
    fintaro::PanelX& painel(vb::Form& f, const std::string& texto, int largura_px) {
        std::string arquivo = write("p.form", "PeliskForm 1\nBegin Form F\n ClientWidth = 9000\n ClientHeight = 6000\n"
                                              " Begin PanelX P\n  Left = 0\n  Top = 0\n  Width = " +
                                                  std::to_string(largura_px * 15) +
                                                  "\n  Height = 900\n  Texto = \"" + texto + "\"\n End\nEnd\n");
        f.form_file(arquivo);
        f.Show();
        vb::DoEvents();
        return static_cast<fintaro::PanelX&>(f.controls().Item("P"));
    }
    // Reads what is on the window itself, so the panel must have been painted first. The device
    // context is given back before returning.
    static win::COLORREF pixel(fintaro::PanelX& p, int x, int y) {
        win::HDC dc = win::GetDC(p.hWnd());
        win::COLORREF c = win::GetPixel(dc, x, y);
        win::ReleaseDC(p.hWnd(), dc);
        return c;
    }
};

TEST_F(Painel, FrameGradientCentredIconAndMargins) {
    auto f = com::make_ref<vb::Form>();
    auto& p = painel(*f, "<b>Dica</b>: curta.", 400);
    EXPECT_EQ(p.Texto(), "<b>Dica</b>: curta.");
    EXPECT_FLOAT_EQ(p.ScaleHeight(), 60.0f);  // one short line: the design height stays
    // Paints the panel now, so the pixel checks below read its present state.
    p.Refresh();
    EXPECT_EQ(pixel(p, 0, 0), fintaro::PanelX::CorFundo);                    // the frame
    EXPECT_EQ(pixel(p, 399, 59), fintaro::PanelX::CorFundo);
    // Rows 0 and 59 belong to the frame, so the gradient's first and last rows are 1 and 58.
    EXPECT_EQ(pixel(p, 200, 1), 0xFFFFFFu);                                  // gradient top
    EXPECT_EQ(pixel(p, 200, 58), 0xF4E6DCu);                                 // gradient bottom
    auto icone = p.Icone();
    EXPECT_EQ(icone.left, 14);
    EXPECT_EQ(icone.top, (60 - 32) / 2);
    EXPECT_EQ(pixel(p, 14 + 16, icone.top + 3), 0xB17F3Cu);   // the icon's tile
    EXPECT_EQ(pixel(p, 14 + 15, icone.top + 15), 0xFFFFFFu);  // its "i"
    // The icon's soft corner lies over the gradient, blended with it.
    const win::COLORREF canto = pixel(p, 14 + 1, icone.top + 1);
    // A COLORREF holds red in its low byte, so the tile 0xB17F3C has red 0x3C. Mixing in the much
    // lighter gradient must raise it.
    EXPECT_NE(canto, 0xB17F3Cu);
    EXPECT_GT(win::GetRValue(canto), 0x3C);
    // The gradient is the stored picture, stretched: a plain image inside the frame, under
    // the icon and the text.
    auto fundo = p.Fundo();
    EXPECT_EQ(fundo.left, 1);
    EXPECT_EQ(fundo.top, 1);
    // The frame takes one pixel on each side: 400 - 2 = 398 wide and 60 - 2 = 58 high.
    EXPECT_EQ(fundo.width, 398);
    EXPECT_EQ(fundo.height, 58);
    ASSERT_TRUE(p.imgBackEx());
    EXPECT_TRUE(p.imgBackEx()->Stretch());
    EXPECT_EQ(p.imgBackEx()->Picture()->pixel_width(), 1);
    EXPECT_EQ(p.imgBackEx()->Picture()->pixel_height(), 52);
    ASSERT_TRUE(p.IconeImagem());
    EXPECT_TRUE(p.IconeImagem()->Windowless());
    // The label: left 58, top 14, a right margin of 14.
    EXPECT_FLOAT_EQ(p.lblM()->Left(), 58.0f);
    EXPECT_FLOAT_EQ(p.lblM()->Top(), 14.0f);
    EXPECT_FLOAT_EQ(p.lblM()->Width(), 400.0f - 58 - 14);
}

// Follows one panel through longer text, a narrower and a wider size and short text again. The
// order matters, since each height is compared with one reached earlier.
TEST_F(Painel, GrowsForLongTextNeverShrinks) {
    auto f = com::make_ref<vb::Form>();
    auto& p = painel(*f, "curta", 300);
    float h0 = p.ScaleHeight();
    std::string longo;
    for (int i = 0; i < 30; ++i) longo += "palavra ";
    p.Texto("   " + longo + "  ");
    // The 30 words of eight characters make 240, the last one a blank. Trimming drops it with the
    // added blanks, leaving 239.
    EXPECT_EQ(p.Texto(), longo.substr(0, longo.size() - 1));  // blanks around dropped
    float h1 = p.ScaleHeight();
    EXPECT_GT(h1, h0);
    EXPECT_GE(h1, p.lblM()->Top() + p.lblM()->Height() + 14);
    // The panel halves a float and then truncates while this line halves an integer; for whole
    // heights both agree, as 61 gives 14 either way.
    EXPECT_EQ(p.Icone().top, static_cast<int>(h1 - 32) / 2);  // still centred
    // Narrower: more lines, taller; wider again: the height stays.
    p.Width(200 * 15);
    float h2 = p.ScaleHeight();
    EXPECT_GT(h2, h1);
    p.Width(600 * 15);
    EXPECT_FLOAT_EQ(p.ScaleHeight(), h2);
    p.Texto("curta");
    EXPECT_FLOAT_EQ(p.ScaleHeight(), h2);
}

// Checks which controls can take the focus, then which keys move it, and last which forms survive
// a closing by name.
TEST_F(Painel, FocusHelpersAndEnterAsTab) {
    std::string arquivo = write("f.form", R"(PeliskForm 1
Begin Form F
    ClientWidth = 6000
    ClientHeight = 4000
    Begin USTextBoxEx txtA
        Left = 100
        Top = 100
        Width = 2000
        Height = 360
        TabIndex = 0
    End
    Begin USComboBox txtB
        Left = 100
        Top = 600
        Width = 2000
        Height = 360
        TabIndex = 1
    End
    Begin USTextBoxEx txtC
        Left = 100
        Top = 1100
        Width = 2000
        Height = 900
        TabIndex = 2
        Multiline = True
    End
    Begin USTextBoxEx txtD
        Left = 100
        Top = 2100
        Width = 2000
        Height = 360
        TabIndex = 3
        Tag = "Keep"
    End
    Begin USButton USBtn(0)
        Left = 100
        Top = 2600
        Width = 1200
        Height = 400
        TabIndex = 4
    End
    Begin USTextBoxEx txtOculto
        Left = 100
        Top = 3100
        Width = 2000
        Height = 360
        Visible = False
    End
End
)");
    auto f = com::make_ref<vb::Form>();
    f->form_file(arquivo);
    f->Show();
    vb::DoEvents();
    auto& c = f->controls();
    fintaro::DefinirFoco(c.Item("txtOculto"));  // hidden: nothing, no error
    fintaro::DefinirFoco(c.Item("txtA"));
    EXPECT_EQ(f->ActiveControl(), &c.Item("txtA"));
    c.Item("txtB").Enabled(false);
    fintaro::DefinirFoco(c.Item("txtB"));  // disabled: nothing
    EXPECT_EQ(f->ActiveControl(), &c.Item("txtA"));
    // Enabled again because the cases below move the focus to this box and start from it.
    c.Item("txtB").Enabled(true);

    // Each case gives the control that has the focus, the key sent, the control expected to have
    // it afterwards and the key value left. A key left at 0 was used up; an unchanged one goes on
    // to the control.
    struct Case {
        const char* ativo;
        std::int16_t tecla;
        const char* depois;
        std::int16_t tecla_depois;
    } cases[] = {
        {"txtA", 27, "txtA", 0},     // Esc at tab index 0: stays, key used up
        {"txtA", 13, "txtB", 0},     // Enter: next field
        {"txtB", 13, "txtC", 0},     // a combo box moves on too
        {"txtB", 27, "txtA", 0},     // Esc: previous field
        {"txtC", 13, "txtC", 13},    // multi-line: Enter stays with the box
        {"txtD", 13, "txtD", 13},    // Tag "Keep"
        {"USBtn", 13, "USBtn", 13},  // a button keeps its keys
        {"txtA", 65, "txtA", 65},    // other keys: untouched
    };
    for (const auto& k : cases) {
        // USBtn is a control array in the form text, so it is looked up with its index 0.
        vb::Control& ativo = std::string(k.ativo) == "USBtn" ? c.Item("USBtn", 0) : c.Item(k.ativo);
        ativo.SetFocus();
        // EnterComoTab changes its argument, so it gets a copy and the case keeps the original key
        // for the failure message.
        std::int16_t tecla = k.tecla;
        fintaro::EnterComoTab(*f, tecla);
        // Lets pending events run, so a focus change still waiting is done before the check.
        vb::DoEvents();
        vb::Control* esperado = std::string(k.depois) == "USBtn" ? &c.Item("USBtn", 0) : &c.Item(k.depois);
        EXPECT_EQ(f->ActiveControl(), esperado) << k.ativo << " " << k.tecla;
        EXPECT_EQ(tecla, k.tecla_depois) << k.ativo << " " << k.tecla;
    }

    // Closing every form but one, by name: both instances of that name stay.
    auto outra = com::make_ref<vb::Form>();
    outra->Name("Manter");
    outra->Load();
    auto terceira = com::make_ref<vb::Form>();
    terceira->Name("Manter");
    terceira->Load();
    // Only outra is passed, yet terceira must stay loaded because it shares the name. The
    // references held here let loaded() be asked of a closed form.
    fintaro::FecharFormularios(outra.get(), false);
    EXPECT_FALSE(f->loaded());
    EXPECT_TRUE(outra->loaded());
    EXPECT_TRUE(terceira->loaded());
    // With no form to keep, the two left from the step before must close too.
    fintaro::FecharFormularios(nullptr, false);
    EXPECT_TRUE(vb::Forms().empty());
}

}  // namespace
