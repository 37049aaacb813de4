/*
 * Checks the calendar, the recurring series and the boleto reader against dates and digits written
 * out by hand. Dates are compared as ISO text: iso turns a literal into a day, texto turns a day
 * back, and vencimentos lists the due dates of a series under the national holidays alone. Most
 * tests are tables of cases walked by one loop, with the case printed on failure. Where two
 * routines must agree, such as the holiday list and the holiday test, or a typed line and its bar
 * code, both are run on the same input and compared.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "fintaro/vencimentos/boleto.h"
#include "fintaro/vencimentos/calendario.h"
#include "fintaro/vencimentos/serie.h"

namespace fintaro::vencimentos {
namespace {

// Zero padding matters: the holiday test cuts the text at position 5 and compares the "MM-DD" left
// with its table. The buffer holds the ten characters of a four-digit year's date and the final
// zero.
std::string texto(Dia d) {
    int a, m, dd;
    partes_de(d, a, m, dd);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, dd);
    return b;
}

// Reads at fixed places, since atoi stops at the hyphen: in "2026-02-16" the month starts at 5 and
// the day at 8. Nothing is validated, so a literal must have all ten characters.
Dia iso(const char* s) { return dia_de(std::atoi(s), std::atoi(s + 5), std::atoi(s + 8)); }

// National holidays as the federal government's calendars publish them (Carnaval and Corpus
// Christi, on which banks close, included), written out by hand, not computed.
TEST(Feriados, EveryNationalHolidayFrom2025To2030IsTheOfficialCalendars) {
    // The movable dates are what this table really tests, as they come from the Easter
    // computation. A year added here needs its Carnaval, Sexta-feira Santa and Corpus Christi
    // copied from a calendar; taking them from the code would make the test agree with itself.
    const std::map<int, std::set<std::string>> oficiais = {
        {2025, {"01-01", "03-03", "03-04", "04-18", "04-21", "05-01", "06-19", "09-07", "10-12", "11-02", "11-15", "11-20", "12-25"}},
        {2026, {"01-01", "02-16", "02-17", "04-03", "04-21", "05-01", "06-04", "09-07", "10-12", "11-02", "11-15", "11-20", "12-25"}},
        {2027, {"01-01", "02-08", "02-09", "03-26", "04-21", "05-01", "05-27", "09-07", "10-12", "11-02", "11-15", "11-20", "12-25"}},
        {2028, {"01-01", "02-28", "02-29", "04-14", "04-21", "05-01", "06-15", "09-07", "10-12", "11-02", "11-15", "11-20", "12-25"}},
        {2029, {"01-01", "02-12", "02-13", "03-30", "04-21", "05-01", "05-31", "09-07", "10-12", "11-02", "11-15", "11-20", "12-25"}},
        {2030, {"01-01", "03-04", "03-05", "04-19", "04-21", "05-01", "06-20", "09-07", "10-12", "11-02", "11-15", "11-20", "12-25"}},
    };
    const Calendario cal;
    for (const auto& [ano, dias] : oficiais) {
        std::set<std::string> achados;
        // Every day of the year is asked, not just the listed ones, so a day wrongly taken for a
        // holiday fails as surely as one left out.
        for (Dia d = dia_de(ano, 1, 1); d <= dia_de(ano, 12, 31); ++d)
            if (cal.feriado(d)) achados.insert(texto(d).substr(5));
        EXPECT_EQ(achados, dias) << ano;
        std::set<std::string> da_lista;
        // feriados_nacionais and Calendario::feriado hold the rules separately, one as a list and
        // one as a switch, so each is compared with the table. A change made in only one of them
        // shows up here.
        for (const auto& f : feriados_nacionais(ano)) da_lista.insert(texto(dia_de(f.ano, f.mes, f.dia)).substr(5));
        EXPECT_EQ(da_lista, dias) << ano;
    }
    EXPECT_FALSE(cal.feriado(iso("2023-11-20"))) << "Consciência Negra is national from 2024";
    EXPECT_EQ(cal.nome_do_feriado(iso("2026-04-03")), "Sexta-feira Santa");
}

TEST(Feriados, TheUsersOwnHolidaysEveryYearOrOneYear) {
    // Year 0 repeats every year, while 2026 limits the second holiday to that year. That is why 9
    // July counts in 2026 and not in 2027, and why the city's day still has its name in 2030.
    const Calendario cal({{0, 1, 25, "Aniversário de São Paulo"}, {2026, 7, 9, "Revolução Constitucionalista"}});
    EXPECT_TRUE(cal.feriado(iso("2027-01-25")));
    EXPECT_TRUE(cal.feriado(iso("2026-07-09")));
    EXPECT_FALSE(cal.feriado(iso("2027-07-09")));
    EXPECT_EQ(cal.nome_do_feriado(iso("2030-01-25")), "Aniversário de São Paulo");
    // 25/01/2027 is a Monday: a bill due that day moves to Tuesday.
    EXPECT_EQ(texto(cal.ajustar(iso("2027-01-25"), Ajuste::Proximo)), "2027-01-26");
}

TEST(DiasUteis, MovesOverWeekendsCarnavalEasterAndYearEnds) {
    const Calendario cal;
    // Each row is a date, a rule and the date expected after the move. The rows join closed days
    // of different kinds, since the walk must go on until it meets a business day: from Saturday
    // 14/02/2026 it passes Sunday and both Carnaval days and lands on Wednesday the 18th.
    const struct { const char* dia; Ajuste ajuste; const char* esperado; } casos[] = {
        {"2026-02-16", Ajuste::Proximo, "2026-02-18"},   // Carnaval Monday and Tuesday: Ash Wednesday
        {"2026-02-16", Ajuste::Anterior, "2026-02-13"},  // the Friday before
        {"2026-02-16", Ajuste::Manter, "2026-02-16"},
        {"2026-02-14", Ajuste::Proximo, "2026-02-18"},   // Saturday before Carnaval
        {"2027-01-01", Ajuste::Proximo, "2027-01-04"},   // New Year on a Friday
        {"2028-01-01", Ajuste::Anterior, "2027-12-31"},  // Saturday New Year: back over the year end
        {"2028-01-01", Ajuste::Proximo, "2028-01-03"},
        {"2025-12-25", Ajuste::Anterior, "2025-12-24"},
        {"2029-03-30", Ajuste::Proximo, "2029-04-02"},   // Good Friday, then the weekend
        {"2026-06-04", Ajuste::Proximo, "2026-06-05"},   // Corpus Christi on a Thursday
        {"2026-12-16", Ajuste::Proximo, "2026-12-16"},   // a business day stays
    };
    for (const auto& c : casos)
        EXPECT_EQ(texto(cal.ajustar(iso(c.dia), c.ajuste)), c.esperado) << c.dia << " " << static_cast<int>(c.ajuste);
}

TEST(DiasUteis, TheLastBusinessDayOfAMonth) {
    const Calendario cal;
    // February 2028 is the longest walk here: Tuesday 29 and Monday 28 are Carnaval, 27 and 26 a
    // weekend, so the answer is the 25th. In June 2030 the 30th is a Sunday and the 29th a
    // Saturday.
    const struct { int ano, mes; const char* esperado; } casos[] = {
        {2028, 2, "2028-02-25"},   // 28 and 29 are Carnaval
        {2029, 3, "2029-03-29"},   // 30 is Good Friday, 31 a Saturday
        {2026, 5, "2026-05-29"},   // 31 is a Sunday, 30 a Saturday
        {2027, 12, "2027-12-31"},  // a Friday
        {2025, 11, "2025-11-28"},  // 30 is a Sunday
        {2030, 6, "2030-06-28"},
    };
    for (const auto& c : casos) EXPECT_EQ(texto(cal.ultimo_dia_util(c.ano, c.mes)), c.esperado) << c.ano << "/" << c.mes;
}

// Gives due dates, not nominal ones, though horizonte cuts by the nominal date. A series moved
// forward can therefore list a date after the horizon. desde is an occurrence number, not a date.
std::vector<std::string> vencimentos(const Serie& s, const char* horizonte, int desde = 1) {
    std::vector<std::string> r;
    for (const auto& o : ocorrencias(s, Calendario{}, iso(horizonte), desde)) r.push_back(texto(o.vencimento));
    return r;
}

TEST(Series, MonthlyOnDayNMovedToTheNextBusinessDay) {
    Serie s;
    // dia_do_mes stays 0, so the 31 comes from this date. With the horizon at 30/06/2026 the sixth
    // occurrence, cut to 30 June, is still included, and the seventh, 31 July, ends the list.
    s.inicio = iso("2026-01-31");
    s.ajuste = Ajuste::Proximo;
    // Day 31 is each month's last day where it has fewer; 31/01/2026 is a Saturday,
    // 28/02/2026 too, 31/05/2026 a Sunday.
    EXPECT_EQ(vencimentos(s, "2026-06-30"),
              (std::vector<std::string>{"2026-02-02", "2026-03-02", "2026-03-31", "2026-04-30", "2026-06-01", "2026-06-30"}));
    // The same nominal dates moved the other way: Saturday 31 January goes back to Friday the 30th
    // and Saturday 28 February to Friday the 27th. 31 March is a business day and stays.
    s.ajuste = Ajuste::Anterior;
    EXPECT_EQ(vencimentos(s, "2026-03-31"), (std::vector<std::string>{"2026-01-30", "2026-02-27", "2026-03-31"}));
}

TEST(Series, LastBusinessDayEveryNMonthsYearlyAndTheirEnds) {
    Serie s;
    // Day 10 must not show in the results: with ultimo_dia_util only the month of inicio counts,
    // and the first due date is 31 January. The horizon is itself the third date, which checks
    // that a date equal to the limit is kept.
    s.inicio = iso("2028-01-10");
    s.ultimo_dia_util = true;
    s.intervalo = 1;
    EXPECT_EQ(vencimentos(s, "2028-03-31"), (std::vector<std::string>{"2028-01-31", "2028-02-25", "2028-03-31"}));

    // The horizon is years away, so only the count can stop this series. Steps of three months
    // from January give April and July, and a fourth date in October would mean that the count was
    // ignored.
    Serie tri;
    tri.inicio = iso("2026-01-15");
    tri.intervalo = 3;
    tri.fim = Fim::Quantidade;
    tri.quantidade = 3;
    EXPECT_EQ(vencimentos(tri, "2030-12-31"), (std::vector<std::string>{"2026-01-15", "2026-04-15", "2026-07-15"}));

    // 29 February is cut to 28 in common years and comes back in 2028, which holds only because
    // each date is computed from inicio's day and not from the date before. The last date equals
    // ate, so an end date is inclusive.
    Serie anual;
    anual.inicio = iso("2024-02-29");
    anual.periodo = Periodo::Anual;
    anual.ajuste = Ajuste::Manter;
    anual.fim = Fim::AteData;
    anual.ate = iso("2028-02-29");
    EXPECT_EQ(vencimentos(anual, "2040-01-01"),
              (std::vector<std::string>{"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}));

    Serie aberta;
    // The twelfth nominal date is 20/11/2027 and the thirteenth, 20/12/2027, is one day past the
    // horizon. Asked from number 12, the list has that one occurrence, and its Saturday moves to
    // Monday the 22nd.
    aberta.inicio = iso("2026-12-20");
    EXPECT_EQ(vencimentos(aberta, "2027-12-19").size(), 12u) << "open-ended: as far as the horizon";
    EXPECT_EQ(vencimentos(aberta, "2027-12-19", 12), (std::vector<std::string>{"2027-11-22"}));
}

TEST(Series, ASplitForThisAndTheFollowingKeepsNumbersDaysAndTheCount) {
    Serie s;
    s.inicio = iso("2026-01-31");
    s.fim = Fim::Quantidade;
    s.quantidade = 6;
    s.ajuste = Ajuste::Manter;
    // The two parts come from different splits, at 3 and at 2, so they overlap in February and are
    // not halves of one series. The first keeps occurrences 1 and 2; the second keeps 6 - 1 = 5 of
    // the count.
    const Serie antes = parte_anterior(s, 3), depois = parte_seguinte(s, 2);
    EXPECT_EQ(vencimentos(antes, "2030-01-01"), (std::vector<std::string>{"2026-01-31", "2026-02-28"}));
    // Split at February: the day stays 31 for the months after it.
    EXPECT_EQ(vencimentos(depois, "2030-01-01"),
              (std::vector<std::string>{"2026-02-28", "2026-03-31", "2026-04-30", "2026-05-31", "2026-06-30"}));
    std::string motivo;
    Serie ruim = s;
    // An interval of 0 must be refused with a reason, and ocorrencias must refuse it by itself: it
    // returns an empty list for a caller that did not validate first.
    ruim.intervalo = 0;
    EXPECT_FALSE(serie_valida(ruim, &motivo));
    EXPECT_FALSE(motivo.empty());
    EXPECT_TRUE(ocorrencias(ruim, Calendario{}, iso("2030-01-01")).empty());
}

// Every N days and every N weeks on a weekday, across Christmas, New Year, Carnaval and a year
// end, each end kind: dates worked out by hand on the 2026-2028 calendars.
TEST(Series, DaysAndWeeksAcrossHolidaysAndYearEnds) {
    // Builds a series in one expression for the table below. A null ate leaves the end date at 0,
    // and n is stored in every case but matters only with Fim::Quantidade.
    auto serie = [](const char* inicio, Periodo p, int intervalo, int semana, Ajuste a, Fim fim, const char* ate, int n) {
        Serie s;
        s.inicio = iso(inicio);
        s.periodo = p;
        s.intervalo = intervalo;
        s.dia_da_semana = semana;
        s.ajuste = a;
        s.fim = fim;
        if (ate) s.ate = iso(ate);
        s.quantidade = n;
        return s;
    };
    // Due and nominal dates stand side by side because a move must not carry over. In the first
    // case 01/01/2027 is paid on the 4th, yet the next nominal date is the 11th, ten days after
    // the 1st. Moving backwards, 1 and 2 January 2028 both become 31 December, so three
    // occurrences share one due date and each is still listed.
    const struct { const char* oque; Serie s; std::vector<std::string> vencimentos, nominais; } casos[] = {
        {"every 10 days, New Year on a Friday", serie("2026-12-22", Periodo::Diaria, 10, -1, Ajuste::Proximo, Fim::Quantidade, nullptr, 4),
         {"2026-12-22", "2027-01-04", "2027-01-11", "2027-01-21"}, {"2026-12-22", "2027-01-01", "2027-01-11", "2027-01-21"}},
        {"weekly on Fridays from a Sunday, Christmas and New Year", serie("2026-12-20", Periodo::Semanal, 1, 5, Ajuste::Proximo, Fim::AteData, "2027-01-15", 0),
         {"2026-12-28", "2027-01-04", "2027-01-08", "2027-01-15"}, {"2026-12-25", "2027-01-01", "2027-01-08", "2027-01-15"}},
        {"every two weeks on the first date's weekday, Carnaval", serie("2027-01-25", Periodo::Semanal, 2, -1, Ajuste::Proximo, Fim::Quantidade, nullptr, 3),
         {"2027-01-25", "2027-02-10", "2027-02-22"}, {"2027-01-25", "2027-02-08", "2027-02-22"}},
        {"daily kept over a year end", serie("2027-12-30", Periodo::Diaria, 1, -1, Ajuste::Manter, Fim::Quantidade, nullptr, 4),
         {"2027-12-30", "2027-12-31", "2028-01-01", "2028-01-02"}, {"2027-12-30", "2027-12-31", "2028-01-01", "2028-01-02"}},
        {"daily to the business day before", serie("2027-12-30", Periodo::Diaria, 1, -1, Ajuste::Anterior, Fim::Quantidade, nullptr, 5),
         {"2027-12-30", "2027-12-31", "2027-12-31", "2027-12-31", "2028-01-03"}, {"2027-12-30", "2027-12-31", "2028-01-01", "2028-01-02", "2028-01-03"}},
        {"weekly on Saturdays until a date that is no Saturday", serie("2027-12-01", Periodo::Semanal, 3, 6, Ajuste::Proximo, Fim::AteData, "2028-01-20", 0),
         {"2027-12-06", "2027-12-27", "2028-01-17"}, {"2027-12-04", "2027-12-25", "2028-01-15"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        std::vector<std::string> v, n;
        for (const auto& o : ocorrencias(c.s, Calendario{}, iso("2030-01-01"))) {
            v.push_back(texto(o.vencimento));
            n.push_back(texto(o.nominal));
        }
        // Comparing both lists tells a wrong rule, which spoils the nominal dates, from a wrong
        // move, which spoils only the due dates.
        EXPECT_EQ(v, c.vencimentos);
        EXPECT_EQ(n, c.nominais);
        // The preview from a day gives the same dates from the first due on or after it.
        const auto p = proximas(c.s, Calendario{}, iso(c.vencimentos[1].c_str()), 10);
        // Ten are asked, more than any case has, so the series' own end stops the preview. The
        // assertion comes before front() because that call on an empty vector is undefined.
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(texto(p.front().vencimento), c.vencimentos[1]);
        EXPECT_EQ(p.size(), c.vencimentos.size() - 1 - (c.vencimentos[1] == c.vencimentos[2] ? 0 : 0));
    }
    // An open weekly series never ends; one without an end on a count gives just as many.
    EXPECT_EQ(proximas(serie("2027-01-04", Periodo::Semanal, 1, -1, Ajuste::Proximo, Fim::Aberta, nullptr, 0), Calendario{},
                       iso("2040-01-01"), 7)
                  .size(),
              7u);
}

// The first occurrence due on or after a day, whatever the rule and however long ago the
// series began, is the one a walk from the first finds.
TEST(Series, TheFirstDueOnOrAfterADayIsTheOneAWalkFinds) {
    // The city's holiday is in January, the month the series start in, so the search also runs
    // over a user's holiday and not just the national ones.
    const Calendario cal({{0, 1, 25, "Aniversário da cidade"}});
    std::vector<Serie> series;
    for (Periodo p : {Periodo::Mensal, Periodo::Anual, Periodo::Diaria, Periodo::Semanal})
        for (int intervalo : {1, 2, 7})
            for (Ajuste a : {Ajuste::Manter, Ajuste::Proximo, Ajuste::Anterior}) {
                Serie s;
                // Day 31 in January is chosen for its short first step: the next monthly date is
                // 28 days later. The search estimates its jump from that step, lands too far on
                // and has to walk back. The date is also a Saturday, so the first occurrence
                // itself moves under two of the three rules.
                s.inicio = iso("1998-01-31");
                s.periodo = p;
                s.intervalo = intervalo;
                s.ajuste = a;
                // Two combinations take a special rule: monthly by 2 uses the last business day
                // and weekly by 7 falls on Wednesdays. The other series keep the defaults, so 4 *
                // 3 * 3 = 36 series cover each rule with each adjustment.
                s.ultimo_dia_util = p == Periodo::Mensal && intervalo == 2;
                s.dia_da_semana = p == Periodo::Semanal && intervalo == 7 ? 3 : -1;
                series.push_back(s);
            }
    for (const Serie& s : series) {
        // The days include one before the series begins, which must give occurrence 1, the first
        // date itself, a holiday and the ends of a month and of a year.
        for (const char* dia : {"1997-06-01", "1998-01-31", "2026-12-16", "2027-01-01", "2027-02-28", "2031-12-31"}) {
            // The slow answer, with no jump: the first number whose due date reaches the day. The
            // bound of 20000 leaves room for the longest case, the daily series, which needs about
            // 12400 steps from 1998 to the end of 2031.
            int esperado = 0;
            for (int n = 1; n < 20000 && !esperado; ++n)
                if (ocorrencia(s, cal, n).vencimento >= iso(dia)) esperado = n;
            EXPECT_EQ(primeira_a_partir_de(s, cal, iso(dia)), esperado)
                << descrever(s) << " " << static_cast<int>(s.ajuste) << " from " << dia;
        }
    }
    // The first series built is the monthly one by 1, unmoved. With a count of 3 it ends in March
    // 1998, so nothing is due in 2026 and the answer is 0, which is no occurrence's number.
    Serie curta = series[0];
    curta.fim = Fim::Quantidade;
    curta.quantidade = 3;
    EXPECT_EQ(primeira_a_partir_de(curta, cal, iso("2026-12-16")), 0) << "its three were long ago";
}

TEST(Series, TheRuleInWords) {
    Serie s;
    // 10/03/2027 is a Wednesday. The rows without a weekday or day of their own take theirs from
    // here: "dia 10", "em 10/03" and "às quartas-feiras".
    s.inicio = iso("2027-03-10");
    const struct { Periodo p; int intervalo, semana; bool ultimo; const char* texto; } casos[] = {
        {Periodo::Mensal, 1, -1, false, "Mensal, dia 10"},
        {Periodo::Mensal, 2, -1, true, "A cada 2 meses, no último dia útil"},
        {Periodo::Anual, 1, -1, false, "Anual, em 10/03"},
        {Periodo::Diaria, 1, -1, false, "Diária"},
        {Periodo::Diaria, 15, -1, false, "A cada 15 dias"},
        {Periodo::Semanal, 1, -1, false, "Semanal, às quartas-feiras"},
        {Periodo::Semanal, 2, 5, false, "A cada 2 semanas, às sextas-feiras"},
    };
    for (const auto& c : casos) {
        // One Serie serves all rows, so each field the table varies is set again every time; one
        // left out would keep the value of the row before.
        s.periodo = c.p;
        s.intervalo = c.intervalo;
        s.dia_da_semana = c.semana;
        s.ultimo_dia_util = c.ultimo;
        EXPECT_EQ(descrever(s), c.texto);
    }
}

// Typed lines and bar codes built by hand with the layouts' own check digits.
const Dia hoje = dia_de(2026, 12, 16);

TEST(Boletos, BankTypedLinesAndBarCodesGiveAmountAndDueDate) {
    // The first three rows are one boleto written as a grouped line, as bare digits and as a bar
    // code, so all must give the same answer. In the line the last 14 digits are the factor and
    // the amount: 1667 and 0000123456, that is 123456 centavos.
    const struct { const char* texto; const char* vencimento; std::int64_t centavos; const char* banco; } casos[] = {
        {"00190.00009 02222.333342 44455.556603 1 16670000123456", "2026-12-21", 123456, "001"},
        {"00190000090222233334244455556603116670000123456", "2026-12-21", 123456, "001"},
        {"00191166700001234560000002222333344445555660", "2026-12-21", 123456, "001"},
        // 9999 is 21/02/2025, the last day before the factor restarted; 1000 the day after
        {"34191.23454 67890.123457 67890.123457 1 99990000000099", "2025-02-21", 99, "341"},
        {"23799.87650 43210.987657 43210.987657 2 10000001000000", "2025-02-22", 1000000, "237"},
    };
    for (const auto& c : casos) {
        const auto r = ler_boleto(c.texto, hoje);
        // ASSERT rather than EXPECT, because the lines below dereference the optional; the
        // refusal's field and reason are printed to show why a line was not read.
        ASSERT_TRUE(r.boleto) << c.texto << ": " << r.erro.campo << " " << r.erro.motivo;
        EXPECT_EQ(r.boleto->tipo, TipoBoleto::Bancario);
        ASSERT_TRUE(r.boleto->vencimento) << c.texto;
        EXPECT_EQ(texto(*r.boleto->vencimento), c.vencimento) << c.texto;
        ASSERT_TRUE(r.boleto->valor);
        // The scaled amount counts ten-thousandths of a real, so a centavo is 100 units: 99
        // centavos are 9900.
        EXPECT_EQ(r.boleto->valor->scaled, c.centavos * 100) << c.texto;
        EXPECT_EQ(r.boleto->banco, c.banco);
        EXPECT_EQ(r.boleto->codigo_de_barras.size(), 44u);
    }
    // Without a factor or an amount: both left to the person.
    const auto sem = ler_boleto("10491.11113 11111.222227 22222.333332 4 00000000000000", hoje);
    // The last 14 digits are all zeros. That is a valid boleto with two things missing, not a
    // refusal: the boleto is there while its date and amount are empty.
    ASSERT_TRUE(sem.boleto) << sem.erro.motivo;
    EXPECT_FALSE(sem.boleto->vencimento);
    EXPECT_FALSE(sem.boleto->valor);
}

TEST(Boletos, TheFactorIsTheDateNearestToday) {
    // 1667 was 01/05/2002 and, after the restart, 21/12/2026.
    EXPECT_EQ(texto(*data_do_fator(1667, dia_de(2026, 12, 16))), "2026-12-21");
    // The two dates for 1667 lie 9000 days apart. From 01/01/2010 the one in 2002 is 2802 days
    // back and the one in 2026 is 6198 ahead, so the older wins; the line above, asked in December
    // 2026, gets the newer.
    EXPECT_EQ(texto(*data_do_fator(1667, dia_de(2010, 1, 1))), "2002-05-01");
    EXPECT_EQ(texto(*data_do_fator(1000, dia_de(2001, 1, 1))), "2000-07-03");
    EXPECT_EQ(texto(*data_do_fator(1000, dia_de(2025, 2, 1))), "2025-02-22");
    EXPECT_EQ(texto(*data_do_fator(9999, dia_de(2025, 3, 1))), "2025-02-21");
    EXPECT_FALSE(data_do_fator(0, hoje));
}

TEST(Boletos, UtilityLinesByModulo10AndModulo11) {
    // A typed line has four blocks of 11 digits, each followed by its check digit. In the first
    // row the amount runs across two blocks, 0000001 and 5790, so 15790 comes out only when the 5
    // between them is dropped. The third row is the second without its four check digits.
    const struct { const char* texto; std::int64_t centavos; bool tem_valor; } casos[] = {
        {"82610000001-5 57900001000-2 00000202612-8 31123456789-0", 15790, true},        // modulo 10
        {"818500000003459912345670890123456785901234567894", 4599, true},                  // modulo 11
        {"81850000000459912345678901234567890123456789", 4599, true},                      // bar code
        {"857300000000001000000008000000000000000000000422", 0, false},                    // reference quantity
        {"869700000257000012345679800019900008000000000019", 0, false},
    };
    for (const auto& c : casos) {
        const auto r = ler_boleto(c.texto, hoje);
        ASSERT_TRUE(r.boleto) << c.texto << ": " << r.erro.campo << " " << r.erro.motivo;
        EXPECT_EQ(r.boleto->tipo, TipoBoleto::Arrecadacao);
        EXPECT_FALSE(r.boleto->vencimento) << "a utility boleto leaves the date to the person";
        // The last two rows carry a reference quantity, so the boleto must be read and yet have no
        // amount; showing that number as money would be wrong.
        EXPECT_EQ(r.boleto->valor.has_value(), c.tem_valor) << c.texto;
        if (c.tem_valor) {
            EXPECT_EQ(r.boleto->valor->scaled, c.centavos * 100);
        }
    }
}

TEST(Boletos, AWrongDigitIsRefusedNamingItsField) {
    const std::string banco = "00190000090222233334244455556603116670000123456";
    const std::string util10 = "826100000015579000010002000002026128311234567890";
    const std::string util11 = "818500000003459912345670890123456785901234567894";
    // posicao counts from 0 in the bare digits. The bank's fields cover 0 to 9, 10 to 20, 21 to 31
    // and the single digit 32; a utility's blocks are 12 long. Position 40 lies in the amount,
    // which has no check digit of its own, so the general digit in field 4 is the one that fails.
    const struct { std::string base; int posicao; const char* campo; } casos[] = {
        {banco, 2, "campo 1"},  {banco, 9, "campo 1"},  {banco, 15, "campo 2"}, {banco, 20, "campo 2"},
        {banco, 25, "campo 3"}, {banco, 31, "campo 3"}, {banco, 32, "campo 4"}, {banco, 40, "campo 4"},
        {util10, 5, "bloco 1"}, {util10, 14, "bloco 2"}, {util10, 35, "bloco 3"}, {util10, 47, "bloco 4"},
        {util11, 11, "bloco 1"}, {util11, 30, "bloco 3"},
    };
    for (const auto& c : casos) {
        std::string t = c.base;
        // The digit becomes the next one, with 9 turning to 0, so the text keeps its length and
        // still holds digits only. What is refused is then the check digit and not the form of the
        // text.
        t[c.posicao] = t[c.posicao] == '9' ? '0' : static_cast<char>(t[c.posicao] + 1);
        const auto r = ler_boleto(t, hoje);
        EXPECT_FALSE(r.boleto) << t;
        EXPECT_EQ(r.erro.campo, c.campo) << t;
        EXPECT_NE(r.erro.motivo.find("não confere"), std::string::npos) << r.erro.motivo;
    }
    // A bar code's general digit, and texts that are no boleto at all.
    std::string barras = "00191166700001234560000002222333344445555660";
    // Index 4 is the general digit, 1 in the valid code. A bar code has no fields to point at, so
    // the error names the code as a whole.
    barras[4] = '2';
    EXPECT_EQ(ler_boleto(barras, hoje).erro.campo, "código de barras");
    // Nothing typed, too few digits, a letter in the last place and 49 digits: each must be
    // refused without a boleto.
    for (const char* t : {"", "123", "0019000009022223333424445555660311667000012345x", "0019000009022223333424445555660311667000012345678"})
        EXPECT_FALSE(ler_boleto(t, hoje).boleto) << t;
    EXPECT_NE(ler_boleto("12345", hoje).erro.motivo.find("47"), std::string::npos);
}

// What a pasted or typed text becomes: the blanks a PDF or a page puts between the groups read
// as blanks, the currency checked, a utility line short of a digit told as such, and a bank
// line's 44-digit prefix never taken for a bar code.
TEST(Boletos, PastedBlanksCurrencyAndShortLinesAreToldApart) {
    const std::string banco = "00190.00009 02222.333342 44455.556603 1 16670000123456";
    // Replaces each plain space of the valid line with the given text. The loop runs until no
    // space is found, so por must not contain one, or it would not end.
    auto trocar = [&](const std::string& por) {
        std::string t = banco;
        for (std::size_t p; (p = t.find(' ')) != std::string::npos;) t.replace(p, 1, por);
        return t;
    };
    // A null campo marks a text that must be read. Otherwise the row gives the field to be named
    // and a word the reason must contain, which tells apart refusals that share a field, such as a
    // missing digit and an incomplete line.
    const struct { std::string oque, texto; const char* campo; const char* palavra; } casos[] = {
        {"no-break spaces", trocar("\u00A0"), nullptr, nullptr},
        {"thin spaces", trocar("\u2009"), nullptr, nullptr},
        {"figure spaces", trocar("\u2007"), nullptr, nullptr},
        {"narrow no-break spaces", trocar("\u202F"), nullptr, nullptr},
        {"line breaks of a PDF", trocar("\r\n"), nullptr, nullptr},
        {"a line break and a no-break space", "00190.00009 02222.333342\n\u00A044455.556603 1 16670000123456", nullptr,
         nullptr},
        {"a letter", trocar("x"), "linha digitável", "só números"},
        {"a currency digit of 1", "00110.00009 02222.333342 44455.556603 1 16670000123456", "campo 1", "moeda"},
        {"a bar code of currency 0", "00101166700001234560000002222333344445555660", "código de barras", "moeda"},
        {"a utility line short of a digit", "81850000000345991234567089012345678590123456789", "linha digitável",
         "falta um número"},
        {"a bank line's first 44 digits", "00190.00009 02222.333342 44455.556603 1 16670000123", "linha digitável",
         "incompleta"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        const auto r = ler_boleto(c.texto, hoje);
        if (!c.campo) {
            ASSERT_TRUE(r.boleto) << r.erro.campo << ": " << r.erro.motivo;
            EXPECT_EQ(r.boleto->valor->scaled, 123456 * 100);
            // completude and ler_boleto have to see the same separators: a blank accepted by one
            // and not by the other would leave a whole line unread in the box or an unfinished one
            // read.
            EXPECT_EQ(completude(c.texto), Completude::Linha);
            continue;
        }
        EXPECT_FALSE(r.boleto);
        EXPECT_EQ(r.erro.campo, c.campo);
        EXPECT_NE(r.erro.motivo.find(c.palavra), std::string::npos) << r.erro.motivo;
    }
}

// The box reads a text only when it is whole: typed one digit at a time, a bank line passes 44
// digits, and about one prefix in ten checks as a bar code (this one would fill R$ 39.611.459,31).
TEST(Boletos, OnlyAWholeLineOrABarCodeAloneIsComplete) {
    const std::string linha = "34198.57713 96114.593187 62725.332043 1 29270000000000";
    int barras_validas = 0;
    // Starts at the empty text and ends at the whole line, as if typed one character at a time.
    // The result must stay Incompleta up to the 46th digit and become Linha at the 47th, whatever
    // separators have been typed by then.
    for (std::size_t n = 0; n <= linha.size(); ++n) {
        const std::string parte = linha.substr(0, n);
        const std::size_t digitos = digitos_do_boleto(parte).size();
        EXPECT_EQ(completude(parte), digitos >= 47 ? Completude::Linha : Completude::Incompleta) << parte;
        // The prefix is stripped to bare digits on purpose, so that ler_boleto takes it for a bar
        // code. This counts how often 44 digits of an unfinished line would have been accepted as
        // one.
        if (digitos == 44 && ler_boleto(digitos_do_boleto(parte), hoje).boleto) ++barras_validas;
    }
    EXPECT_GT(barras_validas, 0) << "the example no longer shows the fault it stands for";
    EXPECT_EQ(completude("00191166700001234560000002222333344445555660"), Completude::CodigoDeBarras);
    // Blanks around the 44 digits do not count as separators, so a pasted bar code with a line
    // break at its end is still one. In the next check a single blank between the digits is enough
    // to make it a line cut short.
    EXPECT_EQ(completude(" 00191166700001234560000002222333344445555660\n"), Completude::CodigoDeBarras);
    EXPECT_EQ(completude("0019 1166700001234560000002222333344445555660"), Completude::Incompleta);
    EXPECT_EQ(completude("81850000000-3 45991234567-0 89012345678-5 90123456"), Completude::Incompleta);
    // 47 digits make a Linha even here, where a utility's line needs 48. completude goes by the
    // number of digits alone; refusing the line for its missing digit is left to ler_boleto.
    EXPECT_EQ(completude("81850000000-3 45991234567-0 89012345678-5 90123456789-"), Completude::Linha);
}

TEST(Boletos, TheLineOfABarCodeReadsBackAsTheSameBoleto) {
    for (const char* t : {"00190.00009 02222.333342 44455.556603 1 16670000123456",
                          "34191.23454 67890.123457 67890.123457 1 99990000000099",
                          "82610000001-5 57900001000-2 00000202612-8 31123456789-0",
                          "81850000000-3 45991234567-0 89012345678-5 90123456789-4"}) {
        const auto r = ler_boleto(t, hoje);
        ASSERT_TRUE(r.boleto) << t;
        // The bar code does not hold the check digits of the fields or blocks, so they must be
        // computed again for the text to match. The inputs are written with the printed grouping
        // because the comparison covers dots, hyphens and blanks too.
        EXPECT_EQ(linha_do_codigo_de_barras(r.boleto->codigo_de_barras), t);
    }
    EXPECT_EQ(linha_do_codigo_de_barras("123"), "");
}

TEST(Boletos, CheckDigitRoutinesOnKnownValues) {
    // Worked examples: the layouts' own rules applied by hand.
    EXPECT_EQ(modulo10("001900000"), 9);
    // All zeros give a sum of 0, where taking the remainder from 10 would give 10; the digit must
    // be 0, a single figure. The modulo 11 checks below cover the same edge.
    EXPECT_EQ(modulo10("0000000000"), 0);
    EXPECT_EQ(modulo11_arrecadacao("00000000000"), 0);  // remainder 0
    EXPECT_EQ(modulo11_bancario("0000000000000000000000000000000000000000000"), 1);  // 11 -> 1
}

}  // namespace
}  // namespace fintaro::vencimentos
