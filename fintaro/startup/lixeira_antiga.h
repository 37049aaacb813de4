#pragma once
// The bin's items older than the setting leave at a start: Config.ini, [Lixeira] "Dias" (90
// when unset or not a whole number of days).

#include <optional>
#include <string>

namespace ado {
class Connection;
}

namespace fintaro {

inline constexpr int DiasNaLixeiraPadrao = 90;
int DiasNaLixeira();
// Drops the items kept longer than `dias` days (every item without it), rows and all, and the
// receipts of entries left neither in the books nor in the bin, in one transaction.
void DescartarLixeiraAntiga(ado::Connection& conexao, std::optional<int> dias);

// Every row the bin keeps among its rows g (tbl_lixeira_linhas) that `onde` selects, one object
// each, whether kept alone or in a block (an array of rows: an import undone): a derived table
// of C_CODLIN, C_CODLIX, C_TABELA and C_VALORES, the row's object, for reads over kept rows.
std::string LinhasGuardadas(const std::string& onde);

}  // namespace fintaro
