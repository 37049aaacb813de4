#pragma once
// Who and where the program's link writes as: the person logged in and this computer's name,
// set on the link as the session's variables that the entries' history triggers read, and the
// history's upkeep at a start.

#include <string>

namespace ado {
class Connection;
}

namespace fintaro {

// This computer's name as the system knows it (its host name), never empty.
std::string NomeDoComputador();

// The link says who it writes for (`usuario`) and from where (`computador`): every change of an
// entry it makes is kept in the history under those names, on this link and on each one the
// connection makes again after a lost link. Raises on a link that fails.
void IdentificarSessao(ado::Connection& conexao, const std::string& usuario, const std::string& computador);
// The same for the person logged in (NomeUsuario) on the program's link, where there is one.
// Raises nothing: a link that fails is named again when it is made again.
void IdentificarSessaoDoPrograma();

// The history's who, where and when, as the triggers write them, for the changes the program
// keeps itself (an entry's parts): three values of an INSERT's list, in that order.
inline constexpr const char* QuemOndeQuando =
    "LEFT(COALESCE(@fintaro_usuario, SUBSTRING_INDEX(USER(), '@', 1)), 100), "
    "LEFT(COALESCE(@fintaro_computador, SUBSTRING_INDEX(USER(), '@', -1)), 100), NOW()";

// Config.ini, [Histórico], "Anos": how many years an entry's history keeps its changes (a whole
// number from 1; missing or anything else, AnosHistoricoPadrao).
inline constexpr const char* SecaoHistorico = "Histórico";
inline constexpr const char* ChaveAnosHistorico = "Anos";
inline constexpr int AnosHistoricoPadrao = 5;
int AnosDoHistorico();
// The history's changes older than `anos` years leave, a few thousand rows a statement so a
// long-kept history does not hold the other computers' saves. Raises on a failed statement.
void LimparHistoricoAntigo(ado::Connection& conexao, int anos);

}  // namespace fintaro
