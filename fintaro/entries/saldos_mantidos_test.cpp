// The balances the main window reads are kept by the database's triggers with every save. After
// each road that changes a paid amount or an account (single entries, instalments, transfers,
// marking rows paid, deleting, editing, statements as a script or another program writes them,
// saves from two connections at once) every account's balance in SALDOCONTAS equals the sum of
// its paid rows computed here, row by row; a save that fails leaves them as they were.
#include <mysql.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/startup/conexao.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fintaro {
namespace {

using Centavos = std::map<std::string, long long>;

class SaldosMantidos : public testing::LancamentosTest {
protected:
    // Each account's balance in cents as the screens show it.
    Centavos mostrados() {
        Centavos out;
        for (const auto& l : linhas("SELECT C_CODCTA, CAST(C_SALDO * 100 AS SIGNED) FROM SALDOCONTAS"))
            out[l[0]] = std::stoll(l[1]);
        return out;
    }
    // The same from every paid row: income adds to its account, expenses and transfers out
    // subtract, transfers in add.
    Centavos soma_completa() {
        Centavos out;
        for (const auto& l : linhas("SELECT C_CODCTA FROM tbl_contas")) out[l[0]] = 0;
        for (const auto& l : linhas("SELECT f.C_TIPO, f.C_CODCTA, f.C_CODCTA_DEST, CAST(d.C_VALOR * 100 AS SIGNED) "
                                    "FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN "
                                    "WHERE d.C_CONCLUIDO = 1")) {
            const long long v = std::stoll(l[3]);
            // Accounts without a row of tbl_contas are not in the view.
            if (l[0] == "0" || l[0] == "1" || l[0] == "2")
                if (out.count(l[1])) out[l[1]] += l[0] == "0" ? v : -v;
            if (l[0] == "2" && out.count(l[2])) out[l[2]] += v;
        }
        return out;
    }
    void conferir(const std::string& passo) {
        SCOPED_TRACE(passo);
        EXPECT_EQ(mostrados(), soma_completa());
    }

    // Another program on the client library's own calls, as SavesFromTwoConnectionsAtOnce's.
    static MYSQL* ligar() {
        MYSQL* m = mysql_init(nullptr);
        if (!mysql_real_connect(m, "127.0.0.1", ado::testing::PrivateServer::user, ado::testing::PrivateServer::password,
                                "fintaro_entries", ado::testing::PrivateServer::shared().port(), nullptr, 0))
            ADD_FAILURE() << mysql_error(m);
        return m;
    }
    // True when the statement ran (and, with `linha`, gave a row).
    static bool q(MYSQL* m, const std::string& s, bool linha = false) {
        bool ok = mysql_real_query(m, s.data(), s.size()) == 0;
        if (MYSQL_RES* r = mysql_store_result(m)) {
            if (linha) ok = ok && mysql_num_rows(r) > 0;
            mysql_free_result(r);
        }
        return ok;
    }
    // Entry 50 of many rows and a single one paid, as the server's statistics know it: the
    // reads of an entry's rows would rather walk every paid row of the books than the entry's
    // own, were the triggers free to choose.
    void entrada_de_muitas_parcelas() {
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (50, 1, 4, 2, 1)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (50, 10, 0)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) SELECT 50, 0, 0 FROM "
            "information_schema.COLUMNS LIMIT 300");
        sql("ANALYZE TABLE tbl_financeiro_comp");
    }

    static ParcelaLancamento parcela(const std::string& data, const char* valor, bool pago) {
        ParcelaLancamento p;
        p.data = data;
        p.valor = vb::Currency::from_double(std::stod(valor));
        p.concluido = pago;
        return p;
    }
    static CabecalhoLancamento cabecalho(std::int32_t tipo, std::int32_t conta, std::optional<std::int32_t> destino = {}) {
        CabecalhoLancamento c;
        c.tipo = tipo;
        c.conta = conta;
        if (tipo == TipoTransferencia) {
            c.conta_destino = destino;
        } else {
            c.contato = tipo == TipoReceita ? Cliente : Fornecedor;
            c.categoria = tipo == TipoReceita ? CatSalario : CatAluguel;
        }
        return c;
    }
};

TEST_F(SaldosMantidos, EverySaveOfTheScreensKeepsEachBalanceTheFullSumOfItsPaidRows) {
    // A single income, paid; a single expense, open, then paid for another amount.
    auto receita = cabecalho(TipoReceita, ContaBanco);
    std::vector<ParcelaLancamento> rp{parcela("05/03/2024", "1234.56", true)};
    LancamentoLido receita_lida;
    ASSERT_EQ(GravarLancamento(receita, rp, GravacaoParcelas::PrimeiraDoLancamento, receita_lida),
              ResultadoGravacao::Gravado);
    conferir("single income");
    EXPECT_EQ(mostrados()[std::to_string(ContaBanco)], 123456);
    auto despesa = cabecalho(TipoDespesa, ContaBanco);
    std::vector<ParcelaLancamento> dp{parcela("06/03/2024", "100.10", false)};
    LancamentoLido despesa_lida;
    GravarLancamento(despesa, dp, GravacaoParcelas::PrimeiraDoLancamento, despesa_lida);
    conferir("single expense, open");
    dp[0] = parcela("06/03/2024", "99.99", true);
    ASSERT_EQ(GravarLancamento(despesa, dp, GravacaoParcelas::PrimeiraDoLancamento, despesa_lida),
              ResultadoGravacao::Gravado);
    conferir("the expense edited: paid, another amount");

    // Instalments, some paid; then the entry moved to another account and a row added.
    auto parcelada = cabecalho(TipoDespesa, ContaCaixa);
    parcelada.modo = 1;
    std::vector<ParcelaLancamento> pp{parcela("10/01/2024", "300.00", true), parcela("10/02/2024", "300.00", true),
                                      parcela("10/03/2024", "300.01", false)};
    LancamentoLido parcelada_lida;
    GravarLancamento(parcelada, pp, GravacaoParcelas::PorChave, parcelada_lida);
    conferir("instalments");
    parcelada.conta = ContaPoupanca;
    pp.push_back(parcela("10/04/2024", "12.34", true));
    ASSERT_EQ(GravarLancamento(parcelada, pp, GravacaoParcelas::PorChave, parcelada_lida), ResultadoGravacao::Gravado);
    conferir("instalments moved to another account");
    EXPECT_EQ(mostrados()[std::to_string(ContaCaixa)], 0);

    // A transfer, paid; its destination changed.
    auto transferencia = cabecalho(TipoTransferencia, ContaBanco, ContaCaixa);
    std::vector<ParcelaLancamento> tp{parcela("07/03/2024", "50.00", true)};
    LancamentoLido transferencia_lida;
    GravarLancamento(transferencia, tp, GravacaoParcelas::PrimeiraDoLancamento, transferencia_lida);
    conferir("transfer");
    EXPECT_EQ(mostrados()[std::to_string(ContaCaixa)], 5000);
    transferencia.conta_destino = ContaPoupanca;
    ASSERT_EQ(GravarLancamento(transferencia, tp, GravacaoParcelas::PrimeiraDoLancamento, transferencia_lida),
              ResultadoGravacao::Gravado);
    conferir("transfer to another account");

    // Marked paid from the instalment screen and from the main window's list ("Baixar"), and
    // open again.
    ASSERT_TRUE(MarcarParcela(pp[2].codigo, true, parcelada_lida));
    conferir("a row marked paid");
    ASSERT_TRUE(MarcarParcela(pp[0].codigo, false, parcelada_lida));
    conferir("a row open again");
    auto aberta = cabecalho(TipoDespesa, ContaCaixa);
    std::vector<ParcelaLancamento> ap{parcela("08/03/2024", "7.77", false)};
    LancamentoLido aberta_lida;
    GravarLancamento(aberta, ap, GravacaoParcelas::PrimeiraDoLancamento, aberta_lida);
    MarcarParcela(ap[0].codigo, true);
    conferir("the main window's list");

    // Deleted: a paid row, a whole entry, a transfer.
    ASSERT_TRUE(ExcluirParcela(pp[1].codigo, parcelada_lida));
    conferir("a paid row deleted");
    ASSERT_EQ(ExcluirLancamento(parcelada.codigo, parcelada_lida), ResultadoExclusao::Excluido);
    conferir("an entry deleted");
    ASSERT_EQ(ExcluirLancamento(transferencia.codigo, transferencia_lida), ResultadoExclusao::Excluido);
    conferir("a transfer deleted");
    EXPECT_EQ(mostrados()[std::to_string(ContaPoupanca)], 0);
}

// A save that fails half way (after its header, or at a row the database refuses after the
// rows before it went in) takes its change of the balances back with it.
TEST_F(SaldosMantidos, AFailedSaveLeavesTheBalancesAsTheyWere) {
    auto despesa = cabecalho(TipoDespesa, ContaBanco);
    despesa.modo = 1;
    std::vector<ParcelaLancamento> ps{parcela("10/01/2024", "10.00", true), parcela("10/02/2024", "20.00", false)};
    LancamentoLido lida;
    GravarLancamento(despesa, ps, GravacaoParcelas::PorChave, lida);
    const Centavos antes = mostrados();
    conferir("before");

    despesa.conta = ContaCaixa;
    ps[1].concluido = true;
    AntesDasParcelas = [] { throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, "falha entre o cabeçalho e as parcelas"); };
    EXPECT_THROW(GravarLancamento(despesa, ps, GravacaoParcelas::PorChave, lida), vb::Error);
    AntesDasParcelas = nullptr;
    EXPECT_EQ(mostrados(), antes);

    ps.push_back(parcela("10/03/2024", "5.00", true));
    ps.push_back(parcela("31/02/2024", "7.00", true));  // no such day: refused after the rows before it
    EXPECT_THROW(GravarLancamento(despesa, ps, GravacaoParcelas::PorChave, lida), CampoRecusado);
    EXPECT_EQ(mostrados(), antes);
    conferir("after the failed saves");
}

// Statements as an update script or another program may write them: several rows at once, an
// entry's type or key changed, rows whose entry is gone (they count for nothing, as in the
// full sum), transfers without a destination or to an account with no row.
TEST_F(SaldosMantidos, StatementsOfScriptsAndOtherProgramsKeepThemToo) {
    const char* const passos[] = {
        "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 0, 1, NULL), (2, 1, 2, NULL), "
        "(3, 2, 1, 4), (4, 2, 2, NULL), (5, 2, 4, 99), (6, 7, 1, NULL)",
        "INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 1, 10.01, 1), "
        "(2, 1, 20.02, 0), (3, 2, 30.03, 1), (4, 3, 40.04, 1), (5, 4, 50.05, 1), (6, 5, 60.06, 1), (7, 6, 70.07, 1), "
        "(8, 77, 80.08, 1), (9, 2, 90.09, 2)",
        "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CONCLUIDO <> 1",
        "UPDATE tbl_financeiro_comp SET C_VALOR = C_VALOR * 2 WHERE C_CODFIN_COMP IN (1, 4)",
        "UPDATE tbl_financeiro SET C_TIPO = 1 WHERE C_CODFIN = 1",
        "UPDATE tbl_financeiro SET C_TIPO = 2, C_CODCTA_DEST = 2 WHERE C_CODFIN = 6",
        "UPDATE tbl_financeiro SET C_CODFIN = 77 WHERE C_CODFIN = 2",
        "UPDATE tbl_financeiro_comp SET C_CODFIN = 3 WHERE C_CODFIN_COMP = 3",
        "UPDATE tbl_financeiro SET C_CODCTA = C_CODCTA_DEST, C_CODCTA_DEST = 1 WHERE C_TIPO = 2 AND C_CODCTA_DEST IS NOT NULL",
        "DELETE FROM tbl_financeiro WHERE C_CODFIN = 3",
        "DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = 3",
        "DELETE FROM tbl_financeiro_comp WHERE C_VALOR > 60",
    };
    for (const char* passo : passos) {
        sql(passo);
        conferir(passo);
    }
}

// Two connections saving at once, on the same accounts in both directions: whatever the
// server makes of them (a transaction refused as a deadlock is rolled back whole), the
// balances are the full sum at the end.
TEST_F(SaldosMantidos, SavesFromTwoConnectionsAtOnceKeepThem) {
    auto& servidor = ado::testing::PrivateServer::shared();
    std::atomic<int> confirmadas{0}, recusadas{0};
    std::atomic<bool> sem_ligacao{false};
    const auto salvar = [&](unsigned semente) {
        mysql_thread_init();
        MYSQL* m = mysql_init(nullptr);
        if (!mysql_real_connect(m, "127.0.0.1", ado::testing::PrivateServer::user, ado::testing::PrivateServer::password,
                                "fintaro_entries", servidor.port(), nullptr, 0)) {
            sem_ligacao = true;
        } else {
            std::mt19937 g(semente);
            const int contas[] = {ContaBanco, ContaCaixa, ContaPoupanca};
            const auto q = [&](const std::string& s) { return mysql_real_query(m, s.data(), s.size()) == 0; };
            for (int i = 0; i < 120; ++i) {
                const int tipo = static_cast<int>(g() % 3), a = contas[g() % 3], b = contas[g() % 3];
                bool ok = q("START TRANSACTION") &&
                          q("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (" +
                            std::to_string(tipo) + ", " + std::to_string(a) + ", " +
                            (tipo == 2 ? std::to_string(b) : std::string("NULL")) + ")") &&
                          q("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (LAST_INSERT_ID(), " +
                            std::to_string(1 + g() % 100000) + " / 100, 1), (LAST_INSERT_ID(), 3.33, " +
                            std::to_string(g() % 2) + ")") &&
                          q("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 - C_CONCLUIDO WHERE C_CODFIN_COMP = " +
                            std::to_string(1 + g() % (2 * (i + 1)))) &&
                          q("COMMIT");
                if (ok) {
                    ++confirmadas;
                } else {
                    q("ROLLBACK");
                    ++recusadas;
                }
            }
        }
        mysql_close(m);
        mysql_thread_end();
    };
    std::thread um(salvar, 1u), dois(salvar, 2u);
    um.join();
    dois.join();
    ASSERT_FALSE(sem_ligacao);
    EXPECT_GT(confirmadas.load(), 120);
    conferir("after " + std::to_string(confirmadas.load()) + " saves and " + std::to_string(recusadas.load()) +
             " refused");
}

// Another program holds an account's balance (a row of it marked paid) and then waits for the
// entry a save has just written, which in turn needs that balance: the server refuses the
// lighter of the two as a deadlock. The refused save fails whole, by its error for the
// screen's error handler (not a refused field), nothing of it stays, and it goes through when
// made again.
TEST_F(SaldosMantidos, ASaveRefusedAsADeadlockLeavesNothingAndTheNextOneGoesThrough) {
    // Such reads of the new entry would wait for the other program's paid row before the save
    // even reached its rows.
    entrada_de_muitas_parcelas();
    MYSQL* outro = ligar();
    MYSQL* olhar = ligar();
    ASSERT_TRUE(q(outro, "START TRANSACTION"));
    // Heavier than the save (rows of its own), so the server takes the save back.
    ASSERT_TRUE(q(outro, "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) SELECT 50, 0, 0 FROM "
                         "information_schema.COLUMNS LIMIT 300"));
    ASSERT_TRUE(q(outro, "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = 50 AND C_VALOR = 10"));
    std::thread espera;
    bool esperou = false;
    AntesDasParcelas = [&] {
        espera = std::thread([&] {
            mysql_thread_init();
            q(outro, "SELECT * FROM tbl_financeiro FOR UPDATE");
            mysql_thread_end();
        });
        // The server makes the table of transactions again only when it was last read over
        // 0.1 s before: a faster look would read the same old table for ever.
        for (int i = 0; i < 200 && !esperou; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            esperou = q(olhar, "SELECT 1 FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'", true);
        }
    };
    auto despesa = cabecalho(TipoDespesa, ContaPoupanca);
    despesa.modo = 1;
    std::vector<ParcelaLancamento> pp{parcela("10/01/2024", "300.00", true), parcela("10/02/2024", "300.00", true)};
    LancamentoLido lida;
    std::string erro;
    try {
        GravarLancamento(despesa, pp, GravacaoParcelas::PorChave, lida);
    } catch (const CampoRecusado& e) {
        erro = "a refused field: " + e.description();
    } catch (const vb::Error& e) {
        erro = e.description();
    }
    AntesDasParcelas = nullptr;
    if (espera.joinable()) espera.join();
    EXPECT_TRUE(esperou);
    EXPECT_TRUE(q(outro, "COMMIT"));
    mysql_close(outro);
    mysql_close(olhar);
    EXPECT_NE(erro.find("Deadlock"), std::string::npos) << erro;
    EXPECT_EQ(despesa.codigo, 0);
    EXPECT_EQ(pp[0].codigo, 0);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN <> 50")[0][0], "0");
    conferir("the save refused, the other program's committed");
    ASSERT_EQ(GravarLancamento(despesa, pp, GravacaoParcelas::PorChave, lida), ResultadoGravacao::Gravado);
    conferir("the save made again");
    EXPECT_EQ(mostrados()[std::to_string(ContaPoupanca)], -61000);
}

// Another program has just paid a row of entry 50 and holds it: adding, editing and deleting
// the headers of entries of other accounts and months (whose triggers read their rows) goes
// through at once, and the balances and the budget's sums are right once it commits. (A
// change of the same account's balance or of the same month's sum waits for it, as it must.)
TEST_F(SaldosMantidos, ChangesOfOtherEntriesDoNotWaitForAnotherProgramsPaidRow) {
    entrada_de_muitas_parcelas();
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (60, 1, 1, 2, 1), "
        "(61, 0, 1, 1, 2), (62, 0, 2, 1, 2)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (60, '2024-03-10', 5, 1), "
        "(60, '2024-04-10', 7, 0), (61, '2024-01-05', 100, 1), (62, '2024-05-05', 1, 1)");
    MYSQL* outro = ligar();
    ASSERT_TRUE(q(outro, "START TRANSACTION"));
    ASSERT_TRUE(q(outro, "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1, C_DATA = '2024-01-20' WHERE C_CODFIN = 50 "
                         "AND C_VALOR = 10"));
    // A wait is a failure here, and a short one says so soon.
    sql("SET SESSION innodb_lock_wait_timeout = 2");
    for (const char* s : {"INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (70, 1, 4, 2, 1)",
                          "UPDATE tbl_financeiro SET C_CODCAT = 2, C_CODCTA = 2 WHERE C_CODFIN = 60",
                          "UPDATE tbl_financeiro SET C_TIPO = 1, C_CODCAT = NULL WHERE C_CODFIN = 61",
                          "DELETE FROM tbl_financeiro WHERE C_CODFIN = 60"}) {
        try {
            sql(s);
        } catch (const vb::Error& e) {
            ADD_FAILURE() << s << ": " << e.description();
        }
    }
    sql("SET SESSION innodb_lock_wait_timeout = DEFAULT");
    EXPECT_TRUE(q(outro, "COMMIT"));
    mysql_close(outro);
    conferir("the other entries changed, the other program's row paid");
    EXPECT_EQ(mostrados()[std::to_string(ContaBanco)], -10000);
    const auto somas = [&](const std::string& consulta) {
        std::vector<std::string> r;
        for (const auto& l : linhas(consulta)) r.push_back(l[0] + "/" + l[1] + "/" + l[2] + ":" + l[3]);
        return r;
    };
    EXPECT_EQ(somas("SELECT C_TIPO, C_CODCAT, CONCAT(C_ANO, '-', C_MES), CAST(C_VALOR AS CHAR) FROM "
                    "tbl_orcamento_realizado WHERE C_VALOR <> 0 ORDER BY 1, 2, 3"),
              (std::vector<std::string>{"0/2/2024-5:1.00", "1/0/2024-1:100.00", "1/1/2024-1:10.00"}));
}

}  // namespace
}  // namespace fintaro
