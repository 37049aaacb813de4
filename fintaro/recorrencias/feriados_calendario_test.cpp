// A change of the calendar moves the bills made on it: a holiday added, changed to another
// day or deleted re-dates, in its own transaction, every open occurrence the person has not
// touched, by its series' rule; paid and touched ones stay. A holiday another PC deleted is
// changed and deleted by nobody. A clock that ran ahead and was set right takes back what it
// made beyond the true horizon. All on the private server's program database.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "platform/base/currency_text.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace fintaro::recorrencias {
namespace {

using vencimentos::Ajuste;
using vencimentos::dia_de;
using Linhas = std::vector<std::vector<std::string>>;

Dia iso(const char* s) { return dia_de(std::atoi(s), std::atoi(s + 5), std::atoi(s + 8)); }

class FeriadosNoCalendario : public testing::LancamentosTest {
protected:
    // Rent on day `dia` of each month from January 2026, made on 01/01/2026: January to
    // December 2026.
    std::int32_t serie(Ajuste ajuste, int dia = 10, bool ultimo_dia_util = false) {
        Recorrencia r;
        r.tipo = 1;
        r.conta = ContaBanco;
        r.contato = Fornecedor;
        r.categoria = CatAluguel;
        r.historico = "Aluguel";
        r.documento = "Contrato 12";
        r.valor = *vb::currency_from_decimal_text("1234.56");
        r.serie.inicio = dia_de(2026, 1, dia);
        r.serie.ajuste = ajuste;
        r.serie.ultimo_dia_util = ultimo_dia_util;
        return CriarRecorrencia(r, iso("2026-01-01"));
    }
    // The due dates of a series' occurrences, by number (an entry of more rows: their dates
    // joined by commas).
    std::vector<std::string> datas(std::int32_t codrec) {
        std::vector<std::string> r;
        for (const auto& l : linhas("SELECT GROUP_CONCAT(d.C_DATA ORDER BY d.C_CODFIN_COMP) FROM tbl_recorrencias_ocorrencias o "
                                    "JOIN tbl_financeiro_comp d ON d.C_CODFIN = o.C_CODFIN WHERE o.C_CODREC = " +
                                    std::to_string(codrec) + " GROUP BY o.C_NUMERO ORDER BY o.C_NUMERO"))
            r.push_back(l[0]);
        return r;
    }
    std::string codfin(std::int32_t codrec, int numero) {
        return linhas("SELECT C_CODFIN FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = " + std::to_string(codrec) +
                      " AND C_NUMERO = " + std::to_string(numero))[0][0];
    }
    void limpar() {
        for (const char* t : {"tbl_recorrencias_ocorrencias", "tbl_recorrencias", "tbl_financeiro_comp", "tbl_financeiro",
                              "tbl_feriados"})
            sql(std::string("DELETE FROM ") + t);
    }
    // The dates with occurrence `numero`'s replaced.
    static std::vector<std::string> com(std::vector<std::string> v, int numero, const char* data) {
        v.at(numero - 1) = data;
        return v;
    }
};

// A holiday added on a bill's day moves it by its series' rule; deleted, it moves it back.
// Nothing else moves.
TEST_F(FeriadosNoCalendario, AHolidayAddedMovesTheBillByItsRuleAndDeletedMovesItBack) {
    const struct Caso {
        const char* nome;
        Ajuste ajuste;
        int dia;
        bool ultimo_dia_util;
        vencimentos::Feriado feriado;
        int numero;
        const char* antes;
        const char* depois;
    } casos[] = {
        {"next business day (a Friday to Monday)", Ajuste::Proximo, 10, false, {2026, 7, 10, "Municipal"}, 7, "2026-07-10",
         "2026-07-13"},
        {"previous business day", Ajuste::Anterior, 10, false, {2026, 7, 10, "Municipal"}, 7, "2026-07-10", "2026-07-09"},
        {"keep", Ajuste::Manter, 10, false, {2026, 7, 10, "Municipal"}, 7, "2026-07-10", "2026-07-10"},
        {"every year", Ajuste::Proximo, 10, false, {0, 7, 10, "Municipal"}, 7, "2026-07-10", "2026-07-13"},
        {"a Saturday moved to a Monday that becomes a holiday", Ajuste::Proximo, 11, false, {2026, 7, 13, "Municipal"}, 7,
         "2026-07-13", "2026-07-14"},
        {"last business day (even when kept)", Ajuste::Manter, 31, true, {2026, 7, 31, "Estadual"}, 7, "2026-07-31",
         "2026-07-30"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpar();
        const std::int32_t cod = serie(c.ajuste, c.dia, c.ultimo_dia_util);
        const std::int32_t outra = serie(c.ajuste, 20, false);  // the 20th: no holiday near it
        const auto antes = datas(cod), da_outra = datas(outra);
        ASSERT_EQ(antes.size(), 12u);
        ASSERT_EQ(antes[c.numero - 1], c.antes);

        const std::int32_t fer = GravarFeriado(0, c.feriado);
        EXPECT_EQ(datas(cod), com(antes, c.numero, c.depois));
        EXPECT_EQ(datas(outra), da_outra);
        // A generation afterwards makes nothing again and moves nothing.
        EXPECT_EQ(GerarOcorrencias(iso("2026-01-01")), 0);
        EXPECT_EQ(datas(cod), com(antes, c.numero, c.depois));

        EXPECT_TRUE(ExcluirFeriado(fer));
        EXPECT_EQ(datas(cod), antes);
        EXPECT_EQ(datas(outra), da_outra);
    }
}

// A holiday deleted goes to the bin whole and comes back under its key, on whichever PC
// restores it, moving the bill on its day again as its save did; where another holiday took its
// day meanwhile, the restore is refused and writes nothing.
TEST_F(FeriadosNoCalendario, AHolidayDeletedGoesToTheBinAndComesBackMovingTheBillAgain) {
    sql("DELETE FROM tbl_lixeira_linhas");
    sql("DELETE FROM tbl_lixeira");
    const std::int32_t cod = serie(Ajuste::Proximo);
    const auto antes = datas(cod);
    const std::int32_t fer = GravarFeriado(0, {2026, 7, 10, "Municipal"});
    const auto movidas = datas(cod);
    ASSERT_EQ(movidas, com(antes, 7, "2026-07-13"));
    const auto feriado = linhas("SELECT C_CODFER, C_ANO, C_MES, C_DIA, C_NOME FROM tbl_feriados");

    ASSERT_TRUE(ExcluirFeriado(fer));
    EXPECT_EQ(contar("tbl_feriados"), 0);
    EXPECT_EQ(datas(cod), antes);
    auto itens = lixeira::Listar();
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens[0].tipo, lixeira::Tipo::Cadastro);
    EXPECT_EQ(itens[0].descricao, "Feriado: Municipal");

    // Restored by the other PC, through its own link.
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(ado::testing::PrivateServer::shared().connection_string("fintaro_entries"));
    ASSERT_EQ(lixeira::Restaurar(itens[0].codigo, {}, outro.get()), lixeira::ResultadoRestauracao::Restaurado);
    EXPECT_EQ(linhas("SELECT C_CODFER, C_ANO, C_MES, C_DIA, C_NOME FROM tbl_feriados"), feriado);
    EXPECT_EQ(datas(cod), movidas);
    EXPECT_TRUE(lixeira::Listar().empty());

    // Deleted again, and another holiday made on its day: the restore is refused whole.
    ASSERT_TRUE(ExcluirFeriado(fer));
    GravarFeriado(0, {2026, 7, 10, "Padroeira"});
    itens = lixeira::Listar();
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_THROW(lixeira::Restaurar(itens[0].codigo), vb::Error);
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_feriados"), (Linhas{{"Padroeira"}}));
    EXPECT_EQ(datas(cod), movidas);
    EXPECT_EQ(lixeira::Listar().size(), 1u);
}

// A holiday changed to another day: the bill of the old day goes back, the one of the new day
// moves; a change of its name alone moves nothing.
TEST_F(FeriadosNoCalendario, AHolidayChangedToAnotherDayMovesBothBills) {
    const std::int32_t cod = serie(Ajuste::Proximo);
    const auto antes = datas(cod);
    const std::int32_t fer = GravarFeriado(0, {2026, 7, 10, "Municipal"});
    EXPECT_EQ(datas(cod), com(antes, 7, "2026-07-13"));
    EXPECT_EQ(GravarFeriado(fer, {2026, 8, 10, "Municipal"}), fer);
    EXPECT_EQ(datas(cod), com(antes, 8, "2026-08-11"));
    EXPECT_EQ(GravarFeriado(fer, {2026, 8, 10, "Padroeira"}), fer);
    EXPECT_EQ(datas(cod), com(antes, 8, "2026-08-11"));
    // Every year now: the same day, the same bill.
    EXPECT_EQ(GravarFeriado(fer, {0, 8, 10, "Padroeira"}), fer);
    EXPECT_EQ(datas(cod), com(antes, 8, "2026-08-11"));
}

// What the person did to an occurrence makes it theirs: paid, moved, changed in any field of
// the series, split into instalments. No change of the calendar moves it, added or deleted; the
// same series' untouched bill beside it moves.
TEST_F(FeriadosNoCalendario, PaidAndTouchedOccurrencesAreNeverMoved) {
    const struct Caso {
        const char* nome;
        const char* sql;  // {f} is the entry's key
        const char* data;  // its date after the change
    } casos[] = {
        {"paid", "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = {f}", "2026-07-10"},
        {"moved by the person", "UPDATE tbl_financeiro_comp SET C_DATA = '2026-07-08' WHERE C_CODFIN = {f}", "2026-07-08"},
        {"amount", "UPDATE tbl_financeiro_comp SET C_VALOR = 1234.55 WHERE C_CODFIN = {f}", "2026-07-10"},
        {"description", "UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Aluguel de julho' WHERE C_CODFIN = {f}", "2026-07-10"},
        {"document", "UPDATE tbl_financeiro_comp SET C_NUMERO_DOCUMENTO = 'NF 9' WHERE C_CODFIN = {f}", "2026-07-10"},
        {"account", "UPDATE tbl_financeiro SET C_CODCTA = 2 WHERE C_CODFIN = {f}", "2026-07-10"},
        {"contact", "UPDATE tbl_financeiro SET C_CODCON = NULL WHERE C_CODFIN = {f}", "2026-07-10"},
        {"category", "UPDATE tbl_financeiro SET C_CODCAT = 2 WHERE C_CODFIN = {f}", "2026-07-10"},
        {"notes", "UPDATE tbl_financeiro SET C_OBSERVACOES = 'pagar no balcão' WHERE C_CODFIN = {f}", "2026-07-10"},
        {"instalments", "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR) "
                        "SELECT C_CODFIN, '2026-07-25', C_NUMERO_DOCUMENTO, C_HISTORICO, 1.00 FROM tbl_financeiro_comp WHERE C_CODFIN = {f}",
         "2026-07-10,2026-07-25"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpar();
        const std::int32_t cod = serie(Ajuste::Proximo);
        std::string s = c.sql;
        s.replace(s.find("{f}"), 3, codfin(cod, 7));
        sql(s);
        const auto antes = datas(cod);
        ASSERT_EQ(antes[6], c.data);
        const std::int32_t fer = GravarFeriado(0, {0, 7, 10, "Municipal"});
        GravarFeriado(0, {2026, 9, 10, "Estadual"});
        EXPECT_EQ(datas(cod), com(antes, 9, "2026-09-11")) << "only September's moved";
        ExcluirFeriado(fer);
        EXPECT_EQ(datas(cod), com(antes, 9, "2026-09-11"));
    }

    // Moved by a holiday, then changed by the person: the holiday deleted leaves it where it is.
    limpar();
    const std::int32_t cod = serie(Ajuste::Proximo);
    const std::int32_t fer = GravarFeriado(0, {2026, 7, 10, "Municipal"});
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = 1300 WHERE C_CODFIN = " + codfin(cod, 7));
    ExcluirFeriado(fer);
    EXPECT_EQ(datas(cod)[6], "2026-07-13");
}

// The holiday the form holds, deleted on another PC meanwhile: its change and its delete write
// nothing and say so (0 and false), and no bill moves.
TEST_F(FeriadosNoCalendario, AHolidayAnotherPcDeletedIsNeitherChangedNorDeleted) {
    const std::int32_t cod = serie(Ajuste::Proximo);
    const auto antes = datas(cod);
    const std::int32_t fer = GravarFeriado(0, {2026, 7, 10, "Municipal"});
    const auto com_feriado = datas(cod);
    sql("DELETE FROM tbl_feriados WHERE C_CODFER = " + std::to_string(fer));  // the other PC
    EXPECT_EQ(GravarFeriado(fer, {2026, 8, 10, "Municipal"}), 0);
    EXPECT_EQ(contar("tbl_feriados"), 0);
    EXPECT_EQ(datas(cod), com_feriado) << "nothing moved by the change that was not made";
    EXPECT_FALSE(ExcluirFeriado(fer));
    EXPECT_EQ(datas(cod), com_feriado);
    EXPECT_EQ(antes[6], "2026-07-10");
}

// A holiday another PC is saving while this one makes an occurrence: the generation waits for
// the series' lock and then reads the calendar with that holiday in it, so no occurrence is
// made on the day the other PC has just made a holiday.
TEST_F(FeriadosNoCalendario, AGenerationWaitingForAHolidaysTransactionDatesByTheNewCalendar) {
    Recorrencia r;
    r.conta = ContaBanco;
    r.historico = "Aluguel";
    r.valor = *vb::currency_from_decimal_text("10.00");
    r.serie.inicio = iso("2026-07-10");
    r.serie.ajuste = Ajuste::Proximo;
    r.serie.fim = vencimentos::Fim::Quantidade;
    r.serie.quantidade = 1;
    // The series stored without its occurrence (the PC that made it lost its link).
    const std::int32_t cod = CriarRecorrencia(r, iso("2026-07-01"));
    sql("DELETE d, f, o FROM tbl_recorrencias_ocorrencias o JOIN tbl_financeiro f ON f.C_CODFIN = o.C_CODFIN JOIN "
        "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN");

    auto& servidor = ado::testing::PrivateServer::shared();
    vb::Ref<ado::Connection> outro(new ado::Connection());
    outro->CursorLocation = ado::adUseClient;
    outro->Open(servidor.connection_string("fintaro_entries"));
    vb::Ref<ado::Connection> olhar(new ado::Connection());
    olhar->Open(servidor.connection_string("fintaro_entries"));
    // The other PC's save of a holiday, as far as its locks: the series, then the holiday.
    outro->Execute("START TRANSACTION");
    outro->Execute("SELECT * FROM tbl_recorrencias ORDER BY C_CODREC FOR UPDATE");
    outro->Execute("INSERT INTO tbl_feriados (C_ANO, C_MES, C_DIA, C_NOME) VALUES (2026, 7, 10, 'Municipal')");
    std::atomic<bool> esperou{false};
    std::thread commit([&] {
        // Commits once this PC's generation waits for the series (bounded: 30 s).
        for (int i = 0; i < 300 && !esperou; ++i) {
            auto rs = olhar->Execute("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'");
            if (rs->Fields(0).Value().to_int32() > 0) esperou = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        outro->Execute("COMMIT");
    });
    const int feitas = GerarOcorrencias(iso("2026-07-01"));
    commit.join();
    EXPECT_TRUE(esperou.load());
    EXPECT_EQ(feitas, 1);
    EXPECT_EQ(datas(cod), (std::vector<std::string>{"2026-07-13"}));
}

// A clock set a year ahead made occurrences to its horizon; set right, the next start takes
// back the untouched open ones beyond the true horizon (entry and name), and they are made
// again as the horizon reaches them. Paid and touched ones, and the names of deleted ones,
// stay. A clock a day off (another PC) takes back nothing.
TEST_F(FeriadosNoCalendario, AClockSetAheadThenRightTakesBackWhatItMadeBeyondTheHorizon) {
    const std::int32_t cod = serie(Ajuste::Proximo);  // made on 01/01/2026: Jan..Dec 2026
    // The clock a year ahead (01/06/2027 on 01/06/2026): the first series made to May 2028,
    // a new one from June 2026 to May 2028.
    EXPECT_EQ(GerarOcorrencias(iso("2027-06-01")), 17);
    const std::int32_t alem = [&] {
        Recorrencia r = *LerRecorrencia(cod);
        r.serie.inicio = iso("2026-06-05");
        return CriarRecorrencia(r, iso("2027-06-01"));
    }();
    ASSERT_EQ(datas(cod).size(), 29u);
    ASSERT_EQ(datas(alem).size(), 24u);
    // The person's own: number 14 (July 2027) paid, 16 changed, 18's entry deleted (its name kept).
    sql("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = " + codfin(alem, 14));
    sql("UPDATE tbl_financeiro_comp SET C_VALOR = 99 WHERE C_CODFIN = " + codfin(alem, 16));
    const std::string f18 = codfin(alem, 18);
    sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + f18);
    sql("DELETE FROM tbl_financeiro WHERE C_CODFIN = " + f18);
    sql("UPDATE tbl_recorrencias_ocorrencias SET C_CODFIN = NULL WHERE C_CODFIN = " + f18);

    const struct Passo {
        const char* hoje;
        int feitas;
        std::size_t do_primeiro, do_segundo;  // occurrences with an entry after it
    } passos[] = {
        {"2027-05-31", 0, 29, 23},  // another PC a day behind the one that ran ahead: nothing taken back
        {"2026-06-01", 0, 17, 14},  // set right: to May 2027; of the second 1..12 and the person's 14 and 16
        {"2026-06-01", 0, 17, 14},  // again: nothing more
        {"2026-06-05", 1, 17, 15},  // the horizon reaches June 2027 of the second again
        {"2026-07-05", 1, 18, 15},  // and June 2027 of the first; July's of the second is the paid 14
        {"2026-12-05", 8, 23, 18},  // 18's name stays: it is not made again
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.hoje);
        EXPECT_EQ(GerarOcorrencias(iso(p.hoje)), p.feitas);
        EXPECT_EQ(datas(cod).size(), p.do_primeiro);
        EXPECT_EQ(datas(alem).size(), p.do_segundo);
    }
    EXPECT_EQ(linhas("SELECT o.C_NUMERO, d.C_CONCLUIDO, d.C_VALOR FROM tbl_recorrencias_ocorrencias o JOIN "
                     "tbl_financeiro_comp d ON d.C_CODFIN = o.C_CODFIN WHERE o.C_CODREC = " + std::to_string(alem) +
                     " AND o.C_NUMERO IN (14, 16) ORDER BY o.C_NUMERO"),
              (Linhas{{"14", "1", "1234.56"}, {"16", "0", "99"}}));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = " + std::to_string(alem) +
                     " AND C_NUMERO = 18 AND C_CODFIN IS NULL"),
              (Linhas{{"1"}}));
    // No entry is left without its name, and no name of an untouched one without its entry.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_financeiro f WHERE NOT EXISTS (SELECT 1 FROM tbl_recorrencias_ocorrencias o "
                     "WHERE o.C_CODFIN = f.C_CODFIN)"),
              (Linhas{{"0"}}));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_ocorrencias WHERE C_CODFIN IS NULL"), (Linhas{{"1"}}));
}

}  // namespace
}  // namespace fintaro::recorrencias
