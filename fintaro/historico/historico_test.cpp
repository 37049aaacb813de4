// An entry's history against the real private server: every kind of change kept with its old
// and new value, by whatever statement makes it; who and which computer made it, as each link
// named itself (two links of two computers); a change rolled back leaves none; one change put
// back, itself kept; the old history leaving at a start.
#include "fintaro/historico/historico.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fintaro/entries/partes.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fintaro {
namespace {

std::string valor(const vb::Variant& v) { return v.is_null() ? std::string("NULL") : v.to_string(); }

class HistoricoTest : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        cs_ = abrir_base("fintaro_historico");
        IdentificarSessao(*ConexaoDb, "Ana", "PC-SALA");
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Caixa')");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel'), (2, 'Mercado')");
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME) VALUES (1, 'Fornecedor A'), (2, 'Fornecedor B')");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) VALUES "
            "(10, 1, 1, NULL, 1, 1), (11, 2, 1, 2, NULL, NULL)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
            "VALUES (100, 10, '2024-05-20', 'Aluguel de maio', 1500.00, 0), (101, 10, '2024-06-20', 'Aluguel de junho', "
            "1500.00, 0), (110, 11, '2024-05-21', 'Para o caixa', 200.00, 1)");
    }
    void sql(const std::string& s) { ConexaoDb->Execute(s); }
    std::vector<std::string> linhas(const std::string& consulta) {
        std::vector<std::string> out;
        for (auto rs = ConexaoDb->Execute(consulta); !rs->EOF_(); rs->MoveNext()) {
            std::string l;
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) l += (i ? "|" : "") + valor(rs->Fields(i).Value());
            out.push_back(l);
        }
        return out;
    }
    // The history as stored: row, column, before, after, who, where; oldest first.
    std::vector<std::string> guardado() {
        return linhas("SELECT IFNULL(C_CODFIN_COMP, '-'), C_CAMPO, IFNULL(C_ANTES, 'NULL'), IFNULL(C_DEPOIS, 'NULL'), "
                      "C_USUARIO, C_COMPUTADOR FROM tbl_financeiro_historico ORDER BY C_CODHIS");
    }
    std::string cs_;
};

// Each kind of change, by the shapes of statement the program's roads send: a form's save
// (one row by its key), the grid's instant write of the paid state, the import's and the
// card invoice's joined updates of many rows, a script's change of several columns at once.
TEST_F(HistoricoTest, EveryKindOfChangeIsKeptWithItsOldAndNewValue) {
    struct Caso {
        const char* caminho;
        const char* sql;
        std::vector<std::string> esperado;
    };
    const std::vector<Caso> casos = {
        {"valor", "UPDATE tbl_financeiro_comp SET C_VALOR = 1550.10 WHERE C_CODFIN_COMP = 100",
         {"100|C_VALOR|1500.00|1550.10|Ana|PC-SALA"}},
        {"data", "UPDATE tbl_financeiro_comp SET C_DATA = '2024-05-25' WHERE C_CODFIN_COMP = 100",
         {"100|C_DATA|2024-05-20|2024-05-25|Ana|PC-SALA"}},
        {"pago pela grade", "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN_COMP = 100",
         {"100|C_CONCLUIDO|0|1|Ana|PC-SALA"}},
        {"descrição", "UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Aluguel maio/24' WHERE C_CODFIN_COMP = 100",
         {"100|C_HISTORICO|Aluguel de maio|Aluguel maio/24|Ana|PC-SALA"}},
        {"boleto", "UPDATE tbl_financeiro_comp SET C_CODIGO_BARRAS = '00191166700001234560000002222333344445555660' "
                   "WHERE C_CODFIN_COMP = 101",
         {"101|C_CODIGO_BARRAS|NULL|00191166700001234560000002222333344445555660|Ana|PC-SALA"}},
        {"categoria", "UPDATE tbl_financeiro SET C_CODCAT = 2 WHERE C_CODFIN = 10", {"-|C_CODCAT|1|2|Ana|PC-SALA"}},
        {"contato tirado", "UPDATE tbl_financeiro SET C_CODCON = NULL WHERE C_CODFIN = 10",
         {"-|C_CODCON|1|NULL|Ana|PC-SALA"}},
        {"contas da transferência", "UPDATE tbl_financeiro SET C_CODCTA = 2, C_CODCTA_DEST = 1 WHERE C_CODFIN = 11",
         {"-|C_CODCTA|1|2|Ana|PC-SALA", "-|C_CODCTA_DEST|2|1|Ana|PC-SALA"}},
        {"baixa de várias parcelas (importação, fatura)",
         "UPDATE tbl_financeiro_comp c JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN SET c.C_CONCLUIDO = 1, "
         "c.C_VALOR = c.C_VALOR + 1 WHERE f.C_CODFIN = 10 AND c.C_CONCLUIDO = 0",
         {"101|C_VALOR|1500.00|1501.00|Ana|PC-SALA", "101|C_CONCLUIDO|0|1|Ana|PC-SALA"}},
        {"nada mudou", "UPDATE tbl_financeiro_comp SET C_VALOR = C_VALOR, C_NUMERO_DOCUMENTO = 'X' WHERE C_CODFIN = 10",
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        sql("DELETE FROM tbl_financeiro_historico");
        sql(c.sql);
        EXPECT_EQ(guardado(), c.esperado);
    }
}

// Written in the change's own transaction: a save rolled back leaves no history, one
// committed leaves it whole.
TEST_F(HistoricoTest, ARolledBackChangeLeavesNoHistory) {
    ConexaoDb->BeginTrans();
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = 1 WHERE C_CODFIN_COMP = 100");
    ConexaoDb->RollbackTrans();
    EXPECT_TRUE(guardado().empty());
    EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 100"),
              std::vector<std::string>{"1500.00"});
}

// Two computers on one server: each change is named by the computer (and person) whose link
// made it, also after that link was lost and made again by itself.
TEST_F(HistoricoTest, TheOtherComputersChangeIsNamedByItsComputer) {
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->Open(cs_);
    IdentificarSessao(*outro, "Bruno", "NOTEBOOK-QUARTO");
    outro->Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 99.90 WHERE C_CODFIN_COMP = 110");
    sql("UPDATE tbl_financeiro_comp SET C_DATA = '2024-05-22' WHERE C_CODFIN_COMP = 110");
    // The link ended from outside; the connection makes it again and names itself again.
    const std::string id = valor(outro->Execute("SELECT CONNECTION_ID()")->Fields(std::size_t{0}).Value());
    sql("KILL " + id);
    try {
        outro->Execute("SELECT 1");
    } catch (const vb::Error&) {
        // The statement that met the lost link may fail; the next one finds a new link.
    }
    outro->Execute("UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Depois da queda' WHERE C_CODFIN_COMP = 110");
    EXPECT_EQ(guardado(), (std::vector<std::string>{"110|C_VALOR|200.00|99.90|Bruno|NOTEBOOK-QUARTO",
                                                    "110|C_DATA|2024-05-21|2024-05-22|Ana|PC-SALA",
                                                    "110|C_HISTORICO|Para o caixa|Depois da queda|Bruno|NOTEBOOK-QUARTO"}));
    // A link that never named itself (a script) is named by its account.
    vb::Ref<ado::Connection> script(new ado::Connection());
    script->Open(cs_);
    script->Execute("UPDATE tbl_financeiro SET C_CODCAT = 2 WHERE C_CODFIN = 10");
    const auto ultima = linhas("SELECT C_USUARIO, C_COMPUTADOR <> '' FROM tbl_financeiro_historico ORDER BY C_CODHIS DESC LIMIT 1");
    EXPECT_EQ(ultima, std::vector<std::string>{std::string(ado::testing::PrivateServer::user) + "|1"});
}

// Read newest first, as the screens show the values; one change put back after a later one
// of another column, the put-back kept as a change of its own; a column changed again since
// is left as the later change made it.
TEST_F(HistoricoTest, AChangeIsUndoneAndTheUndoIsKept) {
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = 1234567.89 WHERE C_CODFIN_COMP = 100");
    sql("UPDATE tbl_financeiro SET C_CODCAT = 2 WHERE C_CODFIN = 10");
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN_COMP = 101");
    auto h = HistoricoDoLancamento(*ConexaoDb, 10);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].rotulo, "Situação");
    EXPECT_EQ(h[0].antes + ">" + h[0].depois, "Em aberto>Pago");
    EXPECT_EQ(h[1].rotulo + ":" + h[1].antes + ">" + h[1].depois, "Categoria:Aluguel>Mercado");
    EXPECT_EQ(h[2].rotulo + ":" + h[2].antes + ">" + h[2].depois, "Valor:1.500,00>1.234.567,89");
    EXPECT_EQ(h[2].usuario + "@" + h[2].computador, "Ana@PC-SALA");
    EXPECT_EQ(h[2].parcela, 100);
    // The amount's change undone: the amount is the old one again, exactly, and the balances'
    // and budget's sums follow (the entry's own triggers).
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[2].codigo), Desfazer::Feito);
    EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 100"),
              std::vector<std::string>{"1500.00"});
    auto depois = HistoricoDoLancamento(*ConexaoDb, 10);
    ASSERT_EQ(depois.size(), 4u);
    EXPECT_EQ(depois[0].rotulo + ":" + depois[0].antes + ">" + depois[0].depois, "Valor:1.234.567,89>1.500,00");
    // Undone twice: the column no longer holds what that change left.
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[2].codigo), Desfazer::MudouDepois);
    // The category changed again on another computer: the earlier change is not put back over it.
    sql("UPDATE tbl_financeiro SET C_CODCAT = NULL WHERE C_CODFIN = 10");
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[1].codigo), Desfazer::MudouDepois);
    EXPECT_EQ(linhas("SELECT IFNULL(C_CODCAT, 'NULL') FROM tbl_financeiro WHERE C_CODFIN = 10"),
              std::vector<std::string>{"NULL"});
    // The newest category change undone gives the category back.
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, HistoricoDoLancamento(*ConexaoDb, 10)[0].codigo), Desfazer::Feito);
    EXPECT_EQ(linhas("SELECT C_CODCAT FROM tbl_financeiro WHERE C_CODFIN = 10"), std::vector<std::string>{"2"});
    // A row deleted since, and a change that is not there.
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 101");
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[0].codigo), Desfazer::SemLinha);
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, 987654321), Desfazer::SemAlteracao);
}

std::vector<Parte> partes(std::initializer_list<std::pair<std::int32_t, std::int64_t>> l) {
    std::vector<Parte> out;
    for (const auto& [categoria, reais] : l) out.push_back({categoria, vb::Currency::from_scaled(reais * vb::Currency::scale), ""});
    return out;
}

// A row's parts changed in the entry's save: each part's category and amount changed in place,
// a part added and one taken out, kept with the values before and after, who and where, in the
// save's transaction; shown as the screens name them. An entry being made keeps none.
TEST_F(HistoricoTest, TheChangesOfARowsPartsAreKeptInTheSavesTransaction) {
    GravarPartes(101, partes({{1, 1000}, {2, 500}}), false);
    EXPECT_TRUE(guardado().empty());
    GravarPartes(100, partes({{1, 1000}, {2, 500}}));
    GravarPartes(100, partes({{2, 1000}, {1, 500}}));
    GravarPartes(100, partes({{2, 900}, {1, 500}, {1, 100}}));
    GravarPartes(100, partes({{2, 1000}, {1, 500}}));
    ConexaoDb->BeginTrans();
    GravarPartes(100, partes({{1, 1500}}));
    ConexaoDb->RollbackTrans();
    EXPECT_EQ(guardado(), (std::vector<std::string>{
                              "100|C_PARTE:1|NULL|1|1000.00|Ana|PC-SALA",
                              "100|C_PARTE:2|NULL|2|500.00|Ana|PC-SALA",
                              "100|C_PARTE:1:C_CODCAT|1|2|Ana|PC-SALA",
                              "100|C_PARTE:2:C_CODCAT|2|1|Ana|PC-SALA",
                              "100|C_PARTE:1:C_VALOR|1000.00|900.00|Ana|PC-SALA",
                              "100|C_PARTE:3|NULL|1|100.00|Ana|PC-SALA",
                              "100|C_PARTE:1:C_VALOR|900.00|1000.00|Ana|PC-SALA",
                              "100|C_PARTE:3|1|100.00|NULL|Ana|PC-SALA",
                          }));
    std::vector<std::string> mostrado;
    for (const auto& a : HistoricoDoLancamento(*ConexaoDb, 10)) mostrado.push_back(a.rotulo + ":" + a.antes + ">" + a.depois);
    EXPECT_EQ(mostrado, (std::vector<std::string>{
                            "Parte 3:Aluguel: 100,00>",
                            "Parte 1: valor:900,00>1.000,00",
                            "Parte 3:>Aluguel: 100,00",
                            "Parte 1: valor:1.000,00>900,00",
                            "Parte 2: categoria:Mercado>Aluguel",
                            "Parte 1: categoria:Aluguel>Mercado",
                            "Parte 2:>Mercado: 500,00",
                            "Parte 1:>Aluguel: 1.000,00",
                        }));
}

// A part's category change is put back (the budget's sums follow, the put-back kept); its
// amount, or a part added or taken out, alone would leave the parts not adding up to the row:
// refused with the reason, nothing written.
TEST_F(HistoricoTest, APartsCategoryChangeIsUndoneAndItsAmountOrAPartAddedIsRefused) {
    GravarPartes(100, partes({{1, 1000}, {2, 500}}));
    GravarPartes(100, partes({{2, 1000}, {1, 500}}));
    GravarPartes(100, partes({{2, 900}, {1, 600}}));
    const char* orcamento = "SELECT C_CODCAT, CAST(C_VALOR AS CHAR) FROM tbl_orcamento_realizado WHERE C_ANO = 2024 AND "
                            "C_MES = 5 AND C_VALOR <> 0 ORDER BY C_CODCAT";
    EXPECT_EQ(linhas(orcamento), (std::vector<std::string>{"1|600.00", "2|900.00"}));
    auto h = HistoricoDoLancamento(*ConexaoDb, 10);
    const auto achar = [&](const std::string& campo) {
        for (const auto& a : h)
            if (a.campo == campo) return a.codigo;
        ADD_FAILURE() << campo;
        return std::int64_t{0};
    };
    const std::int64_t categoria = achar("C_PARTE:1:C_CODCAT");
    const auto antes = guardado();
    for (const char* campo : {"C_PARTE:1:C_VALOR", "C_PARTE:2"}) {
        SCOPED_TRACE(campo);
        EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, achar(campo)), Desfazer::PartesNaoSomam);
    }
    EXPECT_FALSE(MotivoDesfazer(Desfazer::PartesNaoSomam).empty());
    EXPECT_EQ(guardado(), antes);
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, categoria), Desfazer::Feito);
    EXPECT_EQ(linhas("SELECT C_ORDEM, C_CODCAT, CAST(C_VALOR AS CHAR) FROM tbl_financeiro_partes WHERE C_CODFIN_COMP = 100 "
                     "ORDER BY C_ORDEM"),
              (std::vector<std::string>{"1|1|900.00", "2|1|600.00"}));
    EXPECT_EQ(linhas(orcamento), (std::vector<std::string>{"1|1500.00"}));
    EXPECT_EQ(guardado().back(), "100|C_PARTE:1:C_CODCAT|2|1|Ana|PC-SALA");
    // Done already, and the row gone since.
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, categoria), Desfazer::MudouDepois);
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 100");
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, categoria), Desfazer::SemLinha);
}

// Two categories joined: the parts that were in the one that goes are kept as changed to the
// other, in the join's transaction; their undo is refused, the old category being gone.
TEST_F(HistoricoTest, JoiningTwoCategoriesKeepsThePartsMovedAndTheirUndoIsRefused) {
    GravarPartes(100, partes({{1, 1000}, {2, 500}}));
    const auto antes = guardado();
    ASSERT_EQ(categorias::Mesclar(2, 1), "");
    auto depois = guardado();
    ASSERT_EQ(depois.size(), antes.size() + 1);
    EXPECT_EQ(depois.back(), "100|C_PARTE:2:C_CODCAT|2|1|Ana|PC-SALA");
    const auto h = HistoricoDoLancamento(*ConexaoDb, 10);
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[0].codigo), Desfazer::SemCategoria);
    EXPECT_EQ(linhas("SELECT C_CODCAT FROM tbl_financeiro_partes WHERE C_CODFIN_COMP = 100 ORDER BY C_ORDEM"),
              (std::vector<std::string>{"1", "1"}));
}

// An entry's tags: each tag added or taken off is a change, kept in the save's transaction and
// shown as the field's change; one made with the entry is none. The undo puts a tag taken off
// back (or takes an added one off) beside the tags the entry has now, itself kept; a tag added
// or taken off again since, the entry gone, are told and nothing is written.
TEST_F(HistoricoTest, ATagAddedOrTakenOffIsKeptAndUndone) {
    const auto do_lancamento = [&] {
        std::string out;
        for (const std::string& n : linhas("SELECT t.C_NOME FROM tbl_financeiro_etiquetas l JOIN tbl_etiquetas t ON "
                                           "t.C_CODETQ = l.C_CODETQ WHERE l.C_CODFIN = 10 ORDER BY t.C_NOME"))
            out += (out.empty() ? "" : ",") + n;
        return out;
    };
    GravarEtiquetasDoLancamento(*ConexaoDb, 10, {"reforma", "viagem-2027"}, false);
    EXPECT_TRUE(guardado().empty());
    GravarEtiquetasDoLancamento(*ConexaoDb, 10, {"viagem-2027", "reforma"});
    EXPECT_TRUE(guardado().empty()) << "the same tags, in another order, are no change";
    GravarEtiquetasDoLancamento(*ConexaoDb, 10, {"Viagem-2027", "obra"});
    ConexaoDb->BeginTrans();
    GravarEtiquetasDoLancamento(*ConexaoDb, 10, {});
    ConexaoDb->RollbackTrans();
    EXPECT_EQ(guardado(), (std::vector<std::string>{"-|C_ETIQUETAS|reforma|NULL|Ana|PC-SALA",
                                                    "-|C_ETIQUETAS|NULL|obra|Ana|PC-SALA"}));
    auto h = HistoricoDoLancamento(*ConexaoDb, 10);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].rotulo + ":" + h[0].antes + ">" + h[0].depois, "Etiquetas:>obra");
    EXPECT_EQ(h[1].rotulo + ":" + h[1].antes + ">" + h[1].depois, "Etiquetas:reforma>");
    EXPECT_EQ(h[1].parcela, 0);

    // "reforma" taken off, put back beside what the entry has now; the put-back kept.
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[1].codigo), Desfazer::Feito);
    EXPECT_EQ(do_lancamento(), "obra,reforma,viagem-2027");
    EXPECT_EQ(guardado().back(), "-|C_ETIQUETAS|NULL|reforma|Ana|PC-SALA");
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[1].codigo), Desfazer::MudouDepois);
    // "obra" taken off on another computer since: its adding is not undone over that.
    sql("DELETE l FROM tbl_financeiro_etiquetas l JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ WHERE t.C_NOME = 'obra'");
    const auto antes = guardado();
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[0].codigo), Desfazer::MudouDepois);
    EXPECT_EQ(guardado(), antes);
    EXPECT_EQ(do_lancamento(), "reforma,viagem-2027");
    // The adding of "reforma" (the put-back) undone: taken off again.
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, HistoricoDoLancamento(*ConexaoDb, 10)[0].codigo), Desfazer::Feito);
    EXPECT_EQ(do_lancamento(), "viagem-2027");
    // The entry gone.
    sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = 10");
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[1].codigo), Desfazer::SemLinha);
}

// A part's tags: each tag added to or taken off a part kept where it is, as the entry's are
// (a name typed in another case is the tag it names, no change); its undo on the part at that
// place, refused once the tag changed again or the part is gone.
TEST_F(HistoricoTest, APartsTagAddedOrTakenOffIsKeptAndUndone) {
    auto p = partes({{1, 1000}, {2, 500}});
    GravarPartes(100, p);
    sql("DELETE FROM tbl_financeiro_historico");
    p[1].etiquetas = {"reforma"};
    GravarPartes(100, p);
    p[1].etiquetas = {"REFORMA", "obra"};
    GravarPartes(100, p);
    EXPECT_EQ(guardado(), (std::vector<std::string>{"100|C_PARTE:2:C_ETIQUETAS|NULL|reforma|Ana|PC-SALA",
                                                    "100|C_PARTE:2:C_ETIQUETAS|NULL|obra|Ana|PC-SALA"}));
    const auto h = HistoricoDoLancamento(*ConexaoDb, 10);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].rotulo + ":" + h[0].antes + ">" + h[0].depois, "Parte 2: etiquetas:>obra");
    const auto da_parte = [&] {
        return linhas("SELECT t.C_NOME FROM tbl_financeiro_partes p JOIN tbl_financeiro_partes_etiquetas l ON l.C_CODPAR = "
                      "p.C_CODPAR JOIN tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ WHERE p.C_CODFIN_COMP = 100 AND "
                      "p.C_ORDEM = 2 ORDER BY t.C_NOME");
    };
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[1].codigo), Desfazer::Feito);
    EXPECT_EQ(da_parte(), std::vector<std::string>{"obra"});
    EXPECT_EQ(guardado().back(), "100|C_PARTE:2:C_ETIQUETAS|reforma|NULL|Ana|PC-SALA");
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[1].codigo), Desfazer::MudouDepois);
    GravarPartes(100, partes({{1, 1500}}));
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, h[0].codigo), Desfazer::SemLinha);
}

// A stored row that names a column the history does not keep is never written anywhere.
TEST_F(HistoricoTest, TheUndoWritesOnlyTheColumnsTheHistoryKeeps) {
    sql("INSERT INTO tbl_financeiro_historico (C_CODHIS, C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, C_DATA) "
        "VALUES (5, 10, 100, 'C_NUMERO_DOCUMENTO', 'A', '', NOW()), (6, 10, 100, 'C_VALOR = 0, C_CONCLUIDO', '1', "
        "'1500.00', NOW())");
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, 5), Desfazer::SemAlteracao);
    EXPECT_EQ(DesfazerAlteracao(*ConexaoDb, 6), Desfazer::SemAlteracao);
    EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR), C_CONCLUIDO, C_NUMERO_DOCUMENTO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 100"),
              std::vector<std::string>{"1500.00|0|"});
}

// The setting's years of changes stay; older ones leave at a start, however many.
TEST_F(HistoricoTest, OldHistoryLeavesAtTheSettingsYears) {
    sql("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CAMPO, C_ANTES, C_DEPOIS, C_DATA) "
        "SELECT 10, 'C_CODCAT', '1', '2', NOW() - INTERVAL 6 YEAR FROM seq_1_to_12000");
    sql("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CAMPO, C_ANTES, C_DEPOIS, C_DATA) VALUES "
        "(10, 'C_CODCAT', '1', '2', NOW() - INTERVAL 4 YEAR - INTERVAL 300 DAY), (10, 'C_CODCAT', '2', '1', NOW())");
    LimparHistoricoAntigo(*ConexaoDb, AnosHistoricoPadrao);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_historico"), std::vector<std::string>{"2"});
    LimparHistoricoAntigo(*ConexaoDb, 1);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_historico"), std::vector<std::string>{"1"});
}

// The years come from Config.ini's [Histórico] Anos, a whole number from 1; anything else keeps
// the five years.
TEST_F(HistoricoTest, TheYearsKeptComeFromConfigIni) {
    const struct {
        const char* texto;  // nullptr: no such key
        int anos;
    } casos[] = {{nullptr, 5}, {"10", 10}, {" 3 ", 3}, {"0", 5}, {"-2", 5}, {"dez", 5}, {"2.5", 5}, {"99999", 5}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto ? c.texto : "(none)");
        std::ofstream ini(pasta_ / "Config.ini", std::ios::trunc);
        ini << "[Configurações do servidor]\r\nServidor=localhost\r\n";
        if (c.texto) ini << "[Histórico]\r\nAnos=" << c.texto << "\r\n";
        ini.close();
        EXPECT_EQ(AnosDoHistorico(), c.anos);
    }
}

}  // namespace
}  // namespace fintaro
