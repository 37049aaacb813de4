#pragma once
// The reconciliation: the account's balance on the statement's balance day beside the
// statement's own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/revisao.h"
#include "platform/base/currency.h"

namespace ado {
class Connection;
}

namespace fintaro::importacao {

// saldo_conta: the account's paid rows up to the day of the statement's balance (its balance
// now when the statement gives none, and then nothing else is set).
struct Conciliacao {
    vb::Currency saldo_conta, saldo_extrato, diferenca;  // diferenca = saldo_conta - saldo_extrato
    bool tem_saldo_extrato = false;
    // What the two figures are, where a module compares other figures than the balances (a
    // card's invoice): "Fatura de março/2027: "; empty for the balances.
    std::string rotulo_conta, rotulo_extrato;
};
Conciliacao conciliar(ado::Connection&, std::int32_t conta, const extrato::Extrato&);
// The same as it will stand once the review is saved, before it is: the lines that move the
// account's money (new entries, payments, transfers not yet in it) dated up to the balance's
// day added to the account's balance; those stored open (a compensar) move nothing yet.
Conciliacao conciliar(ado::Connection&, const Revisao&);

// An account whose balance no statement of its kind counts (a card's balance holds the
// instalments still to come, the statement the invoice's lines): the module of that kind
// compares what it keeps instead, and both conciliar above give its figures and words.
// `antes`: the review not saved yet, its lines counted as the save will leave them; nullptr
// once saved. nullopt: the balances, as for any account. Set at start by that module.
inline std::function<std::optional<Conciliacao>(ado::Connection&, std::int32_t conta, const extrato::Extrato&,
                                                const Revisao* antes)>
    ConciliarAlemDoExtrato;

}  // namespace fintaro::importacao
