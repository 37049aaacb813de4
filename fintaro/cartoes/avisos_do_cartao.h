#pragma once
// What an issuer tells of a card and the program too: an invoice's minimum payment (where the
// card sets one), whether the invoice was paid by its due day, and a purchase that took the
// card past its limit (said, never refused: the issuer may take it).

#include <optional>
#include <string>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/vencimentos/calendario.h"

namespace fintaro::cartoes {

// The minimum of `total` at `percentual` percent of it, to the cent (half a cent up); nothing
// to pay of a total of zero or a credit.
vb::Currency PagamentoMinimo(vb::Currency percentual, vb::Currency total);

enum class Atraso : int {
    EmDia = 0,           // paid whole by the day it could be paid without charges, or not yet due
    PagaComAtraso = 1,   // paid whole, but not by that day
    EmAtraso = 2,        // that day is past and it is not paid whole
};
// Invoice `f` as on `hoje`: only a closed invoice with something to pay can be late, and only
// after its due day (the next business day when that falls on none, as `cal` says).
Atraso AtrasoDaFatura(const Fatura& f, Dia hoje, const vencimentos::Calendario& cal);

// What the invoice window says of them: after the totals, "; pagamento mínimo 44,97" where the
// card sets one; after the due date, "; EM ATRASO" or "; PAGA COM ATRASO". Empty for none.
std::string TextoDoMinimo(const Cartao& c, const Fatura& f);
std::string TextoDoAtraso(const Fatura& f, Dia hoje, const vencimentos::Calendario& cal);

// After a write on card `conta`: the words for a balloon when what its lines hold passed its
// limit (a card of no limit set has none to pass); empty otherwise.
std::string AvisoDeLimite(std::int32_t conta);

}  // namespace fintaro::cartoes
