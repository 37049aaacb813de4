#pragma once
// Every figure by category reads the rows of income and expenses through one statement: a
// row counts in its entry's category, and each part of a split row moves its amount, in the
// row's month, from the entry's category to its own (tbl_financeiro_partes). Summed by
// category, a split row so counts in its parts' categories, and an entry without parts exactly
// as before; the budget's kept sums (its triggers) follow the same rule.

#include <string>

namespace fintaro {

// A derived table's text (without its alias) of the lines of the rows `d` of tbl_financeiro_comp
// and their entries `f` of tbl_financeiro that meet `onde` (a condition on `d` and `f` with "?"
// markers: it is written twice, so the caller binds its values twice over, in order), with the
// columns C_CODFIN_COMP, C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT (0 for none), C_DATA, C_CONCLUIDO
// and C_VALOR.
std::string LinhasPorCategoria(const std::string& onde);

// The condition that the row `tbl_financeiro_comp` of the entry `tbl_financeiro` is of a
// category of `conjunto` (a subquery or list, in parentheses): a row without parts by its
// entry's category, a split row by its parts'. `conjunto` is written twice: its markers are
// bound twice over, in order.
std::string ParcelaDeCategoriaEm(const std::string& conjunto);
}  // namespace fintaro
