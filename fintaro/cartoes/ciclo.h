#pragma once
// A card's invoice cycle: each invoice is named by the month it falls due in ("fatura de
// março"), closes on its closing date and holds what was bought from the previous invoice's
// closing (that day included) up to the day before its own. The card's closing and due days
// give each month's dates by default; an invoice whose dates the issuer moved keeps its own.
// Pure code: no database, no window.

#include <compare>
#include <map>
#include <string>

#include "fintaro/vencimentos/calendario.h"

namespace fintaro::cartoes {

using vencimentos::Dia;

// A month, by year and month (1 to 12).
struct Mes {
    int ano = 0, mes = 0;

    // Months counted from year 0: consecutive months are consecutive numbers.
    int indice() const { return ano * 12 + mes - 1; }
    static Mes de_indice(int i) { return Mes{i / 12, i % 12 + 1}; }
    Mes mais(int meses) const { return de_indice(indice() + meses); }
    static Mes de(Dia d);
    friend auto operator<=>(const Mes& a, const Mes& b) { return a.indice() <=> b.indice(); }
    friend bool operator==(const Mes& a, const Mes& b) { return a.indice() == b.indice(); }
};

// "março", "janeiro" ...
std::string nome_do_mes(int mes);
// "março/2027".
std::string nome_da_fatura(Mes m);

// The card's days: the invoice closes on day `fechamento` and falls due on day `vencimento`
// (1 to 31; a month without that day takes its last one). A closing day on or after the due
// day closes in the month before the due one.
struct DiasDoCartao {
    int fechamento = 3;
    int vencimento = 10;
};

bool dias_validos(const DiasDoCartao& d, std::string* motivo = nullptr);

struct DatasDaFatura {
    Dia fechamento = 0;
    Dia vencimento = 0;
    friend bool operator==(const DatasDaFatura&, const DatasDaFatura&) = default;
};

// The dates the card's days give the invoice of month `m`.
DatasDaFatura datas_padrao(const DiasDoCartao& dias, Mes m);

// The day a due date can be paid without charges: itself, or the next business day when it
// falls on a weekend or holiday.
Dia pagavel_ate(Dia vencimento, const vencimentos::Calendario& cal);

// The card's invoices: each month's dates (its own where kept, else the card's days).
class Ciclo {
public:
    Ciclo() = default;
    explicit Ciclo(DiasDoCartao dias, std::map<int, DatasDaFatura> proprias = {});

    const DiasDoCartao& dias() const { return dias_; }
    DatasDaFatura datas(Mes m) const;
    // The invoice a purchase of day `d` lands in: the first whose closing comes after it.
    Mes fatura_de(Dia d) const;
    // The last invoice closed on or before day `d` (the one a payment of that day pays).
    Mes fechada_em(Dia d) const { return fatura_de(d).mais(-1); }

    // Whether invoice `m` may take the dates `novas`: a closing before its due date, after
    // the previous invoice's closing and before the next one's, and a due date at most
    // 40 days after the closing. The reason in Portuguese when not.
    bool datas_aceitas(Mes m, const DatasDaFatura& novas, std::string* motivo = nullptr) const;

private:
    DiasDoCartao dias_;
    std::map<int, DatasDaFatura> proprias_;  // by Mes::indice
};

}  // namespace fintaro::cartoes
