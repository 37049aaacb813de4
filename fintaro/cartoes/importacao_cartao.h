#pragma once
// A card's statement in the import (OFX CCSTMTRS, the digital bank's card CSV), through the
// import's hooks. The review matches each line the import's own review left new (a typed
// purchase or a payment's transfer it found is kept as it matched it) to what the books hold: an
// instalment "PARCELA 3/10" to that instalment of the purchase, a purchase typed by hand to its
// row, "Pagamento recebido" to the transfer that paid it, a refund to its row; each of those is
// kept as imported and nothing is made twice (an instalment of the same shop and place whose
// cents the issuer divided otherwise too). A purchase first seen as "1/10" is saved as the
// purchase of ten instalments (the line's amount each, named by its shop), so the nine to come
// are already in their invoices; its "2/10" then says what the others are, the remainder on the
// first (an Ignorar line's `parcela` names that purchase for the save). On a checking account, a line paying a card's closed invoice (its rest or its
// total, between its closing and a month after its due date) is proposed as that invoice's
// payment: a transfer into the card. After the import, ConferirFatura holds the invoice against
// the statement to the cent and names the lines where they differ.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/cartoes/cartoes.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/importacao.h"

namespace ado {
class Connection;
}

namespace fintaro::cartoes {

void RevisarExtratoDoCartao(ado::Connection& c, importacao::Revisao& r, Dia hoje);
std::vector<importacao::Acerto> GravarExtratoDoCartao(
    ado::Connection& c, const importacao::Revisao& r,
    const std::vector<std::pair<const importacao::LinhaRevisao*, std::int32_t>>& criadas);

struct Conferencia {
    Mes mes;                                          // the invoice the statement is of
    vb::Currency no_extrato, na_fatura;               // its lines (purchases, instalments, refunds, charges)
    bool confere = false;
    std::vector<std::string> so_no_extrato, so_na_fatura;  // "15/01/2027 Televisão 1/10 200,08"
};
// The statement's invoice (the one most of its purchases fall in) against the card's; with
// `antes`, a review of it not saved yet, the card's as that save will leave it (its new lines
// in the invoice).
Conferencia ConferirFatura(std::int32_t conta, const extrato::Extrato& e, Dia hoje,
                           const importacao::Revisao* antes = nullptr);
// The import's reconciliation of a card: its invoice against the statement's, in the place of
// the balances (the card's holds the instalments still to come); nullopt for other accounts.
std::optional<importacao::Conciliacao> ConciliarCartao(std::int32_t conta, const extrato::Extrato& e, Dia hoje,
                                                       const importacao::Revisao* antes);
// The message that says it: empty when they agree.
std::string TextoDaConferencia(const Conferencia& c);

// Puts the card's review, save, reconciliation and check into the import's hooks.
void InstalarCartoesNaImportacao();

}  // namespace fintaro::cartoes
