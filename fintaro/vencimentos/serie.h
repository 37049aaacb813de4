#pragma once
// The due dates of a recurring bill: every N days; every N weeks on a weekday; every N months
// on day N or on the last business day; every N years; until a date, for a count of times, or
// open-ended. Occurrences are numbered from 1 so that each one has a stable name (a series and
// its number) however far the dates are generated.

#include <string>
#include <vector>

#include "fintaro/vencimentos/calendario.h"

namespace fintaro::vencimentos {

// Stored as its number (tbl_recorrencias.C_PERIODO).
enum class Periodo : int { Mensal = 0, Anual = 1, Diaria = 2, Semanal = 3 };
enum class Fim : int { Aberta = 0, AteData = 1, Quantidade = 2 };

struct Serie {
    Dia inicio = 0;  // the first due date as chosen: its month (and year) start the series
    int dia_do_mes = 0;  // day N; 0 takes inicio's day (a series split after a short month keeps 31)
    Periodo periodo = Periodo::Mensal;
    int intervalo = 1;             // every N days, weeks, months or years
    int dia_da_semana = -1;        // weekly: 0 Sunday ... 6 Saturday; -1 inicio's weekday
    bool ultimo_dia_util = false;  // monthly on the month's last business day instead of day N
    Ajuste ajuste = Ajuste::Proximo;
    Fim fim = Fim::Aberta;
    Dia ate = 0;         // Fim::AteData: the last nominal date that may occur
    int quantidade = 0;  // Fim::Quantidade: how many occurrences there are
};

struct Ocorrencia {
    int numero = 0;
    Dia nominal = 0;     // day N of its month (the month's last day when it has fewer days)
    Dia vencimento = 0;  // moved by the series' rule off weekends and holidays
};

// The largest interval and count a series may have.
inline constexpr int IntervaloMaximo = 120;
inline constexpr int QuantidadeMaxima = 1200;

// Whether the series' fields make sense (interval at least 1, a count at least 1, an end not
// before the start); the reason in Portuguese when not.
bool serie_valida(const Serie& s, std::string* motivo = nullptr);

// Occurrence n's dates (n from 1), whether or not the series' end allows it.
Ocorrencia ocorrencia(const Serie& s, const Calendario& cal, int numero);

// The occurrences numbered desde and on whose nominal date is on or before horizonte and
// which the series' end allows.
std::vector<Ocorrencia> ocorrencias(const Serie& s, const Calendario& cal, Dia horizonte, int desde = 1);

// The first `quantas` occurrences the end allows whose due date is on or after `desde` (the
// preview of a series before it is saved).
std::vector<Ocorrencia> proximas(const Serie& s, const Calendario& cal, Dia desde, int quantas);

// The number of the first occurrence whose due date is on or after `dia`; 0 when the end
// allows none.
int primeira_a_partir_de(const Serie& s, const Calendario& cal, Dia dia);

// The rule in words, as the list of series shows it: "Mensal, dia 5", "A cada 2 semanas, às
// sextas-feiras", "Mensal, no último dia útil", "Anual, em 10/03", "A cada 15 dias".
std::string descrever(const Serie& s);

// An edit of "this and the following" occurrences splits the series at occurrence numero:
// the part before it (ending just before it) and the part from it on, whose occurrence 1 is
// the old numero, with what remains of a count.
Serie parte_anterior(const Serie& s, int numero);
Serie parte_seguinte(const Serie& s, int numero);

}  // namespace fintaro::vencimentos
