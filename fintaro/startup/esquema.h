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

}  // namespace fintaro
