// On the X server, as a user meets them: a form whose window another program destroyed is made
// anew when it is opened again, and the main window's list shows a Sunday's due date whole.
// Without a window manager and under openbox, on a screen of 1024x600.
#include <gtest/gtest.h>

#include <string>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/principal_xvfb_testing.h"
#include "fintaro/principal/telas.h"
#include "fintaro/formularios/alteracoes.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/msgbox.h"

namespace {

namespace t = win::testing;
using fintaro::testing::aberto;

class FecharAlteracoesXvfb : public fintaro::testing::JanelaXvfbTeste {
protected:
    void SetUp() override { abrir_principal("fintaro_fechar_alteracoes_xvfb"); }
    void TearDown() override {
        if (vigia_) win::KillTimer(win::HWND(), vigia_);
        JanelaXvfbTeste::TearDown();
    }
};

// Another program destroyed the form's window (xdotool windowclose): the form is no longer
// open, and opening it again makes it anew, on the screen.
TEST_F(FecharAlteracoesXvfb, UmaJanelaDestruidaPorOutroProgramaEAbertaDeNovo) {
    vb::Form& tela = abrir_tela("FLanDespesasS");
    const unsigned long x = t::x_window_id(tela.hWnd());
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(t::xdo("windowclose " + std::to_string(x)));
    ASSERT_TRUE(until([] { return !aberto("FLanDespesasS") && !fintaro::TelaCarregada("FLanDespesasS"); }))
        << "the form still counts as open";
    vb::Form& outra = abrir_tela("FLanDespesasS");
    EXPECT_TRUE(t::wait_shown(outra.hWnd(), 30000));
    EXPECT_NE(t::x_window_id(outra.hWnd()), x);
}

// On this screen the main window narrows its list: a Sunday's due date shows whole with its
// weekday ("10/03/2013 - Dom"), fitting the column as its widest text does.
TEST_F(FecharAlteracoesXvfb, AVencimentoDeDomingoApareceInteiroNaLista) {
    pelisk::USFlexGrid& g = *principal_->GridLancamentos();
    ASSERT_EQ(g.ListCount(), 1);
    EXPECT_EQ(g.CellText(0, 0), "10/03/2013 - Dom");
    const float largura = g.ColWidth(0);
    g.SetColumnWidthAutoSize(0);
    EXPECT_LE(g.ColWidth(0), largura) << "the date is cut";
}

}  // namespace
