// An entry's tags on a real X server through the sdl display at 1024x600, without a window
// manager and under openbox, by the keyboard alone, in the single and the instalment expense
// forms and the transfer form: letters typed complete a stored tag (its rest selected), a comma or Enter takes it
// spelled as stored (Enter then goes on to the next box), a new name stays as typed, Alt+S
// saves; the entry then holds those tags and the new ones are stored. PELISK_SCREENSHOTS names a folder for screenshots.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fintaro/entries/FFiltroLancamentos.h"
#include "fintaro/entries/FLanDemonstrativoFinanceiro.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/FLanTransferencias.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/user/xvfb_testing.h"
#include "platform/vb/form.h"

namespace fintaro::testing {
namespace {

namespace t = win::testing;
using Linhas = std::vector<std::vector<std::string>>;

class EtiquetasXvfb : public LancamentosXvfbTest {
protected:
    void TearDown() override {
        if (auto* f = FLanDespesasS::Instancia(); f && f->loaded()) f->Unload();
        if (auto* f = FLanDespesas::Instancia(); f && f->loaded()) f->Unload();
        if (auto* f = FLanTransferencias::Instancia(); f && f->loaded()) f->Unload();
        if (auto* f = FLanDemonstrativoFinanceiro::Instancia(); f && f->loaded()) f->Unload();
        LancamentosXvfbTest::TearDown();
    }
};

TEST_F(EtiquetasXvfb, ByTheKeyboardTagsAreCompletedAndSaved) {
    const struct {
        const char* nome;
        std::function<FLancamento&()> abrir;
        std::int32_t codfin;
        const char* fotos;
    } casos[] = {
        {"single", [] () -> FLancamento& { return FLanDespesasS::Obter(); }, 10, "etiquetas_"},
        {"instalments", [] () -> FLancamento& { return FLanDespesas::Obter(); }, 9, "etiquetas_p"},
        {"transfer", [] () -> FLancamento& { return FLanTransferencias::Obter(); }, 12, "etiquetas_t"},
    };
    despesas_vizinhas_parcelada_e_simples();
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (12, 2, 1, 2)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(12, '2024-03-06', 'Para o caixa', 80.00, 1)");
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM tbl_financeiro_etiquetas");
        sql("DELETE FROM tbl_etiquetas");
        sql("INSERT INTO tbl_etiquetas (C_CODETQ, C_NOME) VALUES (1, 'reforma'), (2, 'viagem-2027'), (3, 'Viagens')");
        FLancamento& f = c.abrir();
        f.Show();
        f.CarregarTbl(c.codfin, false, nullptr);
        ASSERT_TRUE(t::wait_shown(f.hWnd()));
        t::settle(300);
        na_tela(f);
        auto& caixa = static_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtEtiquetas"));
        win::RECT r{}, j{};
        win::GetWindowRect(caixa.hWnd(), &r);
        win::GetWindowRect(f.hWnd(), &j);
        EXPECT_LE(r.right, j.right);
        EXPECT_LE(r.bottom, j.bottom);
        DefinirFoco(caixa);
        t::settle(200);
        ASSERT_EQ(com_teclado(f), "txtEtiquetas");
        digitar("viagem-");
        EXPECT_EQ(caixa.Text(), "viagem-2027");
        EXPECT_EQ(caixa.SelText(), "2027");
        foto((c.fotos + std::string("1_completando.png")).c_str());
        tecla("comma");
        EXPECT_EQ(caixa.Text(), "viagem-2027, ");
        digitar("REF");
        EXPECT_EQ(caixa.Text(), "viagem-2027, REForma");
        // Enter takes the completion and, as in every box of the form, goes on to the next one.
        tecla("Return");
        EXPECT_EQ(caixa.Text(), "viagem-2027, reforma, ");
        EXPECT_NE(com_teclado(f), "txtEtiquetas");
        tecla("shift+Tab");
        ASSERT_EQ(com_teclado(f), "txtEtiquetas");
        tecla("End");
        // A name shorter than a stored one: Backspace takes the completion back.
        digitar("Viag");
        EXPECT_EQ(caixa.Text(), "viagem-2027, reforma, Viagens");
        tecla("BackSpace");
        EXPECT_EQ(caixa.Text(), "viagem-2027, reforma, Viag");
        digitar(", obra nova");
        EXPECT_EQ(caixa.Text(), "viagem-2027, reforma, Viag, obra nova");
        foto((c.fotos + std::string("2_digitadas.png")).c_str());
        tecla("alt+s");
        ASSERT_TRUE(t::pump_until(
            [&] {
                return !linhas("SELECT 1 FROM tbl_financeiro_etiquetas WHERE C_CODFIN = " + std::to_string(c.codfin)).empty();
            },
            10000));
        t::settle(300);
        EXPECT_EQ(linhas("SELECT t.C_NOME FROM tbl_financeiro_etiquetas l JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ "
                         "WHERE l.C_CODFIN = " + std::to_string(c.codfin) + " ORDER BY t.C_NOME"),
                  (Linhas{{"obra nova"}, {"reforma"}, {"Viag"}, {"viagem-2027"}}));
        // The stored ones taken, the new ones stored.
        EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_etiquetas ORDER BY C_CODETQ"),
                  (Linhas{{"reforma"}, {"viagem-2027"}, {"Viagens"}, {"Viag"}, {"obra nova"}}));
        f.Unload();
        t::settle(200);
    }
}

// The transfers' list by the keyboard at 1024x600: the tag's box comes right after the
// description's, its name found by part of it, and Alt+P lists the transfers that carry it.
TEST_F(EtiquetasXvfb, ByTheKeyboardTheTransfersListFindsATag) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (12, 2, 1, 2), (13, 2, 2, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(12, '2024-03-06', 'Para o caixa', 80.00, 1), (13, '2024-03-07', 'De volta', 80.00, 1)");
    etiquetas::GravarDoLancamento(*ConexaoDb, 12, {"viagem-2027"});
    com::Ref<vb::Form> tela(com::make_ref<FFiltroTransferencias>());
    vb::Form& f = *tela;
    f.Show();
    ASSERT_TRUE(t::wait_shown(f.hWnd()));
    t::settle(300);
    na_tela(f);
    DefinirFoco(ctl<pelisk::USTextBoxEx>(f, "txtHistorico"));
    t::settle(200);
    tecla("Tab");
    ASSERT_EQ(com_teclado(f), "txtEtiqueta");
    digitar("viag");
    auto& etiqueta = ctl<pelisk::USComboBox>(f, "txtEtiqueta");
    EXPECT_EQ(etiqueta.CurrentItemData(), etiquetas::Procurar(*ConexaoDb, "viagem-2027"));
    tecla("alt+p");
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
    ASSERT_TRUE(t::pump_until([&] { return g.ListCount() == 1; }, 8000));
    EXPECT_EQ(g.RowData(0), 12);
    foto("etiquetas_t3_lista.png");
    f.Unload();
    t::settle(200);
}

// The financial statement of the main window filtered by a tag, by the keyboard at 1024x600:
// the tag chosen by typing part of its name, Alt+P; the list holds the rows the tag counts in,
// each by what it counts (a split row by its tagged part), and its total is the tag's sum.
TEST_F(EtiquetasXvfb, ByTheKeyboardTheFinancialStatementTotalsATag) {
    despesas_vizinhas_parcelada_e_simples();
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (11, 0, 1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (11, '2024-03-05', 100.10)");
    // Paid, as the statement lists by default.
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1");
    const std::string comp = linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_CODFIN = 9 ORDER BY C_DATA")[1][0];
    sql("INSERT INTO tbl_financeiro_partes (C_CODPAR, C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) VALUES (71, " + comp +
        ", 1, 1, 1.25), (72, " + comp + ", 2, 2, 0.75)");
    auto& db = *ConexaoDb;
    etiquetas::GravarDoLancamento(db, 10, {"reforma"});
    etiquetas::GravarDoLancamento(db, 11, {"reforma"});
    etiquetas::GravarDaParte(db, 72, {"reforma"});
    etiquetas::Obter(db, "viagem-2027");
    auto& f = FLanDemonstrativoFinanceiro::Obter();
    f.Show();
    ASSERT_TRUE(t::wait_shown(f.hWnd()));
    t::settle(300);
    na_tela(f);
    ctl<pelisk::USTextBoxEx>(f, "txtDataIni").Text("01/01/2024");
    ctl<pelisk::USTextBoxEx>(f, "txtDataFim").Text("31/12/2024");
    auto& etiqueta = ctl<pelisk::USComboBox>(f, "txtEtiqueta");
    DefinirFoco(etiqueta);
    t::settle(200);
    digitar("form");
    ASSERT_EQ(etiqueta.CurrentItemData(), etiquetas::Procurar(db, "reforma"));
    tecla("alt+p");
    auto& g = ctl<pelisk::USFlexGrid>(f, "GridConsulta");
    ASSERT_TRUE(t::pump_until([&] { return g.ListCount() == 3; }, 8000))
        << (mensagens_.empty() ? "" : mensagens_.back().prompt);
    t::settle(300);
    foto("etiquetas_3_demonstrativo.png");
    // 100,10 of income, 3,00 and 0,75 of expenses.
    const auto total = g.TotalColumnsUnits(5);
    ASSERT_TRUE(total);
    EXPECT_EQ(static_cast<std::int64_t>(*total), 963500);
    const etiquetas::Soma s = etiquetas::Somar(db, etiqueta.CurrentItemData(), "2024-01-01", "2024-12-31");
    EXPECT_EQ(static_cast<std::int64_t>(*total), s.receitas.scaled - s.despesas.scaled);
}

}  // namespace
}  // namespace fintaro::testing
