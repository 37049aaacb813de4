/*
 * Works out the dates of a recurring bill from its rule alone, without stored state. ocorrencia
 * computes any occurrence directly from its number, and the lists, the search by date and the
 * split are built on it. The series' end is tested by the callers against the nominal date, while
 * the calendar's move off closed days touches only the due date. The functions that list or search
 * call serie_valida first and give an empty result or 0 for a bad series.
 */
#include "fintaro/vencimentos/serie.h"

#include <algorithm>
#include <string>

#include "platform/base/datetime.h"

namespace fintaro::vencimentos {

bool serie_valida(const Serie& s, std::string* motivo) {
    auto recusa = [&](const char* m) {
        if (motivo) *motivo = m;
        return false;
    };
    const int periodo = static_cast<int>(s.periodo);
    // An enum class can hold a number that none of its names has, so the range is tested before
    // the period is used.
    if (periodo < 0 || periodo > 3) return recusa("Periodicidade inválida.");
    if (s.intervalo < 1 || s.intervalo > IntervaloMaximo) return recusa("O intervalo deve ser de 1 a 120.");
    if (s.fim == Fim::Quantidade && (s.quantidade < 1 || s.quantidade > QuantidadeMaxima))
        return recusa("A quantidade de vezes deve ser de 1 a 1200.");
    if (s.periodo == Periodo::Semanal && (s.dia_da_semana < -1 || s.dia_da_semana > 6))
        return recusa("O dia da semana é inválido.");
    if (s.fim == Fim::AteData && s.ate < s.inicio)
        return recusa("A data final não pode ser anterior à primeira data.");
    int ano, mes, dia;
    partes_de(s.inicio, ano, mes, dia);
    if (ano < 1900 || ano > 9000) return recusa("A primeira data é inválida.");
    if (s.dia_do_mes < 0 || s.dia_do_mes > 31) return recusa("O dia do mês deve ser de 1 a 31.");
    return true;
}

Ocorrencia ocorrencia(const Serie& s, const Calendario& cal, int numero) {
    if (s.periodo == Periodo::Diaria || s.periodo == Periodo::Semanal) {
        Ocorrencia o;
        o.numero = numero;
        // ocorrencia does not validate, so an interval of 0 is raised to 1 here; otherwise every
        // number would give the same date.
        const int passo = std::max(1, s.intervalo) * (s.periodo == Periodo::Semanal ? 7 : 1);
        Dia primeira = s.inicio;
        // A weekly series falls on its weekday: the first one on or after the first date.
        if (s.periodo == Periodo::Semanal && s.dia_da_semana >= 0)
            primeira += (s.dia_da_semana - dia_da_semana(s.inicio) + 7) % 7;
        // Counted from the first nominal date, never from a moved one, so a holiday does not shift
        // the rest. A Friday series from Sunday 20/12/2026 adds (5 - 0 + 7) % 7 = 5 days and
        // starts on the 25th.
        o.nominal = primeira + (numero - 1) * passo;
        o.vencimento = cal.ajustar(o.nominal, s.ajuste);
        return o;
    }
    int ano, mes, dia;
    partes_de(s.inicio, ano, mes, dia);
    if (s.dia_do_mes > 0) dia = s.dia_do_mes;
    const int passos = (numero - 1) * std::max(1, s.intervalo);
    // Months are counted from year 0, so year ends need no special case. Monthly from January
    // 2026, occurrence 2 is 2026 * 12 + 0 + 1 = 24313, which splits into year 2026 and month 2.
    int meses = (ano * 12 + (mes - 1)) + (s.periodo == Periodo::Mensal ? passos : passos * 12);
    const int a = meses / 12, m = meses % 12 + 1;
    Ocorrencia o;
    o.numero = numero;
    if (s.periodo == Periodo::Mensal && s.ultimo_dia_util) {
        // The day is a business day already, so ajuste is not applied, and inicio gives only the
        // month to start from.
        o.nominal = o.vencimento = cal.ultimo_dia_util(a, m);
        return o;
    }
    // The wanted day is cut to the month's length anew each time: from 31 January come 28 February
    // and then 31 March, not 28 March.
    o.nominal = dia_de(a, m, std::min(dia, vb::days_in_month(a, m)));
    o.vencimento = cal.ajustar(o.nominal, s.ajuste);
    return o;
}

std::vector<Ocorrencia> ocorrencias(const Serie& s, const Calendario& cal, Dia horizonte, int desde) {
    std::vector<Ocorrencia> r;
    if (!serie_valida(s)) return r;
    for (int n = std::max(1, desde);; ++n) {
        if (s.fim == Fim::Quantidade && n > s.quantidade) break;
        Ocorrencia o = ocorrencia(s, cal, n);
        // Nominal dates grow with the number, so the first one past the limit ends the list. The
        // due date itself may lie after horizonte when it was moved forward.
        if (o.nominal > horizonte) break;
        if (s.fim == Fim::AteData && o.nominal > s.ate) break;
        r.push_back(o);
    }
    return r;
}

std::vector<Ocorrencia> proximas(const Serie& s, const Calendario& cal, Dia desde, int quantas) {
    std::vector<Ocorrencia> r;
    if (!serie_valida(s) || quantas <= 0) return r;
    // A 0 from primeira_a_partir_de becomes 1: the walk then starts at the beginning of the
    // series, and the test on vencimento drops what is due before desde.
    for (int n = std::max(1, primeira_a_partir_de(s, cal, desde)); n > 0 && static_cast<int>(r.size()) < quantas; ++n) {
        if (s.fim == Fim::Quantidade && n > s.quantidade) break;
        Ocorrencia o = ocorrencia(s, cal, n);
        if (s.fim == Fim::AteData && o.nominal > s.ate) break;
        if (o.vencimento >= desde) r.push_back(o);
    }
    return r;
}

int primeira_a_partir_de(const Serie& s, const Calendario& cal, Dia dia) {
    if (!serie_valida(s)) return 0;
    // Dates grow with the number, and a move off a day without banking is a few days at most
    // (a run of holidays): a jump near the day by the series' step, then a walk.
    int n = 1;
    const Ocorrencia primeira = ocorrencia(s, cal, 1);
    if (primeira.nominal < dia - 40) {
        const Ocorrencia segunda = ocorrencia(s, cal, 2);
        const int passo = std::max(1, segunda.nominal - primeira.nominal);
        // An open monthly series from 31/01/1998 asked about 16/12/2026 has a first step of 28
        // days: 10506 / 28 gives 375, and the walk back below ends at 348, December 2026.
        n = std::max(1, (dia - 40 - primeira.nominal) / passo);
    }
    for (;; ++n) {
        if (s.fim == Fim::Quantidade && n > s.quantidade) return 0;
        const Ocorrencia o = ocorrencia(s, cal, n);
        if (s.fim == Fim::AteData && o.nominal > s.ate) return 0;
        if (o.vencimento >= dia) {
            // The jump may have passed a shorter step (months of 28 to 31 days): step back while
            // the one before is on or after the day too.
            while (n > 1 && ocorrencia(s, cal, n - 1).vencimento >= dia) --n;
            return n;
        }
    }
}

namespace {

const char* const NomesDosDias[] = {"aos domingos", "às segundas-feiras", "às terças-feiras", "às quartas-feiras",
                                    "às quintas-feiras", "às sextas-feiras", "aos sábados"};

std::string a_cada(int n, const char* um, const char* singular, const char* plural) {
    if (n <= 1) return um;
    return "A cada " + std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::string dois(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string descrever(const Serie& s) {
    int ano, mes, dia;
    partes_de(s.inicio, ano, mes, dia);
    switch (s.periodo) {
    case Periodo::Diaria: return a_cada(s.intervalo, "Diária", "dia", "dias");
    case Periodo::Semanal: {
        // A weekday out of range falls back on inicio's, which also keeps the index inside
        // NomesDosDias.
        const int d = s.dia_da_semana >= 0 && s.dia_da_semana <= 6 ? s.dia_da_semana : dia_da_semana(s.inicio);
        return a_cada(s.intervalo, "Semanal", "semana", "semanas") + ", " + NomesDosDias[d];
    }
    case Periodo::Anual:
        return a_cada(s.intervalo, "Anual", "ano", "anos") + ", em " + dois(s.dia_do_mes > 0 ? s.dia_do_mes : dia) + "/" +
               dois(mes);
    case Periodo::Mensal:
    default:
        return a_cada(s.intervalo, "Mensal", "mês", "meses") +
               (s.ultimo_dia_util ? std::string(", no último dia útil") : ", dia " + std::to_string(s.dia_do_mes > 0 ? s.dia_do_mes : dia));
    }
}

Serie parte_anterior(const Serie& s, int numero) {
    Serie a = s;
    a.fim = Fim::Quantidade;
    // A split at occurrence 1 leaves a count of 0, which serie_valida refuses, so the earlier part
    // lists nothing.
    a.quantidade = std::max(0, numero - 1);
    if (s.fim == Fim::Quantidade) a.quantidade = std::min(a.quantidade, s.quantidade);
    return a;
}

Serie parte_seguinte(const Serie& s, int numero) {
    Serie b = s;
    int ano, mes, dia;
    partes_de(s.inicio, ano, mes, dia);
    b.dia_do_mes = s.dia_do_mes > 0 ? s.dia_do_mes : dia;
    // The nominal date, so that a move off a holiday does not become part of the rule. An empty
    // calendar will do: the user's holidays can change this date only for a last-business-day
    // series, which takes just the month from inicio.
    b.inicio = ocorrencia(s, Calendario{}, numero).nominal;
    if (s.fim == Fim::Quantidade) b.quantidade = std::max(0, s.quantidade - (numero - 1));
    return b;
}

}  // namespace fintaro::vencimentos
