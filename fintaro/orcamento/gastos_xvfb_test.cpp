// The window "Gráfico de despesas por categoria" on a real X server through the sdl display, by
// the keyboard alone, at 1024x600 without a window manager and under openbox: the whole window
// on the screen; a period typed into the two dates and shown by Enter; the list reached by Tab,
// a parent folded by Left (its bar alone left in the chart, in the first level's colour, the
// period's total unchanged) and opened again by Right; Esc closes it. Without an X server it
// skips. PELISK_SCREENSHOTS names a folder for screenshots of each step.
#include <gtest/gtest.h>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/orcamento/FGastosCategoria.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/chart/chart_control.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class GastosXvfb : public LancamentosXvfbTest {
protected:
    GastosXvfb() : LancamentosXvfbTest(vb::DateSerial(2027, 3, 20)) {}
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        servicos().InicializarFuncoes = [] {};
    }
    void TearDown() override {
        if (FGastosCategoria* f = FGastosCategoria::Instancia(); f && f->loaded()) f->Unload();
        LancamentosXvfbTest::TearDown();
    }
};

TEST_F(GastosXvfb, APeriodTypedAndAParentFoldedOutOfTheChartByKeyboard) {
    orcamento::testing::CasaEmArvore();
    FGastosCategoria::Mostrar();
    FGastosCategoria& f = *FGastosCategoria::Instancia();
    t::settle(400);
    na_tela(f);
    foto("gastos_0_aberto.png");
    EXPECT_EQ(com_teclado(f), "txtDe");
    // February and March.
    tecla("ctrl+a");
    tecla("BackSpace");
    digitar("01022027");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "txtAte");
    tecla("ctrl+a");
    tecla("BackSpace");
    digitar("31032027");
    tecla("Return");
    t::settle(300);
    const auto esperado = GastosPorCategoria(vb::DateSerial(2027, 2, 1), vb::DateSerial(2027, 3, 31));
    ASSERT_EQ(f.Gastos().size(), esperado.size());
    for (std::size_t i = 0; i < esperado.size(); ++i) EXPECT_EQ(f.Gastos()[i].total, esperado[i].total) << i;
    const std::string rodape = f.Grafico()->data().footer;
    EXPECT_EQ(rodape.substr(0, 23), "01/02/2027 a 31/03/2027");
    foto("gastos_1_periodo.png");

    // To the list (past the button), to Casa, folded.
    tecla("Tab");
    tecla("Tab");
    EXPECT_EQ(com_teclado(f), "GridCategorias");
    pelisk::USFlexGrid& g = *f.Lista();
    tecla("ctrl+Home");
    while (g.RowData(g.Row()) != orcamento::testing::ArvCasa && g.Row() + 1 < g.ListCount()) tecla("Down");
    ASSERT_EQ(g.RowData(g.Row()), orcamento::testing::ArvCasa);
    tecla("Left");
    t::settle(300);
    foto("gastos_2_casa_dobrada.png");
    EXPECT_TRUE(f.Dobrada(orcamento::testing::ArvCasa));
    const std::vector<GastoPorCategoria> visiveis = f.Visiveis();
    std::size_t casa = visiveis.size();
    for (std::size_t i = 0; i < visiveis.size(); ++i) {
        EXPECT_NE(visiveis[i].codigo, orcamento::testing::ArvAluguel);
        if (visiveis[i].codigo == orcamento::testing::ArvCasa) casa = i;
    }
    ASSERT_LT(casa, visiveis.size());
    EXPECT_EQ(f.Grafico()->data().footer, rodape);
    // Casa's bar, whole, in the first level's colour.
    const chart::Layout l = f.Grafico()->CurrentLayout();
    ASSERT_EQ(l.bars.size(), 2u);
    const win::RECT& barra = l.bars[0][casa];
    ASSERT_GT(barra.bottom - barra.top, 4);
    EXPECT_EQ(t::surface_pixel(f.Grafico()->vb::UserControl::hWnd(), (barra.left + barra.right) / 2,
                               (barra.top + barra.bottom) / 2),
              CorCategoria);
    tecla("Right");
    t::settle(200);
    EXPECT_EQ(f.Visiveis().size(), f.Gastos().size());
    tecla("Escape");
    t::settle(300);
    EXPECT_FALSE(FGastosCategoria::Instancia() && FGastosCategoria::Instancia()->loaded());
}

}  // namespace
}  // namespace fintaro::testing
