#pragma once
// The month's forecast on the main window: what is free to spend.
//
//   livre = receitas - despesas_pagas - a_gastar - contas_em_aberto - faturas
//
// - receitas: what the month is to bring, category by category the income budgeted or the
//   income already in the books (open or received), the higher of the two;
// - despesas_pagas: the expenses of the month already paid;
// - a_gastar: what the expense budget still plans to spend, category by category what is left
//   of it (never below zero: an overspent category takes nothing more);
// - contas_em_aberto: the expenses of the month not paid yet (the open bills);
// - faturas: the card invoices due in the month, each by what its own lines add up to, paid or
//   not: paying one is a transfer, which moves no figure here, so the money counts once whether
//   it left the account yet or not. What an earlier invoice left unpaid is in that invoice's
//   month already, not again in the next one's.
//
// Paid and open expenses are both in the budget's spent, so a category under budget weighs what
// was planned for it and one over it what was spent. Money moves once: a purchase on a card
// counts in its category's spent (so in a_gastar) but not among the paid or open expenses,
// since it leaves the checking account with the invoice that holds it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/orcamento/orcamento.h"

namespace fintaro::orcamento {

struct Previsao {
    Mes mes;
    vb::Currency receitas, despesas_pagas, a_gastar, contas_em_aberto, faturas, livre;
};

// The expenses of month `m` paid and not paid yet, but for those on a card and those of an
// account out of the budget.
struct DespesasDoMes {
    vb::Currency pagas, em_aberto;
};

// The forecast from the month's figures and those sums.
Previsao CalcularPrevisao(const Figuras& f, const DespesasDoMes& despesas, vb::Currency faturas);
// The sums read: one statement over the month's rows.
DespesasDoMes LerDespesasDoMes(Mes m, const std::vector<std::int32_t>& cartoes);
// All of it read now; from the month's figures (FigurasDoMes), the rest read now.
Previsao PrevisaoDoMes(Mes m);
Previsao PrevisaoDoMes(const Figuras& f);

// The cards as the forecast sees them, set by the cards' module: the accounts that are cards
// (their purchases are paid by the invoice) and the invoices due in a month, as faturas counts
// them. Unset: no account is a card and no invoice is due.
struct CartoesDaPrevisao {
    std::function<std::vector<std::int32_t>()> contas;
    std::function<vb::Currency(Mes)> faturas_do_mes;
};
CartoesDaPrevisao& CartoesNaPrevisao();

// The main window's words: "Previsão de março: livre para gastar 1.234,56" and, in the tip,
// every part of the sum.
std::string TextoDaPrevisao(const Previsao& p);
std::string DetalheDaPrevisao(const Previsao& p);

}  // namespace fintaro::orcamento
