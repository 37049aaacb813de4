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

// A listing by category reads the rows `tbl_financeiro_comp` (and their entries
// `tbl_financeiro`) as it always did, through the date index, and joins each to its parts
// (PartesDaLinha, alias `tbl_parte`): a row without parts is one line in its entry's category,
// a split row one line per part, of the part's category (CategoriaDaLinha) and amount
// (ValorDaLinha). ColunasDaLinha are the row's columns with C_VALOR the line's.
// A derived table of lines would be read whole before the period could narrow it.
inline constexpr const char PartesDaLinha[] =
    " LEFT OUTER JOIN tbl_financeiro_partes tbl_parte ON (tbl_parte.C_CODFIN_COMP = tbl_financeiro_comp.C_CODFIN_COMP)";
inline constexpr const char CategoriaDaLinha[] = "COALESCE(tbl_parte.C_CODCAT, tbl_financeiro.C_CODCAT)";
inline constexpr const char ValorDaLinha[] = "COALESCE(tbl_parte.C_VALOR, tbl_financeiro_comp.C_VALOR)";
inline const std::string ColunasDaLinha =
    std::string("tbl_financeiro_comp.C_CODFIN_COMP, tbl_financeiro_comp.C_CODFIN, tbl_financeiro_comp.C_DATA, "
                "tbl_financeiro_comp.C_NUMERO_DOCUMENTO, tbl_financeiro_comp.C_HISTORICO, ") +
    ValorDaLinha + " AS C_VALOR, tbl_financeiro_comp.C_CONCLUIDO, tbl_financeiro_comp.C_CODIGO_BARRAS, "
                   "tbl_financeiro_comp.C_BOLETO_VEZ";

// An entry list's category cell of the row `tbl_financeiro_comp`: a split row says so and names
// its parts' categories in their order ("Desdobrado: Mercado, Limpeza, Farmácia"); a row without
// parts shows `categoria` (its entry's category). One look-up by the parts' key on the row.
inline std::string CategoriaDaLista(const std::string& categoria) {
    return "COALESCE((SELECT CONCAT('Desdobrado: ', GROUP_CONCAT(tbl_cat_parte.C_DESCRICAO ORDER BY tbl_lista_parte.C_ORDEM "
           "SEPARATOR ', ')) FROM tbl_financeiro_partes tbl_lista_parte LEFT OUTER JOIN tbl_categorias tbl_cat_parte ON "
           "(tbl_cat_parte.C_CODCAT = tbl_lista_parte.C_CODCAT) WHERE tbl_lista_parte.C_CODFIN_COMP = "
           "tbl_financeiro_comp.C_CODFIN_COMP), " +
           categoria + ")";
}
}  // namespace fintaro
