#pragma once
// Where each amount of a card goes: every row of the card's books (a purchase, a refund, a
// charge) becomes its lines in the invoices, an instalment purchase one line in each of the next
// N invoices; every payment counts for one invoice. The lines are what the invoices total; the
// books keep the purchase once, dated the day of purchase, so spending counts it once and in
// its month. Pure code: the database stores what this computes (cartoes.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/cartoes/ciclo.h"

namespace fintaro::cartoes {

// What a line of an invoice is. Stored as its number.
enum class TipoLinha : int {
    Compra = 0,    // a purchase (in one payment or in instalments)
    Estorno = 1,   // a refund: negative
    Iof = 2,       // the tax on a purchase abroad
    Anuidade = 3,  // the annual fee (often in instalments)
    Juros = 4,     // interest on what was not paid
    Multa = 5,     // late fee
    Encargo = 6,   // any other charge the issuer states
    Ajuste = 7,    // no row's kind: a line of the open invoice that sets right what a closed one
                   // billed of a purchase changed or deleted since
    Parcelamento = 8,  // no row's kind: the lines of an invoice split by the issuer (the row is
                       // its interest, of kind Juros)
};
inline constexpr int UltimoTipoLinha = 6;  // the kinds a row's plan may have
// "Compra", "Estorno", "IOF", "Anuidade", "Juros", "Multa", "Encargos".
std::string nome_do_tipo(TipoLinha t);

// The most instalments a purchase may have.
inline constexpr int MaximoDeParcelas = 99;

// A row of the card's books, as the invoices see it.
struct LinhaDoCartao {
    std::int32_t codigo = 0;    // the row (C_CODFIN_COMP)
    Dia data = 0;               // the day of purchase
    std::int64_t centavos = 0;  // what it adds to the debt: a purchase positive, a credit negative
    TipoLinha tipo = TipoLinha::Compra;
    int parcelas = 1;           // 1 to MaximoDeParcelas
    int resto_em = 1;           // the instalment that takes the cents left by the division
    std::int32_t origem = 0;    // a refund or an IOF: the purchase's row
    bool cancelar = false;      // a refund of an instalment purchase: its instalments still to
                                // come are cancelled (the rest is credited); otherwise the whole
                                // refund is credited and the instalments go on
    // A purchase in instalments: its last `antecipadas` brought forward into the invoice of day
    // `antecipadas_em` (those not already in it or before it).
    int antecipadas = 0;
    Dia antecipadas_em = 0;
    // An invoice split by the issuer: the row is the plan's interest (`centavos`); invoice
    // `parcelada` is credited `financiado` (what it left to pay) and the instalments of
    // financiado + interest fall in the `parcelas` invoices after it.
    std::int64_t financiado = 0;
    Mes parcelada;
};

// A payment received: a transfer into the card.
struct PagamentoDoCartao {
    std::int32_t codigo = 0;
    Dia data = 0;
    std::int64_t centavos = 0;
    std::optional<Mes> escolhida;  // the invoice the person paid; else by its date
};

struct LinhaColocada {
    std::int32_t codigo = 0;
    int numero = 1, quantidade = 1;  // "3/10"
    Mes mes;
    std::int64_t centavos = 0;
    friend bool operator==(const LinhaColocada&, const LinhaColocada&) = default;
};

struct PagamentoColocado {
    std::int32_t codigo = 0;
    Mes mes;
    bool escolhida = false;
    friend bool operator==(const PagamentoColocado&, const PagamentoColocado&) = default;
};

struct Colocacao {
    std::vector<LinhaColocada> linhas;  // by row, then instalment
    std::vector<PagamentoColocado> pagamentos;
    std::optional<Mes> primeira, ultima;  // the invoices with a line or a payment
};

// `centavos` in `parcelas` instalments to the cent: each the quotient, the one at `resto_em`
// (1 to parcelas; outside it, the first) also what the division left.
std::vector<std::int64_t> dividir(std::int64_t centavos, int parcelas, int resto_em = 1);

// The tax on `centavos` at `taxa` percent (taxa in ten-thousandths: 3,5 % is 35000), to the
// cent, half a cent up.
std::int64_t iof(std::int64_t centavos, std::int64_t taxa);

// Places every row and every payment. A purchase's first instalment goes into the invoice of
// its day, the next ones into the following months'. A refund that cancels takes away the
// purchase's instalments from the refund's invoice on (from the last back, as far as the
// refund covers them) and credits only the rest. A payment counts for the invoice chosen, else
// for the last one closed on its day (or the first invoice of the card, when it came before).
// An invoice split by the issuer: its credit is line 0 of the row, in the invoice split.
Colocacao colocar(const Ciclo& ciclo, std::vector<LinhaDoCartao> linhas, std::vector<PagamentoDoCartao> pagamentos);

}  // namespace fintaro::cartoes
