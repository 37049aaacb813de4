#pragma once
// The reconciliation: the account's balance on the statement's balance day beside the
// statement's own.

#include <cstdint>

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
};
Conciliacao conciliar(ado::Connection&, std::int32_t conta, const extrato::Extrato&);
// The same as it will stand once the review is saved, before it is: the lines that move the
// account's money (new entries, payments, transfers not yet in it) dated up to the balance's
// day added to the account's balance; those stored open (a compensar) move nothing yet.
Conciliacao conciliar(ado::Connection&, const Revisao&);

}  // namespace fintaro::importacao
