// The main window against the program's database on the private server: the ribbon's
// contents and commands, the balances and open instalments with their colours, periods and
// the mark-paid road, the year chart's sums, the status line, popup menus, the tray and the
// closing roads, and the about box.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>

#include <systemd/sd-bus.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <atomic>

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/compra_testing.h"
#include "fintaro/vencimentos/calendario.h"
#include "platform/base/currency_text.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/principal/fSobre.h"
#include "fintaro/startup/modMenu.h"
#include "fintaro/principal/telas.h"
#include "fintaro/recorrencias/FPagarVencimento.h"
#include "fintaro/recorrencias/avisos.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/pedido_extrato.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/data/private_server_testing.h"
#include "platform/system/paths.h"
#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/grid/grid_records.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/systray/USSysTray.h"
#include "pelisk2012/systray/systray_testing.h"
#include "platform/base/datetime.h"
#include "platform/base/locale.h"
#include "platform/chart/chart_control.h"
#include "platform/data/connection.h"
#include "platform/system/bus_testing.h"
#include "platform/user/menu.h"
#include "platform/user/menu_testing.h"
#include "platform/user/session_end.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {
namespace {

namespace t = win::testing;

constexpr std::uint32_t Negativa = 128, Positiva = 31 | (50 << 8) | (156 << 16), Zero = 105 | (112 << 8) | (145 << 16);

class PrincipalTest : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        t::reset_window_manager();
        RegistrarControles();
        InstalarPrincipal();
        abrir_base("fintaro_principal");
        hoje_ = vb::DateSerial(2013, 3, 5);
        hoje_.serial += 0.5;  // noon
        vb::set_clock_for_testing(&hoje_);
        // Every screen the window opens is recorded instead of shown.
        for (const char* nome : {"FCadUsuarios", "FCadContas", "FCadContatos", "FCadCategorias", "FCadTiposConta",
                                 "FLanReceitasS", "FLanReceitas", "FLanDespesasS", "FLanDespesas", "FLanTransferencias",
                                 "FLanDemonstrativoFinanceiro", "FConfiguracoes", "FConfiguracoesRelatorios",
                                 "FFiltroContasImp", "FFiltroClientesImp", "FFiltroFornecedoresImp", "FChart",
                                 "fSobre", "FFiltroReceitasImp", "FFiltroDespesasImp", "FFiltroReceitasDespesasImp",
                                 "FFiltroTransferenciasImp", "FCadFeriados", "FLanReceitasR", "FLanDespesasR",
                                 "FOrcamento", "FExportar", "FGastosCategoria"}) {
            std::string n = nome;
            telas().telas[n] = {[this, n] { return carregadas_.count(n) > 0; },
                                [this, n](vb::Form* dono) {
                                    abertas_.push_back(n);
                                    donos_.push_back(dono);
                                    ponteiros_.push_back(vb::Screen().MousePointer);
                                }};
        }
        telas().Relatorio = [this](const std::string& titulo, const std::string& sql) {
            relatorios_.push_back(titulo + "|" + sql);
            ponteiros_.push_back(vb::Screen().MousePointer);
        };
        telas().ExibirFiltro = [this](const std::string& f, int g) {
            abertas_.push_back(f + "(" + std::to_string(g) + ")");
            ponteiros_.push_back(vb::Screen().MousePointer);
        };
        telas().CarregarLancamento = [this](const std::string& f, std::int32_t c, vb::Form*) {
            abertas_.push_back(f + ":" + std::to_string(c));
        };
        telas().CarregarConta = [this](std::int32_t c, vb::Form*) { abertas_.push_back("FCadContas:" + std::to_string(c)); };
        telas().CopiaSeguranca = [this] { abertas_.push_back("XTelaCopiaSeguranca"); };
        telas().Login = [this](vb::Form*) {
            abertas_.push_back("FLogin");
            if (ao_login_) ao_login_();
        };
    }
    void TearDown() override {
        testing::FecharTodos();
        vb::set_clock_for_testing(nullptr);
        telas() = TelasPrincipal{};
        ProgramaTest::TearDown();
        t::reset_window_manager();
    }

    void sql(const std::string& s) { ConexaoDb->Execute(s); }

    // Accounts, contacts, categories and a few entries around 5 March 2013.
    void dados() {
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0), (2, 'Caixa', 500), (3, 'Cartão', 0)");
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente Um', 1), (2, 'Fornecedor', 2)");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Salário')");
        // 1: income in instalments; 2: a single expense; 3: a transfer; 4: an expense whose
        // contact is gone.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
            "(1, 0, 1, 1, 2, 1), (2, 1, 2, 2, 1, 0), (3, 2, 1, NULL, NULL, 0), (4, 1, 3, 99, 1, 0)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
            "(10, 1, '2013-02-28', 1000, 1),"   // paid in February
            "(11, 1, '2013-03-05', 1000, 0),"   // due today
            "(12, 1, '2013-04-04', 1000, 0),"   // last day of the next 30
            "(13, 1, '2013-04-05', 1000, 0),"   // one day later
            "(20, 2, '2013-03-01', 300, 0),"    // overdue expense
            "(21, 2, '2013-03-06', 200, 1),"    // paid expense in March
            "(30, 3, '2013-03-02', 50, 0),"     // transfer: never listed
            "(40, 4, '2013-03-03', 75, 0)");    // contact missing
    }

    TPrincipal& abrir() {
        TPrincipal& p = TPrincipal::Obter();
        p.Show();
        t::pump();
        return p;
    }

    std::vector<std::string> coluna(pelisk::USFlexGrid& g, int c) {
        std::vector<std::string> v;
        for (int r = 0; r < g.ListCount(); ++r) v.push_back(g.CellText(r, c));
        return v;
    }

    vb::Date hoje_;
    std::vector<std::string> abertas_, relatorios_;
    std::vector<vb::Form*> donos_;
    std::vector<int> ponteiros_;  // the screen's pointer when each screen or report was asked for
    std::set<std::string> carregadas_;
    std::function<void()> ao_login_;
};

TEST_F(PrincipalTest, TheRibbonHoldsTheCommandsInOrderAndTheWindowStartsWithThirtyDays) {
    TPrincipal& p = abrir();
    EXPECT_TRUE(TPrincipal::Carregado());
    EXPECT_EQ(p.DiasLancamentos(), 30);
    pelisk::USRibbon& r = *p.Ribbon();
    EXPECT_EQ(r.tab(0).TabCaption, "Principal");
    const char* cats[] = {"Cadastros", "Financeiro", "Ajustes", "Relatórios", "Logoff/Sair"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.cat(i).CatCaption, cats[i]);
    const char* captions[] = {"Usuários do\r\nSistema", "Contas", "Contatos", "Categorias", "Lançar\r\nReceitas",
                              "Lançar\r\nDespesas", "Lançar\r\nTransferências", "Demonstrativo\r\nFinanceiro",
                              "Aplicativo", "Relatórios", "Cadastros", "Financeiro", "Trocar\r\nUsuário",
                              "Retornar ao\r\nLinux"};
    const bool drop[] = {false, true, false, false, true, true, false, false, false, false, true, true, false, false};
    const int cat_of[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(r.button(i).ButtonCaption, captions[i]) << i;
        EXPECT_EQ(r.button(i).ButtonDialog, drop[i]) << i;
        EXPECT_EQ(r.button(i).ButtonCatId, cat_of[i]) << i;
    }
    EXPECT_EQ(r.tab_button_image_index(1), 2);
    // The budget's button closes "Financeiro", its caption broken to fit a screen 1024 wide.
    EXPECT_EQ(r.button(14).ButtonCaption, "Orça-\r\nmento");
    EXPECT_EQ(r.button(14).ButtonCatId, 1);
    EXPECT_FALSE(r.button(14).ButtonDialog);
    // The sixteen icons are bound: fifteen over their buttons, the last hidden; the budget's
    // over its own button, between the statement's and the settings'.
    EXPECT_TRUE(p.controls().Item("img", 0).Visible());
    EXPECT_FALSE(p.controls().Item("img", 14).Visible());
    vb::Control& orcamento = p.controls().Item("imgOrcamento");
    EXPECT_TRUE(orcamento.Visible());
    EXPECT_GT(orcamento.Left(), p.controls().Item("img", 7).Left());
    EXPECT_LT(orcamento.Left(), p.controls().Item("img", 8).Left());
    // Every button stays inside the window.
    EXPECT_LE(p.controls().Item("img", 13).Left() + p.controls().Item("img", 13).Width(), p.ScaleWidth());
    // The income icon (a green tile) shows over its button, in front of the ribbon.
    p.ScaleMode(vb::ScaleMode::Pixels);
    vb::Control& icone = p.controls().Item("img", 4);
    const win::COLORREF c = t::frame_pixel(p.hWnd(), static_cast<int>(icone.Left()) + 3, static_cast<int>(icone.Top()) + 16);
    const int vermelho = c & 0xFF, verde = (c >> 8) & 0xFF, azul = (c >> 16) & 0xFF;
    EXPECT_TRUE(verde > vermelho + 40 && verde > azul + 40) << std::hex << c;
}

TEST_F(PrincipalTest, BalancesAreColouredBySignAndKeepTheirRowAcrossARefresh) {
    dados();
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridContas();
    ASSERT_EQ(g.ListCount(), 3);
    // Banco +1000 (February) ; Caixa -200 paid + 500 limit ; Cartão 0.
    std::map<std::string, int> linha;
    for (int r = 0; r < 3; ++r) linha[g.CellText(r, 0)] = r;
    const int banco = linha["Banco"], caixa = linha["Caixa"], cartao = linha["Cartão"];
    EXPECT_EQ(g.RowData(banco), 1);
    EXPECT_EQ(g.CellForeColor(banco, 1), Positiva);
    EXPECT_FALSE(g.CellFontBold(banco, 1));
    EXPECT_EQ(g.CellForeColor(caixa, 1), Negativa);
    EXPECT_TRUE(g.CellFontBold(caixa, 1));
    EXPECT_EQ(g.CellForeColor(caixa, 2), Positiva);  // the limit
    EXPECT_FALSE(g.CellFontBold(cartao, 1));         // zero stays plain
    EXPECT_TRUE(g.CellFontBold(cartao, 3));          // Total is always bold
    EXPECT_EQ(g.CellAlignment(banco, 0), pelisk::grid::AlignToLeftCenter);
    EXPECT_EQ(g.CellAlignment(banco, 3), pelisk::grid::AlignToRightCenter);
    EXPECT_EQ(g.TotalLineForeColor(1), Positiva);  // 1000 - 200
    g.Row(2);
    p.ListarContas();
    EXPECT_EQ(g.Row(), 2);
    sql("DELETE FROM tbl_financeiro_comp");
    sql("DELETE FROM tbl_financeiro");
    sql("DELETE FROM tbl_contas");
    p.ListarContas();
    EXPECT_EQ(g.ListCount(), 0);
    EXPECT_EQ(g.Row(), -1);
    EXPECT_EQ(g.TotalLineForeColor(1), Zero);
}

TEST_F(PrincipalTest, BalancesWhoseCentsCancelShowZeroInTheNormalColourAndSoDoesTheTotal) {
    // Paid movements that doubles sum to -7.1e-15 and 2.8e-17; three accounts whose balances,
    // limits and totals (0,10 + 0,20 - 0,30 ...) doubles total to 5.6e-17 and 1.1e-16.
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Reais', 0), (2, 'Centavos', 0), "
        "(3, 'Dez', 0.1), (4, 'Vinte', 0.2), (5, 'Menos trinta', -0.3)");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente', 1)");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Geral')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES "
        "(1, 0, 1, 1, 1), (2, 1, 1, 1, 1), (3, 1, 1, 1, 1), (4, 0, 2, 1, 1), (5, 1, 2, 1, 1), (6, 1, 2, 1, 1), "
        "(7, 0, 3, 1, 1), (8, 0, 4, 1, 1), (9, 1, 5, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, '2013-03-01', 100.30, 1), (2, '2013-03-01', 50.10, 1), (3, '2013-03-01', 50.20, 1), "
        "(4, '2013-03-01', 0.30, 1), (5, '2013-03-01', 0.10, 1), (6, '2013-03-01', 0.20, 1), "
        "(7, '2013-03-01', 0.10, 1), (8, '2013-03-01', 0.20, 1), (9, '2013-03-01', 0.30, 1)");
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridContas();
    ASSERT_EQ(g.ListCount(), 5);
    std::map<std::string, int> linha;
    for (int r = 0; r < 5; ++r) linha[g.CellText(r, 0)] = r;
    for (const char* conta : {"Reais", "Centavos"}) {
        const int r = linha[conta];
        EXPECT_EQ(pelisk::SafeFormat(vb::Variant(g.CellText(r, 1)), vb::Variant(g.ColFormat(1)), 1, 1), "0,00") << conta;
        EXPECT_EQ(g.CellForeColor(r, 1), g.CellForeColor(r, 2)) << conta << ": the colour of its zero limit";
        EXPECT_FALSE(g.CellFontBold(r, 1)) << conta;
    }
    EXPECT_EQ(g.CellText(linha["Menos trinta"], 3), "-0,6");
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(g.TotalColumns(c), 0.0) << c;
        EXPECT_EQ(g.TotalLineForeColor(c), Zero) << c;
    }
}

// The largest amounts, their balances and their totals fit their columns whole: fitting a
// column to its widest text makes it no wider.
TEST_F(PrincipalTest, TheLargestAmountsShowWholeInTheGridsAndTheirTotals) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 999999999999.99), (2, 'Caixa', -999999999999.99)");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente', 1)");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Geral')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (1, 0, 1, 1, 1), (2, 1, 2, 1, 1)");
    std::string linhas;
    for (int i = 0; i < 6; ++i)
        linhas += std::string(i ? ", " : "") + "(" + std::to_string(i % 2 + 1) + ", '2013-03-05', 999999999999.99, " +
                  std::to_string(i < 4 ? 1 : 0) + ")";
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES " + linhas);
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& contas = *p.GridContas();
    pelisk::USFlexGrid& lancamentos = *p.GridLancamentos();
    ASSERT_EQ(contas.ListCount(), 2);
    ASSERT_EQ(lancamentos.ListCount(), 2);
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(pelisk::SafeFormat(vb::Variant(contas.CellText(r, 3)), vb::Variant(contas.ColFormat(3)), 1, 1),
                  contas.CellText(r, 0) == "Banco" ? "2.999.999.999.999,97" : "-2.999.999.999.999,97");
    const std::pair<pelisk::USFlexGrid*, int> colunas[] = {{&contas, 1}, {&contas, 2}, {&contas, 3}, {&lancamentos, 4}};
    for (const auto& [g, c] : colunas) {
        const float largura = g->ColWidth(c);
        g->SetColumnWidthAutoSize(c);
        EXPECT_LE(g->ColWidth(c), largura) << c;
    }
}

// 100,000 paid movements of random cents up to 999.999.999,99, income or expense, against
// the sum that Python's decimal arithmetic makes of the same amounts.
TEST_F(PrincipalTest, ABalanceOverAHundredThousandRandomMovementsIsTheirExactSum) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0)");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Cliente', 1)");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Geral')");
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("movimentos_" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    std::ofstream movimentos(pasta / "movimentos.txt");
    std::mt19937_64 sorte(20131214);
    std::uniform_int_distribution<std::int64_t> centavos(1, 99999999999);
    int codigo = 0;
    for (int bloco = 0; bloco < 20; ++bloco) {
        std::string cab = "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES ";
        std::string det = "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES ";
        for (int i = 0; i < 5000; ++i) {
            ++codigo;
            const int tipo = static_cast<int>(sorte() % 2);
            const std::int64_t c = centavos(sorte);
            const std::string valor = std::to_string(c / 100) + "." + (c % 100 < 10 ? "0" : "") + std::to_string(c % 100);
            const std::string sep = i ? ", " : "";
            cab += sep + "(" + std::to_string(codigo) + ", " + std::to_string(tipo) + ", 1, 1, 1)";
            det += sep + "(" + std::to_string(codigo) + ", '2013-03-01', " + valor + ", 1)";
            movimentos << tipo << ' ' << valor << '\n';
        }
        sql(cab);
        sql(det);
    }
    movimentos.close();
    const std::string py = (pasta / "soma.py").string(), saida = (pasta / "soma.txt").string();
    std::ofstream(py) << "import sys\nfrom decimal import Decimal\ns = Decimal(0)\n"
                         "for l in open(sys.argv[1]):\n    t, v = l.split()\n    s += Decimal(v) if t == '0' else -Decimal(v)\n"
                         "print(f'{s:,.2f}'.translate(str.maketrans(',.', '.,')), end='')\n";
    ASSERT_EQ(std::system(("python3 " + py + " " + (pasta / "movimentos.txt").string() + " > " + saida).c_str()), 0);
    std::ifstream lido(saida);
    const std::string esperado((std::istreambuf_iterator<char>(lido)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(pasta);
    ASSERT_FALSE(esperado.empty());

    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridContas();
    ASSERT_EQ(g.ListCount(), 1);
    EXPECT_EQ(pelisk::SafeFormat(vb::Variant(g.CellText(0, 1)), vb::Variant(g.ColFormat(1)), 1, 1), esperado);
    // The totals line as the grid writes it out.
    g.ExportGridToCsv("saldos");
    std::ifstream csv(std::filesystem::path(win::desktop_folder()) / "saldos.csv");
    const std::string texto((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    const std::string total = texto.substr(texto.rfind("\r\n") + 2);
    // The sum as the grid writes it: no groups, no trailing zeros, quoted when it has a comma.
    const std::string campo = [&] {
        std::string t;
        for (char ch : esperado)
            if (ch != '.') t += ch;
        while (t.back() == '0') t.pop_back();
        if (t.back() == ',') t.pop_back();
        return t.find(',') != std::string::npos ? "\"" + t + "\"" : t;
    }();
    EXPECT_EQ(total, "," + campo + ",0," + campo + ",") << texto;
}

TEST_F(PrincipalTest, TheListAndTheCategoriesReportsShowACategoryByItsPath) {
    dados();
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_CODCAT_PAI, C_DESCRICAO) VALUES (5, NULL, 'Casa'), (6, 5, 'Contas')");
    sql("UPDATE tbl_categorias SET C_CODCAT_PAI = 6 WHERE C_CODCAT = 1");
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    std::map<std::int32_t, std::string> por_lancamento;
    for (int r = 0; r < g.ListCount(); ++r) por_lancamento[g.RowData(r)] = g.CellText(r, 3);
    EXPECT_EQ(por_lancamento, (std::map<std::int32_t, std::string>{
                                  {1, "Salário"}, {2, "Casa: Contas: Aluguel"}, {4, "Casa: Contas: Aluguel"}}));
}

TEST_F(PrincipalTest, PeriodsListTheOpenInstalmentsDueUpToTheirLimit) {
    dados();
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    struct Caso {
        int botao;
        std::vector<std::string> datas;
    };
    const Caso casos[] = {
        {3, {"05/03/2013 - Ter", "03/03/2013 - Dom", "01/03/2013 - Sex"}},                         // Hoje
        {5, {"04/04/2013 - Qui", "05/03/2013 - Ter", "03/03/2013 - Dom", "01/03/2013 - Sex"}},     // 30 days
        {4, {"05/04/2013 - Sex", "04/04/2013 - Qui", "05/03/2013 - Ter", "03/03/2013 - Dom", "01/03/2013 - Sex"}},
    };
    for (const Caso& c : casos) {
        p.USBtn_Click(static_cast<std::int16_t>(c.botao));
        EXPECT_EQ(coluna(g, 0), c.datas) << c.botao;
    }
    EXPECT_EQ(p.DiasLancamentos(), 99999);
    // The expense whose contact is gone is listed with an empty contact.
    int sem_contato = -1;
    for (int r = 0; r < g.ListCount(); ++r)
        if (g.CellData(r, 1) == 40) sem_contato = r;
    ASSERT_GE(sem_contato, 0);
    EXPECT_EQ(g.CellText(sem_contato, 2), "");
    EXPECT_EQ(g.CellForeColor(sem_contato, 0), Negativa);
    // Income rows in blue with their entry and form mode; the total nets income and expenses.
    EXPECT_EQ(g.CellForeColor(0, 0), Positiva);
    EXPECT_EQ(g.RowData(0), 1);
    EXPECT_EQ(g.CellData(0, 0), 1);
    EXPECT_TRUE(g.CellFontBold(0, 4));
    EXPECT_DOUBLE_EQ(g.TotalColumns(4), 3000 - 300 - 75);
    EXPECT_EQ(g.TotalLineForeColor(4), Positiva);
    // A later refresh lists the remembered period again.
    p.InicializarFuncoes();
    EXPECT_EQ(g.ListCount(), 5);
    // A click on a calendar day lists what is due up to that day.
    p.USCalendar1_DateClicked(vb::DateSerial(2013, 3, 3));
    EXPECT_EQ(coluna(g, 0), (std::vector<std::string>{"03/03/2013 - Dom", "01/03/2013 - Sex"}));
    EXPECT_EQ(p.DiasLancamentos(), -2);
}

// A bill of a series paid by automatic debit says so in its row; one due by today was paid at
// the start, before the list was read, and one still to come stays open.
TEST_F(PrincipalTest, TheBillsOfAnAutomaticDebitSayItAndArePaidOnTheirDueDayAtStart) {
    dados();
    // Series of as many bills as are here: the start makes none of their own.
    sql("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCON, C_HISTORICO, C_VALOR, C_INICIO, C_FIM, C_QUANTIDADE, "
        "C_DEBITO_AUTOMATICO, C_DEBITO_DESDE) VALUES (9, 1, 2, 'Luz', 80, '2013-02-20', 2, 2, 1, '2013-02-20'), (8, 1, NULL, "
        "'Gás', 40, '2013-02-20', 2, 1, 1, '2013-02-20')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON) VALUES (5, 1, 1, 2), (6, 1, 1, 2), (7, 1, 1, NULL)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, 5, '2013-03-20', 80, 0), (60, 6, '2013-03-05', 80, 0), (70, 7, '2013-03-06', 40, 0)");
    sql("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO, C_CODFIN) VALUES (9, 2, 5), (9, 1, 6), (8, 1, 7)");
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    std::map<int, std::string> contatos;
    for (int r = 0; r < g.ListCount(); ++r) contatos[g.CellData(r, 1)] = g.CellText(r, 2);
    EXPECT_EQ(contatos.count(60), 0u) << "due today: paid at the start";
    EXPECT_EQ(contatos[50], "Fornecedor (débito automático)");
    EXPECT_EQ(contatos[70], "débito automático");
    EXPECT_EQ(contatos[20], "Fornecedor") << "an expense of no such series";
    const auto pago = [&](int codfin_comp) {
        auto rs = ConexaoDb->Execute("SELECT C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " +
                                     std::to_string(codfin_comp));
        return rs->Fields(std::size_t{0}).Value().to_int32();
    };
    EXPECT_EQ(pago(60), 1);
    EXPECT_EQ(pago(50), 0);
    EXPECT_EQ(pago(70), 0) << "never before its due day";
}

// An entry with receipts says so beside its contact (and beside the debit's mark); the list
// reads whether there are any, never their bytes.
TEST_F(PrincipalTest, EntriesWithReceiptsAreMarkedInTheList) {
    dados();
    sql("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCON, C_HISTORICO, C_VALOR, C_INICIO, C_FIM, C_QUANTIDADE, "
        "C_DEBITO_AUTOMATICO, C_DEBITO_DESDE) VALUES (9, 1, 2, 'Luz', 80, '2013-02-20', 2, 2, 1, '2013-02-20')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON) VALUES (5, 1, 1, 2), (7, 1, 1, NULL), (8, 1, 1, 2)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, 5, '2013-03-20', 80, 0), (70, 7, '2013-03-06', 40, 0), (80, 8, '2013-03-07', 10, 0)");
    sql("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO, C_CODFIN) VALUES (9, 2, 5)");
    // Two receipts of one entry mark it once; a receipt of an entry not listed marks nothing.
    sql("INSERT INTO tbl_comprovantes (C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, C_DADOS, C_DATA) VALUES (5, 'a.pdf', 3, 5, "
        "'%PDF-', NOW()), (7, 'b.png', 2, 4, 'xPNG', NOW()), (7, 'c.pdf', 3, 5, '%PDF-', NOW()), (999, 'd.pdf', 3, 5, '%PDF-', "
        "NOW())");
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    std::map<int, std::string> contatos;
    for (int r = 0; r < g.ListCount(); ++r) contatos[g.CellData(r, 1)] = g.CellText(r, 2);
    EXPECT_EQ(contatos[50], "Fornecedor (débito automático, com comprovante)");
    EXPECT_EQ(contatos[70], "com comprovante");
    EXPECT_EQ(contatos[80], "Fornecedor");
    sql("DELETE FROM tbl_comprovantes WHERE C_CODFIN = 7");
    p.USBtn_Click(4);
    for (int r = 0; r < g.ListCount(); ++r) contatos[g.CellData(r, 1)] = g.CellText(r, 2);
    EXPECT_EQ(contatos[70], "");
}

// A late bill of a series, paid and skipped from the list's menu (the menu key and the right
// button): paid on the day and at the amount and account answered, in one transaction, the
// balances and the budget's sums the full sums of the rows after it; skipped, it goes and no
// start makes it again; a bill not late yet offers neither.
TEST_F(PrincipalTest, ALateBillOfASeriesIsPaidOrSkippedFromTheListsMenu) {
    dados();
    sql("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCAT, C_HISTORICO, C_VALOR, C_INICIO, C_FIM, C_QUANTIDADE) "
        "VALUES (9, 1, 1, 'Luz', 80, '2013-02-20', 2, 3)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (5, 1, 1, 1), (6, 1, 1, 1), (7, 1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, 5, '2013-02-20', 'Luz', 80, 0), (60, 6, '2013-03-01', 'Luz', 80, 0), (70, 7, '2013-03-20', 'Luz', 80, 0)");
    sql("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO, C_CODFIN) VALUES (9, 1, 5), (9, 2, 6), (9, 3, 7)");
    std::vector<std::pair<std::int32_t, recorrencias::Dia>> perguntas;
    RespostaDoPagamento = [&](const VencimentoAtrasado& v, recorrencias::Dia hoje) {
        perguntas.emplace_back(v.codfin_comp, hoje);
        return std::optional<Pagamento>(Pagamento{hoje, *vb::currency_from_decimal_text("85.47"), 2});
    };
    struct Fim {
        ~Fim() { RespostaDoPagamento = nullptr; }
    } fim;
    respostas_padrao_ = vb::vbYes;
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    const auto linha_de = [&](int comp) {
        for (int r = 0; r < g.ListCount(); ++r)
            if (g.CellData(r, 1) == comp) return r;
        return -1;
    };
    const auto um = [&](const std::string& q) {
        auto rs = ConexaoDb->Execute(q);
        return rs->EOF_() ? std::string() : rs->Fields(std::size_t{0}).Value().to_string();
    };
    const std::string sums_kept = "SELECT GROUP_CONCAT(k ORDER BY k) FROM (SELECT CONCAT(C_TIPO, '/', C_CODCAT, '/', C_ANO, "
                                  "'/', C_MES, '=', C_VALOR) AS k FROM tbl_orcamento_realizado WHERE C_VALOR <> 0) x";
    const std::string sums_full = "SELECT GROUP_CONCAT(k ORDER BY k) FROM (SELECT CONCAT(f.C_TIPO, '/', COALESCE(f.C_CODCAT, "
                                  "0), '/', YEAR(d.C_DATA), '/', MONTH(d.C_DATA), '=', SUM(d.C_VALOR)) AS k FROM "
                                  "tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE f.C_TIPO IN "
                                  "(0, 1) GROUP BY f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA) "
                                  "HAVING SUM(d.C_VALOR) <> 0) x";
    const std::string saldos = "SELECT GROUP_CONCAT(s.C_CODCTA, '=', s.C_SALDO ORDER BY s.C_CODCTA) FROM tbl_saldos_contas s";
    const std::string saldos_full = "SELECT GROUP_CONCAT(C_CODCTA, '=', C_SALDO ORDER BY C_CODCTA) FROM SALDOCONTAS_PAGOS";

    // Not late yet: the menu's first two items cannot be chosen.
    EXPECT_EQ(TPrincipal::ItensDoMenuDoVencimento(false)[0], "Pagar este vencimento...|DESABILITADO");
    g.SetFocus();
    g.Row(linha_de(70));
    // A click on a greyed item leaves the menu open, as Windows does; Esc closes it.
    t::run_steps({[] { t::click(t::menu_item_centre(0, 0).x, t::menu_item_centre(0, 0).y); },
                  [] {
                      t::key_down(win::VK_ESCAPE);
                      t::key_up(win::VK_ESCAPE);
                  }},
                 200);
    p.MenuDoVencimento(true);
    EXPECT_TRUE(perguntas.empty());
    EXPECT_EQ(um("SELECT C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 70"), "0");

    // February's, paid today at 85,47 from the cash by the menu key, Down and Enter.
    g.Row(linha_de(50));
    t::run_steps({[] {
                      t::key_down(win::VK_DOWN);
                      t::key_up(win::VK_DOWN);
                  },
                  [] {
                      t::key_down(win::VK_RETURN);
                      t::key_up(win::VK_RETURN);
                  }},
                 200);
    win::SetFocus(g.hWnd());
    t::key_down(win::VK_APPS);
    t::key_up(win::VK_APPS);
    t::pump();
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0], std::make_pair(50, vencimentos::dia_de(2013, 3, 5)));
    EXPECT_EQ(um("SELECT CONCAT_WS('|', d.C_CONCLUIDO, d.C_DATA, d.C_VALOR, f.C_CODCTA) FROM tbl_financeiro_comp d JOIN "
                 "tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE d.C_CODFIN_COMP = 50"),
              "1|2013-03-05|85.47|2");
    EXPECT_EQ(um("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = 9 AND C_NUMERO = 1"), "5");
    EXPECT_EQ(um(saldos), um(saldos_full));
    EXPECT_EQ(um(sums_kept), um(sums_full));
    // March's Aluguel: 300,00 + 200,00 + 75,00 of the fixture, the two Luz of March and this one.
    EXPECT_NE(um(sums_kept).find("1/1/2013/3=820.47"), std::string::npos) << um(sums_kept);
    EXPECT_EQ(linha_de(50), -1) << "the list shows it paid: gone from the open ones";

    // Shift+F10 opens the same menu; Esc leaves it.
    g.Row(linha_de(60));
    std::vector<std::string> itens;
    t::run_steps({[&] {
                      itens = t::menu_level_items(0);
                      t::key_down(win::VK_ESCAPE);
                      t::key_up(win::VK_ESCAPE);
                  }},
                 200);
    win::SetFocus(g.hWnd());
    t::key_down(win::VK_SHIFT);
    t::key_down(win::VK_F10);
    t::key_up(win::VK_F10);
    t::key_up(win::VK_SHIFT);
    t::pump();
    ASSERT_FALSE(itens.empty()) << "Shift+F10 opened no menu";
    EXPECT_EQ(itens[0], "Pagar este vencimento...");
    EXPECT_EQ(itens[1], "Pular este vencimento");

    // March's late one skipped by the right button's menu: its entry goes, and the next start
    // does not make it again.
    g.Row(linha_de(60));
    t::run_steps({[] { t::click(t::menu_item_centre(0, 1).x, t::menu_item_centre(0, 1).y); }});
    p.MenuDoVencimento(true);
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN = 6"), "0");
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_recorrencias_excecoes WHERE C_CODREC = 9 AND C_NUMERO = 2"), "1");
    EXPECT_EQ(um(sums_kept), um(sums_full));
    EXPECT_NE(um(sums_kept).find("1/1/2013/3=740.47"), std::string::npos) << um(sums_kept);
    p.InicializarFuncoes();
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = 9 AND C_CODFIN IS NOT NULL"), "2");
    EXPECT_EQ(linha_de(60), -1);
    ASSERT_GE(linha_de(70), 0);
}

TEST_F(PrincipalTest, TheListingQueryLimitsOnTheDayAfterTheLastDayListed) {
    const std::string q = TPrincipal::ConsultaLancamentos(30, vb::DateSerial(2013, 3, 5));
    EXPECT_NE(q.find("AND tbl_financeiro_comp.C_DATA < '2013-04-05' ORDER BY tbl_financeiro_comp.C_DATA DESC;"),
              std::string::npos)
        << q;
    const std::string all = TPrincipal::ConsultaLancamentos(99999, vb::DateSerial(2013, 3, 5));
    EXPECT_EQ(all.find("C_DATA <"), std::string::npos);
    EXPECT_NE(all.find("tbl_financeiro_comp.C_CONCLUIDO = 0 ORDER BY tbl_financeiro_comp.C_DATA DESC;"), std::string::npos);
}

// The open rows' list: a split row's category cell names its parts' categories in their order;
// the others keep their category.
TEST_F(PrincipalTest, ASplitRowOfTheListShowsItsPartsCategories) {
    dados();
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (20, 1, 2, 100), "
        "(20, 2, 1, 200)");
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    int vistas = 0;
    for (int r = 0; r < g.ListCount(); ++r) {
        if (g.RowData(r) == 2) {
            EXPECT_EQ(g.CellText(r, 3), "Desdobrado: Salário, Aluguel");
            ++vistas;
        } else if (g.RowData(r) == 4) {
            EXPECT_EQ(g.CellText(r, 3), "Aluguel");
            ++vistas;
        }
    }
    EXPECT_EQ(vistas, 2);
}

// Each row's marks beside its contact and its category cell, in one list: a bill of a series
// paid by automatic debit is marked from the day the debit was switched on (not before it, not
// in a series without the debit or without its day), an entry with receipts is marked, and a
// split row names its parts' categories in their order, however the parts were written.
TEST_F(PrincipalTest, TheListsContactAndCategoryCellsSayEachRowsMarksAndParts) {
    dados();
    sql("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCON, C_HISTORICO, C_VALOR, C_INICIO, C_FIM, C_QUANTIDADE, "
        "C_DEBITO_AUTOMATICO, C_DEBITO_DESDE) VALUES (9, 1, 2, 'Luz', 80, '2013-03-06', 2, 2, 1, '2013-03-10'), "
        "(8, 1, 2, 'Água', 40, '2013-03-07', 2, 1, 0, NULL), (7, 1, 2, 'Gás', 30, '2013-03-08', 2, 1, 1, NULL)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (5, 1, 1, 2, 1), (6, 1, 1, 2, 1), "
        "(7, 1, 1, 2, 1), (8, 1, 1, 2, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, 5, '2013-03-06', 80, 0), (60, 6, '2013-04-06', 80, 0), (70, 7, '2013-03-07', 40, 0), (80, 8, '2013-03-08', 30, 0)");
    sql("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO, C_CODFIN) VALUES (9, 1, 5), (9, 2, 6), (8, 1, 7), "
        "(7, 1, 8)");
    sql("INSERT INTO tbl_comprovantes (C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, C_DADOS, C_DATA) VALUES (6, 'a.pdf', 3, 5, "
        "'%PDF-', NOW()), (2, 'b.pdf', 3, 5, '%PDF-', NOW())");
    // The second part written first.
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (20, 2, 1, 100), "
        "(20, 1, 2, 200)");
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    std::map<int, std::pair<std::string, std::string>> celulas;
    for (int r = 0; r < g.ListCount(); ++r) celulas[g.CellData(r, 1)] = {g.CellText(r, 2), g.CellText(r, 3)};
    const std::map<int, std::pair<std::string, std::string>> esperadas{
        {11, {"Cliente Um", "Salário"}},
        {12, {"Cliente Um", "Salário"}},
        {13, {"Cliente Um", "Salário"}},
        {20, {"Fornecedor (com comprovante)", "Desdobrado: Salário, Aluguel"}},
        {40, {"", "Aluguel"}},
        {50, {"Fornecedor", "Aluguel"}},  // due before the debit was switched on
        {60, {"Fornecedor (débito automático, com comprovante)", "Aluguel"}},
        {70, {"Fornecedor", "Aluguel"}},  // a series without the debit
        {80, {"Fornecedor", "Aluguel"}},  // the debit without its first day pays none
    };
    EXPECT_EQ(celulas, esperadas);
}

// The list's date, account and amount cells, written from the server's texts, are what the
// long way writes from each value (its Variant's text; the date's text and its weekday), for
// amounts of every size and sign, under both decimal symbols.
TEST_F(PrincipalTest, TheListsCellsAreWhatTheLongWayWritesFromEachValue) {
    dados();
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (5, 0, 1, 1, 2), (6, 1, 2, 2, 1)");
    const char* valores[] = {"0", "0.01", "0.1", "0.5", "1", "12.3", "1234.56", "1000000", "99999999999.99"};
    const char* datas[] = {"1999-12-31", "2013-03-06", "2013-03-10", "2024-02-29", "2099-12-31"};
    int chave = 100;
    for (const char* v : valores)
        for (int lancamento : {5, 6}) {
            ++chave;
            sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (" +
                std::to_string(chave) + ", " + std::to_string(lancamento) + ", '" + datas[chave % 5] + "', " + v + ", 0)");
        }
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    for (const vb::Locale& regiao : {vb::Locale::brazil(), vb::Locale::united_states()}) {
        vb::LocaleScope escopo(regiao);
        p.USBtn_Click(4);
        std::map<int, std::vector<std::string>> longo;
        auto rs = ConexaoDb->Execute(TPrincipal::ConsultaLancamentos(99999, vb::Now()));
        for (; !rs->EOF_(); rs->MoveNext()) {
            const vb::Variant data = rs->Fields("C_DATA").Value();
            longo[rs->Fields("C_CODFIN_COMP").Value().to_int32()] = {
                TextoDeData(data.to_date()) + " - " + Qj().QJ_NomeDia(data.to_date(), true),
                rs->Fields("C_CONTA").Value().to_string(), rs->Fields("C_VALOR").Value().to_string()};
        }
        std::map<int, std::vector<std::string>> lista;
        for (int r = 0; r < g.ListCount(); ++r)
            lista[g.CellData(r, 1)] = {g.CellText(r, 0), g.CellText(r, 1), g.CellText(r, 4)};
        EXPECT_EQ(lista, longo) << regiao.decimal_symbol;
        EXPECT_EQ(lista.size(), 23u);
    }
}

TEST_F(PrincipalTest, EmptyPeriodsAndEmptyListsSayWhy) {
    TPrincipal& p = abrir();
    mensagens_.clear();
    p.USBtn_Click(3);
    p.USBtn_Click(0);
    p.USBtn_Click(2);
    ASSERT_EQ(mensagens_.size(), 3u);
    EXPECT_EQ(mensagens_[0].prompt, "Atenção: Nenhum lançamento para o período selecionado.");
    EXPECT_EQ(mensagens_[1].prompt, "Atenção: A lista de receitas e despesas está vazia.");
    EXPECT_EQ(mensagens_[2].prompt, "Atenção: A lista de receitas e despesas está vazia.");
}

TEST_F(PrincipalTest, MarkingPaidWritesExactlyTheCheckedInstalments) {
    dados();
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    ASSERT_EQ(g.ListCount(), 5);
    // None checked: no question, nothing written; the program's one balloon points at
    // "Selecionar tudo", and the next button click takes it away.
    mensagens_.clear();
    EsquecerBalao();
    p.USBtn_Click(2);
    EXPECT_TRUE(mensagens_.empty());
    BalaoMostrado b = UltimoBalao();
    EXPECT_EQ(b.controle, "USBtn(0)");
    EXPECT_EQ(b.titulo, "Atenção!");
    EXPECT_EQ(b.mensagem, "Nenhuma receita ou despesas selecionada.\r\nClique neste botão para selecionar.");
    EXPECT_EQ(b.icone, 2);
    EXPECT_EQ(b.cor_fundo, 0xE1FFFFu);
    EXPECT_TRUE(b.visivel);
    p.USBtn_Click(6);
    EXPECT_FALSE(UltimoBalao().visivel);
    p.USBtn_Click(4);
    // Two checked, answered No: nothing written.
    std::vector<std::int32_t> chaves;
    for (int r = 0; r < g.ListCount(); ++r)
        if (g.CellData(r, 1) == 13 || g.CellData(r, 1) == 20) g.RowChecked(r, true);
    respostas_padrao_ = vb::vbNo;
    p.USBtn_Click(2);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].prompt, "Você deseja marcar os itens selecionados como concluídos?");
    auto pagos = [&] {
        std::vector<int> v;
        auto rs = ConexaoDb->Execute("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_CONCLUIDO=1 ORDER BY 1");
        for (; !rs->EOF_(); rs->MoveNext()) v.push_back(rs->Fields(std::size_t{0}).Value().to_int32());
        return v;
    };
    EXPECT_EQ(pagos(), (std::vector<int>{10, 21}));
    respostas_padrao_ = vb::vbYes;
    // After the transfer form's save, which lists the balances alone, and with the list
    // sorted by another column, the checked rows are still the rows as the list read them.
    p.ListarContas();
    g.Sort(1, pelisk::grid::SortDescending);
    mensagens_.clear();
    p.USBtn_Click(2);
    EXPECT_EQ(mensagens_.size(), 1u);  // the question alone
    EXPECT_EQ(pagos(), (std::vector<int>{10, 13, 20, 21}));
    // The refresh lists the remembered period without them.
    EXPECT_EQ(g.ListCount(), 3);
    EXPECT_EQ(g.CheckedCount(), 0);
    // Check all and clear all.
    p.USBtn_Click(0);
    EXPECT_EQ(g.CheckedCount(), 3);
    p.USBtn_Click(1);
    EXPECT_EQ(g.CheckedCount(), 0);
}

// Another program on the server changed, deleted or paid checked instalments after the list
// showed them: only those still as shown are marked, the user is told, and the list is new.
TEST_F(PrincipalTest, MarkingPaidSkipsInstalmentsChangedSinceTheyWereListed) {
    dados();
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    for (int r = 0; r < g.ListCount(); ++r) g.RowChecked(r, true);
    sql("UPDATE tbl_financeiro_comp SET C_VALOR=999 WHERE C_CODFIN_COMP=11");
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP=12");
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO=1 WHERE C_CODFIN_COMP=13");
    sql("UPDATE tbl_financeiro SET C_CODCTA=1 WHERE C_CODFIN=4");
    mensagens_.clear();
    respostas_padrao_ = vb::vbYes;
    p.USBtn_Click(2);
    ASSERT_EQ(mensagens_.size(), 2u);
    EXPECT_EQ(mensagens_[1].prompt,
              "Atenção: 4 dos lançamentos selecionados não foram marcados como concluídos porque foram modificados ou "
              "excluídos por outro usuário depois que a lista foi exibida.\r\n\r\nA lista será exibida como está agora.");
    auto rs = ConexaoDb->Execute("SELECT C_CODFIN_COMP, C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP IN "
                                 "(11, 13, 20, 40) ORDER BY 1");
    std::vector<std::string> estado;
    for (; !rs->EOF_(); rs->MoveNext())
        estado.push_back(rs->Fields(std::size_t{0}).Value().to_string() + ":" + rs->Fields(std::size_t{1}).Value().to_string());
    EXPECT_EQ(estado, (std::vector<std::string>{"11:0", "13:1", "20:1", "40:0"}));
    // The list shows them as they are now.
    ASSERT_EQ(g.ListCount(), 2);
    EXPECT_EQ(g.CheckedCount(), 0);
}

TEST_F(PrincipalTest, MarkingPaidWritesWhatTheInstalmentScreensWriteForAPaidInstalment) {
    dados();
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    std::vector<std::int32_t> marcadas;  // in the grid's order
    for (int r = 0; r < g.ListCount(); ++r)
        if (g.CellData(r, 1) == 13 || g.CellData(r, 1) == 20) {
            g.RowChecked(r, true);
            marcadas.push_back(g.CellData(r, 1));
        }
    respostas_padrao_ = vb::vbYes;
    auto texto = [](const std::vector<ComandoRegistrado>& v) {
        std::vector<std::string> out;
        for (const ComandoRegistrado& c : v) {
            // What the window reads afterwards (the due line, the budget's line) writes nothing.
            if (c.sql.rfind("Select", 0) == 0 || c.sql.rfind("SELECT", 0) == 0) continue;
            std::string s = c.sql;
            for (const vb::Variant& x : c.valores) s += " | " + x.to_string();
            out.push_back(s);
        }
        return out;
    };
    std::vector<ComandoRegistrado> da_janela, das_parcelas;
    RegistroComandos = &da_janela;
    p.USBtn_Click(2);
    RegistroComandos = &das_parcelas;
    for (std::int32_t chave : marcadas) MarcarParcela(chave, true);
    RegistroComandos = nullptr;
    ASSERT_EQ(das_parcelas.size(), 2u);
    EXPECT_EQ(texto(da_janela), texto(das_parcelas));
}

TEST_F(PrincipalTest, TheDueLineSaysWhatIsOverdueOrDueThisWeekAndListsItWhenClicked) {
    dados();
    TPrincipal& p = abrir();
    auto& linha = dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblVencimentos"));
    // Overdue: the expenses of 01/03 and 03/03; today: the income of 05/03; the transfer never.
    const recorrencias::AVencer& a = p.AVencer();
    EXPECT_EQ(a.atrasados, 2);
    EXPECT_EQ(a.hoje, 1);
    EXPECT_EQ(a.proximos, 0);
    EXPECT_EQ(a.total_despesas, vb::Currency::from_scaled(375 * 10000));
    EXPECT_EQ(a.total_receitas, vb::Currency::from_scaled(1000 * 10000));
    EXPECT_TRUE(linha.Visible());
    EXPECT_FALSE(p.controls().Item("lblDica").Visible()) << "the line takes the hint's place";
    EXPECT_EQ(linha.Caption(), recorrencias::TextoAVencer(a));
    EXPECT_NE(linha.Caption().find("2 atrasados, 1 vence hoje"), std::string::npos) << linha.Caption();
    linha.Click.raise();
    EXPECT_EQ(p.DiasLancamentos(), 7);
    // All paid: the hint comes back.
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1");
    p.InicializarFuncoes();
    EXPECT_FALSE(linha.Visible());
    EXPECT_TRUE(p.controls().Item("lblDica").Visible());
}

// The window's refresh and its look for the other PCs' saves read no row of the entries'
// history nor of the bin, however large those grow: the server's own count of the rows each
// statement read from each table says so, and says the entries were read.
TEST_F(PrincipalTest, TheRefreshReadsNothingOfTheHistoryNorOfTheBin) {
    dados();
    // A history of the entries, as their changes leave it, and an item in the bin.
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = C_VALOR + 1 WHERE C_CONCLUIDO = 0");
    sql("UPDATE tbl_financeiro SET C_CODCAT = 2 WHERE C_CODFIN = 2");
    sql("INSERT INTO tbl_lixeira (C_DATA, C_USUARIO, C_COMPUTADOR, C_TIPO, C_DESCRICAO) VALUES (NOW(), 'Ana', 'PC-SALA', 0, "
        "'Aluguel')");
    ASSERT_GT(ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_financeiro_historico")->Fields(std::size_t{0}).Value().to_int32(),
              0);
    TPrincipal& p = abrir();
    sql("SET GLOBAL userstat = 1");
    sql("FLUSH TABLE_STATISTICS");
    p.InicializarFuncoes();
    MarcasLivros marcas;
    marcas.ler(*ConexaoDb);
    auto lidas = [&](const char* tabela) {
        auto rs = ConexaoDb->Execute(std::string("SELECT IFNULL(SUM(ROWS_READ), 0) FROM information_schema.TABLE_STATISTICS "
                                                 "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '") +
                                     tabela + "'");
        return rs->Fields(std::size_t{0}).Value().to_int32();
    };
    const int comp = lidas("tbl_financeiro_comp");
    const int historico = lidas("tbl_financeiro_historico"), lixeira = lidas("tbl_lixeira"),
              linhas = lidas("tbl_lixeira_linhas");
    sql("SET GLOBAL userstat = 0");
    EXPECT_GT(comp, 0) << "the server counted the rows read";
    EXPECT_EQ(historico, 0);
    EXPECT_EQ(lixeira, 0);
    EXPECT_EQ(linhas, 0);
}

// The due line counts and adds exactly the rows of the list it opens, whatever the days of
// notice of the series: the list goes as far as the farthest notice of a bill the line counts,
// and every open row up to that day is in it, of a series or not. On 05/03/2013, with the
// books of dados() (overdue 01/03 and 03/03, today's income, 04/04 and 05/04 ahead) and
// entries of no series on the 10th, the 20th and the 24th.
TEST_F(PrincipalTest, TheDueLineCountsAndAddsTheRowsOfTheListItOpens) {
    struct Serie {
        int lembrete;
        int dia;  // of its one bill, in March 2013 (April when over 31)
    };
    struct Caso {
        const char* nome;
        std::vector<Serie> series;
        int dias;  // the line's
        int proximos;
    };
    const std::vector<Caso> casos = {
        {"no series: the week", {}, 7, 1},
        {"a series warning twenty days ahead of its bill of the 20th", {{20, 20}}, 20, 4},
        {"one warning three days of the 20th and one twenty of the 22nd", {{3, 20}, {20, 22}}, 20, 5},
        {"a series warning thirty days ahead", {{30, 30}}, 30, 5},
        {"a series warning twenty days of a bill beyond them", {{20, 40}}, 7, 1},
    };
    dados();
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (5, 1, 1, 2, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, 5, '2013-03-10', 10.01, 0), (51, 5, '2013-03-20', 20.02, 0), (52, 5, '2013-03-24', 30.03, 0)");
    const auto hoje = vencimentos::dia_de(2013, 3, 5);
    TPrincipal& p = abrir();
    auto& linha = dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblVencimentos"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM tbl_recorrencias_ocorrencias");
        sql("DELETE FROM tbl_recorrencias");
        sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN > 5");
        sql("DELETE FROM tbl_financeiro WHERE C_CODFIN > 5");
        for (const Serie& s : c.series) {
            recorrencias::Recorrencia r;
            r.conta = 1;
            r.categoria = 1;
            r.historico = "Conta";
            r.valor = vb::Currency::from_scaled(1000 * 10000);
            r.lembrete = s.lembrete;
            r.serie.inicio = s.dia > 31 ? vencimentos::dia_de(2013, 4, s.dia - 31) : vencimentos::dia_de(2013, 3, s.dia);
            r.serie.fim = vencimentos::Fim::Quantidade;
            r.serie.quantidade = 1;
            recorrencias::CriarRecorrencia(r, hoje);
        }
        p.InicializarFuncoes();
        const recorrencias::AVencer& a = p.AVencer();
        EXPECT_EQ(a.dias, c.dias);
        EXPECT_EQ(a.proximos, c.proximos);
        // The rows of the list as its own query reads them, counted and added by the server.
        std::string lista = TPrincipal::ConsultaLancamentos(a.dias, hoje_);
        lista.pop_back();  // its ';'
        auto rs = ConexaoDb->Execute("SELECT SUM(C_DATA < '2013-03-05'), SUM(C_DATA = '2013-03-05'), SUM(C_DATA > '2013-03-05'), "
                                 "CAST(SUM(IF(C_TIPO = 1, -C_VALOR, 0)) AS DECIMAL(15,2)), CAST(SUM(IF(C_TIPO = 0, C_VALOR, "
                                 "0)) AS DECIMAL(15,2)), COUNT(*) FROM (" +
                                 lista + ") q");
        std::vector<std::string> soma;
        for (std::size_t i = 0; i < 6; ++i) soma.push_back(rs->Fields(i).Value().to_string());
        EXPECT_EQ(soma[0], std::to_string(a.atrasados));
        EXPECT_EQ(soma[1], std::to_string(a.hoje));
        EXPECT_EQ(soma[2], std::to_string(a.proximos));
        EXPECT_EQ(rs->Fields(std::size_t{3}).Value().to_currency(), a.total_despesas);
        EXPECT_EQ(rs->Fields(std::size_t{4}).Value().to_currency(), a.total_receitas);
        // And the list the line opens shows those rows.
        linha.Click.raise();
        EXPECT_EQ(p.DiasLancamentos(), c.dias);
        EXPECT_EQ(std::to_string(p.GridLancamentos()->ListCount()), soma[5]);
        EXPECT_EQ(soma[5], std::to_string(a.atrasados + a.hoje + a.proximos));
    }
}

// This month's budget over the entries list: nothing while the month has no budget; then what
// is free to spend and the categories past or near their budget, its tip the forecast's sum,
// and a click opens the budget.
// A month without a budget shows no line, and the refresh reads no forecast for it (the month's
// expenses and the cards' invoices): the statements it runs are fewer than with a budget.
TEST_F(PrincipalTest, AMonthWithoutABudgetShowsNoLineAndReadsNoForecast) {
    dados();
    TPrincipal& p = abrir();
    auto& linha = dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblOrcamento"));
    auto consultas = [&] {
        const int antes = ConexaoDb->Execute("SHOW SESSION STATUS LIKE 'Com_select'")->Fields(1).Value().to_int32();
        p.InicializarFuncoes();
        return ConexaoDb->Execute("SHOW SESSION STATUS LIKE 'Com_select'")->Fields(1).Value().to_int32() - antes;
    };
    const int sem = consultas();
    EXPECT_FALSE(linha.Visible());
    EXPECT_EQ(linha.ToolTipText, "");
    // The budget of another month is none of this one's.
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2013, 4, 500)");
    EXPECT_EQ(consultas(), sem);
    EXPECT_FALSE(linha.Visible());
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2013, 3, 500)");
    EXPECT_GT(consultas(), sem);
    EXPECT_TRUE(linha.Visible());
    EXPECT_NE(linha.ToolTipText, "");
}

TEST_F(PrincipalTest, TheBudgetLineSaysWhatIsFreeToSpendAndWhatIsPastTheBudget) {
    dados();
    TPrincipal& p = abrir();
    auto& linha = dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblOrcamento"));
    EXPECT_FALSE(linha.Visible());
    EXPECT_EQ(p.TextoOrcamento(), "");
    // March 2013: Aluguel spent 575,00 of 500,00 (300,00 and 75,00 open, 200,00 paid); the
    // salary planned at 2.000,00, of which 1.000,00 is due. Free: 2.000,00 - 200,00 - 375,00.
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2013, 3, 500), "
        "(0, 2, 2013, 3, 2000)");
    p.InicializarFuncoes();
    EXPECT_TRUE(linha.Visible());
    EXPECT_EQ(linha.Caption(),
              "<b>Orçamento de março:</b> livre para gastar 1.425,00 | <c=128,0,0>Aluguel 115,0 % (estourado)</c>");
    EXPECT_EQ(linha.ToolTipText,
              "Receitas esperadas 2.000,00 - despesas pagas 200,00 - ainda a gastar do orçamento 0,00 - contas em "
              "aberto 375,00 - faturas de cartão do mês 0,00 = 1.425,00");
    // Near the end of it: 80 % at least.
    sql("UPDATE tbl_orcamento SET C_VALOR = 700 WHERE C_CODCAT = 1");
    p.InicializarFuncoes();
    EXPECT_EQ(linha.Caption(),
              "<b>Orçamento de março:</b> livre para gastar 1.300,00 | <c=176,96,0>Aluguel 82,1 %</c>");
    abertas_.clear();
    linha.Click.raise();
    EXPECT_EQ(abertas_, std::vector<std::string>{"FOrcamento"});
}

// Five categories past or near their budget: the line names as many as its width holds, counts
// the others, and its tip names them all.
TEST_F(PrincipalTest, TheBudgetLineNamesTheCategoriesItHasRoomForAndCountsTheOthers) {
    dados();
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Alimentação fora de casa'), (4, 'Educação dos "
        "filhos'), (5, 'Manutenção do carro'), (6, 'Presentes e festas')");
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2013, 3, 500), (1, 3, 2013, 3, "
        "100), (1, 4, 2013, 3, 100), (1, 5, 2013, 3, 100), (1, 6, 2013, 3, 100), (0, 2, 2013, 3, 2000)");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(5, 1, 1, 2, 3, 0), (6, 1, 1, 2, 4, 0), (7, 1, 1, 2, 5, 0), (8, 1, 1, 2, 6, 0)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, 5, '2013-03-02', 150, 1), (60, 6, '2013-03-02', 140, 1), (70, 7, '2013-03-02', 130, 1), "
        "(80, 8, '2013-03-02', 90, 1)");
    TPrincipal& p = abrir();
    auto& linha = dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblOrcamento"));
    ASSERT_TRUE(linha.Visible());
    EXPECT_LE(linha.CaptionWidth(), linha.UserWidth()) << linha.Caption();
    // The fullest first: Alimentação 150 %, Educação 140 %, Manutenção 130 %, Aluguel 115 %, Presentes 90 %.
    const std::string& c = linha.Caption();
    EXPECT_EQ(c.rfind("<b>Orçamento de março:</b> livre para gastar ", 0), 0u) << c;
    EXPECT_NE(c.find("<c=128,0,0>Alimentação fora de casa 150,0 % (estourado)</c>"), std::string::npos) << c;
    const std::size_t mais = c.find(" e mais ");
    ASSERT_NE(mais, std::string::npos) << c;
    EXPECT_EQ(c.find("Presentes e festas"), std::string::npos) << c;
    for (const char* nome : {"Alimentação fora de casa 150,0 %", "Educação dos filhos 140,0 %",
                             "Manutenção do carro 130,0 %", "Aluguel 115,0 %", "Presentes e festas 90,0 %"})
        EXPECT_NE(linha.ToolTipText.find(nome), std::string::npos) << nome;
}

// The budget line's forecast with cards: each invoice due this month counts by its lines,
// paid or not (the payment is a transfer, no expense), so paying one moves nothing; the cards'
// purchases are not the month's paid expenses (their invoice pays them).
TEST_F(PrincipalTest, TheBudgetLineCountsTheInvoicesDueThisMonthPaidOrNot) {
    dados();
    sql("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES (1, 1, 2013, 3, 500), "
        "(0, 2, 2013, 3, 2000)");
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (4, 'Cartão Visa', 3000), (6, 'Cartão Master', "
        "3000)");
    cartoes::testing::FazerCartao(4, vencimentos::dia_de(2013, 2, 1));
    cartoes::testing::FazerCartao(6, vencimentos::dia_de(2013, 2, 1));
    // Before the 3rd: in March's invoice, due 10/03; 04/03, after March's closing: April's.
    auto comprar = [](std::int32_t cartao, int mes, int dia, std::int64_t reais) {
        cartoes::testing::Comprar(cartao, 2, 1, vencimentos::dia_de(2013, mes, dia), "Mercado",
                                  vb::Currency::from_scaled(reais * 10000), {}, vencimentos::dia_de(2013, 3, 5));
    };
    comprar(4, 2, 25, 120);
    comprar(4, 3, 4, 80);
    comprar(6, 2, 26, 300);
    comprar(6, 3, 1, 45);
    // February's invoice of the Master, due in February and never paid: March's counts it no more.
    comprar(6, 2, 2, 70);
    TPrincipal& p = abrir();
    auto& linha = dynamic_cast<pelisk::USLabel&>(p.controls().Item("lblOrcamento"));
    // By hand, March:
    //   receitas: the salary planned                                     2.000,00
    //   pagas: Aluguel's 200,00 (the cards' purchases are no paid expense)   200,00
    //   a gastar: Aluguel past its 500,00                                       0,00
    //   em aberto: 300,00 + 75,00                                            375,00
    //   faturas: Visa's March 120,00 + Master's March 345,00 (February's 70,00
    //            left unpaid was February's, not again March's)               465,00
    //   livre                                                                 960,00
    const std::string antes = "Receitas esperadas 2.000,00 - despesas pagas 200,00 - ainda a gastar do orçamento 0,00 - "
                              "contas em aberto 375,00 - faturas de cartão do mês 465,00 = 960,00";
    EXPECT_EQ(linha.ToolTipText, antes);
    EXPECT_NE(linha.Caption().find("livre para gastar 960,00"), std::string::npos) << linha.Caption();
    // Visa's invoice paid whole from the bank, Master's not at all: the same sum, the same money
    // free; then a part of Master's too.
    cartoes::Pagar(4, cartoes::Mes{2013, 3}, 1, vencimentos::dia_de(2013, 3, 5), vb::Currency::from_scaled(1200000),
                   "Fatura", vencimentos::dia_de(2013, 3, 5));
    p.InicializarFuncoes();
    EXPECT_EQ(linha.ToolTipText, antes);
    EXPECT_NE(linha.Caption().find("livre para gastar 960,00"), std::string::npos) << linha.Caption();
    cartoes::Pagar(6, cartoes::Mes{2013, 3}, 1, vencimentos::dia_de(2013, 3, 5), vb::Currency::from_scaled(1000000),
                   "Fatura", vencimentos::dia_de(2013, 3, 5));
    p.InicializarFuncoes();
    EXPECT_EQ(linha.ToolTipText, antes);
}

TEST_F(PrincipalTest, AStatementTheProgramWasStartedOnOpensTheImportOnceThePersonIsIn) {
    dados();
    std::vector<std::string> pedidos;
    telas().ImportarExtrato = [&](const std::vector<std::string>& a, vb::Form*) {
        pedidos.insert(pedidos.end(), a.begin(), a.end());
    };
    // The desktop's "Abrir com" passes the file's path, blanks and accents included.
    const std::string ofx = (pasta_ / "Extrato de março.OFX").string();
    std::ofstream(ofx) << "OFXHEADER:100\n";
    vb::set_command_line("\"" + ofx + "\"");
    TPrincipal& p = abrir();
    EXPECT_EQ(pedidos, std::vector<std::string>{ofx});
    p.Form_Activate();
    EXPECT_EQ(pedidos.size(), 1u) << "only at the first activation";
    vb::set_command_line("");
}

TEST_F(PrincipalTest, AStatementHandedByASecondStartOpensTheImportOnceAndAForeignRequestNothing) {
    dados();
    std::vector<std::string> pedidos;
    telas().ImportarExtrato = [&](const std::vector<std::string>& a, vb::Form*) {
        pedidos.insert(pedidos.end(), a.begin(), a.end());
    };
    TPrincipal& p = abrir();
    ASSERT_TRUE(pedidos.empty());
    const std::string ofx = (pasta_ / "Extrato de março.ofx").string();
    std::ofstream(ofx) << "OFXHEADER:100\n";
    const std::string pasta_pedidos = PastaPedidosExtrato(pasta_.string());
    // Another user's hand in the folder (a request others may write) is no request.
    std::filesystem::create_directories(pasta_pedidos);
    ::chmod(pasta_pedidos.c_str(), 0700);
    const std::string pedido = pasta_pedidos + "/00000000000000000001-1-0";
    std::ofstream(pedido) << ofx;
    ::chmod(pedido.c_str(), 0666);
    p.Form_Activate();
    EXPECT_TRUE(pedidos.empty());
    // While a box of the window is up the request waits, as a drop would.
    ASSERT_TRUE(PedirExtrato(pasta_.string(), ofx));
    win::EnableWindow(p.hWnd(), win::FALSE);
    p.Form_Activate();
    EXPECT_TRUE(pedidos.empty());
    win::EnableWindow(p.hWnd(), win::TRUE);
    // The window's periodic look takes it: the import opens with the file, once.
    t::headless_display().advance(3000);
    t::pump();
    EXPECT_EQ(pedidos, std::vector<std::string>{ofx});
    t::headless_display().advance(3000);
    t::pump();
    p.Form_Activate();
    EXPECT_EQ(pedidos.size(), 1u);
    // Three starts at once: the three files together, in the order they came.
    pedidos.clear();
    std::vector<std::string> tres;
    for (const char* n : {"a.ofx", "b.csv", "c.ofx"}) {
        tres.push_back((pasta_ / n).string());
        std::ofstream(tres.back()) << "OFXHEADER:100\n";
        ASSERT_TRUE(PedirExtrato(pasta_.string(), tres.back()));
    }
    t::headless_display().advance(3000);
    t::pump();
    EXPECT_EQ(pedidos, tres);
}

// Thousands of files handed over at once (a folder's files opened together, one start each):
// each look of the window takes a few of them, the next look comes at once while more wait, so
// the window answers between them; all reach the import, each once, in the order they came.
TEST_F(PrincipalTest, ThousandsOfHandedStatementsAreTakenAFewAtATimeAllOfThemInOrder) {
    dados();
    std::vector<std::vector<std::string>> levas;
    telas().ImportarExtrato = [&](const std::vector<std::string>& a, vb::Form*) { levas.push_back(a); };
    TPrincipal& p = abrir();
    ASSERT_TRUE(levas.empty());
    // The requests as later starts leave them, without each one's wait for the disk.
    const std::string pasta_pedidos = PastaPedidosExtrato(pasta_.string());
    std::filesystem::create_directories(pasta_pedidos);
    ::chmod(pasta_pedidos.c_str(), 0700);
    constexpr int Total = 5000;
    std::vector<std::string> arquivos;
    char nome[64];
    for (int i = 0; i < Total; ++i) {
        arquivos.push_back((pasta_ / ("extrato " + std::to_string(i) + ".ofx")).string());
        std::ofstream(arquivos.back()) << "OFXHEADER:100\n";
        std::snprintf(nome, sizeof nome, "/%020d-1-%d", i + 1, i);
        std::ofstream(pasta_pedidos + nome) << arquivos.back();
        ::chmod((pasta_pedidos + nome).c_str(), 0600);
    }
    p.Form_Activate();
    ASSERT_EQ(levas.size(), 1u);
    EXPECT_LT(levas[0].size(), 200u) << "one look takes a few";
    // The next looks follow within a fraction of a second, not the periodic look's seconds.
    int passos = 0;
    std::size_t recebidos = levas[0].size();
    while (recebidos < arquivos.size() && passos < 10 * Total) {
        t::headless_display().advance(100);
        t::pump();
        ++passos;
        recebidos = 0;
        for (const auto& l : levas) {
            EXPECT_LT(l.size(), 200u);
            recebidos += l.size();
        }
    }
    EXPECT_LE(passos * 100, 60'000) << "all within a minute";
    std::vector<std::string> todos;
    for (const auto& l : levas) todos.insert(todos.end(), l.begin(), l.end());
    EXPECT_EQ(todos, arquivos);
    EXPECT_TRUE(std::filesystem::is_empty(pasta_pedidos));
    // Nothing more comes.
    t::headless_display().advance(3000);
    t::pump();
    EXPECT_EQ(todos.size(), arquivos.size());
    std::size_t depois = 0;
    for (const auto& l : levas) depois += l.size();
    EXPECT_EQ(depois, arquivos.size());
}

TEST_F(PrincipalTest, TheStartExtendsTheRecurringBillsBeforeTheListsShow) {
    dados();
    recorrencias::Recorrencia r;
    r.conta = 1;
    r.categoria = 1;
    r.historico = "Condomínio";
    r.valor = vb::Currency::from_scaled(450 * 10000);
    r.serie.inicio = vencimentos::dia_de(2012, 3, 10);
    // Made a year ago: its occurrences reach 10/02/2013 only.
    recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2012, 3, 5));
    auto quantas = [&] {
        auto rs = ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Condomínio'");
        return rs->Fields(std::size_t{0}).Value().to_int32();
    };
    ASSERT_EQ(quantas(), 12);
    TPrincipal& p = abrir();
    EXPECT_EQ(quantas(), 24) << "twelve months ahead of 05/03/2013";
    // The one of 11/03 (10/03 is a Sunday) is in the week's list of the first showing.
    EXPECT_EQ(p.AVencer().proximos, 1);
}

// Left running across local midnight, the recurring bills reach the new day's horizon: the
// occurrence twelve months from the new day is made, and made once when another program on the
// same books makes it at the same moment (it took the occurrence's name first, and this one
// waits for its answer and then finds the name taken). The due line moves on with the day.
TEST_F(PrincipalTest, LeftRunningAcrossMidnightTheRecurringBillsReachTheNewHorizonOnce) {
    const std::string cs = abrir_base("fintaro_principal_meia_noite");
    dados();
    recorrencias::Recorrencia r;
    r.conta = 1;
    r.categoria = 1;
    r.historico = "Internet";
    r.valor = vb::Currency::from_scaled(9990 * 100);
    r.serie.inicio = vencimentos::dia_de(2013, 3, 6);
    hoje_ = vb::DateSerial(2013, 3, 5);
    hoje_.serial += 23.0 / 24 + 59.0 / 1440;  // 23:59
    vb::set_clock_for_testing(&hoje_);
    const std::int32_t cod = recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2013, 3, 5));
    // The text of what the due line counts as due today.
    auto do_dia = [&] {
        const auto hoje = static_cast<vencimentos::Dia>(vb::Today().serial);
        std::string t;
        for (const auto& v : recorrencias::ListaAVencer(hoje))
            if (v.data == hoje) t += v.historico;
        return t;
    };
    auto um = [&](const std::string& consulta) {
        return ConexaoDb->Execute(consulta)->Fields(std::size_t{0}).Value().to_string();
    };
    const std::string entradas = "SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Internet'";
    ASSERT_EQ(um(entradas), "12") << "06/03/2013 to 06/02/2014";
    TPrincipal& p = abrir();
    EXPECT_EQ(um(entradas), "12");
    EXPECT_EQ(p.AVencer().hoje, 1);
    EXPECT_EQ(do_dia().find("Internet"), std::string::npos) << "Internet is due tomorrow";

    // The other program: number 13's name taken in a transaction it commits half a second on,
    // with its entry, while this one's timer runs past midnight.
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->Open(cs);
    outro->BeginTrans();
    outro->Execute("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO) VALUES (" + std::to_string(cod) + ", 13)");
    std::string erro_do_outro;
    std::thread outro_programa([&] {
        try {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            outro->Execute("INSERT INTO tbl_financeiro (C_CODCTA, C_CODCAT, C_TIPO) VALUES (1, 1, 1)");
            outro->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
                           "(LAST_INSERT_ID(), '2014-03-06', 'Internet', 99.90, 0)");
            outro->Execute("UPDATE tbl_recorrencias_ocorrencias SET C_CODFIN = (SELECT MAX(C_CODFIN) FROM tbl_financeiro) "
                           "WHERE C_CODREC = " + std::to_string(cod) + " AND C_NUMERO = 13");
            outro->CommitTrans();
        } catch (const vb::Error& e) {
            erro_do_outro = e.description();
        }
    });
    hoje_.serial += 2.0 / 1440;  // 00:01 of 6 March
    vb::set_clock_for_testing(&hoje_);
    t::headless_display().advance(61000);
    t::pump();
    outro_programa.join();
    EXPECT_EQ(erro_do_outro, "");
    EXPECT_EQ(um(entradas), "13") << "06/03/2014 made once";
    EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = " + std::to_string(cod)), "13");
    EXPECT_EQ(um("SELECT COUNT(DISTINCT o.C_CODFIN) FROM tbl_recorrencias_ocorrencias o JOIN tbl_financeiro_comp d ON "
                 "d.C_CODFIN = o.C_CODFIN WHERE d.C_HISTORICO = 'Internet'"),
              "13");
    // The due line is the new day's: the first occurrence is due today.
    ASSERT_EQ(p.AVencer().hoje, 1);
    EXPECT_EQ(do_dia(), "Internet");

    // Alone, past the next midnight: the horizon reaches 07/03/2014, no occurrence's date.
    hoje_.serial += 1;
    vb::set_clock_for_testing(&hoje_);
    t::headless_display().advance(61000);
    t::pump();
    EXPECT_EQ(um(entradas), "13");
    // A month of days left running: each midnight extends it, a month on the next one.
    for (int d = 0; d < 30; ++d) {
        hoje_.serial += 1;
        vb::set_clock_for_testing(&hoje_);
        t::headless_display().advance(61000);
        t::pump();
    }
    EXPECT_EQ(um(entradas), "14") << "on 06/04/2013 the horizon reaches 06/04/2014";
}

// A server away at midnight (stopped for its own backup, say) while the window is left
// running, maybe under a form with typing on it: the day's bills wait for it without a box and
// without ending the program, and are made at the first minute it answers again.
TEST_F(PrincipalTest, AServerAwayAtMidnightEndsNothingAndTheBillsFollowWhenItIsBack) {
    abrir_base("fintaro_principal_servidor_ausente");
    escrever_config("fintaro_principal_servidor_ausente");
    ASSERT_TRUE(ConectarDb(false));  // the program's own link, which makes itself again
    dados();
    recorrencias::Recorrencia r;
    r.conta = 1;
    r.categoria = 1;
    r.historico = "Internet";
    r.valor = vb::Currency::from_scaled(9990 * 100);
    r.serie.inicio = vencimentos::dia_de(2013, 3, 6);
    hoje_ = vb::DateSerial(2013, 3, 5);
    hoje_.serial += 23.0 / 24 + 59.0 / 1440;  // 23:59
    vb::set_clock_for_testing(&hoje_);
    recorrencias::CriarRecorrencia(r, vencimentos::dia_de(2013, 3, 5));
    const std::string entradas = "SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Internet'";
    auto um = [&](const std::string& consulta) {
        return ConexaoDb->Execute(consulta)->Fields(std::size_t{0}).Value().to_string();
    };
    ASSERT_EQ(um(entradas), "12");
    TPrincipal& p = abrir();
    mensagens_.clear();
    auto& servidor = ado::testing::PrivateServer::shared().server();
    struct Religar {
        ~Religar() {
            auto& s = ado::testing::PrivateServer::shared().server();
            if (!s.running()) {
                s.Start();
                s.WaitUntilReady(std::chrono::seconds(60));
            }
        }
    } religar;
    servidor.Stop();
    // Past midnight, and three more minutes, with the server away.
    hoje_.serial += 2.0 / 1440;
    for (int minuto = 0; minuto < 4; ++minuto) {
        vb::set_clock_for_testing(&hoje_);
        t::headless_display().advance(61000);
        t::pump();
        hoje_.serial += 1.0 / 1440;
    }
    EXPECT_EQ(finais_, 0) << "the program was ended";
    EXPECT_TRUE(mensagens_.empty()) << mensagens_.front().prompt;
    servidor.Start();
    ASSERT_TRUE(servidor.WaitUntilReady(std::chrono::seconds(60)));
    vb::set_clock_for_testing(&hoje_);
    t::headless_display().advance(61000);
    t::pump();
    EXPECT_EQ(finais_, 0);
    EXPECT_EQ(um(entradas), "13") << "06/03/2014, made at the first minute the server answered";
    ASSERT_EQ(p.AVencer().hoje, 1) << "the due line is the new day's";
    const auto dia = static_cast<vencimentos::Dia>(vb::Today().serial);
    const auto lista = recorrencias::ListaAVencer(dia);
    ASSERT_FALSE(lista.empty());
    EXPECT_EQ(lista.back().historico, "Internet");
    EXPECT_EQ(lista.back().data, dia);
}

TEST_F(PrincipalTest, SortingTheDueDateColumnSortsByDate) {
    dados();
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(14, 1, '2013-02-10', 10, 0), (15, 1, '2012-03-20', 10, 0)");
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    g.Sort(0, pelisk::grid::SortAscending);
    EXPECT_EQ(coluna(g, 0), (std::vector<std::string>{"20/03/2012 - Ter", "10/02/2013 - Dom", "01/03/2013 - Sex",
                                                       "03/03/2013 - Dom", "05/03/2013 - Ter", "04/04/2013 - Qui",
                                                       "05/04/2013 - Sex"}));
}

TEST_F(PrincipalTest, DoubleClicksOpenTheEntryFormByRowColourAndFormMode) {
    dados();
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    auto abrir_linha = [&](int componente) {
        for (int r = 0; r < g.ListCount(); ++r)
            if (g.CellData(r, 1) == componente) g.Row(r);
        p.GridLancamentos_DblClick();
    };
    abrir_linha(11);  // income in instalments
    abrir_linha(20);  // single expense
    EXPECT_EQ(abertas_, (std::vector<std::string>{"FLanReceitas:1", "FLanDespesasS:2"}));
    carregadas_.insert("FLanDespesasS");
    abrir_linha(20);  // already open: nothing
    EXPECT_EQ(abertas_.size(), 2u);
    p.GridContas()->Row(0);
    p.GridContas_DblClick();
    EXPECT_EQ(abertas_.back(), "FCadContas:" + std::to_string(p.GridContas()->RowData(0)));
}

// A card's row of the balances says its open invoice, and opens the card's invoices.
TEST_F(PrincipalTest, ACardsRowSaysItsOpenInvoiceAndOpensItsInvoices) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0), (3, 'Cartão', 1000)");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (2, 'Loja', 2)");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Casa')");
    cartoes::testing::FazerCartao(3, vencimentos::dia_de(2013, 3, 1));
    // On 04/03, after March's closing: April's.
    cartoes::testing::Comprar(3, 2, 1, vencimentos::dia_de(2013, 3, 4), "Mesa", vb::Currency::from_scaled(1234560000),
                              {.parcelas = 2});
    std::vector<std::string> faturas;
    telas().AbrirFatura = [&](std::int32_t conta, vb::Form*) { faturas.push_back(std::to_string(conta)); };
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridContas();
    ASSERT_EQ(g.ListCount(), 2);
    const int cartao = g.CellText(0, 0) == "Banco" ? 1 : 0;
    EXPECT_EQ(g.CellText(cartao, 0), "Cartão (61.728,00 até 10/04)");
    EXPECT_EQ(g.CellText(1 - cartao, 0), "Banco");
    g.Row(cartao);
    p.GridContas_DblClick();
    EXPECT_EQ(faturas, (std::vector<std::string>{"3"}));
    g.Row(1 - cartao);
    p.GridContas_DblClick();
    EXPECT_EQ(abertas_.back(), "FCadContas:1");
}

TEST_F(PrincipalTest, TheYearChartSumsPaidMonthsAndTheAveragesUseTwelve) {
    dados();
    TPrincipal& p = abrir();
    const DadosGrafico& d = p.Grafico();
    EXPECT_DOUBLE_EQ(d.receitas[1], 1000);  // due 28 February
    EXPECT_DOUBLE_EQ(d.despesas[2], 200);   // due 6 March
    EXPECT_DOUBLE_EQ(d.receitas[2], 0);     // open ones count nowhere
    EXPECT_DOUBLE_EQ(d.maior, 1000);
    EXPECT_EQ(d.valores_receitas, "0*1000*0*0*0*0*0*0*0*0*0*0");
    EXPECT_EQ(d.medias, "Média de receitas: 83,33 - Média de despesas: 16,67");
    auto& c = static_cast<chart::ChartControl&>(p.controls().Item("RMChartX1"));
    ASSERT_EQ(c.data().series.size(), 2u);
    EXPECT_EQ(c.data().series[0].name, "RECEITAS");
    EXPECT_EQ(c.data().series[1].color, Negativa);
    EXPECT_DOUBLE_EQ(c.data().axis_max, 1000);
    EXPECT_EQ(c.data().labels.size(), 12u);
}

TEST_F(PrincipalTest, TheStatusLineNamesUserServerAndVersion) {
    vb::App().Major = 1;
    vb::App().Minor = 0;
    vb::App().Revision = 5;
    EXPECT_EQ(TPrincipal::TextoStatus(std::string(60, 'a'), "localhost"),
              "<b>Usuário logado:</b> " + std::string(50, 'A') + " | <b>Servidor:</b> localhost | <b>Versão:</b> 1.0.05");
    EXPECT_EQ(TPrincipal::TextoBandeja(), "Fintaro 1.0.05");
}

// By the keyboard alone: Tab reaches the ribbon, whose first button shows its focus look;
// the arrows go from button to button and Enter runs the focused one as a click does; Enter
// on a row of either grid opens it as a double click does (nothing on an empty grid).
TEST_F(PrincipalTest, TheKeyboardReachesTheRibbonsButtonsAndOpensTheGridsRows) {
    dados();
    TPrincipal& p = abrir();
    auto tecla = [](int vk) {
        t::key_down(vk);
        t::key_up(vk);
        t::pump();
    };
    pelisk::USRibbon& ribbon = static_cast<pelisk::USRibbon&>(p.controls().Item("Ribbon"));
    for (int i = 0; i < 40 && win::GetFocus() != ribbon.hWnd(); ++i) tecla(win::VK_TAB);
    ASSERT_EQ(win::GetFocus(), ribbon.hWnd()) << "Tab never reached the ribbon";
    auto com_foco = [&] {
        int k = -1;
        for (vb::Control* c : ribbon.elements("Button_center").elements())
            if (c->Visible()) k = c->Index();
        return k;
    };
    EXPECT_EQ(com_foco(), 1) << "the first button shows no focus";
    tecla(win::VK_RIGHT);
    tecla(win::VK_RIGHT);
    EXPECT_EQ(com_foco(), 3);
    tecla(win::VK_RETURN);
    EXPECT_EQ(abertas_, std::vector<std::string>{"FCadContatos"});

    p.USBtn_Click(4);
    for (pelisk::USFlexGrid* g : {p.GridLancamentos(), p.GridContas()}) {
        win::SetFocus(g->hWnd());
        g->Row(0);
        tecla(win::VK_RETURN);
    }
    ASSERT_EQ(abertas_.size(), 3u);
    EXPECT_EQ(abertas_[1].substr(0, 3), "FLa");
    EXPECT_EQ(abertas_[2], "FCadContas:" + std::to_string(p.GridContas()->RowData(0)));
    sql("DELETE FROM tbl_financeiro_comp");
    p.InicializarFuncoes();
    win::SetFocus(p.GridLancamentos()->hWnd());
    tecla(win::VK_RETURN);
    EXPECT_EQ(abertas_.size(), 3u) << "an empty grid opened a row";
}

// The program's own server is reached by its socket: the status line names it "localhost",
// not the address Config.ini keeps for it; another host is named as written.
TEST_F(PrincipalTest, TheStatusLineNamesTheProgramsOwnServerLocalhost) {
    namespace fs = std::filesystem;
    fs::create_directories(pasta_ / "Servidor");
    const fs::path socket = pasta_ / "Servidor" / "mariadbd.sock";
    std::ofstream(socket) << "";
    std::ofstream(pasta_ / "Servidor" / "my.ini") << "[mysqld]\nsocket=" << socket.string() << "\n";
    for (const char* servidor : {"127.0.0.1", "servidor.empresa"}) {
        SCOPED_TRACE(servidor);
        std::ofstream((pasta_ / "Config.ini").string()) << "[Configurações do servidor]\r\nServidor=" << servidor << "\r\n";
        TPrincipal& p = abrir();
        p.CarregarStatusBar();
        const std::string texto = static_cast<pelisk::USLabel&>(p.controls().Item("lblST")).Caption();
        const std::string esperado = std::string("<b>Servidor:</b> ") + (servidor[0] == '1' ? "localhost" : servidor) + " |";
        EXPECT_NE(texto.find(esperado), std::string::npos) << texto;
    }
}

// The status line as the window first shows: sized to its whole text (it stayed at its designed
// width, cutting off the version), centred 15 pixels right of the middle, 22 above the bottom;
// a later refresh leaves it where it is.
TEST_F(PrincipalTest, TheStatusLineShowsWholeAndCentredFromTheFirstShowing) {
    NomeUsuario = "Administrador do sistema";
    TPrincipal& p = abrir();
    auto& st = static_cast<pelisk::USLabel&>(p.controls().Item("lblST"));
    ASSERT_NE(st.Caption().find("<b>Versão:</b> 1.0."), std::string::npos);
    win::RECT cliente{};
    win::GetClientRect(p.hWnd(), &cliente);
    const win::RECT r = st.bounds();
    EXPECT_EQ(r.right - r.left, static_cast<int>(std::lround(st.CaptionWidth() / vb::twips_per_pixel)))
        << "the status line is not as wide as its text";
    EXPECT_EQ(r.left, (cliente.right - (r.right - r.left)) / 2 + 15);
    EXPECT_EQ(r.top, cliente.bottom - 22);
    p.InicializarFuncoes();
    t::pump();
    EXPECT_EQ(st.bounds(), r);
}

// Left open across local midnight, the window moves to the new day as new forms do: the
// calendar marks it and says "Hoje:" with it, and the entries of the period start there.
TEST_F(PrincipalTest, AcrossMidnightTheWindowsTodayMovesOn) {
    dados();
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(22, 2, '2013-05-01', 10, 0)");  // the 31st day after 31 March
    hoje_ = vb::DateSerial(2013, 3, 31);
    hoje_.serial += 23.0 / 24 + 59.0 / 1440;  // 23:59
    vb::set_clock_for_testing(&hoje_);
    TPrincipal& p = abrir();
    EXPECT_EQ(coluna(*p.GridLancamentos(), 0).front(), "05/04/2013 - Sex");
    auto& cal = static_cast<pelisk::USCalendar&>(p.controls().Item("USCalendar1"));
    auto hoje_no_calendario = [&] {
        for (auto& c : cal.controls().items())
            if (auto* l = dynamic_cast<vb::Label*>(c.get()); l && l->Caption().rfind("Hoje: ", 0) == 0) return l->Caption();
        return std::string();
    };
    EXPECT_EQ(hoje_no_calendario(), "Hoje: 31/03/2013");
    hoje_.serial += 2.0 / 1440;  // 00:01 of 1 April
    vb::set_clock_for_testing(&hoje_);
    t::headless_display().advance(61000);
    t::pump();
    EXPECT_EQ(hoje_no_calendario(), "Hoje: 01/04/2013");
    EXPECT_EQ(cal.CurrentDate(), vb::DateSerial(2013, 4, 1)) << "the calendar stays on the old month";
    EXPECT_EQ(coluna(*p.GridLancamentos(), 0).front(), "01/05/2013 - Qua") << "the period did not move on";
}

// Left open across midnight, the window pays the automatic debit that falls due on the new day,
// and not before it: at 23:59 it is open and listed, at 00:01 paid and gone from the list.
TEST_F(PrincipalTest, AcrossMidnightABillOfAnAutomaticDebitIsPaidOnItsDay) {
    dados();
    sql("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_CODCON, C_HISTORICO, C_VALOR, C_INICIO, C_FIM, C_QUANTIDADE, "
        "C_DEBITO_AUTOMATICO, C_DEBITO_DESDE) VALUES (9, 1, 2, 'Luz', 80, '2013-04-01', 2, 1, 1, '2013-03-01')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON) VALUES (5, 1, 1, 2)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, 5, '2013-04-01', 80, 0)");
    sql("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO, C_CODFIN) VALUES (9, 1, 5)");
    hoje_ = vb::DateSerial(2013, 3, 31);
    hoje_.serial += 23.0 / 24 + 59.0 / 1440;  // 23:59
    vb::set_clock_for_testing(&hoje_);
    TPrincipal& p = abrir();
    p.USBtn_Click(4);
    const auto listada = [&] {
        pelisk::USFlexGrid& g = *p.GridLancamentos();
        for (int r = 0; r < g.ListCount(); ++r)
            if (g.CellData(r, 1) == 50) return true;
        return false;
    };
    const auto pago = [&] {
        return ConexaoDb->Execute("SELECT C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 50")
            ->Fields(std::size_t{0})
            .Value()
            .to_int32();
    };
    EXPECT_TRUE(listada());
    EXPECT_EQ(pago(), 0) << "the day before its due day";
    hoje_.serial += 2.0 / 1440;  // 00:01 of 1 April
    vb::set_clock_for_testing(&hoje_);
    t::headless_display().advance(61000);
    t::pump();
    EXPECT_EQ(pago(), 1);
    p.USBtn_Click(4);
    EXPECT_FALSE(listada());
}

TEST_F(PrincipalTest, RibbonCommandsFollowPermissionsCountsAndOpenScreensOnce) {
    dados();
    TPrincipal& p = abrir();
    // No users: the user register opens without a permission test.
    p.Ribbon_ButtonClick(0, 0, 0);
    EXPECT_EQ(abertas_.back(), "FCadUsuarios");
    EXPECT_EQ(donos_.back(), &p);
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ANA', 'x')");
    PermitirCadastrarUsuarios = false;
    mensagens_.clear();
    p.Ribbon_ButtonClick(0, 0, 0);
    p.Ribbon_ButtonClick(9, 0, 0);
    ASSERT_EQ(mensagens_.size(), 2u);
    EXPECT_NE(mensagens_[0].prompt.find("cadastrar usuários"), std::string::npos);
    EXPECT_NE(mensagens_[1].prompt.find("configurar relatórios"), std::string::npos);
    // Three accounts: the transfer form opens; an open screen is not shown again.
    p.Ribbon_ButtonClick(6, 0, 0);
    EXPECT_EQ(abertas_.back(), "FLanTransferencias");
    carregadas_.insert("FLanDemonstrativoFinanceiro");
    const auto antes = abertas_.size();
    p.Ribbon_ButtonClick(7, 0, 0);
    EXPECT_EQ(abertas_.size(), antes);
    // One account: the question, and No opens nothing.
    sql("DELETE FROM tbl_financeiro_comp");
    sql("DELETE FROM tbl_financeiro");
    sql("DELETE FROM tbl_contas WHERE C_CODCTA > 1");
    respostas_padrao_ = vb::vbNo;
    mensagens_.clear();
    p.Ribbon_ButtonClick(6, 0, 0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("pelo menos duas contas"), std::string::npos);
    EXPECT_EQ(abertas_.size(), antes);
    // The tab button opens the about box.
    p.Ribbon_TabButtonClick(1, 0, 0);
    EXPECT_EQ(abertas_.back(), "fSobre");
    // Report 20 with no paid entry says so and prints nothing.
    mensagens_.clear();
    t::run_steps({[] { win::EndMenu(); }});
    p.Ribbon_ButtonClick(11, 0, 0);  // dismissed: nothing
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_TRUE(relatorios_.empty());
}

// The main window's statement by category counts each part of a paid split row in its
// category (a salary less two deductions, a market receipt in three categories): its amount
// by category equals an SQL sum over the parts and the rows without parts.
TEST_F(PrincipalTest, TheStatementByCategoryCountsEachPartInItsCategory) {
    dados();
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_CODCAT_PAI, C_DESCRICAO) VALUES (5, NULL, 'Casa'), (6, 5, 'Feira'), "
        "(7, 5, 'Limpeza'), (8, NULL, 'Farmácia'), (9, NULL, 'INSS'), (10, NULL, 'IRRF')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(5, 0, 1, 1, 2, 0), (6, 1, 1, 2, 6, 0)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
        "(50, 5, '2013-03-05', 4200, 1), (60, 6, '2013-03-06', 250, 1)");
    sql("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (50, 1, 2, 5000), "
        "(50, 2, 9, -550), (50, 3, 10, -250), (60, 1, 6, 180), (60, 2, 7, 40), (60, 3, 8, 30)");
    TPrincipal& p = abrir();
    relatorios_.clear();
    t::run_steps({[&] { t::click(t::menu_item_centre(0, 19).x, t::menu_item_centre(0, 19).y); }});
    p.Ribbon_ButtonClick(11, 1500, 0);
    ASSERT_EQ(relatorios_.size(), 1u);
    const std::string consulta = relatorios_[0].substr(relatorios_[0].find('|') + 1);
    std::map<std::string, long long> relatorio, esperado;  // cents by category
    for (auto rs = ConexaoDb->Execute(consulta); !rs->EOF_(); rs->MoveNext())
        relatorio[rs->Fields("C_CATEGORIA").Value().to_string()] +=
            rs->Fields("C_VALOR_DOCUMENTO").Value().to_currency().scaled / 100;
    for (auto rs = ConexaoDb->Execute(
             "SELECT k.C_DESCRICAO, SUM(IF(x.C_TIPO = 0, x.C_VALOR, -x.C_VALOR)) * 100 FROM (SELECT f.C_TIPO, f.C_CODCTA, "
             "f.C_CODCON, f.C_CODCAT, d.C_VALOR FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN "
             "WHERE d.C_CONCLUIDO = 1 AND NOT EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = "
             "d.C_CODFIN_COMP) UNION ALL SELECT f.C_TIPO, f.C_CODCTA, f.C_CODCON, p.C_CODCAT, p.C_VALOR FROM tbl_financeiro "
             "f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN JOIN tbl_financeiro_partes p ON p.C_CODFIN_COMP = "
             "d.C_CODFIN_COMP WHERE d.C_CONCLUIDO = 1) x JOIN " + std::string(fintaro::categorias::CaminhosSql) +
             " k ON k.C_CODCAT = x.C_CODCAT WHERE x.C_TIPO < 2 AND EXISTS (SELECT 1 FROM tbl_contas c WHERE c.C_CODCTA = "
             "x.C_CODCTA) AND EXISTS (SELECT 1 FROM tbl_contatos c WHERE c.C_CODCON = x.C_CODCON) GROUP BY k.C_DESCRICAO");
         !rs->EOF_(); rs->MoveNext())
        esperado[rs->Fields(0).Value().to_string()] = std::llround(rs->Fields(1).Value().to_double());
    EXPECT_EQ(relatorio, esperado);
    EXPECT_EQ(relatorio["Casa: Feira"], -18000);  // an expense
    EXPECT_EQ(relatorio["INSS"], -55000);  // a deduction from income
}

TEST_F(PrincipalTest, EveryCommandOpensItsScreenOnceOwnedWithTheHourglassWhereMarked) {
    dados();
    PermitirCadastrarUsuarios = true;
    TPrincipal& p = abrir();
    struct Caso {
        int botao, item;  // item 0: a button without a menu
        std::string aberta;
        bool ampulheta;
    };
    const Caso casos[] = {
        {0, 0, "FCadUsuarios", true},
        {1, 1, "FCadTiposConta", false},
        {1, 2, "FCadContas", false},
        {1, 3, "FCadFeriados", false},
        {2, 0, "FCadContatos", false},
        {3, 0, "FCadCategorias", false},
        {4, 1, "FLanReceitasS", false},
        {4, 2, "FLanReceitas", false},
        {4, 3, "FLanReceitasR", false},
        {5, 1, "FLanDespesasS", false},
        {5, 2, "FLanDespesas", false},
        {5, 3, "FLanDespesasR", false},
        {6, 0, "FLanTransferencias", false},
        {7, 0, "FLanDemonstrativoFinanceiro", true},
        {8, 0, "FConfiguracoes", true},
        {9, 0, "FConfiguracoesRelatorios", true},
        {10, 1, "FFiltroContasImp", true},
        {10, 2, "FFiltroClientesImp", true},
        {10, 3, "FFiltroFornecedoresImp", true},
        {11, 1, "FFiltroReceitasImp(0)", true},
        {11, 4, "FFiltroReceitasImp(3)", true},
        {11, 7, "FFiltroDespesasImp(1)", true},
        {11, 8, "FFiltroDespesasImp(2)", true},
        {11, 12, "FFiltroReceitasDespesasImp(1)", true},
        {11, 13, "FFiltroReceitasDespesasImp(2)", true},
        {11, 16, "FFiltroTransferenciasImp(0)", true},
        {11, 17, "FFiltroTransferenciasImp(1)", true},
        {11, 22, "FGastosCategoria", true},
        {14, 0, "FOrcamento", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.botao) + "/" + std::to_string(c.item));
        abertas_.clear();
        donos_.clear();
        ponteiros_.clear();
        vb::Screen().MousePointer = 0;
        if (c.item > 0)
            t::run_steps({[&] { t::click(t::menu_item_centre(0, c.item - 1).x, t::menu_item_centre(0, c.item - 1).y); }});
        p.Ribbon_ButtonClick(static_cast<std::int16_t>(c.botao), 1500, 0);
        ASSERT_EQ(abertas_, std::vector<std::string>{c.aberta});
        ASSERT_EQ(ponteiros_.size(), 1u);
        EXPECT_EQ(ponteiros_[0], c.ampulheta ? 13 : 0) << "the pointer when the screen was shown";
        if (!donos_.empty()) EXPECT_EQ(donos_[0], &p);
        // Open already: nothing, not even brought forward.
        const std::string nome = c.aberta.substr(0, c.aberta.find('('));
        carregadas_.insert(nome);
        abertas_.clear();
        if (c.item > 0)
            t::run_steps({[&] { t::click(t::menu_item_centre(0, c.item - 1).x, t::menu_item_centre(0, c.item - 1).y); }});
        p.Ribbon_ButtonClick(static_cast<std::int16_t>(c.botao), 1500, 0);
        EXPECT_TRUE(abertas_.empty());
        carregadas_.erase(nome);
    }

    // The reports: the categories' list (hourglass, then the default pointer), the balances
    // (the grid has rows) and the categories' statement (paid entries exist).
    const std::pair<std::pair<int, int>, std::string> relatorios[] = {
        {{10, 4}, std::string("Relação nominal de categorias|Select * From ") + fintaro::categorias::CaminhosSql +
                      " tbl_categorias Order By REPLACE(C_DESCRICAO, ': ', CHAR(9 USING utf8mb4));"},
        {{11, 19}, "Saldo atual das contas|SELECT * FROM SALDOCONTAS;"},
        {{11, 20}, "Demonstrativo de receitas e despesas agrupado por categorias|"},
    };
    for (const auto& [onde, esperado] : relatorios) {
        relatorios_.clear();
        ponteiros_.clear();
        const int item = onde.second;
        t::run_steps({[&] { t::click(t::menu_item_centre(0, item - 1).x, t::menu_item_centre(0, item - 1).y); }});
        p.Ribbon_ButtonClick(static_cast<std::int16_t>(onde.first), 1500, 0);
        ASSERT_EQ(relatorios_.size(), 1u) << item;
        EXPECT_EQ(relatorios_[0].substr(0, esperado.size()), esperado);
        if (item == 4) EXPECT_EQ(ponteiros_[0], 13);
        EXPECT_EQ(vb::Screen().MousePointer, 0) << item;
    }
    EXPECT_NE(relatorios_[0].find("tbl_financeiro_comp.C_CONCLUIDO=1 ORDER BY REPLACE(tbl_categorias.C_DESCRICAO, ': ', "
                                  "CHAR(9 USING utf8mb4)), "),
              std::string::npos);

    // With nothing paid and no accounts: report 20 says so, report 19 offers the register.
    sql("DELETE FROM tbl_financeiro_comp");
    sql("DELETE FROM tbl_financeiro");
    sql("DELETE FROM tbl_contas");
    p.InicializarFuncoes();
    relatorios_.clear();
    abertas_.clear();
    mensagens_.clear();
    respostas_padrao_ = vb::vbYes;
    t::run_steps({[] { t::click(t::menu_item_centre(0, 19).x, t::menu_item_centre(0, 19).y); }});
    p.Ribbon_ButtonClick(11, 1500, 0);
    t::run_steps({[] { t::click(t::menu_item_centre(0, 18).x, t::menu_item_centre(0, 18).y); }});
    p.Ribbon_ButtonClick(11, 1500, 0);
    EXPECT_TRUE(relatorios_.empty());
    ASSERT_EQ(mensagens_.size(), 2u);
    EXPECT_EQ(mensagens_[0].prompt, "Atenção: Não foi possível localizar nenhum lançamento.");
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_EQ(mensagens_[1].prompt,
              "Atenção: Não foi possível localizar nenhuma conta cadastrada. Você deseja cadastrar uma nova conta?");
    EXPECT_EQ(mensagens_[1].buttons, 36);
    EXPECT_EQ(abertas_, std::vector<std::string>{"FCadContas"});
}

TEST_F(PrincipalTest, AClickOnAButtonsIconIsAClickOnTheButton) {
    TPrincipal& p = abrir();
    auto* icone = dynamic_cast<pelisk::USAlphaImage*>(p.controls().find("img", 0));
    ASSERT_TRUE(icone);
    win::RECT r{};
    win::GetWindowRect(icone->vb::UserControl::hWnd(), &r);
    t::click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    t::pump();
    ASSERT_FALSE(abertas_.empty());
    EXPECT_EQ(abertas_.back(), "FCadUsuarios");
}

TEST_F(PrincipalTest, TheTabButtonShowsTheAboutSignAndAClickOnItOpensTheAboutBox) {
    TPrincipal& p = abrir();
    pelisk::USRibbon& r = *p.Ribbon();
    ASSERT_EQ(r.TabButtonCount(), 1);
    // The button's area on the form, in pixels: the ribbon's place plus the element's.
    p.ScaleMode(vb::ScaleMode::Pixels);
    vb::Label& area = r.label("ButTabMouse", 0);
    const int x0 = static_cast<int>(p.Ribbon()->Left() + area.Left() / 15.0f);
    const int y0 = static_cast<int>(p.Ribbon()->Top() + area.Top() / 15.0f);
    // The icon of image 2 of imgTab: a blue disc with a white sign.
    int azuis = 0, brancos = 0;
    for (int y = y0; y < y0 + 21; ++y)
        for (int x = x0; x < x0 + 22; ++x) {
            const win::COLORREF c = t::frame_pixel(p.hWnd(), x, y);
            const int vermelho = c & 0xFF, verde = (c >> 8) & 0xFF, azul = (c >> 16) & 0xFF;
            if (azul > 140 && vermelho < 90) ++azuis;
            if (vermelho > 240 && verde > 240 && azul > 240) ++brancos;
        }
    EXPECT_GT(azuis, 60) << "the disc";
    EXPECT_GT(brancos, 3) << "the sign";
    win::POINT origem{0, 0};
    win::ClientToScreen(p.hWnd(), &origem);
    t::click(origem.x + x0 + 11, origem.y + y0 + 10);
    t::pump();
    EXPECT_EQ(abertas_, std::vector<std::string>{"fSobre"});
    ASSERT_EQ(donos_.size(), 1u);
    EXPECT_EQ(donos_[0], &p);
}

TEST_F(PrincipalTest, ADropDownOpensBelowTheButtonAndItsItemRunsItsCommand) {
    TPrincipal& p = abrir();
    win::RECT wr{};
    win::GetWindowRect(p.hWnd(), &wr);
    win::POINT aberto{};
    t::run_steps({[&] {
                      auto levels = t::menu_levels();
                      ASSERT_EQ(levels.size(), 1u);
                      win::RECT mr{};
                      win::GetWindowRect(levels[0], &mr);
                      aberto = {mr.left, mr.top};
                      EXPECT_EQ(t::menu_level_items(0),
                                (std::vector<std::string>{"Lançamento simples", "Lançamento parcelado",
                                                          "Lançamento recorrente", "[-]", "Importar extrato",
                                                          "Regras de importação", "[-]", "Contas recorrentes",
                                                          "Fatura do cartão", "[-]", "Exportar lançamentos...",
                                                          "Lixeira"}));
                  },
                  [] { t::key_down(win::VK_DOWN); },
                  [] { t::key_down(win::VK_DOWN); },
                  [] { t::key_down(win::VK_RETURN); }});
    p.Ribbon_ButtonClick(5, 3000, 1500);
    EXPECT_EQ(aberto.x, static_cast<int>(std::lround(wr.left + 3000 / 15.0)));
    EXPECT_EQ(aberto.y, static_cast<int>(std::lround(wr.top + 430 / 15.0 + 96)));
    ASSERT_FALSE(abertas_.empty());
    EXPECT_EQ(abertas_.back(), "FLanDespesas");
}

// The export is reached from the income and expense buttons' menu and from the list's menu.
TEST_F(PrincipalTest, TheExportOpensFromTheRibbonsMenuAndTheListsMenu) {
    dados();
    TPrincipal& p = abrir();
    t::run_steps({[] { t::click(t::menu_item_centre(0, 10).x, t::menu_item_centre(0, 10).y); }});
    p.Ribbon_ButtonClick(4, 3000, 1500);
    ASSERT_FALSE(abertas_.empty());
    EXPECT_EQ(abertas_.back(), "FExportar");
    abertas_.clear();
    EXPECT_EQ(TPrincipal::ItensDoMenuDoVencimento(false).back(), "Exportar lançamentos...|TEXTO");
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    p.USBtn_Click(4);
    ASSERT_GT(g.ListCount(), 0);
    g.Row(0);
    std::vector<std::string> itens;
    t::run_steps({[&] {
        itens = t::menu_level_items(0);
        t::click(t::menu_item_centre(0, 5).x, t::menu_item_centre(0, 5).y);
    }});
    p.MenuDoVencimento(false);
    ASSERT_FALSE(itens.empty()) << "no menu";
    EXPECT_EQ(itens.back(), "Exportar lançamentos...");
    ASSERT_FALSE(abertas_.empty());
    EXPECT_EQ(abertas_.back(), "FExportar");
}

TEST_F(PrincipalTest, PopupMenusNumberByPositionAndReturnZeroWhenDismissed) {
    TPrincipal& p = abrir();
    const std::vector<std::string> itens{"Demonstrativo de receitas|TEXTO", "|SEPARADOR", "Outro|QUALQUER",
                                         "Desligado|DESABILITADO", "demonstrativo de despesas|texto"};
    // The unknown kind leaves no entry, but the last item keeps its number 5.
    t::run_steps({[] {
                      EXPECT_EQ(t::menu_level_items(0),
                                (std::vector<std::string>{"Demonstrativo de receitas", "[-]", "Desligado[grey]",
                                                          "demonstrativo de despesas"}));
                  },
                  [] { t::click(t::menu_item_centre(0, 3).x, t::menu_item_centre(0, 3).y); }});
    EXPECT_EQ(CriarMenuEx(p.hWnd(), 100, 100, itens), 5);
    // A disabled item cannot be chosen; Esc dismisses.
    t::run_steps({[] { t::click(t::menu_item_centre(0, 2).x, t::menu_item_centre(0, 2).y); },
                  [] { t::key_down(win::VK_ESCAPE); }});
    EXPECT_EQ(CriarMenuEx(p.hWnd(), 100, 100, itens), 0);
}

TEST_F(PrincipalTest, TheTrayMenuHasFourteenOrSixteenItems) {
    EXPECT_EQ(TPrincipal::MenuBandeja(false).size(), 14u);
    EXPECT_EQ(TPrincipal::MenuBandeja(false).back(), "Ajustes gerais dos relatórios|TEXTO");
    EXPECT_EQ(TPrincipal::MenuBandeja(true).size(), 16u);
    EXPECT_EQ(TPrincipal::MenuBandeja(true).back(), "Trocar usuário|TEXTO");
    EXPECT_EQ(TPrincipal::MenuBandeja(true)[0], "Restaurar o Fintaro|TEXTO");
}

TEST_F(PrincipalTest, MinimisingWithTheOptionOffStaysOnTheTaskBar) {
    TPrincipal& p = abrir();
    p.WindowState(1);
    t::pump();
    EXPECT_TRUE(p.Visible());
}

TEST_F(PrincipalTest, ClosingOffersTheBackupOnlyToAnAdministratorWithTheOptionOn) {
    std::ofstream((pasta_ / "Config.ini").string(), std::ios::app)
        << "[Configurações operacionais]\r\nMostrar opção de cópia de segurança ao finalizar=1\r\n";
    struct Caso {
        bool admin;
        int modo;
        bool copia;
    };
    const Caso casos[] = {{true, 0, true}, {true, 2, false}, {false, 0, false}};
    for (const Caso& c : casos) {
        abertas_.clear();
        TPrincipal& p = abrir();
        AdministradorWindows = c.admin;
        int cancel = 0;
        p.Form_QueryUnload(cancel, c.modo);
        EXPECT_EQ(cancel, 0);
        EXPECT_EQ(!abertas_.empty() && abertas_.back() == "XTelaCopiaSeguranca", c.copia) << c.admin << c.modo;
        EXPECT_EQ(static_cast<bool>(ConexaoDb), c.copia) << "the backup window closes the connection itself";
        p.Unload();
        if (!ConexaoDb) abrir_base("fintaro_principal");
    }
}

TEST_F(PrincipalTest, LogOffAnsweredNoKeepsEverythingAndAnEndingLoginUnloads) {
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ANA', 'x')");
    TPrincipal& p = abrir();
    respostas_padrao_ = vb::vbNo;
    p.Ribbon_ButtonClick(12, 0, 0);
    EXPECT_TRUE(p.Visible());
    EXPECT_TRUE(abertas_.empty());
    respostas_padrao_ = vb::vbYes;
    ao_login_ = [] { FinalizarAplicativo = true; };
    p.Ribbon_ButtonClick(12, 0, 0);
    EXPECT_EQ(abertas_, std::vector<std::string>{"FLogin"});
    EXPECT_FALSE(TPrincipal::Instancia());
    FinalizarAplicativo = false;
}

TEST_F(PrincipalTest, TheAboutBoxShowsTheVersionAndUnderlinesItsLinkWhileHovered) {
    vb::App().Major = 2;
    vb::App().Minor = 10;
    vb::App().Revision = 7;
    fSobre::Mostrar(nullptr);
    t::pump();
    fSobre& s = *fSobre::Instancia();
    EXPECT_TRUE(fSobre::Carregado());
    EXPECT_EQ(static_cast<vb::Label&>(s.controls().Item("lblVersao", 0)).Caption(), "2.10");
    EXPECT_EQ(static_cast<vb::Label&>(s.controls().Item("lblVersao", 1)).Caption(), "07");
    auto& site = static_cast<pelisk::USLabel&>(s.controls().Item("lblSite"));
    EXPECT_EQ(site.Caption(), "");  // no address is built in
    s.lblSite_MouseMove();
    EXPECT_TRUE(site.FontUnderline());
    s.lblSite_MouseExit();
    EXPECT_FALSE(site.FontUnderline());
    s.Unload();
    EXPECT_FALSE(fSobre::Carregado());
}

TEST_F(PrincipalTest, ThePointerOnTheAboutBoxItselfTakesTheLinksUnderlineAway) {
    fSobre::Mostrar(nullptr);
    t::pump();
    // The frame fades the box in; till then the pointer goes through it.
    t::headless_display().advance(3000);
    t::pump();
    fSobre& s = *fSobre::Instancia();
    auto& site = static_cast<pelisk::USLabel&>(s.controls().Item("lblSite"));
    win::POINT ground = t::screen_point(s.hWnd(), 220, 110);
    // The link underlined (as the pointer over it leaves it); the pointer on the box's own
    // ground, off any label, takes the underline away through the form's MouseMove.
    site.FontUnderline(true);
    t::move_mouse(ground.x + 5, ground.y);
    t::pump();
    EXPECT_FALSE(site.FontUnderline());
    s.Unload();
}

// A screen that notes how it was closed.
class TelaAnotada : public vb::Form {
public:
    explicit TelaAnotada(std::vector<std::string>& log) : log_(log) {}
    void Form_QueryUnload(int&, int UnloadMode) override { log_.push_back("QueryUnload " + std::to_string(UnloadMode)); }
    void Form_Unload(int&) override { log_.push_back("Unload"); }

private:
    std::vector<std::string>& log_;
};

TEST_F(PrincipalTest, SigtermClosesTheScreensWithModeTwoAndTheConnectionWithoutOfferingTheBackup) {
    std::ofstream((pasta_ / "Config.ini").string(), std::ios::app)
        << "[Configurações operacionais]\r\nMostrar opção de cópia de segurança ao finalizar=1\r\n";
    AdministradorWindows = true;
    win::watch_session_end();
    TPrincipal& p = abrir();
    std::vector<std::string> log;
    auto tela = com::make_ref<TelaAnotada>(log);
    tela->Show(0, &p);
    fSobre::Mostrar(&p);
    t::pump();
    ::raise(SIGTERM);
    t::pump();
    EXPECT_EQ(log, (std::vector<std::string>{"QueryUnload 2", "Unload"}));
    EXPECT_FALSE(fSobre::Carregado());
    EXPECT_FALSE(TPrincipal::Instancia());
    EXPECT_FALSE(ConexaoDb);
    EXPECT_EQ(std::count(abertas_.begin(), abertas_.end(), "XTelaCopiaSeguranca"), 0);
    EXPECT_TRUE(mensagens_.empty()) << "nothing is asked";
}

// SIGTERM while many checked instalments are being marked paid: the batch ends whole (every
// one of them paid, none half), the session end waits for it as it waits for a save, and the
// program then ends without a word. (Here the signal comes once another link of the server
// sees the first instalment marked, before the batch is committed.)
TEST_F(PrincipalTest, SigtermWhileMarkingPaidWaitsForTheWholeBatch) {
    const std::string conexao = abrir_base("fintaro_principal_sigterm");
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0)");
    sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Fornecedor', 2)");
    sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel')");
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) VALUES "
        "(1, 1, 1, 1, 1, 1)");
    constexpr int parcelas = 400;
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) SELECT 1, "
        "'2013-03-01' - INTERVAL seq DAY, seq, 0 FROM seq_1_to_" + std::to_string(parcelas));
    win::watch_session_end();
    TPrincipal& p = abrir();
    pelisk::USFlexGrid& g = *p.GridLancamentos();
    ASSERT_EQ(g.ListCount(), parcelas);
    p.USBtn_Click(0);
    mensagens_.clear();
    respostas_padrao_ = vb::vbYes;
    std::atomic<bool> enviado{false};
    std::thread vigia([&] {
        ado::Connection outra;
        outra.Open(conexao);
        outra.Execute("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
        for (int i = 0; i < 20000 && !enviado; ++i) {
            if (outra.Execute("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 1")->Fields(std::size_t{0}).Value().to_int32() >
                0) {
                ::kill(::getpid(), SIGTERM);
                enviado = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        outra.Close();
    });
    p.USBtn_Click(2);
    vigia.join();
    ASSERT_TRUE(enviado);
    t::pump();
    EXPECT_FALSE(TPrincipal::Instancia());
    EXPECT_FALSE(ConexaoDb);
    ASSERT_EQ(mensagens_.size(), 1u) << mensagens_.back().prompt;
    EXPECT_EQ(mensagens_[0].prompt, "Você deseja marcar os itens selecionados como concluídos?");
    ado::Connection depois;
    depois.Open(conexao);
    EXPECT_EQ(depois.Execute("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 1")->Fields(std::size_t{0}).Value().to_int32(),
              parcelas);
}

// The tray on a private session bus with a stand-in desktop (watcher and notifications); the
// panel's clicks come from the test's own connection.
class BandejaTest : public PrincipalTest {
protected:
    void SetUp() override {
        PrincipalTest::SetUp();
        ASSERT_TRUE(bus_.running());
        std::filesystem::create_directories(pasta_ / "run");
        if (const char* r = std::getenv("XDG_RUNTIME_DIR")) runtime_antigo_ = r;
        ::setenv("XDG_RUNTIME_DIR", (pasta_ / "run").c_str(), 1);
        ASSERT_GE(sd_bus_open_user(&painel_), 0);
        std::ofstream((pasta_ / "Config.ini").string(), std::ios::app)
            << "[Configurações operacionais]\r\nMinimizar para a bandeja do sistema=1\r\n";
    }
    void TearDown() override {
        PrincipalTest::TearDown();
        desktop_.reset();
        if (painel_) sd_bus_flush_close_unref(painel_);
        if (runtime_antigo_) ::setenv("XDG_RUNTIME_DIR", runtime_antigo_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::string item() { return desktop_->registered().back(); }
    bool clique(const char* membro, int x = 600, int y = 500) {
        return pelisk::testing::host_call(painel_, item(), membro, "ii", x, y);
    }
    // Minimised to the tray: hidden, with the window's own icon (its form file's).
    void para_bandeja(TPrincipal& p) {
        ASSERT_TRUE(p.Icon());
        ASSERT_EQ(p.Icon()->Type(), com::PictureType::Icon);
        p.WindowState(1);
        pelisk::testing::settle([] { return false; }, 20);
        ASSERT_FALSE(p.Visible());
        ASSERT_TRUE(p.SysTray()->added());
    }

    win::testing::PrivateSessionBus bus_;
    std::optional<pelisk::testing::StandInDesktop> desktop_;
    sd_bus* painel_ = nullptr;
    std::optional<std::string> runtime_antigo_;
};

TEST_F(BandejaTest, MinimisingGoesToTheTrayWithTooltipAndBalloonAndADoubleClickComesBack) {
    desktop_.emplace();
    TPrincipal& p = abrir();
    para_bandeja(p);
    ASSERT_EQ(desktop_->registered().size(), 1u);
    EXPECT_EQ(pelisk::testing::host_tooltip(painel_, item()), "Fintaro 1.0.16");
    // The panel gets the program's icon: a blue tile with white bars and a gold coin, its
    // corners transparent (ARGB, big-endian).
    int w = 0, h = 0;
    std::vector<std::uint8_t> px = pelisk::testing::host_pixels(painel_, item(), w, h);
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    ASSERT_EQ(px.size(), 32u * 32u * 4u);
    auto argb = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y * 32 + x) * 4;
        return std::vector<int>{px[i], px[i + 1], px[i + 2], px[i + 3]};
    };
    EXPECT_EQ(argb(0, 0)[0], 0) << "a transparent corner";
    EXPECT_EQ(argb(3, 20), (std::vector<int>{255, 29, 47, 149})) << "the tile";
    EXPECT_EQ(argb(8, 22), (std::vector<int>{255, 255, 255, 255})) << "a bar";
    EXPECT_EQ(argb(24, 22), (std::vector<int>{255, 170, 120, 20})) << "the coin";
    ASSERT_EQ(desktop_->notices().size(), 1u);
    EXPECT_EQ(desktop_->notices()[0].summary, "Fintaro 1.0.16");
    EXPECT_EQ(desktop_->notices()[0].body, "Gerenciador financeiro para pessoas e pequenas empresas");
    // Each click opens the menu (dismissed here); two quick ones are a double click.
    int menus = 0;
    auto dispensar = [&] {
        t::run_steps({[&] {
                          menus += static_cast<int>(t::menu_levels().size());
                          t::key_down(win::VK_ESCAPE);
                      }},
                     10);
    };
    dispensar();
    ASSERT_TRUE(clique("Activate"));
    EXPECT_EQ(menus, 1) << "a left click opens the menu too";
    EXPECT_FALSE(p.Visible());
    dispensar();
    ASSERT_TRUE(clique("Activate"));
    pelisk::testing::settle([&] { return p.Visible(); }, 3000);
    EXPECT_TRUE(p.Visible());
    EXPECT_EQ(p.WindowState(), 0);
    EXPECT_FALSE(p.SysTray()->added());
    EXPECT_EQ(desktop_->closed_on_request().size(), 1u) << "the balloon is closed";
    EXPECT_TRUE(abertas_.empty());
}

TEST_F(BandejaTest, TheTrayMenuOpensAtThePointerAndRunsItsCommands) {
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ANA', 'x')");
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0)");
    desktop_.emplace();
    TPrincipal& p = abrir();
    struct Caso {
        int item;  // 1-based, separators counted
        std::string aberta;
    };
    const Caso casos[] = {{3, "FCadContas"},   {4, "FCadContatos"},
                          {6, "FLanReceitasS"}, {7, "FLanReceitas"},
                          {8, "FLanDespesasS"}, {9, "FLanDespesas"},
                          {10, "FLanDemonstrativoFinanceiro"},
                          {11, "FLanTransferencias"},  // with one account: no count is made
                          {13, "FConfiguracoes"}};
    for (const Caso& c : casos) {
        abertas_.clear();
        donos_.clear();
        para_bandeja(p);
        win::POINT ponteiro{700, 400};
        t::move_mouse(ponteiro.x, ponteiro.y);
        t::pump();
        win::RECT menu{};
        std::vector<std::string> itens;
        t::run_steps({[&] {
                          auto levels = t::menu_levels();
                          ASSERT_EQ(levels.size(), 1u);
                          win::GetWindowRect(levels[0], &menu);
                          itens = t::menu_level_items(0);
                      },
                      [&] {
                          // Item n is the (n-1)th entry: every entry, separators too, counts.
                          win::POINT q = t::menu_item_centre(0, c.item - 1);
                          t::click(q.x, q.y);
                      }});
        ASSERT_TRUE(clique("ContextMenu"));
        pelisk::testing::settle([&] { return !abertas_.empty(); }, 3000);
        EXPECT_EQ(menu.left, ponteiro.x) << c.item;
        EXPECT_EQ(menu.top, ponteiro.y) << c.item;
        ASSERT_EQ(itens.size(), 16u);
        EXPECT_EQ(itens[0], "Restaurar o Fintaro");
        EXPECT_EQ(itens[15], "Trocar usuário");
        EXPECT_EQ(abertas_, std::vector<std::string>{c.aberta}) << c.item;
        ASSERT_EQ(donos_.size(), 1u);
        EXPECT_EQ(donos_[0], &p) << "owned by the main window, hidden as it is";
        EXPECT_FALSE(p.Visible());
        p.WindowState(0);
        p.Visible(true);
        t::pump();
    }
    // Item 1 restores; item 14 without the permission says so.
    para_bandeja(p);
    t::run_steps({[] { t::click(t::menu_item_centre(0, 0).x, t::menu_item_centre(0, 0).y); }});
    ASSERT_TRUE(clique("ContextMenu"));
    pelisk::testing::settle([&] { return p.Visible(); }, 3000);
    EXPECT_TRUE(p.Visible());
    EXPECT_FALSE(p.SysTray()->added());
    para_bandeja(p);
    mensagens_.clear();
    t::run_steps({[] { t::click(t::menu_item_centre(0, 13).x, t::menu_item_centre(0, 13).y); }});
    ASSERT_TRUE(clique("ContextMenu"));
    pelisk::testing::settle([&] { return !mensagens_.empty(); }, 3000);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("configurar relatórios"), std::string::npos);
}

TEST_F(BandejaTest, TheTrayMenusLogOffAsksHidesForTheLoginAndComesBackForTheNewUser) {
    sql("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ANA', 'x'), ('Bia', 'BIA', 'y')");
    desktop_.emplace();
    NomeUsuario = "Ana";
    TPrincipal& p = abrir();
    auto* st = dynamic_cast<pelisk::USLabel*>(p.controls().find("lblST"));
    ASSERT_TRUE(st);
    auto escolher_16 = [&] {
        std::vector<std::string> itens;
        t::run_steps({[&] { itens = t::menu_level_items(0); },
                      [] { t::click(t::menu_item_centre(0, 15).x, t::menu_item_centre(0, 15).y); }});
        ASSERT_TRUE(clique("ContextMenu"));
        pelisk::testing::settle([&] { return !mensagens_.empty(); }, 3000);
        ASSERT_EQ(itens.size(), 16u);
        EXPECT_EQ(itens[15], "Trocar usuário");
    };

    // Answered No: nothing changes, the window stays in the tray.
    para_bandeja(p);
    mensagens_.clear();
    respostas_padrao_ = vb::vbNo;
    escolher_16();
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].prompt, "Você deseja realmente encerrar as atividades do usuário atual?");
    EXPECT_EQ(mensagens_[0].buttons, 292);
    EXPECT_TRUE(abertas_.empty());
    EXPECT_FALSE(p.Visible());
    EXPECT_TRUE(p.SysTray()->added());

    // Answered Yes: the login runs with the window hidden, then the window is shown again
    // and refreshed for the user who logged in.
    mensagens_.clear();
    respostas_padrao_ = vb::vbYes;
    bool visivel_no_login = true;
    ao_login_ = [&] {
        visivel_no_login = p.Visible();
        NomeUsuario = "Bia";
    };
    escolher_16();
    pelisk::testing::settle([&] { return p.Visible(); }, 3000);
    EXPECT_EQ(abertas_, std::vector<std::string>{"FLogin"});
    EXPECT_FALSE(visivel_no_login);
    EXPECT_TRUE(p.Visible());
    EXPECT_NE(st->Caption().find("<b>Usuário logado:</b> BIA |"), std::string::npos) << st->Caption();

    // A login closed with the ending confirmed unloads the window without the exit question.
    p.WindowState(0);
    t::pump();
    para_bandeja(p);
    mensagens_.clear();
    abertas_.clear();
    ao_login_ = [] { FinalizarAplicativo = true; };
    escolher_16();
    pelisk::testing::settle([&] { return TPrincipal::Instancia() == nullptr; }, 3000);
    EXPECT_EQ(abertas_, std::vector<std::string>{"FLogin"});
    EXPECT_EQ(mensagens_.size(), 1u) << "only the log-off question";
    EXPECT_FALSE(TPrincipal::Instancia());
    FinalizarAplicativo = false;
    NomeUsuario = NomeUsuarioPadrao;
}

TEST_F(BandejaTest, WithoutUsersTheMenuHasFourteenItemsAndDismissingDoesNothing) {
    desktop_.emplace();
    TPrincipal& p = abrir();
    para_bandeja(p);
    std::vector<std::string> itens;
    t::run_steps({[&] { itens = t::menu_level_items(0); }, [] { t::key_down(win::VK_ESCAPE); }});
    ASSERT_TRUE(clique("ContextMenu"));
    ASSERT_EQ(itens.size(), 14u);
    EXPECT_EQ(itens[13], "Ajustes gerais dos relatórios");
    EXPECT_FALSE(p.Visible());
    EXPECT_TRUE(abertas_.empty());
    EXPECT_TRUE(mensagens_.empty());
}

TEST_F(BandejaTest, WithNoTrayOnTheDesktopMinimisingLeavesTheWindowOnTheTaskBar) {
    desktop_.emplace(false, true);  // notifications, but no watcher
    TPrincipal& p = abrir();
    ASSERT_TRUE(p.Icon()) << "the window has its icon: only the missing tray keeps it on the task bar";
    p.WindowState(1);
    pelisk::testing::settle([] { return false; }, 20);
    EXPECT_TRUE(p.Visible());
    EXPECT_EQ(p.WindowState(), 1);
    EXPECT_FALSE(p.SysTray()->added());
    EXPECT_TRUE(desktop_->notices().empty());
}

}  // namespace
}  // namespace fintaro
