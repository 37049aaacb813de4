#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/categorias.h"
#include "platform/base/currency_text.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fintaro::recorrencias {
namespace {

using vencimentos::dia_de;

Dia iso(const char* s) { return dia_de(std::atoi(s), std::atoi(s + 5), std::atoi(s + 8)); }
vb::Currency reais(const char* s) { return *vb::currency_from_decimal_text(s); }

class RecorrenciasTest : public testing::LancamentosTest {
protected:
    Recorrencia aluguel(const char* inicio = "2026-01-31") {
        Recorrencia r;
        r.tipo = 1;
        r.conta = ContaBanco;
        r.contato = Fornecedor;
        r.categoria = CatAluguel;
        r.historico = "Aluguel";
        r.valor = reais("1234.56");
        r.serie.inicio = iso(inicio);
        r.serie.ajuste = vencimentos::Ajuste::Proximo;
        return r;
    }
    // Each occurrence's number, due date, amount and paid flag, by number.
    std::vector<std::vector<std::string>> ocorrencias(std::int32_t codrec) {
        return linhas("SELECT o.C_NUMERO, d.C_DATA, d.C_VALOR, d.C_CONCLUIDO FROM tbl_recorrencias_ocorrencias o "
                      "JOIN tbl_financeiro_comp d ON d.C_CODFIN = o.C_CODFIN WHERE o.C_CODREC = " +
                      std::to_string(codrec) + " ORDER BY o.C_NUMERO");
    }
    std::int32_t codfin_comp_de(std::int32_t codrec, int numero) {
        return std::stoi(linhas("SELECT d.C_CODFIN_COMP FROM tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON "
                                "o.C_CODFIN = d.C_CODFIN WHERE o.C_CODREC = " + std::to_string(codrec) +
                                " AND o.C_NUMERO = " + std::to_string(numero))[0][0]);
    }
    std::int32_t codfin(std::int32_t codrec, int numero) {
        return std::stoi(linhas("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = " + std::to_string(codrec) +
                                " AND C_NUMERO = " + std::to_string(numero))[0][0]);
    }
    // Another PC's transaction writes `sql` and holds it while `acao` runs here; it commits once
    // `acao` waits for its locks. True when `acao` did wait.
    bool outro_pc_antes(const std::string& sql, const std::function<void()>& acao) {
        auto& servidor = ado::testing::PrivateServer::shared();
        vb::Ref<ado::Connection> outro(new ado::Connection());
        outro->Open(servidor.connection_string("fintaro_entries"));
        vb::Ref<ado::Connection> olhar(new ado::Connection());
        olhar->Open(servidor.connection_string("fintaro_entries"));
        outro->Execute("START TRANSACTION");
        outro->Execute(sql);
        std::atomic<bool> esperou{false};
        std::thread commit([&] {
            for (int i = 0; i < 300 && !esperou; ++i) {
                auto rs = olhar->Execute("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'");
                if (rs->Fields(0).Value().to_int32() > 0) esperou = true;
                else std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            outro->Execute("COMMIT");
        });
        acao();
        commit.join();
        return esperou.load();
    }
};

TEST_F(RecorrenciasTest, ASeriesMakesOpenEntriesOverTwelveMonthsOnBusinessDaysOnce) {
    const std::int32_t cod = CriarRecorrencia(aluguel(), iso("2026-01-10"));
    const auto o = ocorrencias(cod);
    // Day 31: the month's last day where it has fewer; Saturdays and Sundays move to Monday.
    const std::vector<std::string> datas = {"2026-02-02", "2026-03-02", "2026-03-31", "2026-04-30", "2026-06-01", "2026-06-30",
                                            "2026-07-31", "2026-08-31", "2026-09-30", "2026-11-03", "2026-11-30", "2026-12-31"};
    ASSERT_EQ(o.size(), datas.size());
    for (std::size_t i = 0; i < o.size(); ++i) {
        EXPECT_EQ(o[i][1], datas[i]) << i;
        EXPECT_EQ(o[i][2], "1234.56");
        EXPECT_EQ(o[i][3], "0");
    }
    // Each entry as the single-entry form writes one.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_TIPO = 1 AND C_CODCTA = 1 AND C_CODCON = 2 AND C_CODCAT = 1")[0][0], "12");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Aluguel'")[0][0], "12");
    // Again the same day: nothing more; a month later: one more.
    EXPECT_EQ(GerarOcorrencias(iso("2026-01-10")), 0);
    EXPECT_EQ(GerarOcorrencias(iso("2026-02-10")), 1);
    EXPECT_EQ(ocorrencias(cod).back()[1], "2027-02-01");  // 31/01/2027 is a Sunday
}

TEST_F(RecorrenciasTest, AnOccurrenceAnotherProgramMadeMeanwhileIsNotMadeTwice) {
    Recorrencia r = aluguel("2026-03-05");
    r.serie.fim = vencimentos::Fim::Quantidade;
    r.serie.quantidade = 4;
    const std::int32_t cod = CriarRecorrencia(r, iso("2026-03-01"));
    // Another program took number 2's name between this one's read and its insert: the key
    // on (series, number) is what stops the second entry.
    sql("DELETE d, f FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN "
        "tbl_recorrencias_ocorrencias o ON o.C_CODFIN = f.C_CODFIN WHERE o.C_NUMERO IN (2, 3)");
    sql("DELETE FROM tbl_recorrencias_ocorrencias WHERE C_NUMERO = 3");
    EXPECT_EQ(GerarOcorrencias(iso("2026-03-01")), 1) << "only number 3, whose name was free";
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = " + std::to_string(cod))[0][0], "4");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro")[0][0], "3");
    EXPECT_THROW(sql("INSERT INTO tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO) VALUES (" + std::to_string(cod) + ", 1)"),
                 vb::Error);
}

TEST_F(RecorrenciasTest, EditingThisOneOrThisAndTheFollowingNeverChangesAPaidOne) {
    const std::int32_t cod = CriarRecorrencia(aluguel("2026-01-10"), iso("2026-01-01"));
    // The sixth was paid (by the person, or by a statement's import).
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = " + std::to_string(codfin(cod, 6)));

    Recorrencia so = aluguel("2026-02-20");
    so.valor = reais("99.90");
    AlterarOcorrencia(codfin(cod, 2), so, Alcance::SoEsta, iso("2026-01-01"));
    auto o = ocorrencias(cod);
    EXPECT_EQ(o[1], (std::vector<std::string>{"2", "2026-02-20", "99.9", "0"}));
    EXPECT_EQ(o[2][2], "1234.56");
    EXPECT_THROW(AlterarOcorrencia(codfin(cod, 6), so, Alcance::SoEsta, iso("2026-01-01")), vb::Error);

    // From the fourth on: 1.300,00 on day 15.
    Recorrencia seguintes = aluguel();
    seguintes.valor = reais("1300.00");
    seguintes.serie = vencimentos::parte_seguinte(LerRecorrencia(cod)->serie, 4);
    seguintes.serie.dia_do_mes = 15;
    seguintes.serie.inicio = iso("2026-04-15");
    AlterarOcorrencia(codfin(cod, 4), seguintes, Alcance::EstaESeguintes, iso("2026-01-01"));
    o = ocorrencias(cod);
    ASSERT_EQ(o.size(), 3u) << "the old series keeps its first three";
    EXPECT_EQ(o[2], (std::vector<std::string>{"3", "2026-03-10", "1234.56", "0"}));
    const std::int32_t nova = std::stoi(linhas("SELECT MAX(C_CODREC) FROM tbl_recorrencias")[0][0]);
    const auto n = ocorrencias(nova);
    ASSERT_EQ(n.size(), 9u) << "April 2026 to December 2026";
    EXPECT_EQ(n[0], (std::vector<std::string>{"1", "2026-04-15", "1300", "0"}));
    // June's paid one is kept as it was, under the new series, and June is not made again.
    EXPECT_EQ(n[2], (std::vector<std::string>{"3", "2026-06-10", "1234.56", "1"}));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_DATA BETWEEN '2026-06-01' AND '2026-06-30'")[0][0], "1");
    EXPECT_EQ(GerarOcorrencias(iso("2026-01-01")), 0);
}

TEST_F(RecorrenciasTest, DeletingThisOneIsNotMadeAgainAndThisAndTheFollowingEndsTheSeries) {
    const std::int32_t cod = CriarRecorrencia(aluguel("2026-01-10"), iso("2026-01-01"));
    const std::int32_t terceira = codfin(cod, 3);
    ExcluirOcorrencia(terceira, Alcance::SoEsta);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODFIN = " + std::to_string(terceira))[0][0], "0");
    EXPECT_EQ(GerarOcorrencias(iso("2026-01-01")), 0) << "a deleted occurrence is not made again";
    EXPECT_EQ(ocorrencias(cod).size(), 11u);

    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = " + std::to_string(codfin(cod, 9)));
    ExcluirOcorrencia(codfin(cod, 7), Alcance::EstaESeguintes);
    const auto o = ocorrencias(cod);
    ASSERT_EQ(o.size(), 6u) << "1, 2, 4, 5, 6 and the paid 9";
    EXPECT_EQ(o.back(), (std::vector<std::string>{"9", "2026-09-10", "1234.56", "1"}));
    EXPECT_EQ(GerarOcorrencias(iso("2026-06-01")), 0) << "the series ended before the seventh";
    EXPECT_THROW(ExcluirOcorrencia(999999, Alcance::SoEsta), vb::Error);
}

TEST_F(RecorrenciasTest, TheUsersHolidaysMoveDueDatesAndAreCheckedWhenSaved) {
    GravarFeriado(0, {0, 3, 19, "São José"});  // a Thursday in 2026
    Recorrencia r = aluguel("2026-03-19");
    r.serie.fim = vencimentos::Fim::Quantidade;
    r.serie.quantidade = 1;
    const std::int32_t cod = CriarRecorrencia(r, iso("2026-03-01"));
    EXPECT_EQ(ocorrencias(cod)[0][1], "2026-03-20");
    EXPECT_THROW(GravarFeriado(0, {0, 3, 19, "Outro"}), vb::Error) << "one holiday a day";
    // Typed again for one year where it is there for every year: the same holiday twice.
    try {
        GravarFeriado(0, {2027, 3, 19, "São José"});
        ADD_FAILURE() << "accepted";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.description(), "Já existe um feriado nesta data.");
    }
    // One year's first, then every year's: both stay (the year's is the every-year one's too).
    const std::int32_t de_2026 = GravarFeriado(0, {2026, 6, 12, "Padroeira"});
    const std::int32_t todo_ano = GravarFeriado(0, {0, 6, 12, "Padroeira"});
    EXPECT_EQ(GravarFeriado(de_2026, {2026, 6, 12, "Padroeira da cidade"}), de_2026) << "an edit of another field";
    EXPECT_THROW(GravarFeriado(de_2026, {2026, 3, 19, "São José"}), vb::Error) << "an edit onto an every-year day";
    EXPECT_EQ(GravarFeriado(todo_ano, {0, 6, 13, "Padroeira"}), todo_ano);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_feriados")[0][0], "3");
    EXPECT_THROW(GravarFeriado(0, {2026, 2, 29, "Não existe"}), vb::Error);
    EXPECT_NO_THROW(GravarFeriado(0, {0, 2, 29, "Só em anos bissextos"}));
    EXPECT_THROW(GravarFeriado(0, {0, 4, 10, ""}), vb::Error);
}

TEST_F(RecorrenciasTest, ASeriesThatMakesNoSenseIsRefusedWithItsReason) {
    const struct { const char* caso; std::function<void(Recorrencia&)> estragar; } casos[] = {
        {"no account", [](Recorrencia& r) { r.conta = 0; }},
        {"no amount", [](Recorrencia& r) { r.valor = {}; }},
        {"interval 0", [](Recorrencia& r) { r.serie.intervalo = 0; }},
        {"count 0", [](Recorrencia& r) { r.serie.fim = vencimentos::Fim::Quantidade; r.serie.quantidade = 0; }},
        {"end before start", [](Recorrencia& r) { r.serie.fim = vencimentos::Fim::AteData; r.serie.ate = iso("2025-01-01"); }},
        {"a transfer", [](Recorrencia& r) { r.tipo = 2; }},
    };
    for (const auto& c : casos) {
        Recorrencia r = aluguel();
        c.estragar(r);
        try {
            CriarRecorrencia(r, iso("2026-01-01"));
            ADD_FAILURE() << c.caso;
        } catch (const vb::Error& e) {
            EXPECT_FALSE(e.description().empty()) << c.caso;
        }
    }
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias")[0][0], "0");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro")[0][0], "0");
}

// The clock a day or two behind (another computer on the same books, or one in another time
// zone): nothing is made again and nothing made is undone; the next occurrence comes once a
// day's horizon reaches it. (A clock set right after running far ahead takes back what it made
// beyond the horizon: feriados_calendario_test.cpp.)
TEST_F(RecorrenciasTest, AClockMovedBackMakesNothingTwiceAndUndoesNothing) {
    const std::int32_t cod = CriarRecorrencia(aluguel("2026-05-11"), iso("2026-05-01"));
    const auto feitas = ocorrencias(cod);
    ASSERT_EQ(feitas.size(), 12u);
    EXPECT_EQ(feitas.back()[1], "2027-04-12");  // 11/04/2027 is a Sunday
    for (const char* dia : {"2026-04-30", "2026-04-29", "2026-05-01"}) {
        SCOPED_TRACE(dia);
        EXPECT_EQ(GerarOcorrencias(iso(dia)), 0);
        EXPECT_EQ(ocorrencias(cod), feitas);
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro")[0][0], "12");
    }
    EXPECT_EQ(GerarOcorrencias(iso("2026-05-11")), 1);
    EXPECT_EQ(GerarOcorrencias(iso("2026-05-09")), 0);
    EXPECT_EQ(GerarOcorrencias(iso("2026-05-11")), 0);
    EXPECT_EQ(ocorrencias(cod).size(), 13u);
}

// The account register lets an account go once no entry uses it; a series of it whose
// occurrences were all deleted then makes no entry of an account that is not there.
TEST_F(RecorrenciasTest, ASeriesWhoseAccountIsGoneMakesNoEntry) {
    Recorrencia r = aluguel("2026-03-05");
    r.conta = ContaPoupanca;
    const std::int32_t cod = CriarRecorrencia(r, iso("2026-03-01"));
    const std::int32_t outra = CriarRecorrencia(aluguel("2026-03-05"), iso("2026-03-01"));
    for (int n = 1; n <= 12; ++n) ExcluirOcorrencia(codfin(cod, n), Alcance::SoEsta);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro WHERE C_CODCTA = " + std::to_string(ContaPoupanca))[0][0], "0");
    sql("DELETE FROM tbl_contas WHERE C_CODCTA = " + std::to_string(ContaPoupanca));
    EXPECT_EQ(GerarOcorrencias(iso("2026-04-01")), 1) << "only the other series' next one";
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro f WHERE NOT EXISTS (SELECT 1 FROM tbl_contas c WHERE "
                     "c.C_CODCTA = f.C_CODCTA)")[0][0],
              "0");
    EXPECT_EQ(ocorrencias(outra).size(), 13u);
}

TEST_F(RecorrenciasTest, WhatIsDueOverdueTodayAndInTheNextSevenDaysWithTotals) {
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON) VALUES "
        "(1, 1, 1, NULL, 2), (2, 1, 1, NULL, 2), (3, 0, 2, NULL, 1), (4, 1, 1, NULL, NULL), (5, 2, 1, 2, NULL), (6, 1, 1, NULL, 2)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(1, '2026-12-01', 'Luz', 100.10, 0), (1, '2026-12-02', 'Luz paga', 5.00, 1), (2, '2026-12-16', 'Água', 50.05, 0), "
        "(3, '2026-12-20', 'Venda', 300.00, 0), (4, '2026-12-23', 'Gás', 20.00, 0), (4, '2026-12-24', 'Depois', 1.00, 0), "
        "(5, '2026-12-17', 'Transferência', 7.00, 0), (6, '2026-12-10', 'Internet', 0.01, 0)");
    const auto v = ListaAVencer(iso("2026-12-16"));
    std::vector<std::string> historicos;
    for (const auto& x : v) historicos.push_back(x.historico);
    // Not the 24th, not a transfer, not a paid row.
    EXPECT_EQ(historicos, (std::vector<std::string>{"Luz", "Internet", "Água", "Venda", "Gás"}));
    EXPECT_EQ(v[0].contato, "Fornecedor Dois");
    EXPECT_EQ(v[0].conta, "Banco");
    EXPECT_EQ(v[3].tipo, 0);
    const AVencer a = ContasAVencer(iso("2026-12-16"));
    EXPECT_EQ(a.atrasados, 2);
    EXPECT_EQ(a.hoje, 1);
    EXPECT_EQ(a.proximos, 2);
    EXPECT_EQ(a.dias, 7);
    EXPECT_EQ(vb::currency_decimal_text(a.total_despesas), "170.1600");
    EXPECT_EQ(vb::currency_decimal_text(a.total_receitas), "300.0000");
    EXPECT_TRUE(ContasAVencer(iso("2026-11-01")).vazio());

    // A series that warns fifteen days ahead counts its bill of the 28th, and the line then goes
    // fifteen days ahead (as far as the list it opens shows): every open row up to the 31st
    // counts, of a series that warns on the day and of none too.
    Recorrencia quinze = aluguel("2026-12-28");
    quinze.lembrete = 15;
    quinze.serie.fim = vencimentos::Fim::Quantidade;
    quinze.serie.quantidade = 1;
    CriarRecorrencia(quinze, iso("2026-12-16"));
    Recorrencia zero = aluguel("2026-12-18");
    zero.lembrete = 0;
    zero.serie.fim = vencimentos::Fim::Quantidade;
    zero.serie.quantidade = 1;
    CriarRecorrencia(zero, iso("2026-12-16"));
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (700, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(700, '2026-12-28', 'Avulsa', 3.00, 0)");
    const AVencer b = ContasAVencer(iso("2026-12-16"));
    EXPECT_EQ(b.proximos, 6) << "the 18th, the 20th, the 23rd, the 24th and both of the 28th";
    EXPECT_EQ(b.dias, 15);
    EXPECT_EQ(vb::currency_decimal_text(b.total_despesas), "2643.2800");
    EXPECT_EQ(ListaAVencer(iso("2026-12-16")).size(), 9u) << "the list is what the figures count";
    EXPECT_EQ(ContasAVencer(iso("2026-12-18")).hoje, 1) << "the day's own";
}

// A series begun in the past: what fell due is made paid, made open, or not made (the series
// starts at its next date), as the person chose; a series made from an entry keeps the entry as
// its first occurrence, once.
TEST_F(RecorrenciasTest, ThePastOfASeriesBegunBeforeTodayIsPaidOpenOrLeftOut) {
    const Dia hoje = iso("2026-12-16");
    Recorrencia r = aluguel("2026-09-10");  // 10/09, 13/10 (the 10th a Saturday), 10/11, 10/12 past
    EXPECT_EQ(OcorrenciasPassadas(r.serie, CalendarioAtual(), hoje).quantas, 4);
    const struct {
        Passadas passadas;
        const char* pagas;
        const char* abertas;
        const char* primeira;
    } casos[] = {
        {Passadas::Abertas, "0", "16", "2026-09-10"},
        {Passadas::Pagas, "4", "12", "2026-09-10"},
        {Passadas::Proxima, "0", "12", "2027-01-11"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.passadas));
        sql("DELETE FROM tbl_financeiro_comp");
        sql("DELETE FROM tbl_financeiro");
        sql("DELETE FROM tbl_recorrencias_ocorrencias");
        sql("DELETE FROM tbl_recorrencias");
        OpcoesDaCriacao o;
        o.passadas = c.passadas;
        const std::int32_t cod = CriarRecorrencia(r, hoje, "FLanRecorrente", o);
        const auto l = ocorrencias(cod);
        EXPECT_EQ(l.front()[1], c.primeira);
        EXPECT_EQ(linhas("SELECT SUM(C_CONCLUIDO = 1), SUM(C_CONCLUIDO = 0) FROM tbl_financeiro_comp"),
                  (std::vector<std::vector<std::string>>{{c.pagas, c.abertas}}));
        // What is made later is open, whatever was chosen for the past.
        EXPECT_EQ(GerarOcorrencias(iso("2027-01-16")), 1);
        EXPECT_EQ(ocorrencias(cod).back()[3], "0");
    }
    // From an entry of 05/11: it is the first occurrence; 07/12 (the 5th a Saturday) is left out.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (900, 1, 1, 2, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(900, '2026-11-05', 'Aluguel', 1234.56, 1)");
    OpcoesDaCriacao de_lancamento;
    de_lancamento.passadas = Passadas::Proxima;
    de_lancamento.lancamento = 900;
    const std::int32_t cod = CriarRecorrencia(aluguel("2026-11-05"), hoje, "FLanRecorrente", de_lancamento);
    const auto l = ocorrencias(cod);
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[0], (std::vector<std::string>{"1", "2026-11-05", "1234.56", "1"}));
    EXPECT_EQ(l[1][0], "3") << "number 2 (December) not made";
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_ocorrencias WHERE C_CODFIN IS NULL AND C_CODREC = " +
                     std::to_string(cod))[0][0],
              "1");
    // Again, as a second PC would: the entry is one series' at most, and nothing of the try stays.
    const auto series = linhas("SELECT COUNT(*) FROM tbl_recorrencias");
    try {
        CriarRecorrencia(aluguel("2026-11-05"), hoje, "FLanRecorrente", de_lancamento);
        ADD_FAILURE() << "made twice";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("já faz parte"), std::string::npos) << e.description();
    }
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias"), series);
}

// Skipped and postponed occurrences, made or not yet, stay so through later generations (a
// next start), a holiday and another PC; a split of "this and the following" drops the
// decisions after it with the old rule.
TEST_F(RecorrenciasTest, SkippedAndPostponedOccurrencesStayAcrossRestartsAndHolidays) {
    const std::int32_t cod = CriarRecorrencia(aluguel("2027-01-10"), iso("2026-12-16"));  // 10/01 .. 10/12/2027
    ASSERT_EQ(ocorrencias(cod).size(), 12u);
    auto data_de = [&](int n) { return LerOcorrencia(cod, n).data; };
    PularOcorrencia(cod, 2);
    const Dia tres = data_de(3);  // 10/03/2027, a Wednesday
    AdiarOcorrencia(cod, 3, tres, tres + 5);
    PularOcorrencia(cod, 14);                                   // February 2028, not made yet
    AdiarOcorrencia(cod, 16, data_de(16), iso("2028-04-20"));  // April 2028, not made yet
    EXPECT_TRUE(LerOcorrencia(cod, 2).pulada);
    EXPECT_TRUE(LerOcorrencia(cod, 16).adiada);
    // The next starts as the months go by.
    EXPECT_EQ(GerarOcorrencias(iso("2027-04-16")), 3) << "13, 15 and 16; not 14";
    EXPECT_EQ(GerarOcorrencias(iso("2027-04-16")), 0);
    auto l = ocorrencias(cod);
    std::vector<std::string> numeros, datas;
    for (const auto& x : l) {
        numeros.push_back(x[0]);
        datas.push_back(x[1]);
    }
    EXPECT_EQ(numeros, (std::vector<std::string>{"1", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "15", "16"}));
    EXPECT_EQ(datas[1], "2027-03-15");
    EXPECT_EQ(datas.back(), "2028-04-20");
    // A holiday on its old day moves nothing of the postponed one; it moves the untouched 4th.
    GravarFeriado(0, {2027, 3, 10, "Municipal"});
    GravarFeriado(0, {2027, 4, 12, "Municipal"});  // 10/04 is a Saturday: the 4th is on 12/04
    EXPECT_EQ(ocorrencias(cod)[1][1], "2027-03-15");
    EXPECT_EQ(ocorrencias(cod)[2][1], "2027-04-13");
    // What the person decided already is not decided again: each refusal in words.
    const struct {
        std::function<void()> f;
        const char* motivo;
    } recusas[] = {
        {[&] { PularOcorrencia(cod, 2); }, "já foi pulado"},
        {[&] { AdiarOcorrencia(cod, 3, tres, tres + 9); }, "alterado em outro computador"},
        {[&] { AdiarOcorrencia(cod, 3, tres + 5, tres + 5); }, "depois de"},
        {[&] { AdiarOcorrencia(cod, 2, tres, tres + 9); }, "pulado"},
        {[&] {
             sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = " + std::to_string(codfin(cod, 5)));
             PularOcorrencia(cod, 5);
         },
         "já foi pago"},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.motivo);
        try {
            r.f();
            ADD_FAILURE() << "accepted";
        } catch (const vb::Error& e) {
            EXPECT_NE(e.description().find(r.motivo), std::string::npos) << e.description();
        }
    }
    // "This and the following" from the 10th: the decisions on 14 and 16 go with the old rule.
    Recorrencia novos = *LerRecorrencia(cod);
    novos.valor = reais("1300.00");
    novos.serie = vencimentos::parte_seguinte(novos.serie, 10);
    AlterarOcorrencia(codfin(cod, 10), novos, Alcance::EstaESeguintes, iso("2027-04-16"));
    EXPECT_EQ(linhas("SELECT C_NUMERO, C_ACAO FROM tbl_recorrencias_excecoes WHERE C_CODREC = " + std::to_string(cod) +
                     " ORDER BY C_NUMERO"),
              (std::vector<std::vector<std::string>>{{"2", "1"}, {"3", "2"}}));
}

// Two PCs deciding on one occurrence at the same moment: the other's decision, committed while
// this one waits, takes the key; this one is told what was decided and writes nothing.
TEST_F(RecorrenciasTest, TwoPcsDecidingOnOneOccurrenceAtOnceDecideOnce) {
    const std::int32_t cod = CriarRecorrencia(aluguel("2027-01-10"), iso("2026-12-16"));
    std::string motivo;
    EXPECT_TRUE(outro_pc_antes("INSERT INTO tbl_recorrencias_excecoes (C_CODREC, C_NUMERO, C_ACAO, C_DATA) VALUES (" +
                                   std::to_string(cod) + ", 5, 2, '2027-06-01')",
                               [&] {
                                   try {
                                       PularOcorrencia(cod, 5);
                                   } catch (const vb::Error& e) {
                                       motivo = e.description();
                                   }
                               }));
    EXPECT_NE(motivo.find("adiado para 01/06/2027"), std::string::npos) << motivo;
    EXPECT_EQ(ocorrencias(cod).size(), 12u) << "the 5th's entry is still there";
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_excecoes")[0][0], "1");
}

// Paused, a series makes nothing and takes back its untouched bills after the day; resumed, it
// makes nothing of the pause and goes on; ended, its open bills after the day go.
TEST_F(RecorrenciasTest, APausedSeriesMakesNothingUntilResumedAndAnEndedOneNoMore) {
    const std::int32_t cod = CriarRecorrencia(aluguel("2027-01-10"), iso("2026-12-16"));
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = 999 WHERE C_CODFIN = " + std::to_string(codfin(cod, 4)));
    PausarRecorrencia(cod, iso("2027-03-01"));
    auto numeros = [&] {
        std::vector<std::string> n;
        for (const auto& x : ocorrencias(cod)) n.push_back(x[0]);
        return n;
    };
    EXPECT_EQ(numeros(), (std::vector<std::string>{"1", "2", "4"})) << "the 4th was changed by the person";
    EXPECT_EQ(GerarOcorrencias(iso("2027-04-01")), 0);
    const auto pausada = ListarRecorrencias(iso("2027-04-01"));
    ASSERT_EQ(pausada.size(), 1u);
    EXPECT_TRUE(pausada[0].r.pausada);
    EXPECT_FALSE(pausada[0].proxima);
    EXPECT_THROW(PausarRecorrencia(cod, iso("2027-04-01")), vb::Error);
    RetomarRecorrencia(cod, iso("2027-06-01"));
    auto n = numeros();
    EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 4), (std::vector<std::string>{"1", "2", "4", "6"}))
        << "March and May fell in the pause";
    EXPECT_EQ(n.back(), "17") << "to May 2028";
    EXPECT_EQ(GerarOcorrencias(iso("2027-06-01")), 0);
    EncerrarRecorrencia(cod, iso("2027-08-01"));
    n = numeros();
    EXPECT_EQ(n.back(), "7") << "July's stays, August's on go";
    EXPECT_EQ(GerarOcorrencias(iso("2027-09-01")), 0);
    const auto encerrada = ListarRecorrencias(iso("2027-08-01"));
    ASSERT_EQ(encerrada.size(), 1u);
    EXPECT_FALSE(encerrada[0].proxima);
    EXPECT_THROW(EncerrarRecorrencia(cod, iso("2027-08-01")), vb::Error);
}

// The list's next date: the first open one from today, made or not (a two-yearly bill beyond
// the horizon), a postponed one on its new day, a skipped one passed over.
TEST_F(RecorrenciasTest, TheListShowsEachSeriesNextDueDateAsThePersonLeftIt) {
    const Dia hoje = iso("2026-12-16");
    const std::int32_t mensal = CriarRecorrencia(aluguel("2027-01-10"), hoje);
    Recorrencia bienal = aluguel("2028-03-15");
    bienal.serie.periodo = vencimentos::Periodo::Anual;
    bienal.serie.intervalo = 2;
    bienal.contato.reset();
    bienal.historico = "IPVA";
    const std::int32_t longe = CriarRecorrencia(bienal, hoje);
    Recorrencia poupanca;
    poupanca.tipo = 2;
    poupanca.conta = ContaBanco;
    poupanca.conta_destino = ContaPoupanca;
    poupanca.valor = reais("200.00");
    poupanca.valor_variavel = true;
    poupanca.serie.inicio = iso("2026-12-20");
    poupanca.serie.periodo = vencimentos::Periodo::Semanal;
    poupanca.serie.intervalo = 2;
    const std::int32_t transf = CriarRecorrencia(poupanca, hoje);
    EXPECT_EQ(linhas("SELECT COUNT(*), MIN(f.C_CODCTA_DEST), MIN(f.C_TIPO) FROM tbl_financeiro f JOIN "
                     "tbl_recorrencias_ocorrencias o ON o.C_CODFIN = f.C_CODFIN WHERE o.C_CODREC = " + std::to_string(transf)),
              (std::vector<std::vector<std::string>>{{"26", "4", "2"}}))
        << "every other Sunday (moved to Monday) for a year";
    PularOcorrencia(mensal, 1);
    auto proxima = [&](std::int32_t cod) {
        for (const auto& s : ListarRecorrencias(hoje))
            if (s.r.codigo == cod) return s.proxima ? s.proxima : std::optional<Dia>{};
        return std::optional<Dia>{};
    };
    EXPECT_EQ(proxima(mensal), iso("2027-02-10"));
    AdiarOcorrencia(mensal, 2, iso("2027-02-10"), iso("2027-02-25"));
    EXPECT_EQ(proxima(mensal), iso("2027-02-25"));
    EXPECT_EQ(proxima(longe), iso("2028-03-15")) << "not made: beyond the horizon";
    EXPECT_EQ(proxima(transf), iso("2026-12-21"));
    // An estimate's open rows are asked their real amount when paid; others are not.
    const auto e = EstimativasEntre({codfin_comp_de(transf, 1), codfin_comp_de(mensal, 2)});
    ASSERT_EQ(e.size(), 1u) << "the saving of 21/12, not the rent";
    EXPECT_EQ(e[0].data, iso("2026-12-21"));
    // Paid from the list with the amount the person gave, in the same transaction as its mark.
    const std::string consulta = "SELECT * FROM tbl_financeiro_comp WHERE 1=1";
    auto rs = Executar(consulta + " AND tbl_financeiro_comp.C_CODFIN_COMP=?", {vb::Variant(e[0].codfin_comp)});
    EXPECT_EQ(BaixarParcelas("teste", consulta, {{e[0].codfin_comp, LinhaLida(*rs)}}, {{e[0].codfin_comp, reais("187.35")}}),
              0u);
    EXPECT_EQ(linhas("SELECT C_VALOR, C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = " +
                     std::to_string(e[0].codfin_comp)),
              (std::vector<std::vector<std::string>>{{"187.35", "1"}}));
    EXPECT_TRUE(EstimativasEntre({e[0].codfin_comp}).empty()) << "paid: no estimate any more";
}

// An edit from the list: a series that has not begun takes the new rule itself; one that has
// keeps its past and a new series holds the following ones.
TEST_F(RecorrenciasTest, AnEditFromTheListAppliesFromTheNextDueDate) {
    const Dia hoje = iso("2026-12-16");
    const std::int32_t nova = CriarRecorrencia(aluguel("2027-03-10"), hoje);
    Recorrencia r = *LerRecorrencia(nova);
    r.valor = reais("1500.00");
    EXPECT_EQ(AlterarRecorrencia(nova, r, hoje), nova);
    EXPECT_EQ(linhas("SELECT COUNT(*), MIN(C_VALOR), MAX(C_VALOR) FROM tbl_financeiro_comp"),
              (std::vector<std::vector<std::string>>{{"10", "1500", "1500"}}));
    const std::int32_t velha = CriarRecorrencia(aluguel("2026-10-10"), hoje);
    sql("UPDATE tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON o.C_CODFIN = d.C_CODFIN SET "
        "d.C_CONCLUIDO = 1 WHERE o.C_CODREC = " + std::to_string(velha) + " AND o.C_NUMERO = 1");
    Recorrencia v = *LerRecorrencia(velha);
    v.valor = reais("1300.00");
    v.serie.inicio = iso("2027-01-10");
    const std::int32_t seguinte = AlterarRecorrencia(velha, v, hoje);
    EXPECT_NE(seguinte, velha);
    EXPECT_EQ(ocorrencias(velha).size(), 3u) << "October to December, due before today, stay";
    EXPECT_EQ(ocorrencias(velha).front()[3], "1");
    EXPECT_EQ(ocorrencias(seguinte).front()[1], "2027-01-11");
    EXPECT_EQ(ocorrencias(seguinte).front()[2], "1300");
}

// A series' tags go on every bill it makes, now and as time passes; a due date changed alone
// takes the tags typed for it (kept in its history), the following ones the new series' tags,
// and an edit from the list writes its tags over the bills still to come.
TEST_F(RecorrenciasTest, EveryBillOfASeriesCarriesItsTags) {
    const Dia hoje = iso("2026-01-01");
    Recorrencia r = aluguel("2026-01-10");
    r.etiquetas = {"Reforma", "casa"};
    const std::int32_t cod = CriarRecorrencia(r, hoje);
    EXPECT_EQ(LerRecorrencia(cod)->etiquetas, (std::vector<std::string>{"casa", "Reforma"}));
    // Each made bill's number and tags, of series `c`.
    auto por_conta = [&](std::int32_t c) {
        return linhas("SELECT o.C_NUMERO, IFNULL((SELECT GROUP_CONCAT(e.C_NOME ORDER BY e.C_NOME SEPARATOR ',') FROM "
                      "tbl_financeiro_etiquetas l JOIN tbl_etiquetas e ON e.C_CODETQ = l.C_CODETQ WHERE l.C_CODFIN = "
                      "o.C_CODFIN), '-') FROM tbl_recorrencias_ocorrencias o WHERE o.C_CODFIN IS NOT NULL AND o.C_CODREC = " +
                      std::to_string(c) + " ORDER BY o.C_NUMERO");
    };
    auto todas = [](int de, int ate, const char* nomes) {
        std::vector<std::vector<std::string>> out;
        for (int n = de; n <= ate; ++n) out.push_back({std::to_string(n), nomes});
        return out;
    };
    EXPECT_EQ(por_conta(cod), todas(1, 12, "casa,Reforma"));
    // A month later the thirteenth is made with them too.
    EXPECT_EQ(GerarOcorrencias(iso("2026-02-01")), 1);
    EXPECT_EQ(por_conta(cod), todas(1, 13, "casa,Reforma"));

    // The second alone: its entry takes the tags typed, its history says each change; the third
    // saved from a form without the box keeps its own.
    Recorrencia so = aluguel("2026-02-20");
    AlterarOcorrencia(codfin(cod, 2), so, Alcance::SoEsta, hoje, "FLancamento", std::nullopt,
                      std::vector<std::string>{"viagem-2027"});
    so.serie.inicio = iso("2026-03-11");
    so.etiquetas = {"nada"};
    AlterarOcorrencia(codfin(cod, 3), so, Alcance::SoEsta, hoje);
    auto t = por_conta(cod);
    EXPECT_EQ(t[1], (std::vector<std::string>{"2", "viagem-2027"}));
    EXPECT_EQ(t[2], (std::vector<std::string>{"3", "casa,Reforma"}));
    EXPECT_EQ(linhas("SELECT IFNULL(C_ANTES, '-'), IFNULL(C_DEPOIS, '-') FROM tbl_financeiro_historico WHERE C_CAMPO = "
                     "'C_ETIQUETAS' AND C_CODFIN = " + std::to_string(codfin(cod, 2)) + " ORDER BY 1, 2"),
              (std::vector<std::vector<std::string>>{{"-", "viagem-2027"}, {"casa", "-"}, {"Reforma", "-"}}));
    EXPECT_EQ(LerRecorrencia(cod)->etiquetas, (std::vector<std::string>{"casa", "Reforma"})) << "the series stays";

    // From the fourth on: the new series and all its bills have the tags typed.
    Recorrencia seguintes = *LerRecorrencia(cod);
    seguintes.codigo = 0;
    seguintes.serie = vencimentos::parte_seguinte(seguintes.serie, 4);
    const std::int32_t quarta = AlterarOcorrencia(codfin(cod, 4), seguintes, Alcance::EstaESeguintes, hoje, "FLancamento",
                                                  std::nullopt, std::vector<std::string>{"luz"});
    EXPECT_EQ(por_conta(cod), (std::vector<std::vector<std::string>>{
                                  {"1", "casa,Reforma"}, {"2", "viagem-2027"}, {"3", "casa,Reforma"}}));
    const std::int32_t nova = std::stoi(linhas("SELECT MAX(C_CODREC) FROM tbl_recorrencias")[0][0]);
    EXPECT_EQ(LerRecorrencia(nova)->etiquetas, std::vector<std::string>{"luz"});
    EXPECT_EQ(codfin(nova, 1), quarta);
    EXPECT_EQ(por_conta(nova), todas(1, 9, "luz"));

    // Its tags changed from the list: every bill still to come is written over.
    Recorrencia lista = *LerRecorrencia(nova);
    lista.etiquetas = {"luz", "Casa"};
    EXPECT_EQ(AlterarRecorrencia(nova, lista, hoje), nova);
    EXPECT_EQ(por_conta(nova), todas(1, 9, "casa,luz"));
    lista.etiquetas.clear();
    AlterarRecorrencia(nova, lista, hoje);
    EXPECT_EQ(por_conta(nova), todas(1, 9, "-"));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_etiquetas WHERE C_CODREC = " + std::to_string(nova))[0][0], "0");
}

// A series changed from its list writes its bills still to come over under their own keys, so
// each bill's history shows what the change did to it, under the person and the PC: on a series
// with nothing of the person's yet (rewritten in place) and on one with its past (the bills from
// the next due date on go to the new series), the latter changed by the other PC through its own
// link, named by it. A bill split into instalments by the person is made again as before.
TEST_F(RecorrenciasTest, ABillChangedByChangingItsSeriesShowsItInItsHistory) {
    IdentificarSessao(*ConexaoDb, "Ana", "PC-SALA");
    const Dia hoje = iso("2026-12-16");
    auto historico = [&](std::int32_t lancamento) {
        return linhas("SELECT C_CAMPO, C_ANTES, C_DEPOIS, C_USUARIO, C_COMPUTADOR FROM tbl_financeiro_historico WHERE "
                      "C_CODFIN = " + std::to_string(lancamento) + " ORDER BY C_CODHIS");
    };
    using Linhas = std::vector<std::vector<std::string>>;

    const std::int32_t nova = CriarRecorrencia(aluguel("2027-03-10"), hoje);
    const std::int32_t abril = codfin(nova, 2);
    ASSERT_EQ(ocorrencias(nova)[1][1], "2027-04-12");
    Recorrencia r = *LerRecorrencia(nova);
    r.valor = reais("1500.00");
    r.historico = "Aluguel do apartamento";
    r.serie.inicio = iso("2027-03-15");
    ASSERT_EQ(AlterarRecorrencia(nova, r, hoje), nova);
    EXPECT_EQ(codfin(nova, 2), abril);
    EXPECT_EQ(ocorrencias(nova)[1], (std::vector<std::string>{"2", "2027-04-15", "1500", "0"}));
    EXPECT_EQ(historico(abril), (Linhas{{"C_VALOR", "1234.56", "1500.00", "Ana", "PC-SALA"},
                                        {"C_DATA", "2027-04-12", "2027-04-15", "Ana", "PC-SALA"},
                                        {"C_HISTORICO", "Aluguel", "Aluguel do apartamento", "Ana", "PC-SALA"}}));
    EXPECT_EQ(ocorrencias(nova).size(), 10u) << "March to December, as the horizon makes them";

    const std::int32_t velha = CriarRecorrencia(aluguel("2026-10-10"), hoje);
    sql("UPDATE tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON o.C_CODFIN = d.C_CODFIN SET "
        "d.C_CONCLUIDO = 1 WHERE o.C_CODREC = " + std::to_string(velha) + " AND o.C_NUMERO = 1");
    const std::int32_t janeiro = codfin(velha, 4), fevereiro = codfin(velha, 5);
    // February split into two instalments by the person: made again whole by the new rule.
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR) VALUES (" + std::to_string(fevereiro) +
        ", '2027-02-25', 'Aluguel', 10.00)");
    Recorrencia v = *LerRecorrencia(velha);
    v.valor = reais("1300.00");
    v.serie.inicio = iso("2027-01-10");
    std::int32_t seguinte = 0;
    no_outro_pc("Bruno", "NOTEBOOK-QUARTO", [&] { seguinte = AlterarRecorrencia(velha, v, hoje); });
    ASSERT_NE(seguinte, velha);
    EXPECT_EQ(codfin(seguinte, 1), janeiro);
    EXPECT_EQ(ocorrencias(seguinte)[0], (std::vector<std::string>{"1", "2027-01-11", "1300", "0"}));
    EXPECT_EQ(historico(janeiro), (Linhas{{"C_VALOR", "1234.56", "1300.00", "Bruno", "NOTEBOOK-QUARTO"}}));
    EXPECT_NE(codfin(seguinte, 2), fevereiro);
    EXPECT_EQ(ocorrencias(seguinte)[1], (std::vector<std::string>{"2", "2027-02-10", "1300", "0"}));
    EXPECT_TRUE(linhas("SELECT 1 FROM tbl_financeiro_comp WHERE C_CODFIN = " + std::to_string(fevereiro)).empty());
    EXPECT_EQ(ocorrencias(velha).size(), 3u);
}

// A boleto's bar code is entered once unless the person asks for another time: the key of
// (bar code, time) refuses a second first time from any PC.
TEST_F(RecorrenciasTest, ABoletoIsEnteredTwiceOnlyAsAnotherTime) {
    OpcoesDaCriacao o;
    o.codigo_de_barras = testing::BoletoBancarioBarras;
    Recorrencia r = aluguel("2026-12-21");
    r.serie.fim = vencimentos::Fim::Quantidade;
    r.serie.quantidade = 2;
    const std::int32_t cod = CriarRecorrencia(r, iso("2026-12-16"), "FLanRecorrente", o);
    EXPECT_EQ(linhas("SELECT d.C_CODIGO_BARRAS, d.C_BOLETO_VEZ FROM tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias "
                     "o ON o.C_CODFIN = d.C_CODFIN WHERE o.C_CODREC = " + std::to_string(cod) + " ORDER BY o.C_NUMERO"),
              (std::vector<std::vector<std::string>>{{testing::BoletoBancarioBarras, "0"}, {"NULL", "0"}}));
    const auto ja = BoletoJaLancado(testing::BoletoBancarioBarras);
    ASSERT_TRUE(ja);
    EXPECT_EQ(ja->vez, 0);
    EXPECT_EQ(vb::currency_decimal_text(ja->valor), "1234.5600");
    EXPECT_FALSE(BoletoJaLancado(testing::BoletoBancarioBarras, codfin_comp_de(cod, 1)));
    const auto antes = linhas("SELECT COUNT(*) FROM tbl_recorrencias");
    try {
        CriarRecorrencia(r, iso("2026-12-16"), "FLanRecorrente", o);
        ADD_FAILURE() << "entered twice as the first time";
    } catch (const vb::Error& e) {
        EXPECT_NE(e.description().find("acabou de ser lançado"), std::string::npos) << e.description();
    }
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias"), antes);
    o.boleto_vez = 1;
    CriarRecorrencia(r, iso("2026-12-16"), "FLanRecorrente", o);
    EXPECT_EQ(BoletoJaLancado(testing::BoletoBancarioBarras)->vez, 1);
}

// A year of a household's bills: the rent and the condominium with a boleto typed into each
// month's bill (the condominium's amount changed from July on, "this and the following"), a
// cleaner every Tuesday and a gym every other Friday, with postponements and a skip. Every
// bill's due date, amount and bar code in the books, against a calendar of its own (the
// national holidays of 2027 move the weekly bills), and each boleto found as entered once.
TEST_F(RecorrenciasTest, AYearOfAHouseholdsBillsWithBoletosPostponementsAndSkips) {
    struct Conta {
        const char* historico;
        const char* data;
        std::int64_t centavos;
        int boleto;  // the boleto's number (its bar code BarrasDeBoleto of these), 0 for none
    };
    const Conta esperado[] = {
        {"Academia", "2027-01-08", 9000, 0},
        {"Academia", "2027-01-22", 9000, 0},
        {"Academia", "2027-02-05", 9000, 0},
        {"Academia", "2027-02-19", 9000, 0},
        {"Academia", "2027-03-05", 9000, 0},
        {"Academia", "2027-03-19", 9000, 0},
        {"Academia", "2027-04-02", 9000, 0},
        {"Academia", "2027-04-16", 9000, 0},
        {"Academia", "2027-05-14", 9000, 0},
        {"Academia", "2027-05-28", 9000, 0},
        {"Academia", "2027-06-11", 9000, 0},
        {"Academia", "2027-06-25", 9000, 0},
        {"Academia", "2027-07-09", 9000, 0},
        {"Academia", "2027-07-23", 9000, 0},
        {"Academia", "2027-08-06", 9000, 0},
        {"Academia", "2027-08-20", 9000, 0},
        {"Academia", "2027-09-03", 9000, 0},
        {"Academia", "2027-09-17", 9000, 0},
        {"Academia", "2027-10-01", 9000, 0},
        {"Academia", "2027-10-15", 9000, 0},
        {"Academia", "2027-10-29", 9000, 0},
        {"Academia", "2027-11-12", 9000, 0},
        {"Academia", "2027-11-26", 9000, 0},
        {"Academia", "2027-12-10", 9000, 0},
        {"Aluguel", "2027-01-05", 200000, 101},
        {"Aluguel", "2027-02-05", 200000, 102},
        {"Aluguel", "2027-03-12", 200000, 103},
        {"Aluguel", "2027-04-05", 200000, 104},
        {"Aluguel", "2027-05-05", 200000, 105},
        {"Aluguel", "2027-06-07", 200000, 106},
        {"Aluguel", "2027-07-05", 200000, 107},
        {"Aluguel", "2027-08-05", 200000, 108},
        {"Aluguel", "2027-09-06", 200000, 109},
        {"Aluguel", "2027-10-05", 200000, 110},
        {"Aluguel", "2027-11-05", 200000, 111},
        {"Aluguel", "2027-12-06", 200000, 112},
        {"Condomínio", "2027-01-11", 65100, 201},
        {"Condomínio", "2027-02-10", 65200, 202},
        {"Condomínio", "2027-03-10", 65300, 203},
        {"Condomínio", "2027-04-15", 65400, 204},
        {"Condomínio", "2027-05-10", 65500, 205},
        {"Condomínio", "2027-06-10", 65600, 206},
        {"Condomínio", "2027-07-12", 70000, 207},
        {"Condomínio", "2027-08-10", 70100, 208},
        {"Condomínio", "2027-09-10", 70200, 209},
        {"Condomínio", "2027-10-11", 70300, 210},
        {"Condomínio", "2027-11-10", 70400, 211},
        {"Condomínio", "2027-12-10", 70500, 212},
        {"Diarista", "2027-01-05", 15000, 0},
        {"Diarista", "2027-01-12", 15000, 0},
        {"Diarista", "2027-01-19", 15000, 0},
        {"Diarista", "2027-01-26", 15000, 0},
        {"Diarista", "2027-02-02", 15000, 0},
        {"Diarista", "2027-02-10", 15000, 0},
        {"Diarista", "2027-02-16", 15000, 0},
        {"Diarista", "2027-02-23", 15000, 0},
        {"Diarista", "2027-03-02", 15000, 0},
        {"Diarista", "2027-03-09", 15000, 0},
        {"Diarista", "2027-03-16", 15000, 0},
        {"Diarista", "2027-03-23", 15000, 0},
        {"Diarista", "2027-03-30", 15000, 0},
        {"Diarista", "2027-04-06", 15000, 0},
        {"Diarista", "2027-04-13", 15000, 0},
        {"Diarista", "2027-04-22", 15000, 0},
        {"Diarista", "2027-04-27", 15000, 0},
        {"Diarista", "2027-05-04", 15000, 0},
        {"Diarista", "2027-05-11", 15000, 0},
        {"Diarista", "2027-05-18", 15000, 0},
        {"Diarista", "2027-05-25", 15000, 0},
        {"Diarista", "2027-06-01", 15000, 0},
        {"Diarista", "2027-06-08", 15000, 0},
        {"Diarista", "2027-06-15", 15000, 0},
        {"Diarista", "2027-06-22", 15000, 0},
        {"Diarista", "2027-06-29", 15000, 0},
        {"Diarista", "2027-07-06", 15000, 0},
        {"Diarista", "2027-07-13", 15000, 0},
        {"Diarista", "2027-07-20", 15000, 0},
        {"Diarista", "2027-07-27", 15000, 0},
        {"Diarista", "2027-08-03", 15000, 0},
        {"Diarista", "2027-08-10", 15000, 0},
        {"Diarista", "2027-08-17", 15000, 0},
        {"Diarista", "2027-08-24", 15000, 0},
        {"Diarista", "2027-08-31", 15000, 0},
        {"Diarista", "2027-09-08", 15000, 0},
        {"Diarista", "2027-09-14", 15000, 0},
        {"Diarista", "2027-09-21", 15000, 0},
        {"Diarista", "2027-09-28", 15000, 0},
        {"Diarista", "2027-10-05", 15000, 0},
        {"Diarista", "2027-10-13", 15000, 0},
        {"Diarista", "2027-10-19", 15000, 0},
        {"Diarista", "2027-10-26", 15000, 0},
        {"Diarista", "2027-11-03", 15000, 0},
        {"Diarista", "2027-11-09", 15000, 0},
        {"Diarista", "2027-11-16", 15000, 0},
        {"Diarista", "2027-11-23", 15000, 0},
        {"Diarista", "2027-11-30", 15000, 0},
        {"Diarista", "2027-12-07", 15000, 0},
        {"Diarista", "2027-12-14", 15000, 0},
    };
    const Dia hoje = iso("2026-12-16");
    const auto serie = [&](const char* historico, const char* valor, const char* inicio, vencimentos::Periodo periodo,
                           int intervalo) {
        Recorrencia r = aluguel(inicio);
        r.historico = historico;
        r.valor = reais(valor);
        r.serie.periodo = periodo;
        r.serie.intervalo = intervalo;
        return CriarRecorrencia(r, hoje);
    };
    const std::int32_t aluguel_ = serie("Aluguel", "2000", "2027-01-05", vencimentos::Periodo::Mensal, 1);
    const std::int32_t condominio = serie("Condomínio", "650", "2027-01-10", vencimentos::Periodo::Mensal, 1);
    const std::int32_t diarista = serie("Diarista", "150", "2027-01-05", vencimentos::Periodo::Semanal, 1);
    const std::int32_t academia = serie("Academia", "90", "2027-01-08", vencimentos::Periodo::Semanal, 2);
    AdiarOcorrencia(aluguel_, 3, iso("2027-03-05"), iso("2027-03-12"));
    AdiarOcorrencia(condominio, 4, iso("2027-04-12"), iso("2027-04-15"));
    AdiarOcorrencia(diarista, 16, iso("2027-04-20"), iso("2027-04-22"));
    PularOcorrencia(academia, 9);

    // Each month's boleto typed into its bill, as the expense form saves it.
    const auto do_mes = [&](const char* historico, int mes) {
        return std::stoi(linhas(std::string("SELECT C_CODFIN FROM tbl_financeiro_comp WHERE C_HISTORICO = '") + historico +
                                "' AND MONTH(C_DATA) = " + std::to_string(mes))[0][0]);
    };
    for (const Conta& c : esperado) {
        if (!c.boleto) continue;
        SCOPED_TRACE(std::string(c.historico) + " " + c.data);
        const int mes = c.boleto % 100;
        const std::int32_t lancamento = do_mes(c.historico, mes);
        const auto oc = OcorrenciaDoLancamento(lancamento);
        ASSERT_TRUE(oc);
        Recorrencia novos = *LerRecorrencia(oc->recorrencia);
        novos.valor = vb::Currency::from_scaled(c.centavos * 100);
        const BoletoDigitado boleto{testing::BarrasDeBoleto(c.centavos, iso(c.data), c.boleto), 0};
        Alcance alcance = Alcance::SoEsta;
        if (c.boleto == 207) {
            // The condominium's new amount from July on.
            novos.serie = vencimentos::parte_seguinte(novos.serie, oc->numero);
            alcance = Alcance::EstaESeguintes;
        } else {
            novos.serie.inicio = iso(c.data);
        }
        AlterarOcorrencia(lancamento, novos, alcance, hoje, "FLancamento", boleto);
    }
    // Made again at a later start: nothing twice, nothing lost.
    GerarOcorrencias(hoje);

    std::vector<std::vector<std::string>> esperadas;
    for (const Conta& c : esperado)
        esperadas.push_back({c.historico, c.data, std::to_string(c.centavos / 100) +
                                                      (c.centavos % 100 ? "." + std::to_string(c.centavos % 100) : ""),
                             c.boleto ? testing::BarrasDeBoleto(c.centavos, iso(c.data), c.boleto) : "NULL"});
    auto lidas = linhas("SELECT d.C_HISTORICO, d.C_DATA, d.C_VALOR, d.C_CODIGO_BARRAS FROM tbl_financeiro_comp d JOIN "
                        "tbl_recorrencias_ocorrencias o ON o.C_CODFIN = d.C_CODFIN");
    std::sort(esperadas.begin(), esperadas.end());
    std::sort(lidas.begin(), lidas.end());
    EXPECT_EQ(lidas, esperadas);
    EXPECT_EQ(contar("tbl_financeiro_comp"), static_cast<std::int64_t>(esperadas.size())) << "no bill outside its series";
    for (const Conta& c : esperado)
        if (c.boleto) {
            const auto ja = BoletoJaLancado(testing::BarrasDeBoleto(c.centavos, iso(c.data), c.boleto));
            ASSERT_TRUE(ja) << c.historico << " " << c.data;
            EXPECT_EQ(static_cast<Dia>(ja->data.serial), iso(c.data)) << c.historico << " " << c.data;
        }
}

// How many months ahead a series makes its bills is its own (1 to 60): each horizon makes
// exactly its months, and no other number is taken.
TEST_F(RecorrenciasTest, EachHorizonMakesExactlyItsMonthsOfBills) {
    struct Caso {
        int meses;
        const char* ultima;
    };
    for (const Caso& c : {Caso{1, "2027-01-05"}, Caso{3, "2027-03-05"}, Caso{12, "2027-12-05"}, Caso{24, "2028-12-05"},
                          Caso{60, "2031-12-05"}}) {
        SCOPED_TRACE(c.meses);
        Recorrencia r = aluguel("2027-01-05");
        r.serie.ajuste = vencimentos::Ajuste::Manter;
        r.horizonte = c.meses;
        const std::int32_t cod = CriarRecorrencia(r, iso("2027-01-01"));
        const auto o = ocorrencias(cod);
        ASSERT_EQ(o.size(), static_cast<std::size_t>(c.meses));
        EXPECT_EQ(o.back()[1], c.ultima);
        EXPECT_EQ(LerRecorrencia(cod)->horizonte, c.meses);
        EXPECT_EQ(GerarOcorrencias(iso("2027-01-01")), 0) << "a restart makes nothing more";
    }
    for (int meses : {0, 61, -1}) {
        Recorrencia r = aluguel("2027-01-05");
        r.horizonte = meses;
        EXPECT_THROW(CriarRecorrencia(r, iso("2027-01-01")), vb::Error) << meses;
    }
}

// A horizon shortened takes back the open bills beyond it and never a paid one; lengthened,
// it makes the months it now reaches.
TEST_F(RecorrenciasTest, AShorterHorizonNeverDeletesAPaidBillAndALongerOneMakesTheRest) {
    Recorrencia r = aluguel("2027-01-05");
    r.serie.ajuste = vencimentos::Ajuste::Manter;
    r.horizonte = 24;
    const std::int32_t cod = CriarRecorrencia(r, iso("2027-01-01"));
    ASSERT_EQ(ocorrencias(cod).size(), 24u);
    // Two paid ahead: February's and August 2028's.
    sql("UPDATE tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON o.C_CODFIN = d.C_CODFIN SET d.C_CONCLUIDO = 1 "
        "WHERE o.C_NUMERO IN (2, 20)");
    const auto pagas = [&] {
        return linhas("SELECT C_DATA, C_VALOR FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 1 ORDER BY C_DATA");
    };
    const std::vector<std::vector<std::string>> as_duas = {{"2027-02-05", "1234.56"}, {"2028-08-05", "1234.56"}};
    ASSERT_EQ(pagas(), as_duas);

    // Lowered to 6 by a hand edit of the row (an older program's save): the next start takes back
    // the open ones past it.
    sql("UPDATE tbl_recorrencias SET C_HORIZONTE = 6 WHERE C_CODREC = " + std::to_string(cod));
    GerarOcorrencias(iso("2027-01-01"));
    EXPECT_EQ(pagas(), as_duas);
    EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 0 ORDER BY C_DATA"),
              (std::vector<std::vector<std::string>>{{"2027-01-05"}, {"2027-03-05"}, {"2027-04-05"}, {"2027-05-05"},
                                                     {"2027-06-05"}}));

    // Lowered to 3 through the series' edit, which the person makes: the paid ones stay.
    Recorrencia novos = *LerRecorrencia(cod);
    novos.horizonte = 3;
    const std::int32_t nova = AlterarRecorrencia(cod, novos, iso("2027-01-01"));
    GerarOcorrencias(iso("2027-01-01"));
    EXPECT_EQ(pagas(), as_duas);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 0")[0][0], "2") << "January and March";

    // Raised to 12: every month of 2027, the paid one of 2028 as it was.
    novos = *LerRecorrencia(nova);
    novos.horizonte = 12;
    AlterarRecorrencia(nova, novos, iso("2027-01-01"));
    GerarOcorrencias(iso("2027-01-01"));
    EXPECT_EQ(pagas(), as_duas);
    EXPECT_EQ(linhas("SELECT COUNT(*), MIN(C_DATA), MAX(C_DATA) FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 0")[0],
              (std::vector<std::string>{"11", "2027-01-05", "2027-12-05"}));
}

// A series paid by automatic debit has each bill paid on its due day, never before, once,
// whether the day comes with the program running (the day's change) or at a start, and the
// account's balance moves by it once.
TEST_F(RecorrenciasTest, AutomaticDebitPaysEachBillOnItsDueDayOnceAndNeverBefore) {
    Recorrencia r = aluguel("2027-01-11");
    r.serie.ajuste = vencimentos::Ajuste::Manter;
    r.valor = reais("100.00");
    r.debito_automatico = true;
    const std::int32_t cod = CriarRecorrencia(r, iso("2027-01-01"));
    Recorrencia outra = aluguel("2027-01-11");
    outra.serie.ajuste = vencimentos::Ajuste::Manter;
    outra.valor = reais("7.00");
    outra.historico = "Boleto";
    CriarRecorrencia(outra, iso("2027-01-01"));
    ASSERT_TRUE(LerRecorrencia(cod)->debito_automatico);
    const auto saldo = [&] {
        return linhas("SELECT C_SALDO FROM SALDOCONTAS WHERE C_CODCTA = " + std::to_string(ContaBanco))[0][0];
    };
    const auto pagas = [&] {
        return linhas("SELECT C_HISTORICO, C_DATA FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 1 ORDER BY C_DATA, C_HISTORICO");
    };
    const std::string antes = saldo();
    // The balance with `valor` given back: the one before when exactly that was paid.
    const auto mais = [&](const char* valor) {
        return linhas(std::string("SELECT C_SALDO + ") + valor + " FROM SALDOCONTAS WHERE C_CODCTA = " +
                      std::to_string(ContaBanco))[0][0];
    };

    // In the due list before its day, told as automatic; the other bill is not.
    const auto lista = ListaAVencer(iso("2027-01-08"));
    ASSERT_EQ(lista.size(), 2u);
    for (const auto& v : lista) EXPECT_EQ(v.debito_automatico, v.historico == "Aluguel") << v.historico;

    // The day before: nothing.
    EXPECT_EQ(DebitarAutomaticas(iso("2027-01-10")), 0);
    EXPECT_TRUE(pagas().empty());
    EXPECT_EQ(saldo(), antes);
    // Its day (the program left running through midnight): paid, the balance once.
    EXPECT_EQ(DebitarAutomaticas(iso("2027-01-11")), 1);
    EXPECT_EQ(pagas(), (std::vector<std::vector<std::string>>{{"Aluguel", "2027-01-11"}}));
    EXPECT_EQ(mais("100.00"), antes);
    // A start the same day, and a refresh: nothing twice.
    GerarOcorrencias(iso("2027-01-11"));
    EXPECT_EQ(DebitarAutomaticas(iso("2027-01-11")), 0);
    EXPECT_EQ(mais("100.00"), antes);
    // Started again after two months off: February's and March's, not April's.
    GerarOcorrencias(iso("2027-03-20"));
    EXPECT_EQ(DebitarAutomaticas(iso("2027-03-20")), 2);
    EXPECT_EQ(pagas(), (std::vector<std::vector<std::string>>{
                           {"Aluguel", "2027-01-11"}, {"Aluguel", "2027-02-11"}, {"Aluguel", "2027-03-11"}}));
    EXPECT_EQ(mais("300.00"), antes);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Boleto' AND C_CONCLUIDO = 1")[0][0], "0")
        << "a series without automatic debit stays the person's to pay";
}

// A bill that fell due before the automatic debit was switched on was debited by no bank: it
// stays open, while those due from that day on are paid on their days. Monthly on the 11th from
// January; the debit is switched on in March, by a series made then with its past bills open or
// by an edit of "this and the following" from an overdue bill.
TEST_F(RecorrenciasTest, AutomaticDebitLeavesTheBillsDueBeforeItWasSwitchedOnOpen) {
    using Linhas = std::vector<std::vector<std::string>>;
    const auto mensal = [&](bool debito) {
        Recorrencia r = aluguel("2027-01-11");
        r.serie.ajuste = vencimentos::Ajuste::Manter;
        r.debito_automatico = debito;
        return r;
    };
    struct Caso {
        const char* nome;
        std::function<std::int32_t()> ligar;  // returns the series holding the following bills
        const char* desde;
        Linhas abertas;
    };
    const Caso casos[] = {
        {"made on with its past bills open", [&] { return CriarRecorrencia(mensal(true), iso("2027-03-01")); },
         "2027-03-01", {{"2027-01-11"}, {"2027-02-11"}}},
        {"switched on from an overdue bill",
         [&] {
             const std::int32_t cod = CriarRecorrencia(mensal(false), iso("2027-03-01"));
             Recorrencia novos = mensal(true);
             novos.serie.inicio = iso("2027-02-11");
             AlterarOcorrencia(codfin(cod, 2), novos, Alcance::EstaESeguintes, iso("2027-03-15"));
             return static_cast<std::int32_t>(std::stoi(linhas("SELECT MAX(C_CODREC) FROM tbl_recorrencias")[0][0]));
         },
         "2027-03-15", {{"2027-01-11"}, {"2027-02-11"}, {"2027-03-11"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("DELETE FROM tbl_recorrencias_ocorrencias");
        sql("DELETE FROM tbl_recorrencias");
        sql("DELETE FROM tbl_financeiro_comp");
        sql("DELETE FROM tbl_financeiro");
        const std::int32_t cod = c.ligar();
        ASSERT_TRUE(LerRecorrencia(cod)->debito_desde);
        EXPECT_EQ(*LerRecorrencia(cod)->debito_desde, iso(c.desde));
        DebitarAutomaticas(iso("2027-03-20"));
        DebitarAutomaticas(iso("2027-04-20"));
        EXPECT_EQ(linhas("SELECT C_DATA FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 0 AND C_DATA <= '2027-04-20' ORDER BY "
                         "C_DATA"),
                  c.abertas);
        EXPECT_EQ(linhas("SELECT MIN(C_DATA) FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 1"),
                  (Linhas{{c.abertas.size() == 2 ? "2027-03-11" : "2027-04-11"}}));
        EXPECT_EQ(linhas("SELECT MAX(C_DATA) FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 1"), (Linhas{{"2027-04-11"}}));
        // The list of what is due does not say "automatic debit" of a bill the debit will not pay.
        for (const auto& v : ListaAVencer(iso("2027-04-20")))
            EXPECT_EQ(v.debito_automatico, v.data >= iso(c.desde)) << v.historico << " " << v.data;
    }
}

// The day the debit counts from is the save's that switched it on; saved again with it on, the
// day stays; switched off it goes, and switched on again it is the new save's.
TEST_F(RecorrenciasTest, SwitchingTheAutomaticDebitOffAndOnAgainMovesItsDay) {
    Recorrencia r = aluguel("2027-01-11");
    r.serie.ajuste = vencimentos::Ajuste::Manter;
    r.debito_automatico = true;
    std::int32_t cod = CriarRecorrencia(r, iso("2027-01-01"));
    EXPECT_EQ(DebitarAutomaticas(iso("2027-01-11")), 1);
    const auto salvar = [&](bool debito, const char* proxima, const char* hoje) {
        Recorrencia novos = *LerRecorrencia(cod);
        novos.debito_desde.reset();  // as the form gives it
        novos.debito_automatico = debito;
        novos.valor = reais(debito ? "1300.00" : "1250.00");
        novos.serie.inicio = iso(proxima);
        cod = AlterarRecorrencia(cod, novos, iso(hoje));
        return LerRecorrencia(cod)->debito_desde;
    };
    EXPECT_EQ(salvar(true, "2027-02-11", "2027-01-20"), iso("2027-01-01")) << "kept while on";
    EXPECT_EQ(salvar(false, "2027-02-11", "2027-01-25"), std::nullopt);
    EXPECT_EQ(DebitarAutomaticas(iso("2027-02-12")), 0) << "off: February's is the person's";
    EXPECT_EQ(salvar(true, "2027-03-11", "2027-02-20"), iso("2027-02-20"));
    EXPECT_EQ(DebitarAutomaticas(iso("2027-03-11")), 1);
    EXPECT_EQ(linhas("SELECT C_DATA, C_CONCLUIDO FROM tbl_financeiro_comp WHERE C_DATA <= '2027-03-11' ORDER BY C_DATA"),
              (std::vector<std::vector<std::string>>{{"2027-01-11", "1"}, {"2027-02-11", "0"}, {"2027-03-11", "1"}}));
    // A row with the debit on and no day (written by hand) pays nothing.
    sql("UPDATE tbl_recorrencias SET C_DEBITO_AUTOMATICO = 1, C_DEBITO_DESDE = NULL");
    EXPECT_EQ(DebitarAutomaticas(iso("2027-05-20")), 0);
}

// Two PCs starting on the same day: the one that waits for the other's debit finds the bill
// paid and pays it no second time.
TEST_F(RecorrenciasTest, TwoPcsDebitingTheSameDayPayEachBillOnce) {
    Recorrencia r = aluguel("2027-01-11");
    r.serie.ajuste = vencimentos::Ajuste::Manter;
    r.valor = reais("100.00");
    r.debito_automatico = true;
    const std::int32_t cod = CriarRecorrencia(r, iso("2027-01-01"));
    const std::string antes = linhas("SELECT C_SALDO FROM SALDOCONTAS WHERE C_CODCTA = 1")[0][0];
    int pagas = -1;
    EXPECT_TRUE(outro_pc_antes("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = " + std::to_string(codfin(cod, 1)),
                               [&] { pagas = DebitarAutomaticas(iso("2027-01-11")); }));
    EXPECT_EQ(pagas, 0);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_CONCLUIDO = 1")[0][0], "1");
    EXPECT_EQ(linhas("SELECT C_SALDO + 100 FROM SALDOCONTAS WHERE C_CODCTA = 1")[0][0], antes);
}

}  // namespace
}  // namespace fintaro::recorrencias

namespace fintaro::recorrencias {
namespace {

// A condomínio boleto holds the rent, the water and the gas: each bill the series makes is told
// in those parts, the budget's sums count each part in its category, and a change of the series
// splits its following bills anew while a paid one keeps the split it was paid with.
class RecorrenciaDesdobradaTest : public RecorrenciasTest {
protected:
    static constexpr std::int32_t CatAgua = 10, CatGas = 11;

    void SetUp() override {
        RecorrenciasTest::SetUp();
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (10, 'Água'), (11, 'Gás')");
    }
    Recorrencia condominio() {
        Recorrencia r = aluguel("2027-01-10");
        r.historico = "Condomínio";
        r.valor = reais("800.00");
        r.partes = {{CatAluguel, reais("650.00"), "taxa"}, {CatAgua, reais("100.00"), ""}, {CatGas, reais("50.00"), ""}};
        return r;
    }
    // Each row's parts as "category:amount" in their order, with whether it is paid, once each.
    std::vector<std::vector<std::string>> splits() {
        return linhas("SELECT DISTINCT d.C_CONCLUIDO, (SELECT GROUP_CONCAT(CONCAT(p.C_CODCAT, ':', p.C_VALOR) ORDER BY "
                      "p.C_ORDEM) FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = d.C_CODFIN_COMP) FROM "
                      "tbl_financeiro_comp d ORDER BY 1, 2");
    }
    // The budget's kept sums and the same worked out from the rows and their parts.
    void orcamento_igual_ao_sql() {
        EXPECT_EQ(linhas("SELECT C_TIPO, C_CODCAT, C_ANO, C_MES, CAST(C_VALOR AS DECIMAL(16,2)) FROM "
                         "tbl_orcamento_realizado WHERE C_VALOR <> 0 ORDER BY 1, 2, 3, 4"),
                  linhas("SELECT f.C_TIPO, COALESCE(p.C_CODCAT, f.C_CODCAT), YEAR(d.C_DATA), MONTH(d.C_DATA), "
                         "CAST(SUM(COALESCE(p.C_VALOR, d.C_VALOR)) AS DECIMAL(16,2)) s FROM tbl_financeiro f JOIN "
                         "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN LEFT JOIN tbl_financeiro_partes p ON "
                         "p.C_CODFIN_COMP = d.C_CODFIN_COMP WHERE f.C_TIPO IN (0, 1) AND d.C_DATA IS NOT NULL GROUP BY 1, "
                         "2, 3, 4 HAVING s <> 0 ORDER BY 1, 2, 3, 4"));
    }
};

TEST_F(RecorrenciaDesdobradaTest, EveryBillRepeatsTheSeriesPartsAndTheBudgetCountsThem) {
    const Dia hoje = iso("2026-12-16");
    const std::int32_t codrec = CriarRecorrencia(condominio(), hoje);
    EXPECT_EQ(LerRecorrencia(codrec)->partes, condominio().partes);
    EXPECT_EQ(splits(), (std::vector<std::vector<std::string>>{{"0", "1:650.00,10:100.00,11:50.00"}}));
    // A year of bills: twelve of each part.
    EXPECT_EQ(linhas("SELECT C_CODCAT, SUM(C_VALOR), COUNT(*) FROM tbl_financeiro_partes GROUP BY C_CODCAT ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"1", "7800", "12"}, {"10", "1200", "12"}, {"11", "600", "12"}}));
    orcamento_igual_ao_sql();

    // January paid; from February on the gas leaves the boleto and the rent goes up.
    sql("UPDATE tbl_financeiro_comp d JOIN tbl_recorrencias_ocorrencias o ON o.C_CODFIN = d.C_CODFIN SET d.C_CONCLUIDO = 1 "
        "WHERE o.C_CODREC = " + std::to_string(codrec) + " AND o.C_NUMERO = 1");
    Recorrencia novos = *LerRecorrencia(codrec);
    novos.partes = {{CatAluguel, reais("700.00"), "taxa"}, {CatAgua, reais("100.00"), ""}};
    const std::int32_t seguinte = AlterarRecorrencia(codrec, novos, hoje);
    EXPECT_EQ(LerRecorrencia(seguinte)->partes, novos.partes);
    EXPECT_EQ(splits(), (std::vector<std::vector<std::string>>{{"0", "1:700.00,10:100.00"},
                                                              {"1", "1:650.00,10:100.00,11:50.00"}}));
    orcamento_igual_ao_sql();

    // A variable bill paid at its real amount keeps its split's proportions, to the cent.
    const std::int32_t fevereiro = codfin_comp_de(seguinte, 2);
    PagarVencimento(fevereiro, iso("2027-02-10"), reais("800.00"), iso("2027-02-10"), reais("900.01"), ContaBanco);
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_VALOR FROM tbl_financeiro_partes WHERE C_CODFIN_COMP = " +
                     std::to_string(fevereiro) + " ORDER BY C_ORDEM"),
              (std::vector<std::vector<std::string>>{{"1", "787.51"}, {"10", "112.5"}}));
    orcamento_igual_ao_sql();

    // The series' parts follow a merge of their category, and count as its use.
    EXPECT_GT(categorias::ContarUso(CatGas).recorrencias, 0);
    EXPECT_EQ(categorias::Mesclar(CatGas, CatAgua), "");
    EXPECT_EQ(linhas("SELECT C_CODCAT, C_VALOR FROM tbl_recorrencias_partes WHERE C_CODREC = " + std::to_string(codrec) +
                     " ORDER BY C_ORDEM"),
              (std::vector<std::vector<std::string>>{{"1", "650"}, {"10", "100"}, {"10", "50"}}));
    orcamento_igual_ao_sql();
}

TEST_F(RecorrenciaDesdobradaTest, OneBillsSplitChangesAloneAndAWrongSplitIsRefused) {
    const Dia hoje = iso("2026-12-16");
    const std::int32_t codrec = CriarRecorrencia(condominio(), hoje);
    const std::int32_t marco = codfin(codrec, 3);
    Recorrencia novos = *LerRecorrencia(codrec);
    novos.serie.inicio = iso("2027-03-10");
    novos.valor = reais("830.00");
    novos.partes = {{CatAluguel, reais("650.00"), "taxa"}, {CatAgua, reais("130.00"), "vazamento"}, {CatGas, reais("50.00"), ""}};
    EXPECT_EQ(AlterarOcorrencia(marco, novos, Alcance::SoEsta, hoje), marco);
    EXPECT_EQ(LerPartes(codfin_comp_de(codrec, 3)), novos.partes);
    EXPECT_EQ(LerPartes(codfin_comp_de(codrec, 4)), condominio().partes);
    orcamento_igual_ao_sql();

    // What does not add up to the bill or the series is refused, saying why, and nothing moves.
    struct Caso {
        const char* nome;
        std::function<void()> acao;
        std::string motivo;
    };
    Recorrencia errada = novos;
    errada.valor = reais("840.00");
    Recorrencia transferencia = condominio();
    transferencia.tipo = 2;
    transferencia.conta_destino = ContaCaixa;
    transferencia.contato.reset();
    transferencia.categoria.reset();
    Recorrencia serie_errada = condominio();
    serie_errada.partes[0].valor = reais("600.00");
    const std::vector<Caso> casos = {
        {"um vencimento", [&] { AlterarOcorrencia(marco, errada, Alcance::SoEsta, hoje); }, "faltam 10,00"},
        {"uma série nova", [&] { CriarRecorrencia(serie_errada, hoje); }, "faltam 50,00"},
        {"a série alterada", [&] { AlterarRecorrencia(codrec, serie_errada, hoje); }, "faltam 50,00"},
        {"uma transferência", [&] { CriarRecorrencia(transferencia, hoje); }, "transferência"},
    };
    const auto antes = linhas("SELECT * FROM tbl_financeiro_partes ORDER BY C_CODPAR");
    const auto series = linhas("SELECT * FROM tbl_recorrencias_partes ORDER BY C_CODREC, C_ORDEM");
    for (const Caso& c : casos) {
        try {
            c.acao();
            ADD_FAILURE() << c.nome << ": accepted";
        } catch (const vb::Error& e) {
            EXPECT_NE(e.description().find(c.motivo), std::string::npos) << c.nome << ": " << e.description();
        }
    }
    EXPECT_EQ(linhas("SELECT * FROM tbl_financeiro_partes ORDER BY C_CODPAR"), antes);
    EXPECT_EQ(linhas("SELECT * FROM tbl_recorrencias_partes ORDER BY C_CODREC, C_ORDEM"), series);
}

}  // namespace
}  // namespace fintaro::recorrencias
