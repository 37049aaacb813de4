#pragma once
// A restore on books that other computers share: the restore's question tells how many other
// sessions of the program are connected to them, and the swap leaves a new restore mark for
// those sessions to read (fintaro/startup/livros_compartilhados.h).

#include <string>

namespace ado {
class Connection;
}

namespace fintaro {

// The part of the restore's question about the other sessions on the program's connection:
// empty when there is none.
std::string AvisoOutrasSessoes();
// The same for a count of sessions.
std::string AvisoOutrasSessoes(int sessoes);

// Right after the swap: the restore mark written anew. Raises nothing (books whose mark could
// not be written still stand restored; the others then learn of it by their own saves).
void MarcarRestauracaoAposTroca(ado::Connection& conexao) noexcept;

}  // namespace fintaro
