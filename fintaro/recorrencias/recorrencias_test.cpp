#include <gtest/gtest.h>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "platform/base/currency_text.h"
#include "platform/base/error.h"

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
    std::int32_t codfin(std::int32_t codrec, int numero) {
        return std::stoi(linhas("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = " + std::to_string(codrec) +
                                " AND C_NUMERO = " + std::to_string(numero))[0][0]);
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
    const AVencer a = ContasAVencer(iso("2026-12-16"));
    ASSERT_EQ(a.atrasados.size(), 2u);
    EXPECT_EQ(a.atrasados[0].historico, "Luz");
    EXPECT_EQ(a.atrasados[0].contato, "Fornecedor Dois");
    EXPECT_EQ(a.atrasados[0].conta, "Banco");
    EXPECT_EQ(a.atrasados[1].historico, "Internet");
    ASSERT_EQ(a.hoje.size(), 1u);
    EXPECT_EQ(a.hoje[0].historico, "Água");
    ASSERT_EQ(a.proximos.size(), 2u) << "the 20th and the 23rd; not the 24th, not a transfer";
    EXPECT_EQ(a.proximos[0].tipo, 0);
    EXPECT_EQ(vb::currency_decimal_text(a.total_despesas), "170.1600");
    EXPECT_EQ(vb::currency_decimal_text(a.total_receitas), "300.0000");
    EXPECT_TRUE(ContasAVencer(iso("2026-11-01")).vazio());
}

}  // namespace
}  // namespace fintaro::recorrencias
