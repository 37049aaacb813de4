#pragma once
// An invoice's figures in words, as the invoice window and the main window's card row show them.
// What the card owes the person (refunds over what a month bought, a payment over the total) is
// a credit, never a negative spending: as the budget window shows no share below nothing for a
// refund month.

#include <string>

#include "fintaro/cartoes/cartoes.h"

namespace fintaro::cartoes {

// "1.234,56"; below zero "crédito de 50,00".
std::string TextoDoValor(vb::Currency valor);

// "Saldo anterior 0,00 + lançamentos 200,08 = total 200,08; pago 0,00; restante 200,08"; a month
// of more refunds than purchases "Saldo anterior 0,00 - créditos do mês 50,00 = total: crédito de
// 50,00; pago 0,00; crédito de 50,00 para a próxima fatura".
std::string TextoDosTotais(const Fatura& f);

// "Limite 5.000,00; usado 1.500,00; disponível 3.500,00"; lines that add to less than the payments
// (refunds over purchases) "Limite 5.000,00; usado: crédito de 300,00; disponível 5.300,00".
std::string TextoDoLimite(const Limite& l);

}  // namespace fintaro::cartoes
