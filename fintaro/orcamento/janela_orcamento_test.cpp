// The window "Orçamento" as a person drives it (headless): a year of a household's budget typed
// by keyboard into the plan and filled by the three helpers (on every category or those
// selected), Enter and Esc on a cell not being typed in, a save that left another computer's
// cells, five-digit totals whole, saved and read back; the month's
// figures beside the plan (over-budget lines marked, the totals of Calcular); the unsaved
// question; the chart drawn, by its pixels; the reports of the month and of the year read back
// from their PDF; and the balloon of an expense saved past its budget.
#include <gtest/gtest.h>

#include <filesystem>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/orcamento/FOrcamento.h"
#include "fintaro/orcamento/grafico_orcamento.h"
#include "fintaro/orcamento/instalar_orcamento.h"
#include "fintaro/orcamento/orcamento_testing.h"
#include "fintaro/orcamento/relatorio_orcamento.h"
#include "fintaro/reports/motor_relatorio.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/format.h"
#include "platform/chart/chart_control.h"
#include "platform/report/report_testing.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"

namespace fintaro::orcamento {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using testing::reais;
using testing::CatFreelance;
using testing::CatLazer;
using testing::CatMercado;
using testing::CatTransporte;
using testing::ContaCartao;
using Linhas = std::vector<std::vector<std::string>>;

class JanelaOrcamento : public testing::OrcamentoTest {
protected:
    void SetUp() override {
        OrcamentoTest::SetUp();
        RestaurarServicosPadrao();
        servicos().InicializarFuncoes = [] {};
        hoje_ = vb::DateSerial(2027, 3, 20);
        vb::set_clock_for_testing(&hoje_);
        EsquecerBalao();
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            caixas_.push_back(r.prompt);
            if (r.prompt == PerguntaSalvarAlteracoes) return resposta_pergunta_;
            return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
        });
    }
    void TearDown() override {
        resposta_pergunta_ = vb::vbNo;
        if (FOrcamento* f = FOrcamento::Instancia(); f && f->loaded()) f->Unload();
        if (FLanDespesasS* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        AvisoAoGravarLancamento = nullptr;
        EsquecerBalao();
        vb::set_clock_for_testing(nullptr);
        OrcamentoTest::TearDown();
    }

    FOrcamento& abrir() {
        FOrcamento::Mostrar();
        FOrcamento& f = *FOrcamento::Instancia();
        t::pump();
        return f;
    }
    static pelisk::USFlexGrid& plano(FOrcamento& f) { return *f.GridPlano(); }
    // A key as the keyboard sends it, with the character it types.
    static void tecla(int vk, const std::string& texto = {}) {
        t::key_down(vk);
        if (!texto.empty()) t::type_text(texto);
        t::key_up(vk);
        t::pump();
    }
    static void digitar(const std::string& texto) {
        for (char c : texto)
            tecla(c == ',' ? 0xBC : c == '.' ? 0xBE : static_cast<unsigned char>(c), std::string(1, c));
    }
    // An amount typed into the plan's current cell and Enter: the cell below is next.
    static void valor(const std::string& texto) {
        digitar(texto);
        tecla(win::VK_RETURN, "\r");
    }
    // To the plan's cell by keyboard: the row, then Home (January) and Right month by month.
    static void ir(pelisk::USFlexGrid& g, std::int32_t linha, int mes) {
        g.RowColSet(linha, -1);
        tecla(win::VK_HOME);
        for (int m = 1; m < mes; ++m) tecla(win::VK_RIGHT);
    }
    static void ctrl(int vk) {
        t::key_down(win::VK_CONTROL);
        tecla(vk);
        t::key_up(win::VK_CONTROL);
        t::pump();
    }
    Linhas orcamento_gravado() {
        return linhas("SELECT c.C_DESCRICAO, o.C_MES, CAST(o.C_VALOR AS CHAR), o.C_ACUMULAR FROM tbl_orcamento o JOIN "
                      "tbl_categorias c ON c.C_CODCAT = o.C_CODCAT WHERE o.C_TIPO = 1 AND o.C_ANO = 2027 AND (o.C_VALOR "
                      "<> 0 OR o.C_ACUMULAR <> 0) ORDER BY c.C_DESCRICAO, o.C_MES");
    }
    vb::Date hoje_;
    std::vector<std::string> caixas_;
    int resposta_pergunta_ = vb::vbNo;
};

// The plan's rows by name, Freelance and Salário (no expenses of theirs) left empty.
TEST_F(JanelaOrcamento, AYearOfAHouseholdsBudgetTypedByKeyboardAndFilledByTheThreeHelpers) {
    casa(false);
    FOrcamento& f = abrir();
    EXPECT_EQ(f.AnoAtual(), 2027);
    EXPECT_EQ(f.TipoAtual(), Tipo::Despesa);
    EXPECT_EQ(f.MesAtual(), 3);
    pelisk::USFlexGrid& g = plano(f);
    ASSERT_EQ(g.ListCount(), 6);
    EXPECT_EQ(g.CellText(0, 0), "Aluguel");
    EXPECT_EQ(g.CellText(5, 0), "Transporte");

    // January, category after category: the cell below follows each Enter; the month follows
    // the column.
    g.SetFocus();
    ctrl(win::VK_HOME);
    tecla(win::VK_HOME);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(f.MesAtual(), 1);
    valor("1.500");
    tecla(win::VK_DOWN);
    valor("300");
    valor("812,5");
    tecla(win::VK_DOWN);
    valor("200");
    EXPECT_EQ(g.CellText(3, 1), "812,50");
    EXPECT_EQ(g.CellText(0, 1), "1.500,00");
    // Mercado and Lazer carry over: Space on their mark.
    for (int linha : {3, 2}) {
        g.RowColSet(linha, -1);
        tecla(win::VK_END);
        tecla(win::VK_SPACE, " ");
    }
    EXPECT_TRUE(f.PlanoAtual().linhas[2].acumular);
    EXPECT_TRUE(f.PlanoAtual().linhas[3].acumular);
    EXPECT_FALSE(f.PlanoAtual().linhas[0].acumular);

    // January to the whole year; then June's Mercado typed, July copied from it.
    ir(g, 0, 1);
    f.USBtn_Click(1);
    EXPECT_EQ(g.CellText(5, 12), "200,00");
    ir(g, 3, 6);
    EXPECT_EQ(f.MesAtual(), 6);
    valor("1.234,56");
    ir(g, 0, 7);
    f.USBtn_Click(0);
    EXPECT_EQ(g.CellText(3, 7), "1.234,56");
    EXPECT_EQ(g.CellText(0, 7), "1.500,00");
    // April from what the books hold of January to March.
    ir(g, 0, 4);
    EXPECT_EQ(f.MesAtual(), 4);
    f.USBtn_Click(2);
    EXPECT_EQ(g.CellText(3, 4), "651,05");
    EXPECT_EQ(g.CellText(2, 4), "200,00");
    EXPECT_EQ(g.CellText(5, 4), "50,00");
    EXPECT_EQ(g.CellText(0, 4), "1.500,00");
    // The plan's totals line sums each month exactly.
    EXPECT_EQ(g.TotalLineCaption(4), "2.401,05");
    EXPECT_EQ(g.TotalLineCaption(6), "3.234,56");

    // A text that says no amount the Brazilian way stays in its cell with the balloon; Esc
    // leaves the cell as it was.
    ir(g, 5, 9);
    digitar("12.5");
    tecla(win::VK_RETURN, "\r");
    EXPECT_TRUE(g.EditPending());
    EXPECT_EQ(UltimoBalao().controle, "txtEdit");
    EXPECT_TRUE(UltimoBalao().visivel);
    tecla(win::VK_ESCAPE, "\x1b");
    EXPECT_FALSE(g.EditPending());
    EXPECT_FALSE(UltimoBalao().visivel);
    EXPECT_EQ(g.CellText(5, 9), "200,00");
    // Esc again, on the closed cell, does not open it once more (a keyboard user pressing Esc
    // to leave would otherwise only toggle the editor).
    tecla(win::VK_ESCAPE, "\x1b");
    EXPECT_FALSE(g.EditPending());
    tecla(win::VK_ESCAPE, "\x1b");
    EXPECT_FALSE(g.EditPending());
    EXPECT_EQ(g.CellText(5, 9), "200,00");

    EXPECT_TRUE(f.Alterado());
    f.USBtn_Click(3);
    EXPECT_EQ(caixas_.back(), "Alterações efetuadas com sucesso.");
    EXPECT_FALSE(f.Alterado());
    const Linhas gravado = orcamento_gravado();
    ASSERT_EQ(gravado.size(), 48u);  // four categories, twelve months
    EXPECT_EQ(gravado[0], (std::vector<std::string>{"Aluguel", "1", "1500.00", "0"}));
    EXPECT_EQ(gravado[12], (std::vector<std::string>{"Lazer", "1", "300.00", "1"}));
    EXPECT_EQ(gravado[15], (std::vector<std::string>{"Lazer", "4", "200.00", "1"}));
    EXPECT_EQ(gravado[27], (std::vector<std::string>{"Mercado", "4", "651.05", "1"}));
    EXPECT_EQ(gravado[29], (std::vector<std::string>{"Mercado", "6", "1234.56", "1"}));
    EXPECT_EQ(gravado[30], (std::vector<std::string>{"Mercado", "7", "1234.56", "1"}));
    EXPECT_EQ(gravado[31], (std::vector<std::string>{"Mercado", "8", "812.50", "1"}));
    EXPECT_EQ(gravado[39], (std::vector<std::string>{"Transporte", "4", "50.00", "0"}));

    // The income plan is another list: its kind chosen by keyboard.
    auto& tipo = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("cmbTipo"));
    tipo.ListIndex(1);
    t::pump();
    EXPECT_EQ(f.TipoAtual(), Tipo::Receita);
    EXPECT_FALSE(g.ColVisible(13)) << "income carries nothing over";
    g.RowColSet(4, 1);
    g.SetFocus();
    valor("5.000");
    f.USBtn_Click(1);
    f.USBtn_Click(3);
    EXPECT_EQ(linhas("SELECT COUNT(*), CAST(SUM(C_VALOR) AS CHAR) FROM tbl_orcamento WHERE C_TIPO = 0 AND C_CODCAT = 2")[0],
              (std::vector<std::string>{"12", "60000.00"}));
}

// Enter on a cell not being typed in goes to the category below, as after an amount, so a row
// left empty keeps every amount under it in its own category; Esc on it leaves the plan for the
// field before, and from there the window closes as from every field.
TEST_F(JanelaOrcamento, EnterOnAClosedCellSkipsACategoryAndEscLeavesThePlan) {
    casa(false);
    FOrcamento& f = abrir();
    pelisk::USFlexGrid& g = plano(f);
    ASSERT_EQ(g.ListCount(), 6);
    g.SetFocus();
    ir(g, 0, 2);
    // February: Aluguel, (Freelance skipped), Lazer, Mercado, (Salário skipped), Transporte.
    valor("1.500");
    tecla(win::VK_RETURN, "\r");
    EXPECT_FALSE(g.EditPending());
    EXPECT_EQ(g.Row(), 2);
    valor("300");
    valor("800");
    tecla(win::VK_RETURN, "\r");
    valor("150");
    EXPECT_FALSE(g.EditPending());
    const std::vector<std::string> fevereiro{"1.500,00", "", "300,00", "800,00", "", "150,00"};
    for (std::int32_t r = 0; r < g.ListCount(); ++r) EXPECT_EQ(g.CellText(r, 2), fevereiro[static_cast<std::size_t>(r)]) << r;
    // Enter on the last category stays there, the cell closed.
    tecla(win::VK_RETURN, "\r");
    EXPECT_EQ(g.Row(), 5);
    EXPECT_FALSE(g.EditPending());
    // Esc in a cell being typed in drops what was typed; on a closed one it leaves the plan.
    digitar("99");
    EXPECT_TRUE(g.EditPending());
    tecla(win::VK_ESCAPE, "\x1b");
    EXPECT_FALSE(g.EditPending());
    EXPECT_EQ(g.CellText(5, 2), "150,00");
    EXPECT_EQ(f.ActiveControl(), &g);
    tecla(win::VK_ESCAPE, "\x1b");
    EXPECT_FALSE(g.EditPending());
    ASSERT_NE(f.ActiveControl(), nullptr);
    EXPECT_EQ(f.ActiveControl()->Name(), "cmbMes");
    EXPECT_EQ(g.CellText(5, 2), "150,00");
    // Back to the first field, whose Esc closes the window: asked about the typing, Sim saves it.
    tecla(win::VK_ESCAPE, "\x1b");
    tecla(win::VK_ESCAPE, "\x1b");
    EXPECT_EQ(f.ActiveControl()->Name(), "cmbAno");
    resposta_pergunta_ = vb::vbYes;
    tecla(win::VK_ESCAPE, "\x1b");
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(linhas("SELECT c.C_DESCRICAO, CAST(o.C_VALOR AS CHAR) FROM tbl_orcamento o JOIN tbl_categorias c ON "
                     "c.C_CODCAT = o.C_CODCAT WHERE o.C_TIPO = 1 AND o.C_ANO = 2027 AND o.C_MES = 2 AND o.C_VALOR <> 0 "
                     "ORDER BY c.C_DESCRICAO"),
              (Linhas{{"Aluguel", "1500.00"}, {"Lazer", "300.00"}, {"Mercado", "800.00"}, {"Transporte", "150.00"}}));
}

// A cell another computer changed after the window read it is not written: the window says so
// and shows the budget as it is now, and says no success after it (nor closes on the question).
TEST_F(JanelaOrcamento, ASaveThatLeftCellsOfAnotherComputerSaysNoSuccess) {
    const std::string alterado = "Atenção: Alguns valores do orçamento foram modificados por outro usuário";
    casa();
    FOrcamento& f = abrir();
    pelisk::USFlexGrid& g = plano(f);
    g.SetFocus();
    // March: Lazer (row 2) here; Mercado (row 3) here and on another computer.
    ir(g, 2, 3);
    valor("350");
    valor("900");
    sql("UPDATE tbl_orcamento SET C_VALOR = 950 WHERE C_TIPO = 1 AND C_CODCAT = 3 AND C_ANO = 2027 AND C_MES = 3");
    caixas_.clear();
    f.USBtn_Click(3);
    ASSERT_EQ(caixas_.size(), 1u) << "no success after it";
    EXPECT_EQ(caixas_[0].rfind(alterado, 0), 0u) << caixas_[0];
    EXPECT_EQ(g.CellText(3, 3), "950,00");
    EXPECT_EQ(g.CellText(2, 3), "350,00");
    EXPECT_FALSE(f.Alterado());
    // Through the question of closing: Sim, the other computer's cell left again, the window stays.
    ir(g, 3, 3);
    valor("875");
    sql("UPDATE tbl_orcamento SET C_VALOR = 990 WHERE C_TIPO = 1 AND C_CODCAT = 3 AND C_ANO = 2027 AND C_MES = 3");
    caixas_.clear();
    resposta_pergunta_ = vb::vbYes;
    f.USBtn_Click(8);
    ASSERT_EQ(caixas_.size(), 2u);
    EXPECT_EQ(caixas_[0], PerguntaSalvarAlteracoes);
    EXPECT_EQ(caixas_[1].rfind(alterado, 0), 0u) << caixas_[1];
    EXPECT_TRUE(f.loaded());
    EXPECT_EQ(g.CellText(3, 3), "990,00");
    // Nothing left to save: it closes without a question.
    caixas_.clear();
    f.USBtn_Click(8);
    EXPECT_TRUE(caixas_.empty());
    EXPECT_FALSE(f.loaded());
}

TEST_F(JanelaOrcamento, TheMonthBesideThePlanMarksWhatIsPastTheBudgetAndTotalsItAsTheFiguresDo) {
    casa();
    FOrcamento& f = abrir();
    f.MudarMes(1);
    pelisk::USFlexGrid& m = *f.GridMes();
    const Figuras esperado = FigurasDoMes(Mes{2027, 1});
    ASSERT_EQ(m.ListCount(), static_cast<std::int32_t>(esperado.despesas.size()));
    for (std::int32_t r = 0; r < m.ListCount(); ++r) {
        const Linha& l = esperado.despesas[static_cast<std::size_t>(r)];
        EXPECT_EQ(m.CellText(r, 0), l.nome);
        EXPECT_EQ(m.CellText(r, 4), vb::Format(vb::Variant(l.realizado), "#,##0.00"));
        EXPECT_EQ(m.CellText(r, 5), vb::Format(vb::Variant(l.restante), "#,##0.00"));
    }
    // Mercado, past it in January, in dark red and bold; Aluguel, all of it spent, warned.
    const std::int32_t mercado = 3, aluguel = 0;
    EXPECT_EQ(m.CellText(mercado, 7), "estourado");
    EXPECT_EQ(m.CellForeColor(mercado, 0), 128u);
    EXPECT_TRUE(m.CellFontBold(mercado, 0));
    EXPECT_EQ(m.CellText(aluguel, 6), "100,0 %");
    EXPECT_EQ(m.CellText(aluguel, 7), "atenção");
    // The month's totals on their line under the grid, whatever the grid scrolls.
    EXPECT_EQ(f.TotalDoMes(0), "Total de janeiro");
    EXPECT_EQ(f.TotalDoMes(1), vb::Format(vb::Variant(esperado.total_despesas.previsto), "#,##0.00"));
    EXPECT_EQ(f.TotalDoMes(4), "2.463,05");
    EXPECT_EQ(f.TotalDoMes(5), "236,95");
    EXPECT_FALSE(m.TotalLineShow());

    // What is typed counts at once, before it is saved: March's Mercado planned at 1.000,00.
    f.MudarMes(3);
    f.GridPlano()->RowColSet(mercado, 3);
    f.GridPlano()->SetFocus();
    valor("1.000");
    const Linha* l = f.FigurasAtuais().linha(Tipo::Despesa, CatMercado);
    EXPECT_EQ(l->disponivel, reais("1116.95"));
    EXPECT_EQ(m.CellText(mercado, 3), "1.116,95");

    // Leaving with it not saved asks; Cancelar keeps the window and the typing, Não lets go.
    resposta_pergunta_ = vb::vbCancel;
    f.USBtn_Click(8);
    EXPECT_EQ(caixas_.back(), PerguntaSalvarAlteracoes);
    EXPECT_TRUE(f.loaded());
    // Changing the year asks too, and Cancelar keeps the year in its list.
    auto& ano = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("cmbAno"));
    caixas_.clear();
    ano.ListIndex(ano.ListIndex() + 1);
    t::pump();
    EXPECT_EQ(caixas_, (std::vector<std::string>{PerguntaSalvarAlteracoes}));
    EXPECT_EQ(f.AnoAtual(), 2027);
    EXPECT_EQ(ano.Text(), "2027");
    resposta_pergunta_ = vb::vbNo;
    f.USBtn_Click(8);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_orcamento WHERE C_CODCAT = 3 AND C_ANO = 2027 AND C_MES = 3")[0][0],
              "800.00");
}

// The fill buttons on the categories selected in the plan (Shift+Down adds the one below) while
// "Só nas selecionadas" is ticked; on every category otherwise.
TEST_F(JanelaOrcamento, TheFillButtonsWorkOnTheSelectedCategoriesWhenAsked) {
    casa(false);
    FOrcamento& f = abrir();
    pelisk::USFlexGrid& g = plano(f);
    g.SetFocus();
    ir(g, 0, 1);
    for (const char* v : {"1.500", "50", "300", "800", "5", "200"}) valor(v);
    auto& so = dynamic_cast<pelisk::USCheckBox&>(f.controls().Item("chkSelecionadas"));
    so.Value(1);
    // Lazer and Mercado: January's amount in every month.
    g.SetFocus();
    ir(g, 2, 1);
    t::key_down(win::VK_SHIFT);
    tecla(win::VK_DOWN);
    t::key_up(win::VK_SHIFT);
    EXPECT_EQ(f.CategoriasDoPreenchimento(), (std::optional<Categorias>{Categorias{CatLazer, CatMercado}}));
    f.USBtn_Click(1);
    EXPECT_EQ(g.CellText(2, 12), "300,00");
    EXPECT_EQ(g.CellText(3, 7), "800,00");
    EXPECT_EQ(g.CellText(0, 12), "");
    EXPECT_EQ(g.CellText(5, 2), "");
    // One category: Transporte, the current row alone.
    ir(g, 5, 1);
    EXPECT_EQ(f.CategoriasDoPreenchimento(), (std::optional<Categorias>{Categorias{CatTransporte}}));
    f.USBtn_Click(1);
    EXPECT_EQ(g.CellText(5, 12), "200,00");
    EXPECT_EQ(g.CellText(0, 12), "");
    // Unticked: every category.
    so.Value(0);
    EXPECT_EQ(f.CategoriasDoPreenchimento(), std::nullopt);
    f.USBtn_Click(1);
    EXPECT_EQ(g.CellText(0, 12), "1.500,00");
    EXPECT_EQ(g.CellText(1, 12), "50,00");
}

// Income received above what was planned is no fault: the month's rest of the income is not in
// the red of an overspent expense, on the window's line nor in the report.
TEST_F(JanelaOrcamento, IncomeAboveItsPlanIsNotMarkedAsOverspent) {
    casa();
    FOrcamento& f = abrir();
    // March: 5.000,00 planned, 5.800,00 to come (the freelance work unplanned).
    f.MudarPlano(2027, Tipo::Receita);
    f.MudarMes(3);
    EXPECT_EQ(f.TotalDoMes(5), "-800,00");
    EXPECT_EQ(dynamic_cast<vb::Label&>(f.controls().Item("lblTotalMes", 5)).ForeColor(), 0u);
    PrepararRelatorioDoMes(f.FigurasAtuais());
    EXPECT_EQ(linhas("SELECT C_TIPO, C_CATEGORIA, C_SINAL FROM tmp_orcamento_relatorio WHERE C_CATEGORIA IN ('Freelance', "
                     "'Salário', 'Mercado') ORDER BY C_ORDEM"),
              (Linhas{{"Despesas", "Mercado", "1"}, {"Receitas", "Freelance", "1"}, {"Receitas", "Salário", "0"}}));
    // An overspent month of expenses still is red: January's Mercado.
    f.MudarPlano(2027, Tipo::Despesa);
    f.MudarMes(1);
    PrepararRelatorioDoMes(f.FigurasAtuais());
    EXPECT_EQ(linhas("SELECT C_SINAL FROM tmp_orcamento_relatorio WHERE C_CATEGORIA = 'Mercado'"), (Linhas{{"-1"}}));
}

// The plan's months hold five-digit amounts whole, in their cells and in the totals line, and
// every column stays in the grid's width (no scrolling to reach December or the mark).
TEST_F(JanelaOrcamento, FiveDigitAmountsAndTotalsShowWholeInThePlan) {
    casa(false);
    FOrcamento& f = abrir();
    pelisk::USFlexGrid& g = plano(f);
    g.SetFocus();
    for (int mes = 1; mes <= 12; ++mes) {
        ir(g, 0, mes);
        for (int r = 0; r < 6; ++r) valor(r < 3 ? "33.333,33" : "");
    }
    EXPECT_EQ(g.TotalLineCaption(12), "99.999,99");
    float soma = 0;
    for (std::int32_t c = 0; c <= 13; ++c) {
        const float largura = g.ColWidth(c);
        soma += largura;
        if (c < 1 || c > 12) continue;
        g.SetColumnWidthAutoSize(c);
        EXPECT_LE(g.ColWidth(c), largura) << c;
        g.ColWidth(c, largura);
    }
    EXPECT_LE(soma, g.Width()) << "every column in sight";
}

// The chart by its pixels: the month's bars and the category's year as a line, in the
// figures' colours, at the heights of the figures.
TEST_F(JanelaOrcamento, TheChartDrawsTheMonthsBarsAndTheCategorysYear) {
    casa();
    FOrcamento& f = abrir();
    f.MudarMes(2);
    f.MudarVista(FOrcamento::Vista::GraficoDoMes);
    chart::ChartControl& c = *f.Grafico();
    EXPECT_TRUE(c.Visible());
    EXPECT_FALSE(f.GridMes()->Visible());
    t::pump();
    chart::Layout l = c.CurrentLayout();
    // February: the four categories with a budget, by name.
    EXPECT_EQ(c.data().labels, (std::vector<std::string>{"Aluguel", "Lazer", "Mercado", "Transporte"}));
    ASSERT_EQ(l.bars[1].size(), 4u);
    const win::HWND janela = c.vb::UserControl::hWnd();
    auto meio = [](const win::RECT& r) { return win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    auto cor = [&](win::POINT p) { return t::surface_pixel(janela, p.x, p.y); };
    EXPECT_EQ(cor(meio(l.bars[0][2])), CorPrevisto);
    EXPECT_EQ(cor(meio(l.bars[1][2])), CorRealizado);
    // Mercado's bars: 736,95 available, 620,00 spent.
    const auto altura = [](const win::RECT& r) { return static_cast<double>(r.bottom - r.top); };
    EXPECT_NEAR(altura(l.bars[1][2]) / altura(l.bars[0][2]), 620.00 / 736.95, 0.02);
    // Aluguel: the same height both.
    EXPECT_EQ(altura(l.bars[0][0]), altura(l.bars[1][0]));

    // The year of the plan's category: Mercado's row.
    f.GridPlano()->RowColSet(3, 2);
    f.MudarVista(FOrcamento::Vista::GraficoDoAno);
    t::pump();
    l = c.CurrentLayout();
    ASSERT_EQ(l.points[1].size(), 12u);
    EXPECT_TRUE(l.points[0].empty());
    EXPECT_EQ(c.data().labels.front(), "jan");
    EXPECT_EQ(cor(l.points[1][0]), CorRealizado);
    EXPECT_EQ(cor(meio(l.bars[0][5])), CorPrevisto);
    // Spent nothing from April: the line lies on the axis there.
    EXPECT_EQ(l.points[1][4].y, l.plot.bottom);
    EXPECT_GT(l.points[1][0].y, l.plot.top);
    EXPECT_NE(c.data().footer.find("Mercado em 2027"), std::string::npos);

    f.MudarVista(FOrcamento::Vista::Tabela);
    EXPECT_FALSE(c.Visible());
    EXPECT_TRUE(f.GridMes()->Visible());
}

// The reports of the month and of the year on the real engine, read back from the PDF.
TEST_F(JanelaOrcamento, TheReportsOfTheMonthAndOfTheYearReadBackFromTheirPdf) {
    if (!report::testing::have_tool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    casa();
    const char* src = std::getenv("PELISK_SOURCE_DIR");
    fs::create_directories(pasta_ / "Relatórios");
    for (const char* titulo : {TituloRelatorioMes, TituloRelatorioAno})
        fs::copy_file(fs::path(src ? src : ".") / "fintaro" / "Relatórios" / (std::string(titulo) + ".fr3"),
                      pasta_ / "Relatórios" / (std::string(titulo) + ".fr3"), fs::copy_options::overwrite_existing);
    CriarMotorRelatorio = nullptr;
    sql("INSERT INTO tbl_configuracoes_relatorios (C_LINHA1) VALUES ('CASA DOS TESTES')");
    const std::string pdf = (pasta_ / "orcamento.pdf").string();
    auto ler_pdf = [&] { return report::testing::command_output("pdftotext -layout '" + pdf + "' -"); };
    auto achar = [](const std::string& texto, std::initializer_list<const char*> partes) {
        std::size_t onde = 0;
        for (const char* p : partes) {
            onde = texto.find(p, onde);
            if (onde == std::string::npos) return ::testing::AssertionFailure() << p << " not in\n" << texto;
        }
        return ::testing::AssertionSuccess();
    };

    ASSERT_TRUE(ReportConfig(TituloRelatorioMes, PrepararRelatorioDoMes(FigurasDoMes(Mes{2027, 1})), true, pdf));
    const std::string mes = ler_pdf();
    EXPECT_TRUE(achar(mes, {"CASA DOS TESTES", "ORÇAMENTO DO MÊS", "Mês: janeiro/2027", "Despesas", "Aluguel", "1.500,00",
                            "100,0 %", "atenção", "Mercado", "800,00", "-100,00", "700,00", "763,05", "-63,05",
                            "109,0 %", "estourado", "Total de Despesas", "2.800,00", "2.463,05", "Receitas", "Salário",
                            "5.000,00", "Total de Receitas"}));
    EXPECT_EQ(mes.find("Freelance"), std::string::npos) << "nothing planned nor in the books in January";

    ASSERT_TRUE(ReportConfig(TituloRelatorioAno, PrepararRelatorioDoAno(FigurasDoAno(2027)), true, pdf));
    const std::string ano = ler_pdf();
    EXPECT_TRUE(achar(ano, {"ORÇAMENTO DO ANO", "Ano: 2027", "Despesas", "Categoria: Aluguel", "janeiro", "dezembro",
                            "Total do ano", "18.000,00", "Categoria: Mercado", "janeiro", "763,05", "fevereiro", "620,00",
                            "Categoria: Transporte", "novembro", "300,00", "estourado", "Categoria: (sem categoria)",
                            "março", "25,90", "Total de Despesas", "Receitas", "Categoria: Freelance", "setembro",
                            "1.200,00", "Categoria: Salário", "60.000,00"}));
}

// Saving an expense that takes its category past the budget says so in a balloon on the
// category, or in a message when the save closes the form; the save goes on. One that stays
// under it says nothing.
TEST_F(JanelaOrcamento, AnExpenseSavedPastItsBudgetSaysSoInABalloonAndIsSaved) {
    casa();
    InstalarOrcamento();
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    auto& categoria = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("txtCategoria"));
    auto& contato = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("txtContato"));
    auto& data = dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtData"));
    auto& valor = dynamic_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtValor"));
    auto escolher = [](pelisk::USComboBox& c, const std::string& texto) {
        for (std::int32_t i = 0; i < c.ListCount(); ++i)
            if (c.Item(i).to_string() == texto) c.ListIndex(i);
    };
    escolher(contato, "Fornecedor Dois");
    // 20,00 more of Transporte in March: 170,00 of 200,00 (85 %), no balloon.
    escolher(categoria, "Transporte");
    data.Text("21/03/2027");
    valor.Text("20,00");
    f.USBtn_Click(1);
    EXPECT_FALSE(UltimoBalao().visivel);
    EXPECT_EQ(caixas_.back(), "Alterações efetuadas com sucesso. Você deseja cadastrar uma nova despesa?");
    // 40,00 more: 210,00 of 200,00.
    escolher(contato, "Fornecedor Dois");
    escolher(categoria, "Transporte");
    data.Text("22/03/2027");
    valor.Text("40,00");
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "txtCategoria");
    EXPECT_EQ(UltimoBalao().mensagem,
              "Com esta despesa, Transporte passou do orçamento de março/2027: gasto 210,00 de 200,00 disponível "
              "(10,00 acima).");
    EXPECT_EQ(linhas("SELECT CAST(SUM(d.C_VALOR) AS CHAR) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN "
                     "= d.C_CODFIN WHERE f.C_CODCAT = 4 AND d.C_DATA BETWEEN '2027-03-01' AND '2027-03-31'")[0][0],
              "210.00");
    // One more, saved by the question of Sair: the form closes, so the word comes in a message.
    caixas_.clear();
    escolher(contato, "Fornecedor Dois");
    escolher(categoria, "Transporte");
    data.Text("23/03/2027");
    valor.Text("30,00");
    resposta_pergunta_ = vb::vbYes;
    f.USBtn_Click(4);
    EXPECT_FALSE(f.loaded());
    EXPECT_EQ(caixas_, (std::vector<std::string>{PerguntaSalvarAlteracoes,
                                                 "Atenção: Com esta despesa, Transporte passou do orçamento de "
                                                 "março/2027: gasto 240,00 de 200,00 disponível (40,00 acima)."}));
    EXPECT_EQ(linhas("SELECT CAST(SUM(d.C_VALOR) AS CHAR) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN "
                     "= d.C_CODFIN WHERE f.C_CODCAT = 4 AND d.C_DATA BETWEEN '2027-03-01' AND '2027-03-31'")[0][0],
              "240.00");
    // An income never warns of a budget.
    EXPECT_EQ(AvisoDoLancamento(CabecalhoLancamento{0, TipoReceita, 1, {}, 1, CatTransporte, "", {}},
                                {ParcelaLancamento{0, "22/03/2027", "", "", reais("999.00"), true}}),
              "");
}

}  // namespace
}  // namespace fintaro::orcamento
