// The entry forms split an income or expense ("Desdobrar"): the parts go in the entry's save,
// an instalment entry's shared among its rows to the cent; a split that no longer adds up to
// the amount is refused before anything is written, saying what is left; another user's split
// made meanwhile is kept and the person told. The window itself by its boxes and buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fintaro/entries/FDesdobrar.h"
#include "fintaro/entries/consultas.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/partes.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"

namespace fintaro {
namespace {

using testing::ctl;

vb::Currency R(std::int64_t centavos) { return vb::Currency::from_scaled(centavos * 100); }

class Desdobrar : public testing::TelasTest {
protected:
    static constexpr std::int32_t CatMercado = 3, CatLimpeza = 4;
    void SetUp() override {
        TelasTest::SetUp();
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (3, 'Mercado'), (4, 'Limpeza')");
        vb::Date hoje = vb::DateSerial(2024, 5, 20);
        vb::set_clock_for_testing(&hoje);
        respostas_["cadastrar uma nova"] = vb::vbNo;
    }
    void TearDown() override {
        RespostaDesdobrar = nullptr;
        AoMostrarModal = nullptr;
        vb::set_clock_for_testing(nullptr);
        TelasTest::TearDown();
    }
    // An entry of `valores` typed (rows of the instalment form, one amount on the single one),
    // of the category Mercado.
    static void digitar(FLancamento& f, bool parcelado, const std::vector<std::int64_t>& valores) {
        f.Show();
        setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtCategoria"), CatMercado);
        for (std::size_t i = 0; i < valores.size(); ++i) {
            ctl<pelisk::USTextBoxEx>(f, "txtData").Text("10/0" + std::to_string(5 + i) + "/2024");
            ctl<pelisk::USTextBoxEx>(f, "txtValor").Text(TextoDeValor(R(valores[i])));
            if (parcelado) f.USBtn_Click(13);
        }
    }
    static void desdobrar(FLancamento& f, std::vector<Parte> partes) {
        RespostaDesdobrar = [partes](vb::Currency, const std::vector<Parte>&) {
            return std::optional<std::vector<Parte>>(partes);
        };
        ctl<pelisk::USButton>(f, "btnDesdobrar").Click.raise();
    }
    // Each row's parts as "row amount: category amount, ..." in the rows' order.
    std::vector<std::string> gravadas(std::int32_t codfin) {
        std::vector<std::string> out;
        for (const auto& l : linhas("SELECT d.C_CODFIN_COMP, d.C_VALOR FROM tbl_financeiro_comp d WHERE d.C_CODFIN = " +
                                    std::to_string(codfin) + " ORDER BY d.C_DATA")) {
            std::string s = l[1] + ":";
            for (const auto& p : linhas("SELECT C_CODCAT, C_VALOR, C_OBSERVACAO FROM tbl_financeiro_partes WHERE "
                                        "C_CODFIN_COMP = " + l[0] + " ORDER BY C_ORDEM"))
                s += " " + p[0] + "=" + p[1] + (p[2].empty() ? "" : "(" + p[2] + ")");
            out.push_back(s);
        }
        return out;
    }
};

TEST_F(Desdobrar, ASingleEntrySavesItsPartsAndShowsThemAgain) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    digitar(f, false, {25000});
    desdobrar(f, {{CatMercado, R(21000), "comida"}, {CatLimpeza, R(4000), ""}});
    EXPECT_EQ(ctl<pelisk::USButton>(f, "btnDesdobrar").Caption(), "D&esdobrado (2)");
    f.USBtn_Click(1);
    const std::int32_t e = f.CodigoAtual();
    ASSERT_GT(e, 0) << ::testing::PrintToString(avisos());
    EXPECT_FALSE(f.TemAlteracoes());
    EXPECT_EQ(gravadas(e), (std::vector<std::string>{"250: 3=210(comida) 4=40"}));
    f.USBtn_Click(0);  // Novo: the split goes with the entry
    EXPECT_EQ(ctl<pelisk::USButton>(f, "btnDesdobrar").Caption(), "D&esdobrar...");
    f.CarregarTbl(e, false, nullptr);
    EXPECT_EQ(ctl<pelisk::USButton>(f, "btnDesdobrar").Caption(), "D&esdobrado (2)");
    EXPECT_FALSE(f.TemAlteracoes());
    // A split changed and not saved is typing the form asks about before it goes.
    desdobrar(f, {{CatMercado, R(20000), "comida"}, {CatLimpeza, R(5000), ""}});
    EXPECT_TRUE(f.TemAlteracoes());
    f.CarregarTbl(e, false, nullptr);
    // The window opens with what is stored.
    std::vector<Parte> vistas;
    RespostaDesdobrar = [&](vb::Currency total, const std::vector<Parte>& p) {
        EXPECT_EQ(total, R(25000));
        vistas = p;
        return std::optional<std::vector<Parte>>();
    };
    ctl<pelisk::USButton>(f, "btnDesdobrar").Click.raise();
    EXPECT_EQ(vistas, (std::vector<Parte>{{CatMercado, R(21000), "comida"}, {CatLimpeza, R(4000), ""}}));
    f.Unload();
}

TEST_F(Desdobrar, AnInstalmentEntrySharesItsPartsAmongItsRowsToTheCent) {
    FLanDespesas& f = FLanDespesas::Obter();
    digitar(f, true, {3334, 3333, 3333});
    desdobrar(f, {{CatMercado, R(5000), ""}, {CatLimpeza, R(5000), ""}});
    f.USBtn_Click(1);
    const std::int32_t e = f.CodigoAtual();
    ASSERT_GT(e, 0) << ::testing::PrintToString(avisos());
    EXPECT_EQ(gravadas(e), (std::vector<std::string>{"33.34: 3=16.67 4=16.67", "33.33: 3=16.67 4=16.66",
                                                     "33.33: 3=16.66 4=16.67"}));
    f.Unload();
}

// An instalment taken off the grid goes at once with its parts; the split then asks to be set
// right for what is left, and the save after that is no other user's change.
TEST_F(Desdobrar, AnInstalmentRemovedTakesItsPartsAndTheSplitIsSetRight) {
    FLanDespesas& f = FLanDespesas::Obter();
    digitar(f, true, {5000, 5000});
    desdobrar(f, {{CatMercado, R(6000), ""}, {CatLimpeza, R(4000), ""}});
    f.USBtn_Click(1);
    const std::int32_t e = f.CodigoAtual();
    ASSERT_GT(e, 0);
    EXPECT_EQ(gravadas(e), (std::vector<std::string>{"50: 3=30 4=20", "50: 3=30 4=20"}));
    ctl<pelisk::USFlexGrid>(f, "GridContas").Row(1);
    f.USBtn_Click(14);
    EXPECT_EQ(gravadas(e), (std::vector<std::string>{"50: 3=30 4=20"}));
    EsquecerBalao();
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().mensagem, "Desdobramento: As partes somam 100,00, e o lançamento é de 50,00: sobram 50,00.");
    desdobrar(f, {{CatMercado, R(1000), ""}, {CatLimpeza, R(4000), ""}});
    avisos();
    f.USBtn_Click(1);
    for (const std::string& a : avisos()) EXPECT_EQ(a.find("outro usuário"), std::string::npos) << a;
    EXPECT_EQ(gravadas(e), (std::vector<std::string>{"50: 3=10 4=40"}));
    f.Unload();
}

TEST_F(Desdobrar, ASplitThatNoLongerAddsUpIsRefusedBeforeTheQuestion) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    digitar(f, false, {25000});
    desdobrar(f, {{CatMercado, R(21000), ""}, {CatLimpeza, R(4000), ""}});
    ctl<pelisk::USTextBoxEx>(f, "txtValor").Text("260,00");
    avisos();
    EsquecerBalao();
    f.USBtn_Click(1);
    EXPECT_EQ(UltimoBalao().controle, "btnDesdobrar");
    EXPECT_EQ(UltimoBalao().mensagem,
              "Desdobramento: As partes somam 250,00, e o lançamento é de 260,00: faltam 10,00.");
    EXPECT_TRUE(avisos().empty());
    EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_partes"), 0);
    f.Unload();
}

// Two computers on one entry: the other splits it otherwise after this one read it; this
// one's save is refused, the other's split kept, and the entry shown as it now is.
// The form's save keeps the split's changes in the entry's history, in place of part; the
// entry's first save, which makes it, keeps none.
TEST_F(Desdobrar, TheFormsSaveKeepsTheSplitsChangesInTheHistoryNotTheFirstSplit) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    digitar(f, false, {25000});
    desdobrar(f, {{CatMercado, R(21000), ""}, {CatLimpeza, R(4000), ""}});
    f.USBtn_Click(1);
    const std::int32_t e = f.CodigoAtual();
    ASSERT_GT(e, 0) << ::testing::PrintToString(avisos());
    const std::string historico = "SELECT C_CAMPO, IFNULL(C_ANTES, '-'), IFNULL(C_DEPOIS, '-') FROM "
                                  "tbl_financeiro_historico WHERE C_CODFIN = " + std::to_string(e) +
                                  " AND C_CAMPO LIKE 'C_PARTE%' ORDER BY C_CODHIS";
    EXPECT_TRUE(linhas(historico).empty());
    desdobrar(f, {{CatMercado, R(21000), ""}, {CatMercado, R(3000), ""}, {CatLimpeza, R(1000), ""}});
    f.USBtn_Click(1);
    EXPECT_EQ(gravadas(e), (std::vector<std::string>{"250: 3=210 3=30 4=10"}));
    EXPECT_EQ(linhas(historico), (std::vector<std::vector<std::string>>{{"C_PARTE:2:C_CODCAT", "4", "3"},
                                                                        {"C_PARTE:2:C_VALOR", "40.00", "30.00"},
                                                                        {"C_PARTE:3", "-", "4|10.00"}}));
    f.Unload();
}

TEST_F(Desdobrar, AnotherUsersSplitMeanwhileIsKeptAndThePersonTold) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    digitar(f, false, {25000});
    desdobrar(f, {{CatMercado, R(21000), ""}, {CatLimpeza, R(4000), ""}});
    f.USBtn_Click(1);
    const std::int32_t e = f.CodigoAtual();
    ASSERT_GT(e, 0);
    const std::string comp = linhas("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_CODFIN = " +
                                    std::to_string(e))[0][0];
    sql("UPDATE tbl_financeiro_partes SET C_VALOR = C_VALOR + 10 WHERE C_CODFIN_COMP = " + comp + " AND C_ORDEM = 1");
    sql("UPDATE tbl_financeiro_partes SET C_VALOR = C_VALOR - 10 WHERE C_CODFIN_COMP = " + comp + " AND C_ORDEM = 2");
    desdobrar(f, {{CatMercado, R(20000), ""}, {CatLimpeza, R(5000), ""}});
    avisos();
    f.USBtn_Click(1);
    const auto ditos = avisos();
    ASSERT_FALSE(ditos.empty());
    EXPECT_NE(ditos.back().find("foi modificado por outro usuário"), std::string::npos) << ditos.back();
    EXPECT_EQ(gravadas(e), (std::vector<std::string>{"250: 3=220 4=30"}));
    // Shown as it now is: a save now keeps the other's split.
    f.USBtn_Click(1);
    EXPECT_EQ(gravadas(e), (std::vector<std::string>{"250: 3=220 4=30"}));
    f.Unload();
}

// Another computer merges a category into another while this one's form still offers it, as the
// entry's category or a part's: the save is refused saying so, nothing is written (before, the
// entry or part kept the key of a category that no longer exists, out of every report and
// budget by category), and the typing stays for a category that exists.
TEST_F(Desdobrar, ACategoryMergedAwayByAnotherComputerIsRefusedAndTheTypingKept) {
    constexpr std::int32_t CatFeira = 7;
    const struct {
        const char* nome;
        bool dividido;
        std::vector<Parte> partes, partes_depois;
    } casos[] = {
        {"the entry's category", false, {}, {}},
        {"a part's category", true, {{CatLimpeza, R(21000), ""}, {CatFeira, R(4000), ""}},
         {{CatLimpeza, R(21000), ""}, {CatMercado, R(4000), ""}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (7, 'Feira')");
        const std::int64_t antes = contar("tbl_financeiro") + contar("tbl_financeiro_partes");
        FLanDespesasS& f = FLanDespesasS::Obter();
        digitar(f, false, {25000});
        if (caso.dividido) desdobrar(f, caso.partes);
        else setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtCategoria"), CatFeira);
        ASSERT_EQ(categorias::Mesclar(CatFeira, CatMercado), "");
        avisos();
        f.USBtn_Click(1);
        const auto ditos = avisos();
        ASSERT_FALSE(ditos.empty());
        EXPECT_NE(ditos.back().find("excluída ou mesclada com outra por outro usuário"), std::string::npos) << ditos.back();
        EXPECT_EQ(f.CodigoAtual(), 0);
        EXPECT_TRUE(f.TemAlteracoes());
        EXPECT_EQ(contar("tbl_financeiro") + contar("tbl_financeiro_partes"), antes);
        // The typing is still there: with a category that exists it is saved.
        if (caso.dividido) desdobrar(f, caso.partes_depois);
        else setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtCategoria"), CatMercado);
        f.USBtn_Click(1);
        const std::int32_t e = f.CodigoAtual();
        ASSERT_GT(e, 0) << ::testing::PrintToString(avisos());
        EXPECT_EQ(gravadas(e), (std::vector<std::string>{caso.dividido ? "250: 4=210 3=40" : "250:"}));
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro f LEFT JOIN tbl_categorias c ON c.C_CODCAT = f.C_CODCAT "
                         "WHERE c.C_CODCAT IS NULL")[0][0],
                  "0");
        f.Unload();
    }
}

// The window by its boxes: the rest shown as typed, "O restante" fills the last part, OK
// refuses a sum that is not the amount and takes one that is.
TEST_F(Desdobrar, TheWindowFillsTheRestAndRefusesAWrongSum) {
    std::optional<std::vector<Parte>> r;
    AoMostrarModal = [&](vb::Form& janela) {
        auto& w = dynamic_cast<FDesdobrar&>(janela);
        setItemIndexByData(ctl<pelisk::USComboBox>(w, "txtParteCategoria", 0), CatMercado);
        ctl<pelisk::USTextBoxEx>(w, "txtParteValor", 0).Text("100,00");
        setItemIndexByData(ctl<pelisk::USComboBox>(w, "txtParteCategoria", 1), CatLimpeza);
        ctl<pelisk::USTextBoxEx>(w, "txtParteValor", 1).Text("20,00");
        EXPECT_EQ(ctl<vb::Label>(w, "lblRestante").Caption(), "Restante: 30,50");
        EsquecerBalao();
        w.USBtn_Click(0);
        EXPECT_EQ(UltimoBalao().mensagem, "As partes somam 120,00, e o lançamento é de 150,50: faltam 30,50.");
        EXPECT_TRUE(w.loaded());
        w.USBtn_Click(2);
        EXPECT_EQ(ctl<pelisk::USTextBoxEx>(w, "txtParteValor", 1).Text(), TextoDeValor(R(5050)));
        EXPECT_EQ(ctl<vb::Label>(w, "lblRestante").Caption(), "Restante: 0,00");
        ctl<pelisk::USTextBoxEx>(w, "txtParteObservacao", 1).Text("sabão");
        w.USBtn_Click(0);
    };
    r = fintaro::Desdobrar(R(15050), {{2, R(15050), ""}});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (std::vector<Parte>{{CatMercado, R(10000), ""}, {CatLimpeza, R(5050), "sabão"}}));
}

// The lists' filter by category finds a split row by its parts' categories (and no longer by
// its entry's own, when no part is of it); a row without parts by its entry's, as before.
TEST_F(Desdobrar, TheListsFilterFindsASplitRowByItsParts) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    digitar(f, false, {25000});
    desdobrar(f, {{CatLimpeza, R(21000), ""}, {CatAluguel, R(4000), ""}});
    f.USBtn_Click(1);
    const std::int32_t dividido = f.CodigoAtual();
    f.USBtn_Click(0);
    digitar(f, false, {1000});
    f.USBtn_Click(1);
    const std::int32_t inteiro = f.CodigoAtual();
    f.Unload();
    auto achados = [&](std::int32_t categoria) {
        CriteriosLancamentos c;
        c.categoria = categoria;
        const Consulta q = ConsultaListaLancamentos(TipoDespesa, c);
        std::vector<std::int32_t> out;
        for (auto rs = Executar(q.sql, q.valores); !rs->EOF_(); rs->MoveNext()) out.push_back(CampoInteiro(*rs, "C_CODFIN"));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(achados(CatMercado), (std::vector<std::int32_t>{inteiro}));
    EXPECT_EQ(achados(CatLimpeza), (std::vector<std::int32_t>{dividido}));
    EXPECT_EQ(achados(CatAluguel), (std::vector<std::int32_t>{dividido}));
}

}  // namespace
}  // namespace fintaro
