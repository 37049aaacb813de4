#pragma once
// What the entry search lists and the financial statement share when they search: the window's
// criteria from its common boxes, the statement run under the busy pointer, the not-found
// message, and the grid filled row by row (hidden while it fills) with each row's key as its
// data.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fintaro/entries/consultas.h"

namespace ado {
class Field;
class Recordset;
}
namespace pelisk {
class USFlexGrid;
}
namespace vb {
class Form;
}

namespace fintaro {

// The period (both boxes valid dates), the document and history texts (when the window has
// those boxes and they are not blank) and the paid state of the options 1 and 2.
CriteriosLancamentos CriteriosComuns(const vb::Form& janela);

// "dd/mm/yyyy - Seg": the date of a row (C_DATA) with its weekday.
std::string CelulaData(ado::Recordset& rs);
std::string CelulaData(const ado::Field& data);
// Appends to `linha` the cell of a date the server wrote "yyyy-mm-dd" (from the year 1000, a
// day of the calendar), as CelulaData writes it; false, with nothing appended, for any other
// text (the long way reads it).
bool AnexarCelulaData(std::string_view iso, std::string& linha);
// Appends to `linha` an amount as CampoValor writes it (the regional decimal symbol, no
// trailing zeros); a decimal column's text of up to 4 places is written straight from the
// server's text ("-1234.50": "-1234,5"), which AnexarValorDecimal does (false, with nothing
// appended, for any other text).
void AnexarCelulaValor(const ado::Field& campo, std::string& linha);
bool AnexarValorDecimal(std::string_view decimal, std::string& linha);
// Appends to `linha` a column's text as CampoTexto writes it (nothing for NULL).
void AnexarCelulaTexto(const ado::Field& campo, std::string& linha);
// The fields of a row's common cells, found once for all the rows of a search.
struct CamposLancamento {
    explicit CamposLancamento(ado::Recordset& rs);
    const ado::Field &data, &documento, &conta, &contato, &categoria;
};
// The date, document, account, contact and category of a row, joined by tabs.
std::string CelulasLancamento(ado::Recordset& rs);
std::string CelulasLancamento(const CamposLancamento& campos);

// How a search fills its grid.
struct PreenchimentoGrid {
    // The cells of a row, joined by tabs; the columns up to `ultima_coluna_texto` are texts
    // (aligned left), the next one the amount (aligned right).
    std::function<std::string(ado::Recordset&)> celulas;
    // Runs once before the first row (to find the fields the others read).
    std::function<void(ado::Recordset&)> preparar;
    int ultima_coluna_texto = 4;
    // Whatever else a row takes (colours, bold), and the grid once filled (the totals line).
    std::function<void(pelisk::USFlexGrid&, std::int32_t linha, ado::Recordset&)> formatar;
    std::function<void(pelisk::USFlexGrid&)> depois;
    // The row made current after the fill (kept within the rows).
    std::int32_t linha_atual = 0;
};

// One search of a window: nothing while one runs (`pesquisando`). The statement `montar` gives
// runs under the busy pointer, then `durante` (tests); when the window went meanwhile (its
// `grid` is gone) nothing more happens; no row shows `sem_linhas` (buttons 48); else the grid
// is filled. A run-time error goes to the central handler under `janela` and "Pesquisar".
// True when rows were listed.
// A window's grid before its first search: the columns' design widths may add up to more than
// the grid shows, so they are fitted to it and none lies beyond its right edge. A search fits
// them again by what it listed, so a grid with rows is left as it is. On the screen a fit
// during the load does not hold, so windows call this on every resize too.
void ColunasDentroDaGrade(pelisk::USFlexGrid* grid);
// After the columns were fitted, and the dates and amounts made whole: a column whose heading
// or widest text is cut short gets the width it needs from what other columns hold beyond
// their own heading and widest text (none gives what it shows whole), the columns short of
// the least first; where the room is too little for its texts, its heading is made whole if
// it can be, and what stays cut ends in the grid's ellipsis.
void CabecalhosETextosInteiros(pelisk::USFlexGrid& grid);

bool PesquisarNoGrid(bool& pesquisando, pelisk::USFlexGrid* const& grid, const std::function<const Consulta&()>& montar,
                     const std::function<void()>& durante, const std::string& sem_linhas,
                     const PreenchimentoGrid& preenchimento, const std::string& janela);

}  // namespace fintaro
