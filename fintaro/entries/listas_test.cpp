// The entry search lists and the financial statement as a user drives them (headless).

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "fintaro/entries/FFiltroLancamentos.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/settings.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

using Linhas = std::vector<std::vector<std::string>>;

// Every visible column of the grid shows its heading whole, and the columns together lie inside
// the grid.
void ColunasDentroDaGrade(pelisk::USFlexGrid& g) {
    float soma = 0;
    for (std::int32_t c = 0; c < g.Cols(); ++c) {
        if (!g.ColVisible(c)) continue;
        soma += g.ColWidth(c);
        EXPECT_GE(g.ColWidth(c) + 0.5f, g.HeadingWidth(c)) << "the heading \"" << g.ColHeading(c) << "\" is cut";
    }
    EXPECT_LE(soma, g.VisibleWidth() + 1.0f) << "a column lies beyond the grid's right edge";
}

class Listas : public TelasTest {
protected:
    void SetUp() override {
        TelasTest::SetUp();
        // Expenses 1 (two rows), 2 (open), 3 (header only); income 4 (mode 1), 5; a transfer 6.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) "
            "VALUES (1,1,1,NULL,2,1,1),(2,1,2,NULL,2,1,0),(3,1,1,NULL,2,1,0),(4,0,1,NULL,1,2,1),(5,0,2,NULL,1,2,0),"
            "(6,2,1,2,NULL,NULL,0)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
            "(1,'2024-01-05','D1','aluguel',100,1),(1,'2024-02-05','D2','aluguel',100,1),"
            "(2,'2024-01-05','D3','luz',40.1,0),(4,'2024-01-05','R1','salario',1000,1),(4,'2024-02-05','R2','salario',1000,0),"
            "(5,'2024-03-01','R3','extra',20,1),(6,'2024-01-05','T1','transf',5,1)");
    }
    void TearDown() override {
        FFiltroLancamentos::DuranteAPesquisa = nullptr;
        FFiltroLancamentos::AoAtivar = nullptr;
        FLanDemonstrativoFinanceiro::DuranteAPesquisa = nullptr;
        win::set_dialog_hook({});
        TelasTest::TearDown();
    }
    std::vector<std::int32_t> chaves(pelisk::USFlexGrid& g) {
        std::vector<std::int32_t> out;
        for (std::int32_t r = 0; r < g.ListCount(); ++r) out.push_back(g.RowData(r));
        return out;
    }
};

// The hint panel grows to the lines its text takes: it covers no control of the window (the
// heading under it was hidden on the lists and the statement).
TEST_F(Listas, ODicaNaoCobreNenhumControle) {
    int com_dica = 0;
    for (const auto& abrir : TelasDeLancamentos()) {
        com::Ref<vb::Form> f = abrir();
        f->Show();
        SCOPED_TRACE(f->Name());
        vb::Control* achado = f->controls().find("PanelX1");
        if (!achado) {
            f->Unload();
            continue;
        }
        ++com_dica;
        vb::Control& painel = *achado;
        const float fundo = painel.Top() + painel.Height();
        for (int i = 0; i < f->controls().Count(); ++i) {
            vb::Control& c = f->controls().Item(i);
            if (&c == &painel || c.Name() == "Formulario") continue;
            EXPECT_TRUE(c.Top() >= fundo || c.Top() + c.Height() <= painel.Top())
                << c.Name() << " at " << c.Top() << ", the panel down to " << fundo;
        }
        f->Unload();
    }
    EXPECT_EQ(com_dica, 4);  // the three lists and the statement
}

TEST_F(Listas, DespesasSemCriteriosEDepoisComCriterios) {
    auto ref = com::make_ref<FFiltroDespesas>();
    auto& f = *ref;
    f.Show();
    EXPECT_TRUE(f.Carregado());
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtConta").CurrentItemData(), 0);
    EXPECT_EQ(ctl<pelisk::USComboBox>(f, "txtContato").CurrentItemData(), 0);
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
    EXPECT_EQ(g.ListCount(), 0);
    f.USBtn_Click(0);
    // Newest first; 05/01 by account name (Banco before Caixa); the header without rows last.
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(g.CellText(0, 0), "05/02/2024 - Seg");
    EXPECT_EQ(g.CellText(0, 3), "Fornecedor Dois");
    EXPECT_EQ(g.CellValue(0, 5).to_double(), 100);
    EXPECT_EQ(g.CellText(3, 0), "");
    EXPECT_EQ(g.CellText(3, 5), "");
    EXPECT_EQ(f.CodigoSelecionado(), 1);  // the first row is chosen by the search
    // Period and open ones only.
    ctl<pelisk::USTextBoxEx>(f, "txtDataIni").Text("01/01/2024");
    ctl<pelisk::USTextBoxEx>(f, "txtDataFim").Text("31/01/2024");
    ctl<pelisk::USOptionButton>(f, "Opcao", 2).Value(true);
    f.USBtn_Click(0);
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(f.CodigoSelecionado(), 2);
    // Nothing found: the message, the rows and the choice stay.
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").Text("nada disso");
    avisos();
    f.USBtn_Click(0);
    EXPECT_EQ(avisos(), (std::vector<std::string>{
                            "Atenção: Não foi possível localizar nenhuma despesa utilizando os critérios de busca "
                            "atuais.\r\n\r\nPor favor experimente utilizar outros critérios de busca, ou deixe todos os "
                            "campos em branco e clique no botão Pesquisar."}));
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(f.CodigoSelecionado(), 2);
    f.GridConsulta_DblClick();
    EXPECT_FALSE(f.Carregado() && f.Visible());
    EXPECT_EQ(f.CodigoSelecionado(), 2);
}

TEST_F(Listas, TransferenciasPorOrigemEDestino) {
    auto ref = com::make_ref<FFiltroTransferencias>();
    auto& f = *ref;
    f.Show();
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
    setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtContaDes"), 2);
    f.USBtn_Click(0);
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{6}));
    EXPECT_EQ(g.CellText(0, 2), "Banco");
    EXPECT_EQ(g.CellText(0, 3), "Caixa");
    setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtContaDes"), 4);
    f.USBtn_Click(0);
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{6}));  // not found: kept
}

// A transfer carries tags too: the transfers' list finds it by one, and leaves out those without.
TEST_F(Listas, TransferenciasPorEtiqueta) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (7, 2, 2, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(7, '2024-01-06', 'volta', 5, 1)");
    etiquetas::GravarDoLancamento(*ConexaoDb, 6, {"viagem-2027"});
    auto ref = com::make_ref<FFiltroTransferencias>();
    auto& f = *ref;
    f.Show();
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
    f.USBtn_Click(0);
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{7, 6}));
    setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtEtiqueta"), etiquetas::Procurar(*ConexaoDb, "viagem-2027"));
    f.USBtn_Click(0);
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{6}));
}

TEST_F(Listas, FecharPelaCaixaOuSairNaoEscolhe) {
    {
        auto ref = com::make_ref<FFiltroReceitas>();
        auto& f = *ref;
        f.Show();
        f.USBtn_Click(0);
        ASSERT_GT(f.CodigoSelecionado(), 0);
        EXPECT_TRUE(f.Unload(vb::UnloadMode::FormControlMenu));
        EXPECT_EQ(f.CodigoSelecionado(), 0);
    }
    {
        auto ref = com::make_ref<FFiltroReceitas>();
        auto& f = *ref;
        f.Show();
        f.USBtn_Click(0);
        f.USBtn_Click(1);
        EXPECT_EQ(f.CodigoSelecionado(), 0);
    }
    {
        auto ref = com::make_ref<FFiltroReceitas>();
        auto& f = *ref;
        f.Show();
        f.USBtn_Click(0);
        std::int16_t enter = 13, shift = 0;
        ctl<pelisk::USFlexGrid>(f, "GridConsulta").KeyDown.raise(enter, shift);
        EXPECT_EQ(f.CodigoSelecionado(), 5);
    }
}

TEST_F(Listas, PesquisandoBloqueiaOutraPesquisaOsBotoesEOFechar) {
    auto ref = com::make_ref<FFiltroDespesas>();
    auto& f = *ref;
    f.Show();
    int execucoes = 0;
    FFiltroLancamentos::DuranteAPesquisa = [&](FFiltroLancamentos& l) {
        ++execucoes;
        EXPECT_TRUE(l.Pesquisando());
        l.Pesquisar();
        l.USBtn_Click(1);
        EXPECT_FALSE(l.Unload(vb::UnloadMode::FormControlMenu));
    };
    f.USBtn_Click(0);
    EXPECT_EQ(execucoes, 1);
    EXPECT_FALSE(f.Pesquisando());
    EXPECT_TRUE(f.Visible());
    // An ending program closes it even then.
    FFiltroLancamentos::DuranteAPesquisa = [&](FFiltroLancamentos& l) {
        FinalizarSemPerguntar = "fim";
        EXPECT_TRUE(l.Unload(vb::UnloadMode::FormControlMenu));
        FinalizarSemPerguntar.clear();
    };
    f.USBtn_Click(0);
}

TEST_F(Listas, SelecionarModalDevolveAChaveEALiberaALista) {
    FFiltroLancamentos::AoAtivar = [](FFiltroLancamentos& l) {
        l.USBtn_Click(0);
        l.GridConsulta_DblClick();
    };
    EXPECT_EQ(SelecionarLancamento(0), 5);
    EXPECT_FALSE(ListaLancamentosAberta(0));
    FFiltroLancamentos::AoAtivar = [](FFiltroLancamentos& l) { l.USBtn_Click(1); };
    EXPECT_EQ(SelecionarLancamento(2), 0);
}

// ---- the financial statement -----------------------------------------------------------------

// Each list shows every heading, date and amount whole: before the first search its columns lie
// inside the grid (their design widths reached past its right edge, "Valor" with them) with
// their headings whole ("Nº documento" read "Nº docume..."); after it the dates of every
// weekday and the widest amount the program takes fit their columns, and the columns, their
// headings whole, still fit the grid.
TEST_F(Listas, DatasEValoresInteirosEColunasDentroDaGrade) {
    // Rows for the expense 3, the income 5 and the transfer 6 on every weekday, the widest amount
    // among them.
    sql(LinhasDeCadaDiaDaSemana({3, 5, 6}));
    const std::vector<std::function<com::Ref<FFiltroLancamentos>()>> listas = {
        [] { return com::Ref<FFiltroLancamentos>(com::make_ref<FFiltroDespesas>()); },
        [] { return com::Ref<FFiltroLancamentos>(com::make_ref<FFiltroReceitas>()); },
        [] { return com::Ref<FFiltroLancamentos>(com::make_ref<FFiltroTransferencias>()); },
    };
    for (const auto& abrir : listas) {
        com::Ref<FFiltroLancamentos> ref = abrir();
        auto& f = *ref;
        SCOPED_TRACE(f.Name());
        f.Show();
        auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
        ColunasDentroDaGrade(g);
        ctl<pelisk::USTextBoxEx>(f, "txtDataIni").Text("09/03/2024");
        ctl<pelisk::USTextBoxEx>(f, "txtDataFim").Text("15/03/2024");
        f.USBtn_Click(0);
        ASSERT_EQ(g.ListCount(), 7);
        const std::int32_t valor = f.tipo() == 2 ? 4 : 5;
        EXPECT_EQ(g.CellText(2, valor), "999999999999,99");
        ColunasDentroDaGrade(g);
        for (std::int32_t c : {0, valor}) {
            SCOPED_TRACE(c);
            const float largura = g.ColWidth(c);
            g.SetColumnWidthAutoSize(c);
            EXPECT_LE(g.ColWidth(c), largura) << "a date or an amount is cut";
        }
        f.Unload();
    }
}

// The dates and amounts made whole with the grid's painting on draw it once, with the widths
// of the same made whole while it does not paint, and leave its painting as it was.
TEST_F(Listas, DatasEValoresInteirosPintamAGradeUmaVez) {
    auto ref = com::make_ref<FFiltroDespesas>();
    auto& f = *ref;
    f.Show();
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
    for (int i = 0; i < 40; ++i)
        g.AddItem("0" + std::to_string(1 + i % 9) + "/01/2024 - Sex\tX1\tBanco\tMercado " + std::to_string(i) +
                  "\tAluguel\t" + std::to_string(i * 7919) + ",5\tTrue");
    std::vector<float> antes;
    for (std::int32_t c = 0; c < g.Cols(); ++c) antes.push_back(g.ColWidth(c));
    std::vector<std::vector<float>> larguras;
    for (const bool pintando : {false, true}) {
        SCOPED_TRACE(pintando);
        for (std::int32_t c = 0; c < g.Cols(); ++c) g.ColWidth(c, antes[static_cast<std::size_t>(c)]);
        g.Redraw(pintando);
        const std::uint32_t passes = g.paint_passes();
        MostrarValoresInteiros(g, {0});
        EXPECT_LE(g.paint_passes() - passes, pintando ? 1u : 0u);
        EXPECT_EQ(g.Redraw(), pintando);
        larguras.emplace_back();
        for (std::int32_t c = 0; c < g.Cols(); ++c) larguras.back().push_back(g.ColWidth(c));
    }
    EXPECT_EQ(larguras[0], larguras[1]);
    EXPECT_NE(larguras[0], antes) << "the widths were made";
    f.Unload();
}

// A heading or a text cut short takes only what other columns hold beyond their own heading
// and widest text: a heading short of 20 pixels beside an account column 40 pixels wider than
// it needs is made whole from it; a name longer than all the room there is stays as it was
// (cut, with the grid's ellipsis) and takes nothing; with no room anywhere nothing moves.
TEST_F(Listas, CabecalhosETextosInteirosSoComOQueSobraNasOutras) {
    auto ref = com::make_ref<FFiltroDespesas>();
    auto& f = *ref;
    f.Show();
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
    const std::string longo(60, 'W');
    g.AddItem("05/01/2024 - Sex\tX1\tBanco\t" + longo + "\tAluguel\t100\tTrue");
    // What each column needs for its heading and its widest text.
    std::vector<float> precisa;
    for (std::int32_t c = 0; c < g.Cols(); ++c) {
        g.SetColumnWidthAutoSize(c);
        precisa.push_back(std::max(g.ColWidth(c), g.HeadingWidth(c)));
    }
    constexpr std::int32_t Documento = 1, Conta = 2, Contato = 3;
    const float curto = 300, sobra = 600;  // 20 and 40 pixels
    struct Caso {
        const char* nome;
        float conta;                 // the account column's room beyond its need
        std::vector<float> depois;   // the widths expected, beyond each column's need
    } casos[] = {
        {"room beside", sobra, {0, 0, sobra - curto, -3000, 0, 0, 0}},
        {"no room", 0, {0, -curto, 0, -3000, 0, 0, 0}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (std::int32_t c = 0; c < g.Cols(); ++c) g.ColWidth(c, precisa[static_cast<std::size_t>(c)]);
        g.ColWidth(Documento, g.HeadingWidth(Documento) - curto);
        g.ColWidth(Conta, precisa[Conta] + caso.conta);
        g.ColWidth(Contato, precisa[Contato] - 3000);  // the long name: far more than any room
        CabecalhosETextosInteiros(g);
        for (std::int32_t c = 0; c < g.Cols(); ++c)
            EXPECT_NEAR(g.ColWidth(c), precisa[static_cast<std::size_t>(c)] + caso.depois[static_cast<std::size_t>(c)], 0.5f)
                << g.ColHeading(c);
    }
}

class Demonstrativo : public Listas {
protected:
    FLanDemonstrativoFinanceiro& abrir() {
        FLanDemonstrativoFinanceiro& f = FLanDemonstrativoFinanceiro::Obter();
        f.Show();
        return f;
    }
    pelisk::USFlexGrid& grade(FLanDemonstrativoFinanceiro& f) { return ctl<pelisk::USFlexGrid>(f, "GridConsulta"); }
};

TEST_F(Demonstrativo, ConcluidosComSinaisCoresETotal) {
    auto& f = abrir();
    auto& g = grade(f);
    f.USBtn_Click(0);
    // Paid only (the design's choice): 01/03 income 5; 05/02 expense 1; 05/01 income 4, expense 1.
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{5, 1, 4, 1}));
    EXPECT_EQ(g.CellValue(1, 5).to_double(), -100);
    EXPECT_EQ(g.CellValue(2, 5).to_double(), 1000);
    EXPECT_EQ(g.CellForeColor(1, 0), 128u);
    EXPECT_EQ(g.CellForeColor(0, 0), 10236447u);
    EXPECT_TRUE(g.CellFontBold(0, 5));
    EXPECT_EQ(g.TotalColumns(5), 820);
    EXPECT_EQ(g.TotalLineForeColor(5), 10236447u);
    EXPECT_EQ(g.Row(), 0);
}

// What the statement shows of a small book, every cell with its alignment, colour and weight,
// each column's width and the totals line: a faster fill must show the same screen.
TEST_F(Demonstrativo, CadaCelulaLarguraETotalComoSempre) {
    // A wide open expense (its bold amount is the widest text of the column) and cents.
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(3,'2024-03-10','D9','obra',1234567.89,0),(5,'2024-03-02','R4','troco',0.5,1)");
    auto& f = abrir();
    auto& g = grade(f);
    ctl<pelisk::USOptionButton>(f, "Opcao", 0).Value(true);
    f.USBtn_Click(0);
    std::vector<std::string> linhas;
    for (std::int32_t r = 0; r < g.ListCount(); ++r) {
        std::string l = std::to_string(g.RowData(r));
        for (std::int32_t c = 0; c < g.Cols(); ++c)
            l += " | " + g.CellText(r, c) + " " + std::to_string(g.CellAlignment(r, c)) + " " +
                 std::to_string(g.CellForeColor(r, c)) + (g.CellFontBold(r, c) ? " b" : "");
        linhas.push_back(l);
    }
    // Texts aligned left and the amount right, the row in its kind's colour, the amount bold.
    const struct {
        const char *chave, *data, *documento, *conta, *contato, *categoria, *valor;
        bool despesa;
    } esperadas[] = {
        {"3", "10/03/2024 - Dom", "D9", "Banco", "Fornecedor Dois", "Aluguel", "-1234567,89", true},
        {"5", "02/03/2024 - Sáb", "R4", "Caixa", "Cliente Um", "Salário", "0,5", false},
        {"5", "01/03/2024 - Sex", "R3", "Caixa", "Cliente Um", "Salário", "20", false},
        {"4", "05/02/2024 - Seg", "R2", "Banco", "Cliente Um", "Salário", "1000", false},
        {"1", "05/02/2024 - Seg", "D2", "Banco", "Fornecedor Dois", "Aluguel", "-100", true},
        {"4", "05/01/2024 - Sex", "R1", "Banco", "Cliente Um", "Salário", "1000", false},
        {"1", "05/01/2024 - Sex", "D1", "Banco", "Fornecedor Dois", "Aluguel", "-100", true},
        {"2", "05/01/2024 - Sex", "D3", "Caixa", "Fornecedor Dois", "Aluguel", "-40,1", true},
    };
    std::vector<std::string> esperado;
    for (const auto& e : esperadas) {
        const std::string cor = e.despesa ? " 128" : " 10236447", texto = " 4" + cor + " | ";
        esperado.push_back(std::string(e.chave) + " | " + e.data + texto + e.documento + texto + e.conta + texto + e.contato +
                           texto + e.categoria + texto + e.valor + " 6" + cor + " b");
    }
    EXPECT_EQ(linhas, esperado);
    // In hundredths of a twip: the columns fitted to the grid, the dates' column then made as
    // wide as its widest date (117 pixels) and the amounts' as its widest bold amount (89
    // pixels), the widest text column giving them the room.
    std::vector<long> larguras;
    for (std::int32_t c = 0; c < g.Cols(); ++c) larguras.push_back(std::lround(g.ColWidth(c) * 100));
    EXPECT_THAT(larguras, ::testing::ElementsAre(175500, 148024, 246652, 244075, 246652, 156000));
    EXPECT_EQ(g.TotalColumnsUnits(5), std::optional<__int128>(-12327874900));
    EXPECT_EQ(g.TotalLineForeColor(5), 128u);
    EXPECT_EQ(g.TotalLineColAlignment(5), 6);
}

// The statement shows every heading, date and amount whole: before the first search its columns
// lie inside the grid, their headings whole; after it the dates (the widest weekday too) and the
// widest amount the program takes, negative and bold, fit their columns, and the columns, their
// headings whole ("Cliente/Fornecedor" was cut), still fit the grid.
TEST_F(Demonstrativo, DatasEValoresInteirosEColunasDentroDaGrade) {
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(3,'2024-03-13','D9','obra',999999999999.99,1),(5,'2024-03-09','R4','extra',999999999999.99,1),"
        "(5,'2024-03-10','R5','extra',0.01,1),(5,'2024-03-11','R6','extra',0.01,1),"
        "(5,'2024-03-12','R7','extra',0.01,1),(5,'2024-03-14','R8','extra',0.01,1)");
    auto& f = abrir();
    auto& g = grade(f);
    ColunasDentroDaGrade(g);
    f.USBtn_Click(0);
    ASSERT_EQ(g.ListCount(), 10);
    EXPECT_EQ(g.CellText(1, 5), "-999999999999,99");
    ColunasDentroDaGrade(g);
    for (std::int32_t c : {0, 5}) {
        SCOPED_TRACE(c);
        const float largura = g.ColWidth(c);
        g.SetColumnWidthAutoSize(c);
        EXPECT_LE(g.ColWidth(c), largura) << "a date or an amount is cut";
    }
}

// The resident memory of this process, from /proc/self/statm.
std::int64_t memoria_residente() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t total = 0, residente = 0;
    statm >> total >> residente;
    return residente * ::sysconf(_SC_PAGESIZE);
}

// A closed statement gives its rows back: the resident memory after closing comes back near
// where it was before opening (it stayed at the level of the open screen).
TEST_F(Demonstrativo, FecharDevolveAMemoriaDasLinhas) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in its quarantine";
#endif
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
        "SELECT 1 + seq % 2 * 3, DATE_ADD('2020-01-01', INTERVAL seq % 1500 DAY), CONCAT('DOC ', seq), "
        "CONCAT('Parcela ', seq), (seq % 997) + 0.25, 1 FROM seq_1_to_50000");
    // A first opening and closing makes what stays for the program's life (fonts, pictures).
    abrir().Unload();
    const std::int64_t antes = memoria_residente();
    std::int64_t aberto = 0;
    {
        auto& f = abrir();
        f.USBtn_Click(0);
        ASSERT_EQ(grade(f).ListCount(), 50000 + 4);
        aberto = memoria_residente();
        f.Unload();
    }
    const std::int64_t depois = memoria_residente();
    ASSERT_GT(aberto - antes, 10 << 20);
    EXPECT_LT(depois - antes, (aberto - antes) / 4) << (antes >> 20) << " MB before, " << (aberto >> 20) << " open, "
                                                    << (depois >> 20) << " closed";
}

TEST_F(Demonstrativo, CorDoTotalPeloTotalExato) {
    auto& g = grade(abrir());
    const struct {
        std::vector<std::string> valores;
        int sinal;
        std::uint32_t cor;
    } casos[] = {
        {{"0,1", "0,2", "-0,3"}, 0, 9531497u},
        // A cent beside large amounts: a double's sum loses it (or makes two of it).
        {{"90071992547409,93", "0,01", "-90071992547409,93"}, 1, 10236447u},
        {{"90071992547409,93", "-0,01", "-90071992547409,93"}, -1, 128u},
        {{}, 0, 9531497u},
    };
    for (const auto& c : casos) {
        g.ClearEx();
        for (const std::string& v : c.valores) g.AddItem("\t\t\t\t\t" + v);
        EXPECT_EQ(SinalDoTotal(g, 5), c.sinal) << c.valores.size();
        EXPECT_EQ(FLanDemonstrativoFinanceiro::CorDoTotal(SinalDoTotal(g, 5)), c.cor);
    }
}

TEST_F(Demonstrativo, OrdemCrescentePesquisaDeNovoSoComLinhas) {
    auto& f = abrir();
    auto& g = grade(f);
    auto& ordem = ctl<pelisk::USCheckBox>(f, "txtOrdem");
    ordem.Value(1);
    ordem.Click.raise();
    EXPECT_EQ(g.ListCount(), 0);  // an empty grid: only the next search changes
    f.USBtn_Click(0);
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{4, 1, 1, 5}));
    g.Row(2);
    ordem.Value(0);
    ordem.Click.raise();
    EXPECT_EQ(chaves(g), (std::vector<std::int32_t>{5, 1, 4, 1}));
    EXPECT_EQ(g.Row(), 0);
}

TEST_F(Demonstrativo, VazioGuardaAsLinhasEImprimeAUltimaListada) {
    auto& f = abrir();
    std::vector<std::tuple<std::string, std::string, bool, std::string>> relatorios;
    servicos().ReportConfig = [&](const std::string& t, const std::string& sql, bool pdf, const std::string& arq) {
        relatorios.emplace_back(t, sql, pdf, arq);
        return true;
    };
    f.USBtn_Click(1);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"Atenção: A lista de receitas e despesas está vazia. Por favor, clique no "
                                                  "botão Pesquisar para listar os itens."}));
    f.USBtn_Click(0);
    std::string listada = f.ConsultaSql().texto_com_valores();
    ctl<pelisk::USTextBoxEx>(f, "txtHistorico").Text("não existe");
    f.USBtn_Click(0);
    EXPECT_EQ(avisos().back(), "Atenção: Não foi possível localizar nenhum lançamento utilizando os critérios de busca atuais. "
                               "Por favor experimente utilizar outros critérios de busca.");
    EXPECT_EQ(grade(f).ListCount(), 4);
    EXPECT_NE(f.ConsultaSql().sql, f.ConsultaImpressao().sql);
    f.USBtn_Click(1);
    ASSERT_EQ(relatorios.size(), 1u);
    EXPECT_EQ(std::get<0>(relatorios[0]), "Demonstrativo de receitas e despesas");
    EXPECT_EQ(std::get<1>(relatorios[0]), listada);
    EXPECT_FALSE(std::get<2>(relatorios[0]));
}

TEST_F(Demonstrativo, NomeDoPdf) {
    const std::pair<const char*, const char*> casos[] = {{"/x/rel", "/x/rel.pdf"}, {"/x/rel.PDF", "/x/rel.PDF"},
                                                         {" /x/a.pdf ", "/x/a.pdf"}, {"/x/a.pdf.txt", "/x/a.pdf.txt.pdf"}};
    for (auto [dado, esperado] : casos) EXPECT_EQ(FLanDemonstrativoFinanceiro::NomePdf(dado), esperado);
}

TEST_F(Demonstrativo, ExportarPdfPeloDialogoGuardaAPastaEAbrePorArgv) {
    auto& f = abrir();
    f.USBtn_Click(0);
    std::filesystem::path pasta = pasta_ / "pdfs";
    std::filesystem::create_directories(pasta);
    // A stand-in opener that writes down its arguments.
    std::filesystem::path bin = pasta_ / "bin";
    std::filesystem::create_directories(bin);
    {
        std::ofstream s(bin / "xdg-open");
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << (pasta_ / "abertos").string() << "'; done\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    std::string path_antigo = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + path_antigo).c_str(), 1);

    std::vector<win::DialogRequest> pedidos;
    win::set_dialog_hook([&](const win::DialogRequest& r) {
        pedidos.push_back(r);
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = {(pasta / "extrato; $(rm -rf x)").string()};
        return a;
    });
    std::string arquivo;
    servicos().ReportConfig = [&](const std::string&, const std::string&, bool pdf, const std::string& arq) {
        EXPECT_TRUE(pdf);
        arquivo = arq;
        std::ofstream(arq) << "%PDF-1.4\n";
        return true;
    };
    f.USBtn_Click(2);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].title, "::. Exportar para PDF");
    EXPECT_EQ(pedidos[0].default_extension, "pdf");
    EXPECT_EQ(arquivo, (pasta / "extrato; $(rm -rf x).pdf").string());
    EXPECT_EQ(vb::GetSetting(NomeProduto, "Principal", "Último arquivo PDF"), pasta.string() + "/");
    // Opened by argv: the name arrives whole, nothing of it runs.
    for (int i = 0; i < 100 && !std::filesystem::exists(pasta_ / "abertos"); ++i) ::usleep(20000);
    std::ifstream abertos(pasta_ / "abertos");
    std::string linha;
    std::getline(abertos, linha);
    EXPECT_EQ(linha, arquivo);
    ::setenv("PATH", path_antigo.c_str(), 1);
    // The next dialog opens in that folder; a report that fails is an error, whatever is on disk.
    servicos().ReportConfig = [&](const std::string&, const std::string&, bool, const std::string&) { return false; };
    avisos();
    f.USBtn_Click(2);
    EXPECT_EQ(pedidos[1].folder, pasta.string());
    EXPECT_EQ(avisos().back(), "Atenção: Ocorreu um erro ao exportar o arquivo para o formato PDF.");
    // A cancel: nothing.
    win::set_dialog_hook([](const win::DialogRequest&) { return win::DialogAnswer{}; });
    bool chamado = false;
    servicos().ReportConfig = [&](const std::string&, const std::string&, bool, const std::string&) { return chamado = true; };
    f.USBtn_Click(2);
    EXPECT_FALSE(chamado);
    EXPECT_TRUE(avisos().empty());
}

TEST_F(Demonstrativo, PdfPeloRelatorioDoPrograma) {
    // The program's own report template and driver, on the statement the grid lists.
    std::filesystem::path modelos = pasta_ / "Relatórios";
    std::filesystem::create_directories(modelos);
    const char* fonte = std::getenv("PELISK_SOURCE_DIR");
    ASSERT_TRUE(fonte) << "PELISK_SOURCE_DIR";
    std::filesystem::copy_file(std::filesystem::path(fonte) / "fintaro/Relatórios/Demonstrativo de receitas e despesas.fr3",
                               modelos / "Demonstrativo de receitas e despesas.fr3");
    escrever_config("fintaro_entries");
    auto& f = abrir();
    f.USBtn_Click(0);
    std::filesystem::path arquivo = pasta_ / "extrato";
    win::set_dialog_hook([&](const win::DialogRequest&) {
        win::DialogAnswer a;
        a.accepted = true;
        a.paths = {arquivo.string()};
        return a;
    });
    respostas_["Você deseja abrir o arquivo exportado?"] = vb::vbNo;
    f.USBtn_Click(2);
    EXPECT_EQ(avisos(), (std::vector<std::string>{"O arquivo foi exportado com sucesso. Para abrir arquivos do tipo PDF você "
                                                  "precisa de um leitor de arquivos PDF.\r\n\r\nVocê deseja abrir o arquivo "
                                                  "exportado?"}));
    std::ifstream pdf(arquivo.string() + ".pdf", std::ios::binary);
    std::string inicio(5, '\0');
    pdf.read(inicio.data(), 5);
    EXPECT_EQ(inicio, "%PDF-");
}

TEST_F(Demonstrativo, LinhaAbreNoFormularioDoTipoEModo) {
    auto& f = abrir();
    auto& g = grade(f);
    f.USBtn_Click(0);
    ctl<pelisk::USOptionButton>(f, "Opcao", 0).Value(true);
    f.USBtn_Click(0);
    // 4: income in mode 1; 5: single income; 2: single expense; 1: expense in mode 1.
    struct Caso {
        std::int32_t chave;
        std::function<FLancamento*()> aberto;
    };
    const Caso casos[] = {{4, [] { return static_cast<FLancamento*>(FLanReceitas::Instancia()); }},
                          {5, [] { return static_cast<FLancamento*>(FLanReceitasS::Instancia()); }},
                          {2, [] { return static_cast<FLancamento*>(FLanDespesasS::Instancia()); }},
                          {1, [] { return static_cast<FLancamento*>(FLanDespesas::Instancia()); }}};
    for (const auto& c : casos) {
        std::int32_t r = 0;
        while (r < g.ListCount() && g.RowData(r) != c.chave) ++r;
        ASSERT_LT(r, g.ListCount());
        g.Row(r);
        f.CarregarLancamento();
        FLancamento* e = c.aberto();
        ASSERT_TRUE(e) << c.chave;
        EXPECT_EQ(e->CodigoAtual(), c.chave);
        EXPECT_TRUE(e->ExibirFormulario());
        e->Unload();
    }
    // A save there closes the form and the statement searches again, on the same row.
    g.Row(2);
    std::int32_t chave = g.RowData(2);
    f.CarregarLancamento();
    FLancamento* e = g.RowData(2) == 5 ? static_cast<FLancamento*>(FLanReceitasS::Instancia()) : nullptr;
    for (FLancamento* x : {static_cast<FLancamento*>(FLanReceitas::Instancia()), static_cast<FLancamento*>(FLanReceitasS::Instancia()),
                           static_cast<FLancamento*>(FLanDespesas::Instancia()), static_cast<FLancamento*>(FLanDespesasS::Instancia())})
        if (x) e = x;
    ASSERT_TRUE(e);
    EXPECT_EQ(e->CodigoAtual(), chave);
    respostas_["igual à data atual"] = vb::vbNo;
    e->USBtn_Click(1);
    EXPECT_EQ(g.Row(), 2);
    // An empty grid: nothing opens.
    g.ClearEx();
    f.CarregarLancamento();
}

TEST_F(Demonstrativo, PesquisandoBloqueiaBotoesEFechar) {
    auto& f = abrir();
    int vezes = 0;
    bool relatorio = false;
    servicos().ReportConfig = [&](const std::string&, const std::string&, bool, const std::string&) { return relatorio = true; };
    FLanDemonstrativoFinanceiro::DuranteAPesquisa = [&](FLanDemonstrativoFinanceiro& d) {
        ++vezes;
        d.Pesquisar(false);
        d.USBtn_Click(1);
        EXPECT_FALSE(d.Unload(vb::UnloadMode::FormControlMenu));
    };
    f.USBtn_Click(0);
    EXPECT_EQ(vezes, 1);
    EXPECT_FALSE(relatorio);
    EXPECT_TRUE(FLanDemonstrativoFinanceiro::Instancia());
}

}  // namespace
}  // namespace fintaro::testing
