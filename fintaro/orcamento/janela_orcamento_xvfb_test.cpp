// The budget window on a real X server through the sdl display, by the keyboard alone: the
// plan reached by Tab, amounts typed cell after cell, a carry-over mark toggled by Space, a month
// copied from the one before and its amounts given to the whole year by the helpers' keys, the
// month's chart shown by its access key and the plan saved by Alt+S; Enter skipping a category
// and Esc leaving the plan; the helpers on the categories selected; the month's totals in sight
// under a month of more categories than its grid shows; at 1024x600 without a window manager
// and under openbox. Without an X server it skips. PELISK_SCREENSHOTS names a folder
// for screenshots of each step.
#include <gtest/gtest.h>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/orcamento/FOrcamento.h"
#include "fintaro/orcamento/grafico_orcamento.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "fintaro/startup/conexao.h"
#include "platform/base/format.h"
#include "platform/data/connection.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/chart/chart_control.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/base/file_io.h"
#include "platform/system/common_dialogs.h"

#include <filesystem>
#include <unistd.h>

namespace fintaro::testing {
namespace {

namespace t = win::testing;

class OrcamentoXvfb : public LancamentosXvfbTest {
protected:
    OrcamentoXvfb() : LancamentosXvfbTest(vb::DateSerial(2027, 3, 20)) {}
    void SetUp() override {
        LancamentosXvfbTest::SetUp();
        servicos().InicializarFuncoes = [] {};
    }
    void TearDown() override {
        if (FOrcamento* f = FOrcamento::Instancia(); f && f->loaded()) f->Unload();
        LancamentosXvfbTest::TearDown();
    }
    // The household without its budget, the window shown and the plan reached by Tab, in its
    // first cell.
    FOrcamento& no_plano() {
        orcamento::testing::Casa(false);
        FOrcamento::Mostrar();
        FOrcamento& f = *FOrcamento::Instancia();
        t::settle(400);
        for (int i = 0; i < 3; ++i) tecla("Tab");
        EXPECT_EQ(com_teclado(f), "GridPlano");
        tecla("ctrl+Home");
        tecla("Home");
        return f;
    }
};

TEST_F(OrcamentoXvfb, TheBudgetTypedByKeyboardAndTheMonthsChartShown) {
    orcamento::testing::Casa();
    FOrcamento::Mostrar();
    FOrcamento& f = *FOrcamento::Instancia();
    t::settle(400);
    na_tela(f);
    foto("orcamento_0_aberto.png");
    EXPECT_EQ(com_teclado(f), "cmbAno");
    for (int i = 0; i < 3; ++i) tecla("Tab");
    EXPECT_EQ(com_teclado(f), "GridPlano");
    // January of Aluguel, then of Freelance under it.
    tecla("ctrl+Home");
    tecla("Home");
    digitar("1.600");
    tecla("Return");
    digitar("50,5");
    tecla("Return");
    EXPECT_EQ(f.GridPlano()->Row(), 2);
    EXPECT_EQ(f.MesAtual(), 1);
    // Lazer carries no more.
    tecla("End");
    tecla("space");
    foto("orcamento_1_digitado.png");
    // February copied from January, then February's amounts in every month of the year, by
    // the helpers' access keys.
    tecla("Home");
    tecla("Right");
    EXPECT_EQ(f.MesAtual(), 2);
    tecla("alt+c");
    EXPECT_EQ(f.GridPlano()->CellText(0, 2), "1.600,00");
    EXPECT_EQ(f.GridPlano()->CellText(1, 2), "50,50");
    tecla("alt+v");
    EXPECT_EQ(f.GridPlano()->CellText(0, 12), "1.600,00");
    EXPECT_EQ(f.GridPlano()->CellText(1, 7), "50,50");
    tecla("alt+g");
    t::settle(300);
    EXPECT_EQ(f.VistaAtual(), FOrcamento::Vista::GraficoDoMes);
    EXPECT_TRUE(f.Grafico()->Visible());
    const chart::Layout l = f.Grafico()->CurrentLayout();
    ASSERT_FALSE(l.bars.empty());
    ASSERT_FALSE(l.bars[0].empty());
    const win::RECT& barra = l.bars[0][0];
    EXPECT_EQ(t::surface_pixel(f.Grafico()->vb::UserControl::hWnd(), (barra.left + barra.right) / 2,
                               (barra.top + barra.bottom) / 2),
              orcamento::CorPrevisto);
    foto("orcamento_2_grafico.png");
    tecla("alt+s");
    t::settle(300);
    EXPECT_EQ(linhas("SELECT C_CODCAT, CAST(C_VALOR AS CHAR) FROM tbl_orcamento WHERE C_ANO = 2027 AND C_MES = 1 AND "
                     "C_TIPO = 1 AND C_CODCAT IN (1, 7) ORDER BY C_CODCAT"),
              (std::vector<std::vector<std::string>>{{"1", "1600.00"}, {"7", "50.50"}}));
    EXPECT_EQ(linhas("SELECT SUM(C_ACUMULAR) FROM tbl_orcamento WHERE C_ANO = 2027 AND C_CODCAT = 5")[0][0], "0");
    EXPECT_EQ(linhas("SELECT C_CODCAT, COUNT(*), CAST(SUM(C_VALOR) AS CHAR) FROM tbl_orcamento WHERE C_ANO = 2027 AND "
                     "C_TIPO = 1 AND C_CODCAT IN (1, 7) GROUP BY C_CODCAT ORDER BY C_CODCAT"),
              (std::vector<std::vector<std::string>>{{"1", "12", "19200.00"}, {"7", "12", "606.00"}}));
    EXPECT_FALSE(f.Alterado());
}

// Enter on a plan cell not being typed in goes to the category below, so the amounts typed after
// a row left empty stay in their own categories; Esc there leaves the plan for the field before.
TEST_F(OrcamentoXvfb, EnterSkipsACategoryAndEscLeavesThePlan) {
    FOrcamento& f = no_plano();
    // February: Aluguel, Freelance left empty, Lazer, Mercado, Salário left empty, Transporte.
    tecla("Right");
    digitar("1.500");
    tecla("Return");
    tecla("Return");
    digitar("300");
    tecla("Return");
    digitar("800");
    tecla("Return");
    tecla("Return");
    digitar("150");
    tecla("Return");
    foto("orcamento_5_enter_pula.png");
    EXPECT_FALSE(f.GridPlano()->EditPending());
    const std::vector<std::string> fevereiro{"1.500,00", "", "300,00", "800,00", "", "150,00"};
    for (std::int32_t r = 0; r < 6; ++r) EXPECT_EQ(f.GridPlano()->CellText(r, 2), fevereiro[static_cast<std::size_t>(r)]) << r;
    tecla("Escape");
    EXPECT_EQ(com_teclado(f), "cmbMes");
    tecla("alt+s");
    t::settle(300);
    EXPECT_EQ(linhas("SELECT C_CODCAT, CAST(C_VALOR AS CHAR) FROM tbl_orcamento WHERE C_ANO = 2027 AND C_MES = 2 AND "
                     "C_TIPO = 1 AND C_VALOR <> 0 ORDER BY C_CODCAT"),
              (std::vector<std::vector<std::string>>{{"1", "1500.00"}, {"3", "800.00"}, {"4", "150.00"}, {"5", "300.00"}}));
}

// The fill buttons on a selection, by keyboard: Shift+Down adds Mercado to Lazer, Alt+E ticks
// "Só nas selecionadas", Alt+V gives January's amounts to the year of those two only.
TEST_F(OrcamentoXvfb, TheFillButtonsOnTheSelectedCategoriesByKeyboard) {
    FOrcamento& f = no_plano();
    for (const char* v : {"1.500", "50", "300", "800", "5", "200"}) {
        digitar(v);
        tecla("Return");
    }
    tecla("ctrl+Home");
    tecla("Down");
    tecla("Down");
    tecla("shift+Down");
    tecla("alt+e");
    t::settle(200);
    tecla("alt+v");
    t::settle(300);
    foto("orcamento_7_selecionadas.png");
    EXPECT_EQ(f.GridPlano()->CellText(2, 12), "300,00");
    EXPECT_EQ(f.GridPlano()->CellText(3, 12), "800,00");
    EXPECT_EQ(f.GridPlano()->CellText(0, 12), "");
    EXPECT_EQ(f.GridPlano()->CellText(5, 12), "");
}

// Fifty categories: the month's grid scrolls, and the month's totals stay on the screen under it,
// the whole window with them, in the figures' amounts.
TEST_F(OrcamentoXvfb, TheMonthsTotalsStayInSightUnderAMonthOfManyCategories) {
    orcamento::testing::Casa();
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) SELECT 100 + seq, CONCAT('Categoria ', "
                       "LPAD(seq, 2, '0')) FROM seq_1_to_44");
    FOrcamento::Mostrar();
    FOrcamento& f = *FOrcamento::Instancia();
    t::settle(400);
    foto("orcamento_3_muitas_categorias.png");
    win::RECT janela{};
    win::GetWindowRect(f.hWnd(), &janela);
    const int largura = win::GetSystemMetrics(win::SM_CXSCREEN), altura = win::GetSystemMetrics(win::SM_CYSCREEN);
    EXPECT_GE(janela.top, 0);
    EXPECT_LE(janela.bottom, altura);
    EXPECT_LE(janela.right, largura);
    const orcamento::Figuras esperado = orcamento::FigurasDoMes(orcamento::Mes{2027, 3});
    ASSERT_EQ(f.GridMes()->ListCount(), static_cast<std::int32_t>(esperado.despesas.size()));
    ASSERT_GT(f.GridMes()->ListCount(), 40);
    const win::RECT grade = f.GridMes()->bounds();
    const orcamento::Totais& total = esperado.total_despesas;
    const vb::Currency valores[] = {total.previsto, total.acumulado, total.disponivel, total.realizado, total.restante};
    for (int c = 0; c <= 5; ++c) {
        SCOPED_TRACE(c);
        vb::Control* l = f.controls().find("lblTotalMes", c);
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(l->Visible());
        EXPECT_EQ(f.TotalDoMes(c), c == 0 ? std::string("Total de março") : vb::Format(vb::Variant(valores[c - 1]), "#,##0.00"));
        // Under the grid, inside the window, on the screen.
        const win::RECT r = l->bounds();
        EXPECT_GE(r.top, grade.bottom);
        win::POINT fim{r.right, r.bottom};
        win::ClientToScreen(f.hWnd(), &fim);
        EXPECT_LE(fim.y, janela.bottom);
        EXPECT_LE(fim.y, altura);
        EXPECT_LE(fim.x, largura);
    }
    // The grid's last row by keyboard: the totals stay as they were.
    for (int i = 0; i < 16 && com_teclado(f) != "GridMes"; ++i) tecla("Tab");
    ASSERT_EQ(com_teclado(f), "GridMes");
    tecla("ctrl+End");
    foto("orcamento_4_fim_da_grade.png");
    EXPECT_EQ(f.GridMes()->Row(), f.GridMes()->ListCount() - 1);
    EXPECT_EQ(f.TotalDoMes(4), vb::Format(vb::Variant(total.realizado), "#,##0.00"));
}

// The twelve months' average, the CSV's export and its import by their access keys, their
// buttons whole on the screen: Alt+2 fills January of 2028 from 2027, Alt+X writes the year
// and Alt+T reads it back into the books after a question answered Sim.
TEST_F(OrcamentoXvfb, TheYearsAverageAndTheCsvByTheirKeys) {
    orcamento::testing::Casa();
    const std::filesystem::path arquivo =
        std::filesystem::temp_directory_path() / ("orcamento_xvfb_" + std::to_string(::getpid()) + ".csv");
    win::set_dialog_hook([&](const win::DialogRequest&) {
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = {arquivo.string()};
        return a;
    });
    std::vector<std::string> caixas;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        caixas.push_back(r.prompt);
        // The import's question Sim; the unsaved fill at the end Não.
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : (r.buttons & 7) == vb::vbYesNoCancel ? vb::vbNo : vb::vbOK;
    });
    FOrcamento::Mostrar();
    FOrcamento& f = *FOrcamento::Instancia();
    t::settle(400);
    win::RECT janela{};
    win::GetWindowRect(f.hWnd(), &janela);
    for (int b : {2, 9, 10, 11, 8}) {
        SCOPED_TRACE(b);
        vb::Control* c = f.controls().find("USBtn", b);
        ASSERT_NE(c, nullptr);
        win::POINT fim{c->bounds().right, c->bounds().bottom};
        win::ClientToScreen(f.hWnd(), &fim);
        EXPECT_LE(fim.x, std::min<long>(janela.right, win::GetSystemMetrics(win::SM_CXSCREEN)));
        EXPECT_LE(fim.y, std::min<long>(janela.bottom, win::GetSystemMetrics(win::SM_CYSCREEN)));
    }
    foto("orcamento_8_botoes_csv.png");
    tecla("alt+x");
    t::settle(300);
    const auto bytes = vb::read_file_bytes(arquivo);
    ASSERT_TRUE(bytes);
    EXPECT_NE(bytes->find("\r\nDespesa;Mercado;800,00;"), std::string::npos);
    // The books' 2027 moved aside; the file puts it back.
    const auto de_2027 = linhas("SELECT C_TIPO, C_CODCAT, C_MES, CAST(C_VALOR AS CHAR), C_ACUMULAR FROM tbl_orcamento "
                                "WHERE C_ANO = 2027 AND (C_VALOR <> 0 OR C_ACUMULAR <> 0) ORDER BY 1, 2, 3");
    ConexaoDb->Execute("UPDATE tbl_orcamento SET C_ANO = 2031 WHERE C_ANO = 2027");
    tecla("alt+t");
    t::settle(300);
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCAT, C_MES, CAST(C_VALOR AS CHAR), C_ACUMULAR FROM tbl_orcamento WHERE C_ANO "
                     "= 2027 AND (C_VALOR <> 0 OR C_ACUMULAR <> 0) ORDER BY 1, 2, 3"),
              de_2027);
    foto("orcamento_9_importado.png");
    // January of 2028 from the twelve months of 2027: Mercado's 1.953,15 / 12 = 162,7625.
    f.MudarPlano(2028, orcamento::Tipo::Despesa);
    f.MudarMes(1);
    t::settle(200);
    tecla("alt+2");
    t::settle(300);
    foto("orcamento_10_doze_meses.png");
    const std::int32_t mercado = [&] {
        for (std::int32_t r = 0; r < f.GridPlano()->ListCount(); ++r)
            if (f.GridPlano()->RowData(r) == orcamento::testing::CatMercado) return r;
        return -1;
    }();
    ASSERT_GE(mercado, 0);
    EXPECT_EQ(f.GridPlano()->CellText(mercado, 1), "162,76");
    f.Unload();
    t::settle(200);
    win::set_dialog_hook({});
    std::error_code e;
    std::filesystem::remove(arquivo, e);
}

// The month's figures as the categories' tree, by keyboard: a parent's spent is the server's sum
// of the parts over it and everything under it; "-" folds Casa (its rows out of sight, Down
// goes past them), "+" opens it again, Left on Luz goes to Contas and folds it, "*" opens all.
TEST_F(OrcamentoXvfb, TheMonthsTreeFoldsAndOpensByKeyboard) {
    namespace o = orcamento::testing;
    o::CasaEmArvore();
    FOrcamento::Mostrar();
    FOrcamento& f = *FOrcamento::Instancia();
    t::settle(400);
    pelisk::USFlexGrid& g = *f.GridMes();
    for (int i = 0; i < 16 && com_teclado(f) != "GridMes"; ++i) tecla("Tab");
    ASSERT_EQ(com_teclado(f), "GridMes");
    auto linha_de = [&](std::int32_t c) {
        for (std::int32_t r = 0; r < g.ListCount(); ++r)
            if (g.RowData(r) == c) return r;
        return -1;
    };
    auto visivel = [&](std::int32_t c) { return g.RowVisible(linha_de(c)); };
    const std::int32_t casa = linha_de(o::ArvCasa);
    ASSERT_GE(casa, 0);
    EXPECT_NE(g.CellText(casa, 0).find("Casa"), std::string::npos);
    EXPECT_EQ(g.CellText(linha_de(o::ArvLuz), 0).find("Casa"), std::string::npos) << "a child by its own name";
    const std::string soma = linhas(
        "SELECT CAST(SUM(v) AS CHAR) FROM (SELECT p.C_VALOR v FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d "
        "ON d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN tbl_categorias c ON "
        "c.C_CODCAT = p.C_CODCAT WHERE f.C_TIPO = 1 AND d.C_DATA BETWEEN '2027-03-01' AND '2027-03-31' AND (c.C_CODCAT "
        "= 20 OR c.C_CODCAT_PAI = 20 OR c.C_CODCAT_PAI IN (SELECT C_CODCAT FROM tbl_categorias WHERE C_CODCAT_PAI = 20)) "
        "UNION ALL SELECT d.C_VALOR - IFNULL((SELECT SUM(p.C_VALOR) FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP "
        "= d.C_CODFIN_COMP), 0) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN "
        "tbl_categorias c ON c.C_CODCAT = f.C_CODCAT WHERE f.C_TIPO = 1 AND d.C_DATA BETWEEN '2027-03-01' AND "
        "'2027-03-31' AND (c.C_CODCAT = 20 OR c.C_CODCAT_PAI = 20 OR c.C_CODCAT_PAI IN (SELECT C_CODCAT FROM "
        "tbl_categorias WHERE C_CODCAT_PAI = 20))) s")[0][0];
    EXPECT_EQ(g.CellText(casa, 4), vb::Format(vb::Variant(o::reais(soma.c_str())), "#,##0.00"));
    tecla("ctrl+Home");
    while (g.Row() < casa && g.Row() + 1 < g.ListCount()) tecla("Down");
    ASSERT_EQ(g.Row(), casa);
    foto("orcamento_11_arvore_aberta.png");
    tecla("KP_Subtract");
    t::settle(100);
    EXPECT_TRUE(f.Dobrada(o::ArvCasa));
    EXPECT_FALSE(visivel(o::ArvContas));
    EXPECT_FALSE(visivel(o::ArvLuz));
    EXPECT_TRUE(visivel(o::ArvCasa));
    EXPECT_EQ(g.Row(), casa);
    foto("orcamento_12_casa_dobrada.png");
    tecla("Down");
    EXPECT_FALSE(g.RowData(g.Row()) == o::ArvAluguel || g.RowData(g.Row()) == o::ArvContas) << g.RowData(g.Row());
    tecla("Up");
    EXPECT_EQ(g.Row(), casa);
    tecla("KP_Add");
    t::settle(100);
    EXPECT_FALSE(f.Dobrada(o::ArvCasa));
    EXPECT_TRUE(visivel(o::ArvLuz));
    while (g.RowData(g.Row()) != o::ArvLuz && g.Row() + 1 < g.ListCount()) tecla("Down");
    ASSERT_EQ(g.RowData(g.Row()), o::ArvLuz);
    tecla("Left");
    EXPECT_EQ(g.RowData(g.Row()), o::ArvContas);
    tecla("Left");
    EXPECT_TRUE(f.Dobrada(o::ArvContas));
    EXPECT_FALSE(visivel(o::ArvAgua));
    EXPECT_TRUE(visivel(o::ArvAluguel));
    foto("orcamento_13_contas_dobrada.png");
    tecla("KP_Multiply");
    EXPECT_FALSE(f.Dobrada(o::ArvContas));
    EXPECT_TRUE(visivel(o::ArvAgua));
    tecla("Right");
    EXPECT_EQ(g.RowData(g.Row()), o::ArvContas);
}

}  // namespace
}  // namespace fintaro::testing
