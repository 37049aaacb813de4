#pragma once
// The database structure script (Sql/Structure.sql, built into the program) and running a
// script statement by statement.

#include <string>
#include <string_view>
#include <vector>

namespace ado {
class Connection;
}

namespace fintaro {

// The structure script: every table, the view and the banks; it may run again on a database
// that has them.
std::string_view ScriptEstrutura();

// The statements of a script: split at ";" outside quotes and comments; comments and empty
// statements dropped.
std::vector<std::string> DividirScript(std::string_view texto);

// Runs every statement; the first failure raises.
void ExecutarScript(ado::Connection& conexao, std::string_view texto);

// Replaces each view of the database by the structure script's text of it, so books made by
// an earlier version read their balances the way this one does. The first failure raises.
void SubstituirVisoes(ado::Connection& conexao);

// Amounts of a database made by an earlier version (double columns) become exact: each
// amount column turns into the structure's decimal, every value rounded to the cent. The
// changed tables are built beside the old ones and swapped in by one RENAME, so the database
// is wholly migrated or not at all. True when something was migrated; a failure raises and
// leaves the database as it was.
bool MigrarValoresExatos(ado::Connection& conexao);

}  // namespace fintaro
