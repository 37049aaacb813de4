#pragma once
// The database structure script (Sql/Structure.sql, built into the program) and running a
// script statement by statement.

#include <functional>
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

// The statements of a script: split at ";" outside quotes and comments (but for one followed
// by END, which ends a statement inside a compound one); comments and empty statements dropped.
std::vector<std::string> DividirScript(std::string_view texto);

// A trigger or view of the structure made as the books' role where the link has one (a shared
// server whose computers each have an account of their own, given the books through one role):
// made as the account, it would stop working for every computer once that account is ended
// (a stolen laptop's). Other statements, and links without a role, as they are.
std::string ComoPapel(ado::Connection& conexao, std::string sql);

// Runs every statement; the first failure raises. Without `gatilhos` the script's triggers
// are left out (a restore's staging database: its rows go in without them, and tables with
// triggers cannot be moved to another database).
void ExecutarScript(ado::Connection& conexao, std::string_view texto, bool gatilhos = true);

// Replaces each view of the database by the structure script's text of it, so books made by
// an earlier version read their balances the way this one does. Without `saldos_mantidos`
// the balances view adds every paid row (SALDOCONTAS_PAGOS) instead of reading the kept
// balances, which then cannot be trusted. The first failure raises.
void SubstituirVisoes(ado::Connection& conexao, bool saldos_mantidos = true);

// The kept balances (tbl_saldos_contas and the triggers that keep it, and so the budget's sums
// of tbl_orcamento_realizado, kept and made again with them): made where they are
// missing, their triggers replaced where they are not the structure script's, and the table
// made again from the full sum of the paid rows when any of that happened, the table is marked
// (MarcarSaldosParaRefazer: the triggers are marked so before they are made again) or
// `reconstruir` asks for it. A failure raises; the table may then be stale, so the caller falls back on
// the full sum (SubstituirVisoes without `saldos_mantidos`).
void ManterSaldos(ado::Connection& conexao, bool reconstruir = false);

// `fazer` in a transaction of its own: whole or not at all. A failure rolls it back and raises.
void EmTransacao(ado::Connection& conexao, const std::function<void()>& fazer);

// Marks tbl_saldos_contas as not to be trusted until it is made again from the full sum (a
// row of no account, which the rebuild deletes in its own transaction): written before
// anything that may change rows where no trigger sees it, so a server that dies before the
// rebuild leaves it to the next start. Raises when the table is missing.
void MarcarSaldosParaRefazer(ado::Connection& conexao);
// Its statement (for statements run elsewhere: the shared server's administrator's).
std::string DeclaracaoSaldosParaRefazer();

// tbl_saldos_contas (and tbl_orcamento_realizado) made again from the full sum, in one
// transaction of its own: whole or not at all, and saves made meanwhile wait for it. A failure
// raises.
void ReconstruirSaldos(ado::Connection& conexao);

// The tables, columns and indexes of the structure script that the books lack are made (books
// of an earlier version, before those were added). tbl_saldos_contas is left to ManterSaldos,
// which fills it. A statement that fails is skipped; the others still run.
void CriarTabelasQueFaltam(ado::Connection& conexao);

// Whether the kept sums (the balances, the budget's sums) can be read as they are: every
// trigger of the structure script is there and the balances wait for no rebuild. Otherwise
// their readers add the rows themselves.
bool SomasMantidas(ado::Connection& conexao);

// Drops the structure script's triggers from the database (before its tables move to another
// database, which the server refuses for tables with triggers).
void RemoverGatilhos(ado::Connection& conexao);

// What keeps the balances right whatever went wrong: ManterSaldos (`reconstruir` passed on),
// and where it fails, the triggers dropped (so the next start finds them missing and makes
// the table again) and the balances view on the full sum. Raises nothing; true when the sums
// and the views are this version's.
bool GarantirSaldos(ado::Connection& conexao, bool reconstruir = false);

// The name of the trigger a structure script's "CREATE TRIGGER" statement makes (empty for
// another statement).
std::string NomeDoGatilho(std::string_view sql);

// The structure's mark: a digest of this version's structure script. Whoever makes the
// structure on a shared server (its administrator's statements, or the program of the account
// named for upgrades) leaves it as the comment of tbl_alteracoes, where every computer's
// account reads it; an account that may only write rows cannot read the triggers' text, and
// takes the structure as this version's when the mark is this version's.
std::string MarcaDaEstrutura();
// The statement that leaves the mark.
std::string DeclaracaoMarcaEstrutura();
// Whether the books carry this version's mark.
bool EstruturaEmDia(ado::Connection& conexao);
// Whether the link may not change the books' structure (it may not read the triggers' text,
// which the right to make them gives): a computer's account on a shared server.
bool EstruturaSomenteLeitura(ado::Connection& conexao);
// Leaves the mark where the link is a role's (a shared server's account named for upgrades),
// once the structure is this version's. Raises nothing.
void MarcarEstrutura(ado::Connection& conexao);

// Amounts of a database made by an earlier version (double columns) become exact: each
// amount column turns into the structure's decimal, every value rounded to the cent. The
// changed tables are built beside the old ones and swapped in by one RENAME, so the database
// is wholly migrated or not at all. True when something was migrated; a failure raises and
// leaves the database as it was.
bool MigrarValoresExatos(ado::Connection& conexao);

}  // namespace fintaro
