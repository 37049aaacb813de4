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
    // Read with a review (and a statement's balance): the difference parted at the file's first
    // day. Before it the account stood at conta_antes and, by the bank's figures, at
    // extrato_antes (its balance less its lines up to the balance's day); what is left of the
    // difference arose within the file's days (no_periodo), where the lines the review ignores
    // count `ignoradas` lines and `soma_ignoradas`.
    bool partida = false;
    vb::Date primeira, data_saldo;
    vb::Currency conta_antes, extrato_antes, no_periodo, soma_ignoradas;
    bool sem_lancamentos_antes = false;  // the account has no paid row before the file: no opening balance
    int ignoradas = 0;
    // The adjusting entry of the review (ajuste_de_saldo), counted in saldo_conta.
    vb::Currency ajuste;
};
Conciliacao conciliar(ado::Connection&, std::int32_t conta, const extrato::Extrato&);
// The same as it will stand once the review is saved, before it is: the lines that move the
// account's money (new entries, payments, transfers not yet in it) dated up to the balance's
// day added to the account's balance; those stored open (a compensar) move nothing yet. With
// `com_as_linhas` false, the books alone (the review saved, or nothing of it to save), parted
// all the same.
Conciliacao conciliar(ado::Connection&, const Revisao&, bool com_as_linhas = true);

// Why the account and the statement differ, in the person's words; empty when they agree.
std::string explicar(const Conciliacao&);

// The adjusting entry ("Ajuste de saldo") that makes the account agree with the statement:
// one new entry of the difference, no category nor contact, dated the day before the file's
// first when the whole difference lies before the file (the opening balance the account lacks),
// else on the balance's day. Its key names the statement's balance and the difference, so two
// computers making the same adjustment add one. Nothing when they agree or the statement gives
// no balance, or the figures are a module's own (rotulo_conta: a card's invoice).
std::optional<LinhaRevisao> ajuste_de_saldo(const Conciliacao&);
inline constexpr const char* TextoAjuste = "Ajuste de saldo";
// Whether a review's line is such an adjustment (its key).
bool e_ajuste(const LinhaRevisao&);

// An account whose balance no statement of its kind counts (a card's balance holds the
// instalments still to come, the statement the invoice's lines): the module of that kind
// compares what it keeps instead, and both conciliar above give its figures and words.
// `antes`: the review not saved yet, its lines counted as the save will leave them; nullptr
// once saved (`com_as_linhas` false). nullopt: the balances, as for any account. Its figures
// carry their labels (rotulo_conta), are not parted, and take no adjustment: the invoice is
// mended line by line. Set at start by that module.
inline std::function<std::optional<Conciliacao>(ado::Connection&, std::int32_t conta, const extrato::Extrato&,
                                                const Revisao* antes)>
    ConciliarAlemDoExtrato;

}  // namespace fintaro::importacao
